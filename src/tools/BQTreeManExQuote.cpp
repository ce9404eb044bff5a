// 读入有效报价文件: the bill priced from another project file (or a zip archive holding one):
// every bill item with a priced counterpart of the same code and serial takes over the
// counterpart's rows below it, and its price when the counterpart is a direct-entry item.
//
// The quotation is opened as a private read-only copy (never written, never upgraded in
// place); a file that is not a project, is of a newer format or does not load is refused
// with a message before anything changes.
#include "common/Dialogs.h"
#include "common/FileUtils.h"
#include "common/PathUtils.h"
#include "frame/AppOption.h"
#include "frame/DbUtils.h"
#include "frame/QdFileExt.h"
#include "frame/ZipUtils.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ProjectModule.h"
#include "iodata/ResSumTable.h"
#include "rtl/Streams.h"
#include "tools/BQTreeManEx.h"
#include "tools/BqBlockMan.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

#include <optional>

namespace quantor {

namespace {

constexpr const char* kQuestion = "是否按选择的有效报价文件对与当前文件中相同编码的清单进行报价?";
constexpr const char* kRefused = "不能读入有效报价文件：";

using TNode = iodata::TIoMemNode;

// The first bill item below Node (through divisions) of the code and serial with a total.
TNode* Counterpart(TNode* Node, const iodata::TBQItem& Target) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        TNode* child = Node->Child(i);
        const iodata::TBQItem* item = child->Item();
        if (!item) continue;
        if (item->Kind == ikBQ) {
            if (item->Code == Target.Code && item->CodeSeq == Target.CodeSeq && item->Total > 0) return child;
        } else if (item->Kind < ikBQ) {
            if (TNode* found = Counterpart(child, Target)) return found;
        }
    }
    return nullptr;
}

void CollectBills(TNode* Node, std::vector<TNode*>& Out) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        TNode* child = Node->Child(i);
        const iodata::TBQItem* item = child->Item();
        if (!item) continue;
        if (item->Kind == ikBQ)
            Out.push_back(child);
        else if (item->Kind < ikBQ)
            CollectBills(child, Out);
    }
}

void CollectRations(TNode* Node, std::vector<TNode*>& Out) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        TNode* child = Node->Child(i);
        if (child->Item() && child->Item()->Kind == ikRation) Out.push_back(child);
        CollectRations(child, Out);
    }
}

bool Refuse(const std::string& Why) {
    common::ShowErrorMsg(std::string(kRefused) + Why);
    return false;
}

} // namespace

bool TBQTreeManEx::PriceFromQuoteFile(TBlockMan* BlockMan) {
    if (!TreeMan || !BlockMan || !TreeMan->RootNode || !TreeMan->TreeList) return false;
    if (common::ShowQueryMsg(kQuestion) != common::mrYes) return false;
    std::string dir = GetUserFilePath(TreeMan->ModuleOptions);
    if (dir.empty()) dir = common::ParsePath("$AppDir/../我的工程");
    std::string file;
    if (!common::ExecOpenDlg(GetProjectFileFilter(), "", dir, file) || file.empty()) return false;

    // The quotation: a private read-only copy of the project database.
    std::optional<common::TTempFolder> scratch;
    std::string database = file;
    if (IsZipArchive(file)) {
        scratch.emplace("tallyra-quote-");
        std::vector<std::string> files;
        std::string problem;
        if (!UnzipAll(file, scratch->Path(), files, {}, {}, &problem)) return Refuse(problem);
        database.clear();
        FindDatabaseFileInDir(scratch->Path(), false, database);
        if (database.empty()) return Refuse("压缩文件中没有工程文件");
    }
    iodata::TProjectModule quote;
    if (!quote.OpenPrivate(database, QuoteLogin)) return Refuse(quote.LastError());
    if (quote.NeedUpgrade() && !quote.UpgradeDatabase()) return Refuse(quote.LastError());
    auto* items = quote.GetIoTable<iodata::TBQItemTable>();
    auto* sums = quote.GetIoTable<iodata::TResSumTable>();
    if (!items || !sums) return Refuse("不是工程文件");
    iodata::TIoMemTreeEx tree(items);
    if (!tree.LoadFromTable() || tree.TopCount() == 0) return Refuse("工程文件已损坏");
    TNode* root = tree.Top(0);
    std::vector<TNode*> all;
    tree.ToList(all);
    for (const TNode* node : all)
        if (node->Item() && node->Item()->Damaged()) return Refuse("工程文件已损坏");

    // A block manager of its own: the user's copied block stays.
    TBlockMan man(0);
    man.SetTreeMan(TreeMan);
    man.SetModuleID(BlockMan->ModuleID());
    man.SetResSumModule(BlockMan->ResSumModule());
    man.ProjectModule = BlockMan->ProjectModule;
    man.UserOptions = BlockMan->UserOptions;
    man.PricingMode = BlockMan->PricingMode;
    man.DeleteSwapFiles = false;

    TBQCommandScope command(*TreeMan, "有效报价文件");
    std::vector<TNode*> bills;
    CollectBills(TreeMan->RootNode, bills);
    treelist::TdxTreeList* grid = TreeMan->TreeList;
    for (TNode* target : bills) {
        iodata::TBQItem* item = target->Item();
        TNode* source = Counterpart(root, *item);
        if (!source) continue;
        std::vector<TNode*> children;
        for (std::size_t i = 0; i < source->Count(); ++i)
            children.push_back(source->Child(i));
        TNodeList recalc;
        if (!TreeMan->DeleteChildren(target, recalc)) return false;
        if (!children.empty()) {
            rtl::TMemoryStream stream;
            if (!man.BuildBlock(children, &stream, sums)) return Refuse(man.LastError());
            stream.SetPosition(0);
            if (!man.ReadBlock(stream)) return Refuse(man.LastError());
            treelist::TdxTreeListNode* row = RowOfNode(target);
            if (!row) continue;
            grid->ClearSelection();
            grid->SetFocusedNode(row);
            row->SetSelected(true);
            man.PasteBlock(grid);
            // The norm items as quoted for the counterpart's quantity, for this bill item's.
            const iodata::TBQItem* quoted = source->Item();
            if (quoted->Quantity > 0 && item->Quantity != quoted->Quantity) {
                const double ratio = item->Quantity / quoted->Quantity;
                std::vector<TNode*> rations;
                CollectRations(target, rations);
                for (TNode* n : rations) {
                    iodata::TBQItem* r = n->Item();
                    const double factor = TreeMan->QtyUnitFactor(r);
                    TreeMan->SetItemQuantity(r, r->Quantity * ratio * (factor != 0 ? factor : 1), false, {});
                }
            }
        }
        if (source->Item()->DirectFlag) {
            item->DirectFlag = true;
            item->Price = source->Item()->Price;
            if (!TreeMan->SaveOrFail(item)) return false;
        }
        TNodeList list{target};
        std::vector<TNode*> rations;
        CollectRations(target, rations);
        list.insert(list.end(), rations.begin(), rations.end());
        TreeMan->CalcNodeList(list, true, {}, false);
    }
    return command.Commit();
}

} // namespace quantor
