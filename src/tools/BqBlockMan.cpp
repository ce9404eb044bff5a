// The block manager: construction and swap files, the BqBlock stream (writing and the checked
// reader), copying a selection with its resources, and the block files. Pasting is in
// BqBlockManPaste.cpp.
#include "tools/BqBlockMan.h"

#include "common/Dialogs.h"
#include "common/FileUtils.h"
#include "common/PathUtils.h"
#include "common/StreamUtils.h"
#include "contract/AppRules.h"
#include "frame/AppOption.h"
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "iodata/ResSumTable.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/Streams.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace quantor {

namespace {

// Written and compared as seven raw bytes, without the array's terminating zero, so kTagSize must
// follow any change of the text.
constexpr char kTag[] = "BqBlock";
constexpr std::size_t kTagSize = 7;
// The tag and one integer: anything shorter cannot be a block.
constexpr std::int64_t kMinBlockSize = 11;
// The fewest bytes a record or a node entry can take (a length or count integer).
constexpr std::int64_t kMinEntrySize = 4;

constexpr const char* kMixedResMessage = "当单独复制主材或材料时，不允许选择其他类型的节点，请重新选择！";

bool IsResRow(int Kind) {
    return Kind == ikResource || Kind == ikMainRes;
}

// A count read from the stream: not negative and not more entries than bytes are left.
std::int32_t ReadCount(rtl::TStream& Stream, const char* What) {
    // Remaining is taken after the count itself was read. With 40 bytes left, 10 entries pass and
    // 11 throw, so a damaged count is rejected before a loop starts on it.
    const std::int32_t n = common::IntFromStream(Stream);
    if (n < 0 || n > Stream.Remaining() / kMinEntrySize)
        throw rtl::EPlatformError(std::string(What) + "数目 " + std::to_string(n) + " 超出了剩余的 " +
                                  std::to_string(Stream.Remaining()) + " 字节");
    return n;
}

// Writes depth first: the item, its child count, then each child's subtree. ReadBlock depends on
// this exact order. The item is dereferenced unchecked, so every node below a written root must
// have one.
void WriteNode(rtl::TStream& Stream, const iodata::TIoMemNode& Node) {
    Node.Item()->SaveToStream(Stream);
    common::IntToStream(Stream, static_cast<std::int32_t>(Node.Count()));
    for (std::size_t i = 0; i < Node.Count(); ++i)
        WriteNode(Stream, *Node.Child(i));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction and the swap files

TBlockMan::TBlockMan(int Reserved) {
    (void)Reserved;
    // The folder must exist before the first save. Both swap paths are the same for all managers
    // of one user, which is how a block passes between windows and why ownership is tracked per
    // file.
    const std::string folder = common::UserDataFolder() + "/Swap";
    common::ForceFolders(folder);
    swapFile_ = folder + "/BqBlock.blc";
    priceSwapFile_ = folder + "/BqPriceBlock.blc";
}

TBlockMan::~TBlockMan() {
    if (!DeleteSwapFiles) return;
    // Only what this manager wrote goes: a block another window or process copied since
    // stays for it.
    for (const std::string& path : {swapFile_, priceSwapFile_})
        if (OwnsSwapFile(path)) common::DeleteFile(path);
}

namespace {

// The file's identity: a rename over it makes a new one, so a file another manager wrote
// since is told apart even when it holds the same bytes.
std::string FileIdentity(const std::string& Path) {
    // A file that cannot be examined yields an empty identity, which OwnsSwapFile treats as not
    // owned.
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

} // namespace

// True only if this manager recorded the path and the file there still has the recorded device and
// inode. A file that has vanished gives an empty identity and cannot match a non-empty one.
bool TBlockMan::OwnsSwapFile(const std::string& Path) const {
    for (const auto& [path, identity] : written_)
        if (path == Path) return !identity.empty() && FileIdentity(Path) == identity;
    return false;
}

void TBlockMan::SetTreeMan(TBQTreeMan* TreeMan) {
    treeMan_ = TreeMan;
}

// BuildBlock empties the tree when it ends, so after a copy to the swap file it is the file that
// makes this true. Only its existence is tested; damaged content shows up when it is read.
bool TBlockMan::HasBlock() const {
    return BlockTree->TopCount() > 0 || rtl::FileExists(swapFile_);
}

bool TBlockMan::HasPriceBlock() const {
    return rtl::FileExists(priceSwapFile_);
}

// Stores the message and answers false, so callers can report and leave in one return statement.
bool TBlockMan::Fail(std::string Message) {
    lastError_ = std::move(Message);
    return false;
}

void TBlockMan::ClearBlock() {
    BlockTree->Clear();
    BlockResSums.clear();
}

// ---------------------------------------------------------------------------------------
// The stream

bool TBlockMan::WriteBlock(rtl::TStream* Stream, iodata::TIoMemTree* Tree, const TResSumList* ResSums) {
    if (!Stream) return false;
    // The per-unit conversion changes the given tree in place before anything is written. In
    // BuildBlock that tree holds clones, so the project's own items keep their quantities.
    if (writePerUnit_ && Tree)
        for (std::size_t i = 0; i < Tree->TopCount(); ++i) {
            TNode* root = Tree->Top(i);
            const TItem* item = root->Item();
            if (!item) continue;
            if (item->Kind == ikRoot || item->Kind == ikBranch) {
                double total = 0;
                // The division's total is rebuilt from its direct children after their conversion:
                // two bills priced 12.5 and 20 become quantity 1 each and give 32.5. Other child
                // kinds add the total they already have.
                for (std::size_t c = 0; c < root->Count(); ++c) {
                    TNode* child = root->Child(c);
                    if (!child->Item()) continue;
                    ToPerUnit(child, child->Item()->Quantity, item->Kind);
                    total += child->Item()->Total;
                }
                root->Item()->Total = treeMan_ ? treeMan_->RoundTotal(total) : total;
            } else if (item->Kind == ikBQ) {
                // For a bill the passed divisor is not used; ToPerUnit divides the rows below by
                // the bill's own quantity.
                ToPerUnit(root, item->Quantity, ikRoot);
            }
        }
    // The layout is tag, header integer, project GUID, record count and records, root count and
    // node entries. ReadBlock takes the fields in the same order and accepts header 0 only, so
    // both sides must change together.
    Stream->WriteBuffer(kTag, kTagSize);
    common::IntToStream(*Stream, BlockHeader);
    common::StrToStream(*Stream, ProjectModule ? ProjectModule->ProjectGUID() : std::string());
    const std::size_t r = ResSums ? ResSums->size() : 0;
    common::IntToStream(*Stream, static_cast<std::int32_t>(r));
    for (std::size_t i = 0; i < r; ++i)
        (*ResSums)[i]->SaveToStream(*Stream);
    // Roots without an item are dropped before the count is written; otherwise the count would
    // promise more entries than follow.
    std::vector<TNode*> roots;
    if (Tree)
        for (std::size_t i = 0; i < Tree->TopCount(); ++i)
            if (Tree->Top(i)->Item()) roots.push_back(Tree->Top(i));
    common::IntToStream(*Stream, static_cast<std::int32_t>(roots.size()));
    for (TNode* root : roots)
        WriteNode(*Stream, *root);
    return true;
}

// Converts a subtree to the amounts for one unit of its bill, handing the divisor down. A bill of
// quantity 10 turns a norm item of 25 into 2.5, and a resource row of 40 under that norm item into
// 4.
void TBlockMan::ToPerUnit(TNode* Node, double Divisor, int ParentKind) {
    TItem* item = Node->Item();
    if (!item) return;
    const auto roundQty = [this](double x) { return treeMan_ ? treeMan_->RoundQty(x) : x; };
    const auto roundTotal = [this](double x) { return treeMan_ ? treeMan_->RoundTotal(x) : x; };
    switch (item->Kind) {
    case ikBQ:
        // The children go first because they need the old quantity as divisor; after the next step
        // it is 1 and would change nothing.
        for (std::size_t c = 0; c < Node->Count(); ++c)
            ToPerUnit(Node->Child(c), item->Quantity, ikBQ);
        item->Quantity = 1;
        item->Total = roundTotal(item->Price);
        return;
    case ikContent:
        // A content row has no quantity converted here. It passes the bill's divisor and kind
        // through, so norm items below it are treated as if they stood directly under the bill.
        for (std::size_t c = 0; c < Node->Count(); ++c)
            ToPerUnit(Node->Child(c), Divisor, ParentKind);
        return;
    case ikRation:
    case ikResource:
    case ikSubRation:
    case ikMainRes:
        // A zero divisor, a parent that is neither bill nor norm item, or a sub-type from 20 up
        // leaves the row and its whole subtree unchanged. As each row passes its own kind down,
        // rows below a resource row also stay as they are.
        if (Divisor == 0 || (ParentKind != ikBQ && ParentKind != ikRation) || item->SubType >= 20) return;
        for (std::size_t c = 0; c < Node->Count(); ++c)
            ToPerUnit(Node->Child(c), Divisor, item->Kind);
        item->Quantity = roundQty(item->Quantity / Divisor);
        // The total uses the quantity already rounded, so that quantity times price agrees with
        // what is stored. If rounding keeps three places, 10 / 3 at price 3 gives 3.333 and 9.999,
        // not 10.
        item->Total = roundTotal(item->Quantity * item->Price);
        return;
    default:
        return; // divisions below a root division stay as they are
    }
}

// Stricter than WriteBlock, which accepts a missing tree or record list and writes a zero count
// for it.
bool TBlockMan::WriteBlockTo(rtl::TStream* Stream, iodata::TIoMemTree* Tree, const TResSumList* ResSums) {
    if (!Stream || !Tree || !ResSums) return false;
    return WriteBlock(Stream, Tree, ResSums);
}

bool TBlockMan::ReadBlockFrom(rtl::TStream* Stream) {
    return Stream ? ReadBlock(*Stream) : Fail("没有块数据");
}

// Reads from the stream's current position into local objects and swaps them in only after the
// last entry was read. A short, foreign, newer or damaged stream therefore leaves the held block
// and its source GUID as they were, with the reason in lastError_.
bool TBlockMan::ReadBlock(rtl::TStream& Stream) {
    const std::int64_t size = Stream.Remaining();
    // This check also covers the tag read below, which stands outside the try block: 7 tag bytes
    // and a 4-byte integer make the minimum of 11.
    if (size < kMinBlockSize)
        return Fail("块数据不完整：只有 " + std::to_string(std::max<std::int64_t>(size, 0)) + " 字节");
    char tag[kTagSize];
    Stream.ReadBuffer(tag, kTagSize);
    if (std::memcmp(tag, kTag, kTagSize) != 0) return Fail("不是块数据：开头不是 \"BqBlock\"");

    auto tree = std::make_unique<iodata::TIoMemTreeExList>();
    TResSumList sums;
    std::string guid;
    try {
        const std::int32_t header = common::IntFromStream(Stream);
        if (header != 0)
            return Fail("块数据的版本 " + std::to_string(header) + " 比本程序新，请用新版程序打开");
        guid = common::StrFromStream(Stream);
        const std::int32_t r = ReadCount(Stream, "资源记录");
        for (std::int32_t i = 0; i < r; ++i) {
            auto rec = std::make_unique<iodata::TResSum>();
            rec->LoadFromStream(Stream);
            sums.push_back(std::move(rec));
        }
        // Node entries depth first, without recursion: a stream decides how deep it goes.
        struct TLevel {
            TNode* Parent;
            std::int32_t Left;
        };
        // Each level holds a parent and the number of its children still to read; the first has no
        // parent and counts the roots. One root with two leaves runs as (none,1), then (none,0)
        // with (root,2), then (root,1), (root,0), after which both levels are popped.
        std::vector<TLevel> levels{{nullptr, ReadCount(Stream, "根节点")}};
        while (!levels.empty()) {
            if (levels.back().Left == 0) {
                levels.pop_back();
                continue;
            }
            // Counted down before a child level is pushed, since the push may move the vector's
            // elements and makes the back a different level.
            --levels.back().Left;
            auto item = std::make_unique<TItem>();
            item->LoadFromStream(Stream);
            TNode* parent = levels.back().Parent;
            // The tree refuses an entry by answering null, and one refusal rejects the whole
            // block; skipping it would leave its children without a parent.
            TNode* node = parent ? parent->Add(nullptr, item->ID) : tree->AddTop(nullptr, item->ID);
            if (!node) throw rtl::EPlatformError("条目 \"" + item->ID + "\" 的编号为空或重复");
            node->SetItem(std::move(item));
            const std::int32_t children = ReadCount(Stream, "子节点");
            if (children > 0) levels.push_back({node, children});
        }
    } catch (const rtl::EPlatformError& e) {
        return Fail(std::string("块数据已损坏：") + e.what());
    }
    // The whole block read: it replaces the one held before.
    BlockTree = std::move(tree);
    BlockResSums = std::move(sums);
    SourceGUID = std::move(guid);
    lastError_.clear();
    return true;
}

// ---------------------------------------------------------------------------------------
// Copying

bool TBlockMan::BlockStart(TGrid* List) {
    // Remembers the grid along with the row, because BlockEnd selects a range only when it is
    // called for the same grid.
    blockList_ = List;
    blockStartRow_ = List ? List->FocusedNode() : nullptr;
    return true;
}

bool TBlockMan::BlockEnd(TGrid* List) {
    if (!List || List != blockList_ || !blockStartRow_) return true;
    TRow* from = blockStartRow_.Get();
    TRow* to = List->FocusedNode();
    if (!to) return true;
    // The walk below only goes forward, so the upper row must come first: starting at row 8 and
    // ending at row 5 selects 5 to 8, the same as the other way round.
    if (from->AbsoluteIndex() > to->AbsoluteIndex()) std::swap(from, to);
    List->ClearSelection();
    for (TRow* row = from; row; row = row->GetNext()) {
        row->SetSelected(true);
        if (row == to) break;
    }
    return true;
}

// Reduces the selection in steps: duplicates out, the focused row if nothing is selected, rows
// under a copied parent out, the rest in grid order. The nodes behind the remaining rows go to
// BuildBlock, and rows without a node are passed over.
bool TBlockMan::CopyBlock(TGrid* List, rtl::TStream* Stream, iodata::TResSumTable* ResSumTable) {
    if (!List || !ResSumTable) return Fail("没有可复制的行");
    std::vector<TRow*> rows;
    for (TRow* row : List->SelectedNodes())
        if (row && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    if (rows.empty())
        if (TRow* focused = List->FocusedNode()) rows.push_back(focused);
    // A row whose parent row is in the copy goes with its parent.
    std::vector<TRow*> kept;
    // Without this a child would be offered twice, once inside its parent's subtree and once as a
    // root of its own.
    for (TRow* row : rows)
        if (std::find(rows.begin(), rows.end(), row->Parent()) == rows.end()) kept.push_back(row);
    // The selection's order need not be the grid's order; sorting makes the block's roots follow
    // the rows from top to bottom.
    std::sort(kept.begin(), kept.end(),
              [](const TRow* a, const TRow* b) { return a->AbsoluteIndex() < b->AbsoluteIndex(); });
    // Tested after child rows were dropped, so a norm item selected together with its own resource
    // rows is no mixture. A resource row beside an unrelated norm item is, and nothing is copied.
    const bool anyRes =
        std::any_of(kept.begin(), kept.end(), [](const TRow* r) { return IsResRow(KindOfRow(r)); });
    const bool allRes =
        std::all_of(kept.begin(), kept.end(), [](const TRow* r) { return IsResRow(KindOfRow(r)); });
    if (anyRes && !allRes) {
        common::ShowInforMsg(kMixedResMessage);
        return Fail(kMixedResMessage);
    }
    std::vector<TNode*> nodes;
    for (TRow* row : kept)
        if (TNode* node = NodeOfRow(row)) nodes.push_back(node);
    if (nodes.empty()) return Fail("没有可复制的行");
    return BuildBlock(nodes, Stream, ResSumTable);
}

// Takes nodes directly and so bypasses the grid's selection rules, among them the one against
// mixing resource rows with others.
bool TBlockMan::BuildBlockFrom(const std::vector<TNode*>& Nodes, rtl::TStream* Stream,
                               iodata::TResSumTable* ResSumTable) {
    if (Stream) Stream->SetPosition(0);
    return BuildBlock(Nodes, Stream, ResSumTable);
}

bool TBlockMan::BuildBlock(const std::vector<TNode*>& Nodes, rtl::TStream* Stream,
                           iodata::TResSumTable* ResSumTable) {
    if (!ResSumTable) return Fail("没有资源汇总表");
    ClearBlock();
    // Empties the block on every way out, including the failed return inside the loop. The tree
    // and records are only working storage here, and the stream is the sole result the caller
    // keeps.
    struct TClear {
        TBlockMan& Man;
        ~TClear() { Man.ClearBlock(); }
    } clear{*this};
    // The table must be open before cloning starts, as the records are looked up in it by ID and
    // code.
    if (!ResSumTable->Active()) ResSumTable->Open();
    const int slot = ModuleResIndex(moduleID_);
    // Null nodes and nodes without an item are skipped; a false answer from CloneSubtree ends the
    // whole copy.
    for (TNode* node : Nodes)
        if (node && node->Item() && !CloneSubtree(node, nullptr, *ResSumTable, slot))
            return Fail("投标状态下不能复制清单");
    // The old stream content is cut off only after all nodes were cloned, so a refused copy does
    // not overwrite it. With no stream the call merely shows whether the nodes can be copied.
    if (Stream) {
        Stream->SetSize(0);
        Stream->SetPosition(0);
        WriteBlock(Stream, BlockTree.get(), &BlockResSums);
    }
    lastError_.clear();
    return true;
}

// A null parent makes a root. When the tree refuses the ID, null is returned and the clone is
// freed with its pointer, so callers must check before using the node.
TBlockMan::TNode* TBlockMan::AddBlockNode(TNode* BlockParent, std::unique_ptr<TItem> Clone) {
    TNode* node = BlockParent ? BlockParent->Add(nullptr, Clone->ID) : BlockTree->AddTop(nullptr, Clone->ID);
    if (node) node->SetItem(std::move(Clone));
    return node;
}

// False means that the copy must be abandoned. True also covers a node that was left out, whether
// it has no item, is a filtered norm item or was refused by the block tree; its children are then
// left out with it.
bool TBlockMan::CloneSubtree(TNode* Source, TNode* BlockParent, iodata::TResSumTable& Table, int Slot) {
    const TItem* item = Source->Item();
    if (!item) return true;
    // Norm items with a sub-type from 20 up are copied only when scaleQuantities_ is set. The loop
    // below repeats the test because childless nodes do not pass through here.
    if (item->Kind == ikRation && item->SubType >= 20 && !scaleQuantities_) return true;
    if (TenderState == 2 && item->Kind == ikBQ) return false;
    auto clone = std::make_unique<TItem>(*item);
    clone->Attach(nullptr);
    TNode* node = AddBlockNode(BlockParent, std::move(clone));
    if (!node) return true;
    // The range test relies on the order of the kind constants: whatever lies between ikRation and
    // ikMainRes is collected. The item is taken from the node because the clone was moved into it.
    if (item->Kind >= ikRation && item->Kind <= ikMainRes) CollectResources(*node->Item(), Table, Slot);
    for (std::size_t i = 0; i < Source->Count(); ++i) {
        TNode* child = Source->Child(i);
        const TItem* childItem = child->Item();
        if (!childItem) continue;
        // Only children with rows of their own recurse; a leaf is cloned and collected directly in
        // this loop.
        if (child->HasChildren()) {
            if (!CloneSubtree(child, node, Table, Slot)) return false;
            continue;
        }
        if (childItem->Kind == ikRation && childItem->SubType >= 20 && !scaleQuantities_) continue;
        auto leaf = std::make_unique<TItem>(*childItem);
        leaf->Attach(nullptr);
        TNode* leafNode = AddBlockNode(node, std::move(leaf));
        if (leafNode && (childItem->Kind == ikRation || childItem->Kind == ikResource))
            CollectResources(*leafNode->Item(), Table, Slot);
    }
    return true;
}

// Finds the block's record for the ID or makes it on first use, so each resource occurs once
// however many items use it. The copy starts with cleared quantities and prices, so that its
// amounts come from the copied rows and not from the whole project.
iodata::TResSum* TBlockMan::BlockRecord(const std::string& ID, iodata::TResSumTable& Table) {
    for (const auto& rec : BlockResSums)
        if (rec->ID == ID) return rec.get();
    const iodata::TResSum* own = Table.FindID(ID);
    if (!own) return nullptr;
    std::unique_ptr<iodata::TResSum> copy = own->Clone();
    copy->ClearQuantity(0);
    copy->ClearPriceInfo();
    BlockResSums.push_back(std::move(copy));
    return BlockResSums.back().get();
}

// Brings the records a copied item depends on into the block and adds up their amounts. Usages are
// followed to components and to the components of those, no deeper; an ID unknown to the table is
// skipped with everything below it.
void TBlockMan::CollectResources(const TItem& Item, iodata::TResSumTable& Table, int Slot) {
    if (IsResRow(Item.Kind)) {
        // A resource row is matched by its code, and its record is added without any amount.
        const iodata::TResSum* own = Table.FindCode(Item.Code);
        if (own) BlockRecord(own->ID, Table);
        return;
    }
    const bool decompMate = UserOptions && GetDecompMate(UserOptions);
    const bool decompMach = UserOptions && GetDecompMach(UserOptions);
    // Decides whether a resource's components are left out: flag bit 2 counts only with the first
    // option on, bit 4 only with the second. Without UserOptions both are off and all components
    // are followed.
    const auto passOver = [&](const iodata::TResSum& Owner) {
        return ((Owner.Flags & 2) && decompMate) || ((Owner.Flags & 4) && decompMach);
    };
    for (const iodata::TBQResUsageItem& use : Item.ResUsage().Items) {
        iodata::TResSum* rec = BlockRecord(use.ResID, Table);
        if (!rec) continue;
        // Amounts multiply down the levels. For an item of quantity 10 with usage 0.5, this record
        // gets 5; a component used 2 per unit gets 10, and a part used 3 per unit of that
        // component gets 30.
        rec->IncByResType(Slot, Item.Quantity * use.Usage);
        // Copies: the records below may be appended while the loops run.
        const std::vector<iodata::TBQResUsageItem> parts = rec->Components.Items;
        const iodata::TResSum owner = *rec;
        for (const iodata::TBQResUsageItem& part : parts) {
            // The test depends on the owner alone, so it either ends the loop at the first
            // component or lets all of them through.
            if (passOver(owner)) break;
            iodata::TResSum* comp = BlockRecord(part.ResID, Table);
            if (!comp) continue;
            comp->IncByResType(Slot, Item.Quantity * part.Usage * use.Usage);
            const std::vector<iodata::TBQResUsageItem> subParts = comp->Components.Items;
            const iodata::TResSum compOwner = *comp;
            for (const iodata::TBQResUsageItem& sub : subParts) {
                if (passOver(compOwner)) break;
                if (iodata::TResSum* leaf = BlockRecord(sub.ResID, Table))
                    leaf->IncByResType(Slot, Item.Quantity * sub.Usage * part.Usage * use.Usage);
            }
        }
    }
}

// Without a project module there is no resource table, and CopyBlock then fails with its own
// message.
bool TBlockMan::CopyBlockToStream(TGrid* List, rtl::TStream* Stream) {
    if (!Stream) return Fail("没有块数据");
    iodata::TResSumTable* table = ProjectModule ? ProjectModule->GetIoTable<iodata::TResSumTable>() : nullptr;
    return CopyBlock(List, Stream, table);
}

// ---------------------------------------------------------------------------------------
// Files

bool TBlockMan::WriteFile(TGrid* List, const std::string& FileName, bool Own) {
    // The block is built in memory first, so a refused or empty copy never touches an existing
    // file.
    if (!List || FileName.empty()) return Fail("没有可复制的行");
    rtl::TMemoryStream stream;
    if (!CopyBlockToStream(List, &stream)) return false;
    try {
        // Swap files get their folder created again in case it was removed since construction; for
        // a file the user names, a missing folder is reported as a write failure.
        if (Own) common::ForceFolders(std::filesystem::path(FileName).parent_path().string());
        stream.SaveToFile(FileName);
    } catch (const rtl::EPlatformError& e) {
        return Fail(std::string("块文件写入失败：") + e.what());
    }
    if (Own) {
        // One entry per path: the old identity is replaced, and the new one is taken after saving,
        // because the save may have put a different file at that path.
        std::erase_if(written_, [&](const auto& w) { return w.first == FileName; });
        written_.emplace_back(FileName, FileIdentity(FileName));
    }
    return true;
}

bool TBlockMan::ReadFile(const std::string& FileName) {
    if (!rtl::FileExists(FileName)) return Fail("块文件不存在：" + FileName);
    rtl::TMemoryStream stream;
    try {
        stream.LoadFromFile(FileName);
    } catch (const rtl::EPlatformError& e) {
        return Fail(std::string("块文件读取失败：") + e.what());
    }
    // ReadBlock starts at the current position, so the stream is set to its beginning after
    // loading.
    stream.SetPosition(0);
    return ReadBlock(stream);
}

bool TBlockMan::CopyBlockToSwap(TGrid* List) {
    return WriteFile(List, swapFile_, true);
}

// Saved as not owned, so this call does not record the file for deletion by the destructor.
bool TBlockMan::SaveBlockFile(TGrid* List, const std::string& FileName) {
    return WriteFile(List, FileName, false);
}

bool TBlockMan::PasteBlockFromSwap(TGrid* List) {
    // The target is checked before the file is read, since a successful read replaces the held
    // block. A paste with no row to go to thus changes nothing but the error text.
    if (!List || !NodeOfRow(List->FocusedNode())) return Fail("没有粘贴的位置");
    if (!ReadFile(swapFile_)) return false;
    return PasteBlock(List);
}

// Works like the paste from the swap file, with the same check first, but on a file the caller
// names.
bool TBlockMan::LoadBlockFile(TGrid* List, const std::string& FileName) {
    if (!List || !NodeOfRow(List->FocusedNode())) return Fail("没有粘贴的位置");
    if (!ReadFile(FileName)) return false;
    return PasteBlock(List);
}

// The first flag makes CloneSubtree keep norm items with a sub-type from 20 up; the second makes
// WriteBlock convert bills to one unit before writing. Both are set after the base constructor,
// which does not read them.
TBlockManForPrice::TBlockManForPrice(int Reserved) : TBlockMan(Reserved) {
    scaleQuantities_ = true;
    writePerUnit_ = true;
}

} // namespace quantor
