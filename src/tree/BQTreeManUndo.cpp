// Undo groups of the tree manager.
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

// ---- TBQUndoScope

TBQUndoScope::TBQUndoScope(TBQTreeMan& Man, const std::string& Caption, bool Focused) : man_(Man) {
    opened_ = Focused ? man_.BeginUndoFocused(Caption, beforeID_) : man_.BeginUndo(Caption);
}

TBQUndoScope::~TBQUndoScope() {
    try {
        End();
    } catch (const std::exception&) {
        // EndUndo reports its own failures; only running out of memory arrives here, and a
        // destructor must not throw.
    }
}

bool TBQUndoScope::End() {
    if (!opened_) return false;
    opened_ = false;
    return man_.EndUndo(beforeID_, afterID_);
}

} // namespace quantor
