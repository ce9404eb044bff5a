// The module object's answers to the host while the project is open: the page becoming
// current or not, text commands, the busy query, the grid font, showing a data object, the
// two phases of an option change, the host's recalculation and clearing the prices.
#include "frame/AppOption.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/Tabletypes.h"
#include "rtl/Utf8.h"
#include "suite/FeeCalcModule.h"
#include "suite/ModuleHost.h"
#include "suite/PricingSchemeModule.h"
#include "suite/ProjectDocument.h"
#include "suite/ResUsageModule.h"
#include "tools/BQTreeManEx.h"
#include "tools/BQ_JDZZMan.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <vector>

namespace quantor {

namespace {

using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

iodata::TIoMemNode* NodeOfRow(const TdxTreeListNode* Row) {
    return Row ? static_cast<iodata::TIoMemNode*>(Row->Data()) : nullptr;
}

void FocusRow(TdxTreeList& Grid, TdxTreeListNode* Row) {
    Grid.ClearSelection();
    Row->MakeVisible();
    Row->SetSelected(true);
    Row->SetFocused(true);
}

// The host's interaction is off while the object lives, and on again on every path.
class TInteractionOff {
public:
    explicit TInteractionOff(suite::TModuleHost* Host) : host_(Host) {
        if (host_) host_->SetInteractive(false);
    }
    ~TInteractionOff() {
        if (host_) host_->SetInteractive(true);
    }
    TInteractionOff(const TInteractionOff&) = delete;
    TInteractionOff& operator=(const TInteractionOff&) = delete;

private:
    suite::TModuleHost* host_;
};

// What clearing the prices does to the items of the bill grid's rows.
class TPriceClearer {
public:
    explicit TPriceClearer(int Mode) : mode_(Mode) {}

    // Children before the row itself; a row without node or item is skipped with its
    // subtree. The rows stay: the caller rebuilds the grid.
    void Visit(TdxTreeListNode* Row) {
        iodata::TIoMemNode* node = NodeOfRow(Row);
        iodata::TBQItem* item = node ? node->Item() : nullptr;
        if (!item) return;
        const int count = Row->Count();
        for (int i = 0; i < count; ++i)
            if (TdxTreeListNode* child = Row->Items(i)) Visit(child);
        Clear(node, item);
    }

    // Nodes whose records were deleted, each after its descendants.
    const std::vector<iodata::TIoMemNode*>& Deleted() const { return deleted_; }

private:
    void Clear(iodata::TIoMemNode* Node, iodata::TBQItem* Item) {
        if (Item->Kind < ikBQ) return;
        if (mode_ == 1) {
            if (Item->Kind == ikBQ) {
                ZeroPrice(*Item);
                Saved(Item->Save());
            } else if (iodata::TBQItemTable* table = Item->ItemTable(); table && table->Delete(*Item)) {
                deleted_.push_back(Node);
            } else {
                Saved(false);
            }
        } else if (mode_ == 2) {
            ZeroPrice(*Item);
            if (Item->Kind > ikBQ) Item->SetQuantity(0);
            Saved(Item->Save());
        }
    }
    void Saved(bool Ok) { failed_ = failed_ || !Ok; }
    static void ZeroPrice(iodata::TBQItem& Item) {
        Item.SetPrice(0);
        Item.Total = 0;
    }

