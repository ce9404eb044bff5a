// Undo groups and command scopes of the tree manager.
#include "common/Dialogs.h"
#include "contract/IntfBQ.h"
#include "iodata/IoModule.h"
#include "tree/BQTreeMan.h"
#include "tree/BQUndos.h"

#include <exception>

namespace quantor {

namespace {
constexpr const char* kUndoPrefix = "分部分项 - ";
}

TIntfBQ* TBQTreeMan::GetUndoOwner() const {
    if (UndoOwner) return UndoOwner;
    return Owner;
}

void TBQTreeMan::GetUndoPrefix(std::string& Text) const {
    Text = kUndoPrefix;
}

std::string TBQTreeMan::GetUndoPrefix() const {
    return kUndoPrefix;
}

int TBQTreeMan::GetOwnerModuleID() const {
    TIntfBQ* owner = GetUndoOwner();
    return owner ? owner->ModuleID : 0;
}

void TBQTreeMan::GetNodeID(const TRow* Row, std::string& ID) {
    const TNode* node = NodeOf(Row);
    ID = node ? node->ID() : std::string();
}

void TBQTreeMan::GetFocusedID(const TGrid* Grid, std::string& ID) {
    GetNodeID(Grid ? Grid->FocusedNode() : nullptr, ID);
}

bool TBQTreeMan::BeginUndo(const std::string& Caption) {
    if (!IoModule) return false;
    return IoModule->BeginUndo(iodata::UndoClassOf<TBQItemUndo>(), GetOwnerModuleID(),
                               GetUndoPrefix() + Caption);
}

bool TBQTreeMan::BeginUndoFocused(const std::string& Caption, std::string& ID) {
    GetFocusedID(TreeList, ID);
    return BeginUndo(Caption);
}

bool TBQTreeMan::EndUndo(const std::string& BeforeID, const std::string& AfterID) {
    if (!IoModule) return false;
    std::string before = BeforeID, after = AfterID;
    if (before.empty()) GetFocusedID(TreeList, before);
    if (after.empty()) GetFocusedID(TreeList, after);
    return IoModule->EndUndo(std::make_unique<TBQItemUndoData>(GetUndoOwner(), before, after));
}

bool TBQTreeMan::CancelUndo() {
    return IoModule && IoModule->CancelUndo();
}

bool TBQTreeMan::SaveOrFail(TItem* Item) {
    if (!Item) {
        FailCommand("无法保存: 没有要保存的项目");
        return false;
    }
    // A recalculation cannot write a damaged row back: the row stays as it is stored and the
    // rest of the bill is still recalculated and saved (an edit of it is refused before).
    if (Item->DamageFound() && Item->ItemTable() && Item->ItemTable()->OnlyCalcSave()) return false;
    if (Item->Save()) return true;
    // The data module has logged a database failure; outside a command that was all.
    if (InCommand())
        FailCommand(Item->Table() ? std::string()
                                  : "cannot save bill item " + Item->ID + ": it belongs to no table");
    return false;
}

void TBQTreeMan::FailCommand(const std::string& Message) {
    std::string why = Message;
    if (why.empty() && IoModule) why = IoModule->GroupError();
    if (why.empty() && IoModule) why = IoModule->LastError();
    if (!InCommand()) {
        if (!why.empty()) common::ShowErrorMsg(why);
        return;
    }
    if (!commandFailed_) commandError_ = why;
    commandFailed_ = true;
}

void TBQTreeMan::ReleaseRows() {
    if (TreeList) TreeList->Clear();
    ClearDetailList();
    Filled = false;
    FocusedNode = ContextNode = RootNode = nullptr;
    FocusedItem = ContextItem = RootItem = nullptr;
    ClearCounters();
}

void TBQTreeMan::ReloadAfterRollback(const std::string& FocusID, const std::string& Caption) {
    if (TIntfBQ* owner = GetUndoOwner()) {
        owner->Reload(FocusID, Caption, false);
        return;
    }
    // No module object: the manager rebuilds its own tree and grid.
    ReleaseRows();
    PendingRow.Reset();
    if (Tree) Tree->LoadFromTable();
    FillTree();
    LocateNode(FocusID);
    RecountTree();
}

// ---- TBQCommandScope

TBQCommandScope::TBQCommandScope(TBQTreeMan& Man, const std::string& Caption, bool Focused)
    : man_(Man), refresh_(Man), caption_(Man.GetUndoPrefix() + Caption),
      uncaught_(std::uncaught_exceptions()) {
    const bool groupWasOpen = man_.IoModule && man_.IoModule->InUndoGroup();
    outermost_ = man_.commandDepth_ == 0 && !groupWasOpen;
    if (man_.commandDepth_ == 0) {
        man_.commandFailed_ = false;
        man_.commandError_.clear();
    }
    ++man_.commandDepth_;
    opened_ = Focused ? man_.BeginUndoFocused(Caption, beforeID_) : man_.BeginUndo(Caption);
    changesAtOpen_ = opened_ ? man_.IoModule->GroupChangeCount() : 0;
}

TBQCommandScope::~TBQCommandScope() {
    if (ended_) return;
    try {
        End(false);
    } catch (...) {
        // Ending reports its own failures; a destructor must not throw.
    }
}

void TBQCommandScope::Fail(const std::string& Message) {
    man_.FailCommand(Message);
}

bool TBQCommandScope::Commit() {
    if (ended_) return false;
    return End(true);
}

bool TBQCommandScope::End(bool Commit) {
    ended_ = true;
    --man_.commandDepth_;
    iodata::TIoModule* io = man_.IoModule;
    const bool unwinding = std::uncaught_exceptions() > uncaught_;
    if (!Commit && !unwinding && !outermost_) {
        // An inner part that stopped without committing: harmless when it wrote nothing,
        // else the command holds half of it and cannot stay.
        const std::size_t changes = opened_ ? io->GroupChangeCount() : 0;
        if (changes > changesAtOpen_) man_.FailCommand("a part of the command stopped half way");
    }
    const bool failed = man_.commandFailed_ || (opened_ && io->GroupFailed());
    const bool wrote = opened_ && io->GroupChangeCount() > 0;
    bool kept = false;
    if (opened_) {
        // An inner part that ends sound joins the command, committed or not: nothing of it
        // is to be dropped on its own.
        if (!failed && !unwinding && (Commit || !outermost_))
            kept = man_.EndUndo(beforeID_, afterID_);
        else
            man_.CancelUndo();
    } else {
        kept = Commit && !failed && !unwinding;
    }
    if (!outermost_) return kept && Commit;

    // The command is over: what did not stay is rolled back; memory follows the file.
    const bool commitFailed = Commit && !failed && !unwinding && !kept;
    const bool showMessage = failed || commitFailed;
    std::string reason = man_.commandError_;
    if (reason.empty() && io) reason = io->GroupError();
    if (reason.empty() && io) reason = io->LastError();
    man_.commandFailed_ = false;
    man_.commandError_.clear();
    if (kept) return true;
    if (showMessage || unwinding || wrote) {
        std::string focusID = beforeID_;
        if (focusID.empty()) TBQTreeMan::GetFocusedID(man_.TreeList, focusID);
        try {
            man_.ReloadAfterRollback(focusID, caption_);
        } catch (const std::exception& e) {
            reason += std::string("\n") + e.what();
        }
    }
    if (showMessage) {
        common::ShowErrorMsg("操作未能完成, 所做的修改已撤消: " + caption_ +
                             (reason.empty() ? "" : "\n" + reason));
    }
    return false;
}

} // namespace quantor
