/*
 * Links actions and their list from both sides: SetActionList changes the list's vector and the
 * action's back pointer together, and either destructor clears the other side's pointer.
 */
#include "vcl/ActnList.h"

#include <algorithm>

namespace vcl {

TAction::~TAction() {
    SetActionList(nullptr);
}

bool TAction::Execute() {
    if (!Enabled) return false;
    OnExecute(this);
    return true;
}

void TAction::SetActionList(TActionList* list) {
    if (list == list_) return;
    if (list_) std::erase(list_->actions_, this);
    list_ = list;
    if (list_) list_->actions_.push_back(this);
}

TActionList::~TActionList() {
    for (TAction* a : actions_)
        a->list_ = nullptr;
    actions_.clear();
}

TAction* TActionList::Actions(int i) const {
    if (i < 0 || i >= ActionCount()) return nullptr;
    return actions_[static_cast<std::size_t>(i)];
}

bool TActionList::HandleShortCut(TShortCut sc) {
    // A disabled or hidden action does not block a later one with the same shortcut.
    for (TAction* a : std::vector<TAction*>(actions_))
        if (a->ShortCut == sc && a->Enabled && a->Visible) return a->Execute();
    return false;
}

} // namespace vcl
