#pragma once
// TBlockMan: block copy and paste of bill rows; TBlockManForPrice: the same manager for
// pricing schemes (quantities per unit of their bill item, scaled on paste).
//
// A block is some rows of the bill with their whole subtrees and the resource-summary
// records their resources refer to. The manager copies the selected rows of a grid into a
// block, writes it as a byte stream (the BqBlock stream: in memory, in the swap file, in a
// block file the user names), reads such a stream back and pastes the block at the focused
// row of a grid.
//
// The stream: the 7 bytes "BqBlock", the header integer (0), the source project's GUID, the
// number of resource records and each record's own stream, the number of root nodes and each
// node entry: the item's own stream, the number of its children, then each child's entry.
//
// Reading trusts nothing: every count is checked against the bytes left, the block is built
// into temporaries, and a stream that is short, has another tag, a newer header, counts
// beyond its bytes or a record that does not decode is refused with LastError saying why; the
// block held before then stays as it was.
//
// Files (the swap files and block files) are written atomically: a temporary file in the
// same folder, synced, renamed over the old one. A reader in another process sees the old
// block or the new one, never half of one. The swap files live in the user's data folder of
// the suite ("Swap" below common::UserDataFolder()); a manager deletes a swap file when it
// goes only while the file still holds the block that manager wrote.
#include "contract/AppTypes.h"
#include "iodata/IoMemTree.h"
#include "rtl/Event.h"
#include "suite/ResSumModule.h"
#include "suite/SiblingTypes.h"
#include "treelist/DxTreeList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rtl {
class TStream;
class TStringList;
} // namespace rtl

namespace quantor {

class TBQTreeMan;
class TUserOptions;

// Where one pasted root goes (see TBlockMan::FindPastePlace).
struct TPastePlace {
    treelist::TdxTreeListNode* ParentRow = nullptr;
    treelist::TdxTreeListNode* BeforeRow = nullptr;
    iodata::TIoMemNode* ParentNode = nullptr;
    iodata::TIoMemNode* PrevNode = nullptr;
    int Seq = 0;
};

class TBlockMan {
public:
    using TGrid = treelist::TdxTreeList;
    using TRow = treelist::TdxTreeListNode;
    using TNode = iodata::TIoMemNode;
    using TItem = iodata::TBQItem;
    // (block node, new data node) of every pasted node, in paste order.
    using TNodePairs = std::vector<std::pair<TNode*, TNode*>>;

    // The argument has no effect; callers pass 0. Creates the swap folder when missing.
    explicit TBlockMan(int Reserved = 0);
    virtual ~TBlockMan();
    TBlockMan(const TBlockMan&) = delete;
    TBlockMan& operator=(const TBlockMan&) = delete;

    int ModuleID() const { return moduleID_; }
    void SetModuleID(int ID) { moduleID_ = ID; }
    suite::TResSumModule* ResSumModule() const { return resSumModule_; }
    void SetResSumModule(suite::TResSumModule* Module) { resSumModule_ = Module; }
    TBQTreeMan* TreeMan() const { return treeMan_; }
    void SetTreeMan(TBQTreeMan* TreeMan);

    // ---- the block and its stream
    iodata::TIoMemTreeExList* GetBlockTree() { return BlockTree.get(); }
    TResSumList* GetBlockResSums() { return &BlockResSums; }
    void ClearBlock();
    // Writes the stream for the tree and records (per-unit form first when WritePerUnit,
    // which changes the tree's items). False without a stream; throws rtl::EPlatformError
    // when an item cannot be written (a damaged stream of its own).
    bool WriteBlock(rtl::TStream* Stream, iodata::TIoMemTree* Tree, const TResSumList* ResSums);
    // False when an argument is missing, else WriteBlock.
    bool WriteBlockTo(rtl::TStream* Stream, iodata::TIoMemTree* Tree, const TResSumList* ResSums);
    // Reads a block from the stream's current position into BlockTree and BlockResSums
    // (see above). False with LastError when refused: the block held before stays.
    bool ReadBlock(rtl::TStream& Stream);
    bool ReadBlockFrom(rtl::TStream* Stream);
    // Why the last read, copy, file operation or paste failed; empty after a success.
    const std::string& LastError() const { return lastError_; }