    int mode_;
    bool failed_ = false;
    std::vector<iodata::TIoMemNode*> deleted_;

public:
    // A record could not be written or deleted (the data module has said why).
    bool Failed() const { return failed_; }
};

} // namespace

// ---- pricing basis

void TInstBQ::SetPricingMode(std::uint8_t Mode) {
    if (!IoModule || !IoModule->Connected()) return;
    if (TreeMan) TreeMan->SetPricingMode(static_cast<TPricingMode>(Mode));
    if (TBQMainForm* form = MainForm()) form->SetPricingMode(Mode);
}

// ---- page activation

bool TInstBQ::Activate() {
    if (PricingSchemeModule) PricingSchemeModule->BQModuleChanged(this);
    NotifyLibraryModule();

    std::uint8_t mode = 0, state = 0;
    ReadPricingMode(mode, state);
    if (TreeMan) {
        TreeMan->SetPricingMode(static_cast<TPricingMode>(mode));
        TreeMan->SetTenderState(static_cast<TTenderState>(state));
    }
    if (TBQMainForm* form = MainForm()) {
        form->SetPricingMode(mode);
        form->SetTenderState(state);
        form->RefreshLayout();
        // The host's move buttons follow the page that became current.
        form->UpdateMoveState();
    }

    if (TreeMan && TreeMan->FocusedItem && ResUsageForm) RefreshResUsageForms(TreeMan->FocusedNode);
    if (Document) Document->OnModuleKeyDown.Bind(this, &TInstBQ::HostKeyDown);
    return true;
}

void TInstBQ::HostKeyDown(vcl::TComponent* Sender, std::uint16_t& Key, std::uint16_t Shift) {
    // The key goes back to the host as it came: the window takes none.
    if (TBQMainForm* form = MainForm())
        GuardedCall([&] { form->HandleHostKey(Sender, Key, static_cast<vcl::TShiftState>(Shift)); });
}

// ---- text commands

int TInstBQ::ExecCommand(const std::string& Cmd, std::intptr_t ArgA, std::intptr_t ArgB) {
    (void)ArgA, (void)ArgB;
    if (!MainForm() || !TreeMan) return 0;
    const std::string command = rtl::AsciiUpper(rtl::Trim(Cmd));
    if (command == "CALC") {
        GuardedCall([this] { RunCalcCommand(); });
        return 1;
    }
    // Up, down, promote, demote: 0 when the focused row cannot move that way, so that the
    // host does not take the bill as moved.
    static const char* const moves[] = {"MOVEUP", "MOVEDOWN", "MOVELEFT", "MOVERIGHT"};
    for (int kind = 0; kind < 4; ++kind)
        if (command == moves[kind]) {
            bool moved = false;
            GuardedCall([&] { moved = MainForm()->MoveNode(kind); });
            return moved ? 1 : 0;
        }
    // The host hands the same text to every module: one this module does not know is
    // simply not for it.
    return 1;
}

void TInstBQ::RunCalcCommand() {
    if (!TreeMan) return;
    TInteractionOff interaction(Host);
    if (Host) Host->Recalculate(-1);
    if (FeeForm) FeeForm->SetFeeItem(TreeMan->FocusedItem);
}

bool TInstBQ::Recalculate(bool TotalsOnly, bool A, bool B) {
    if (!TreeMan) return false;
    // One step of its own, or a part of the host's when the host has one open; a failed
    // write takes the whole recalculation back.
    return GuardedValue(false, [&] {
        TBQCommandScope command(*TreeMan, "重新计算");
        const bool done = TotalsOnly ? TreeMan->CalcTotals() : TreeMan->CalcAll(B, A, false, false);
        return done && command.Commit();
    });
}

bool TInstBQ::IsBusy() {
    return TreeMan && TreeMan->IsBusy();
}

void TInstBQ::ChangeFontSize(int Delta) {
    if (TBQMainForm* form = MainForm()) form->StepFontSize(Delta);
}

// ---- showing a data object

bool TInstBQ::LocateObject(std::intptr_t Ignored, iodata::TIoObject* Obj) {
    (void)Ignored;
    // IDs are unique within one table only: an object of another table names no bill row.
    const auto* target = dynamic_cast<const iodata::TBQItem*>(Obj);
    TBQMainForm* form = MainForm();
    TdxTreeList* grid = form ? form->tlBQ : nullptr;
    if (!target || !grid) return false;
    for (TdxTreeListNode* row = grid->TopNode(); row; row = row->GetNext()) {
        const iodata::TIoMemNode* node = NodeOfRow(row);
        if (!node || !node->Item() || node->Item()->ID != target->ID) continue;
        FocusRow(*grid, row);
        return true;
    }
    return false;
}

// ---- option changes

bool TInstBQ::CalcOptionsDiffer() const {
    if (!TreeMan) return false;
    const TPrecisionOptions* precision = PrecisionOf(ProjectOptions);
    const TBQTreeMan& man = *TreeMan;
    return GetResUsageIncHalf(ProjectOptions) != IncHalf ||
           GetPriceCalcUnit(ProjectOptions) != man.UnitPriceMode ||
           GetPriceCalcTotal(ProjectOptions) != man.TotalMode ||
           GetPricePrecision(precision) != man.PriceDigits ||
           GetTotalPrecision(precision) != man.TotalDigits || GetQtyPrecision(precision) != man.QtyDigits ||
           GetMainResAsXHL(precision) != man.MainResAsXHL || GetRatePrecision(precision) != man.RateDigits ||
           GetFloatMode(precision) != man.NoRounding;
}

void TInstBQ::OptionsChanged(int Phase, TProjectOptions* Options) {
    if (Phase == 0) {
        CalcOptionsChanged = CalcOptionsDiffer();
        return;
    }
    if (Phase != 1 || !TreeMan) return;

    const TPrecisionOptions* precision = PrecisionOf(ProjectOptions);
    TBQTreeMan& man = *TreeMan;
    IncHalf = GetResUsageIncHalf(ProjectOptions);
    man.UnitPriceMode = GetPriceCalcUnit(ProjectOptions);
    man.TotalMode = static_cast<std::uint8_t>(GetPriceCalcTotal(ProjectOptions));
    man.SetPriceDigits(GetPricePrecision(precision));
    man.SetTotalDigits(GetTotalPrecision(precision));
    man.SetQtyDigits(GetQtyPrecision(precision));
    man.SetRateDigits(GetRatePrecision(precision));
    man.NoRounding = GetFloatMode(precision);
    man.MainResAsXHL = GetMainResAsXHL(precision);
    man.LockMachPrice = GetResSumMachPrice(ProjectOptions);
    man.LockHalfPrice = GetResSumHalfPrice(ProjectOptions);

    for (suite::TResUsageView* view : {ResUsageForm.get(), MainResUsageForm.get()}) {
        if (!view) continue;
        view->SetResQtyDecimals(GetResQtyPrecision(precision));
        view->SetPriceDecimals(GetPricePrecision(precision));
        view->SetTotalDecimals(GetTotalPrecision(precision));
    }

    if (CalcOptionsChanged) {
        if (GetJDZZKind(ProjectOptions) == 1 && JDZZMan) {
            TNodeList changed;
            JDZZMan->UpdateAllRelatedRations(changed);
        }
        man.CalcAll(true, false, true, true);
    }
    CalcOptionsChanged = false;

    man.MainResAsChild = GetMainResAsChild(ProjectOptions);
    man.MainResAsXHL = GetMainResAsXHL(precision);
    if (TBQMainForm* form = MainForm()) form->CheckNumberingOptions(Phase, ProjectOptions, Options);
}

// ---- clearing prices

bool TInstBQ::ReplaceResource(const std::string& Code, const iodata::TResourceRec& Res) {
    if (!TreeManEx || !TreeMan) return false;
    iodata::TIoMemNode* root = TreeMan->GetRootIoNode();
    if (!root) return false;
    iodata::TResourceRec rec = Res;
    if (rec.Name.empty() && !rec.Code.empty()) {
        const iodata::TResourceRec known = TreeManEx->ResourceRecOf(rec.Code);
        if (!known.Code.empty()) rec = known;
    }
    // One step of its own, or a part of the caller's when the host has a group open.
    TBQCommandScope cmd(*TreeMan, "批量材料替换");
    const bool replaced = TreeManEx->ReplaceResourceInNodes({root}, Code, rec);
    return cmd.Commit() && replaced;
}

void TInstBQ::ReextractRations() {
    if (TreeManEx) TreeManEx->ReextractAllRations();
}

bool TInstBQ::ClearPrices(int Mode) {
    if (Mode == 3 || !TreeMan || !MemTree) return false;
    TdxTreeListNode* rootRow = TreeMan->GetRootDxNode();
    if (!rootRow) return false;

    TdxTreeList* grid = TreeMan->TreeList;
    const std::string focusedID = TreeMan->FocusedItem ? TreeMan->FocusedItem->ID : std::string();
    // Nothing may keep showing an item that is about to go.
    if (grid) FocusRow(*grid, rootRow);
    if (FeeForm) FeeForm->SetFeeItem(nullptr);

    TPriceClearer clearer(Mode);
    clearer.Visit(rootRow);
    if (clearer.Failed()) {
        // What could not be written is not shown either: the bill comes back from the file.
        Reload(focusedID, std::string(), false);
        if (TBQMainForm* form = MainForm()) form->UpdateCounts();
        return false;
    }

    // The rows point into the tree: they go before the deleted nodes are freed.
    const bool wasFilled = TreeMan->Filled;
    ReleaseTreeRows();
    for (iodata::TIoMemNode* node : clearer.Deleted())
        MemTree->DeleteNode(node);
    try {
        TreeMan->FillTree();
        TreeMan->Filled = true;
    } catch (...) {
        TreeMan->Filled = wasFilled;
        throw;
    }

    if (grid) {
        const iodata::TIoMemNode* node = focusedID.empty() ? nullptr : MemTree->FindNode(focusedID);
        TdxTreeListNode* row = node ? static_cast<TdxTreeListNode*>(node->GridRow) : nullptr;
        if (row && row->Owner() == grid)
            FocusRow(*grid, row);
        else if (grid->Count() > 0)
            FocusRow(*grid, grid->Items(0));
    }
    if (TBQMainForm* form = MainForm()) form->UpdateCounts();
    return true;
}

} // namespace quantor

namespace quantor {

// ---- structures from the host's pickers

bool TInstBQ::AddBQItems(const iodata::TBQRecArray& Items, const std::string& Text, bool, std::intptr_t) {
    if (!TreeMan || Items.empty()) return false;
    return GuardedValue(false, [&] { return TreeMan->AddFromStandProject(Items, Text); });
}

bool TInstBQ::AddComponentBQ(const iodata::TEMRec& Rec) {
    if (!TreeMan) return false;
    const iodata::TEMRec copy = Rec;
    return GuardedValue(false, [&] { return TreeMan->AddComponentBq(copy); });
}

} // namespace quantor
