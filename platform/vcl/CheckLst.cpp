/*
 * Holds the check list's items in a vector and keeps itemIndex_ on the same item while rows come
 * and go. Queries and edits by index test it with Valid first, except Insert, which clamps.
 * Changes made by code only call Changed; ToggleByUser is the path that ends in OnClickCheck.
 */
#include "vcl/CheckLst.h"

#include <algorithm>

namespace vcl {
namespace {
// Lives as long as the program, so Item can return a reference even for a bad index.
const std::string kEmpty;
}

TCheckListBox::TCheckListBox(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

int TCheckListBox::Add(std::string text, std::intptr_t data) {
    items_.push_back({std::move(text), data, false});
    Changed("Items");
    return Count() - 1;
}

void TCheckListBox::Insert(int index, std::string text, std::intptr_t data) {
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, TItem{std::move(text), data, false});
    // The selected item moves down with its row: with itemIndex_ 2, inserting at 1 or 2 makes it
    // 3, inserting at 3 leaves it.
    if (itemIndex_ >= index) ++itemIndex_;
    Changed("Items");
}

void TCheckListBox::Delete(int index) {
    if (!Valid(index)) return;
    items_.erase(items_.begin() + index);
    if (itemIndex_ == index)
        itemIndex_ = -1;
    else if (itemIndex_ > index)
        --itemIndex_;
    Changed("Items");
}

void TCheckListBox::Clear() {
    items_.clear();
    itemIndex_ = -1;
    Changed("Items");
}

const std::string& TCheckListBox::Item(int index) const {
    return Valid(index) ? items_[static_cast<std::size_t>(index)].Text : kEmpty;
}
std::intptr_t TCheckListBox::Data(int index) const {
    return Valid(index) ? items_[static_cast<std::size_t>(index)].Data : 0;
}
int TCheckListBox::IndexOfData(std::intptr_t data) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].Data == data) return i;
    return -1;
}
int TCheckListBox::IndexOf(std::string_view text) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].Text == text) return i;
    return -1;
}
bool TCheckListBox::Checked(int index) const {
    return Valid(index) && items_[static_cast<std::size_t>(index)].Checked;
}

void TCheckListBox::SetChecked(int index, bool v) {
    if (!Valid(index) || items_[static_cast<std::size_t>(index)].Checked == v) return;
    items_[static_cast<std::size_t>(index)].Checked = v;
    Changed("Items");
}

void TCheckListBox::ToggleByUser(int index) {
    if (!Valid(index) || !EnabledChain()) return;
    // The tick and the item index are both set before the event, so the handler reads the new
    // state.
    SetChecked(index, !Checked(index));
    itemIndex_ = index;
    OnClickCheck(this);
}

void TCheckListBox::SetItemIndex(int v) {
    v = Valid(v) ? v : -1;
    if (v == itemIndex_) return;
    itemIndex_ = v;
    Changed("ItemIndex");
}

} // namespace vcl