    // ---- copying
    // Remembers the grid and its focused row; BlockEnd selects the rows from that row to the
    // focused one when the grid is the same.
    bool BlockStart(TGrid* List);
    bool BlockEnd(TGrid* List);
    // The selected rows of List (each once, a row whose parent row is selected goes with the
    // parent) as a block written into Stream. False without a table, for mixed resource rows
    // (with a message), or when the copy is refused.
    bool CopyBlock(TGrid* List, rtl::TStream* Stream, iodata::TResSumTable* ResSumTable);
    // The nodes with their subtrees and resources as a block written into Stream (when
    // given); the block is cleared afterwards in every case.
    bool BuildBlock(const std::vector<TNode*>& Nodes, rtl::TStream* Stream,
                    iodata::TResSumTable* ResSumTable);
    bool BuildBlockFrom(const std::vector<TNode*>& Nodes, rtl::TStream* Stream,
                        iodata::TResSumTable* ResSumTable);
    bool CopyBlockToStream(TGrid* List, rtl::TStream* Stream);

    // ---- files
    // 块复制: the selection into the swap file. 块粘贴: the swap file read and pasted at the
    // focused row. False with LastError on failure (a bad file pastes nothing).
    bool CopyBlockToSwap(TGrid* List);
    bool PasteBlockFromSwap(TGrid* List);
    // 另存为块文件 and 套用块文件: the same with a file the user chose.
    bool SaveBlockFile(TGrid* List, const std::string& FileName);
    bool LoadBlockFile(TGrid* List, const std::string& FileName);
    // A block waits in memory or in the swap file; a bill-price block waits in its swap file.
    virtual bool HasBlock() const;
    virtual bool HasPriceBlock() const;
    const std::string& SwapFile() const { return swapFile_; }
    const std::string& PriceSwapFile() const { return priceSwapFile_; }

    // ---- pasting
    // Pastes the block read last at List's focused row; true when a row was pasted. The
    // caller holds the command scope (one undo step). The block is emptied afterwards.
    bool PasteBlock(TGrid* List);
    // Where a root of kind RootKind goes at TargetRow (kind TargetKind, node TargetNode);
    // false: the root is refused there.
    bool FindPastePlace(TGrid* List, int RootKind, int TargetKind, TRow* TargetRow, TNode* TargetNode,
                        TPastePlace& Place);
    TRow* PasteBlockNode(TGrid* List, TRow* ParentRow, rtl::TStringList* IDs, bool DirectFlag,
                         bool ResolveCostSys, double Ratio, TNodePairs& NodePairs,
                         std::vector<TNode*>& Changed, TNode* BlockNode, int Seq, TNode* PrevNode,
                         TNode* ParentNode, TRow* BeforeRow);
    // Links of pasted pouring/production norm items re-mapped to the pasted copies; a link
    // that points outside the block is cleared.
    void RelinkPouringRations(const TNodePairs& NodePairs);

    bool ScaleQuantities() const { return scaleQuantities_; }
    bool WritePerUnit() const { return writePerUnit_; }

    int BlockHeader = 0;
    std::uint8_t PricingMode = 0;
    std::uint8_t TenderState = 0;
    int UseResPrice = 0;
    bool ResImported = false;
    bool RenumberSerials = false;
    bool DeleteSwapFiles = true;
    int RandomPercent = 0;
    std::string SourceGUID;
    TUserOptions* UserOptions = nullptr;        // not owned
    iodata::TIoModule* ProjectModule = nullptr; // not owned
    // (IsRation, var Allowed, LibCode)
    rtl::TEvent<bool, bool&, const std::string&> OnCheckItems;
    // (IDs of pasted norm items that came with child rows, extra: always 0)
    rtl::TEvent<const rtl::TStringList&, int> OnRationsPasted;

protected:
    // Whether the host allows the libraries of the block's bill and norm items (OnCheckItems).
    bool LibraryAllows() const;
    bool Fail(std::string Message);
    bool ReadFile(const std::string& FileName);
    bool scaleQuantities_ = false;
    bool writePerUnit_ = false;
    std::unique_ptr<iodata::TIoMemTreeExList> BlockTree = std::make_unique<iodata::TIoMemTreeExList>();
    TResSumList BlockResSums;
    suite::TResSumRefs ImportedResSums;
    suite::TCodeMap ImportStrMap;
    suite::TCodeMap ImportObjMap;

private:
    // Copying.
    bool CloneSubtree(TNode* Source, TNode* BlockParent, iodata::TResSumTable& Table, int Slot);
    TNode* AddBlockNode(TNode* BlockParent, std::unique_ptr<TItem> Clone);
    void CollectResources(const TItem& Item, iodata::TResSumTable& Table, int Slot);
    iodata::TResSum* BlockRecord(const std::string& ID, iodata::TResSumTable& Table);
    void ToPerUnit(TNode* Node, double Divisor, int ParentKind);
    // Pasting.
    std::unique_ptr<TItem> CreateItem(const TItem& Block, int Seq, const std::string& ParentID,
                                      bool DirectFlag, bool ResolveCostSys, double Ratio);
    void PasteChildren(TNode* BlockNode, TNode* Node, rtl::TStringList* IDs, bool DirectFlag,
                       bool ResolveCostSys, double Ratio, TNodePairs& NodePairs,
                       std::vector<TNode*>& Changed);
    void ImportResources(TItem& Item);
    const iodata::TResSum* BlockRecordOfCode(const std::string& Code) const;
    void PasteResourceIntoRation(TNode* BlockNode, TRow* ParentRow);
    void ImportResourceRow(TNode* BlockNode, TItem& Item);
    // Files.
    bool WriteFile(TGrid* List, const std::string& FileName, bool Own);
    bool OwnsSwapFile(const std::string& Path) const;

protected:
    bool WritePriceSwap(TGrid* List) { return WriteFile(List, priceSwapFile_, true); }

private:
    int moduleID_ = 0;
    suite::TResSumModule* resSumModule_ = nullptr;
    TBQTreeMan* treeMan_ = nullptr;
    treelist::TNodeRef blockStartRow_;
    TGrid* blockList_ = nullptr;
    std::string swapFile_, priceSwapFile_;
    // The swap files this manager wrote (path → the file's identity after the write).
    std::vector<std::pair<std::string, std::string>> written_;
    std::string lastError_;
};

class TBlockManForPrice : public TBlockMan {
public:
    explicit TBlockManForPrice(int Reserved = 0);

    // Every item an application creates gets its fee method resolved by the tree manager.
    bool ResolveCostSys = false;

    // 复制清单组价: the selection of List (its focused row when nothing is selected), in per-unit
    // form, into the price swap file. False with LastError.
    bool CopyScheme(TGrid* List);
    // The price swap file read and applied (ApplySchemeFrom).
    bool PasteSchemeFromFile(TGrid* List, int Mode, bool ApplyRecord);
    // Reads a scheme stream and applies it; false, nothing changed, for a stream that is not a
    // block stream.
    bool ApplySchemeFrom(rtl::TStream* Stream, int Mode, bool ApplyRecord);
    // Applies the block read last to the bill items Mode names: 0 every division, 1 the
    // current division, 2 the current bill item, 3 the selected rows. Under modes 0 and 1 only
    // bill items whose code is one of the selected bill items' take it. Each target loses its
    // composition and takes the scheme's, scaled by its quantity over the scheme root's; it
    // takes the root's direct-entry flag (only a direct-entry root makes it one). With
    // ApplyRecord the root's conditions are applied too. The block is emptied afterwards.
    // The caller holds the command scope.
    bool ApplyScheme(int Mode, bool ApplyRecord);
    // How many bill items the last application reached.
    int AppliedCount() const { return appliedCount_; }

private:
    using TCodes = std::vector<std::string>;
    bool CollectTargets(int Mode, std::vector<TRow*>& Targets, TCodes& Codes);
    void WalkTargets(TRow* Row, std::vector<TRow*>& Targets);
    bool ApplyToTarget(TRow* Target, TNode* Root);

    int appliedCount_ = 0;
};

} // namespace quantor
