/*
 * Implements labels, edits, memos, combo boxes and buttons on top of the inherited control text
 * and change notifications. Edits call Change for a new text whether code or the user set it,
 * while a combo box calls it only from UserSelect and UserEdit. Selections are kept in characters,
 * not bytes, and are cut back when the text shrinks. In a combo box the text and the item index
 * are updated together, with ShowText writing the text alone.
 */
#include "vcl/StdCtrls.h"

#include "rtl/StringList.h"
#include "rtl/Utf8.h"
#include "vcl/Forms.h"

#include <algorithm>

namespace vcl {

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 13);
    SetParentColor(true);
}

void TLabel::SetAutoSize(bool v) {
    autoSize_ = v;
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment v) {
    if (v == alignment_) return;
    alignment_ = v;
    Invalidate();
}

void TLabel::SetFocusControl(TWinControl* c) {
    // Dropping the old registration first also makes setting the same control again work, as it is
    // then registered anew.
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = c;
    if (c) c->FreeNotification(this);
}

void TLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    // Clears the pointer when the control goes away, so that it never dangles.
    if (operation == TOperation::opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TLabel::SetText(std::string v) {
    TGraphicControl::SetText(std::move(v));
    AdjustSize();
}

void TLabel::FontChanged() {
    TGraphicControl::FontChanged();
    AdjustSize();
}

// Fits the bounds to the caption, using a temporary recording canvas for its metrics, so the
// label's own canvas is not needed. It runs after text, font and auto-size changes.
void TLabel::AdjustSize() {
    if (!autoSize_ || wordWrap_) return;
    TRecordingCanvas measure;
    measure.Font = Font();
    // An empty caption is measured as a space to keep one line of height, while its width becomes
    // 0.
    const TPoint ext =
        measure.TextExtent(Caption().empty() ? std::string_view(" ") : std::string_view(Caption()));
    const int w = Caption().empty() ? 0 : ext.X;
    // The right edge stays put: at left 10 and width 65, a text 40 wide moves the label to left
    // 35.
    if (alignment_ == taRightJustify)
        SetBounds(Left() + Width() - w, Top(), w, ext.Y);
    else
        SetBounds(Left(), Top(), w, ext.Y);
}

void TLabel::Paint() {
    TCanvas& c = Canvas();
    c.Font = Font();
    if (!transparent_) {
        c.Brush.Color = Color();
        c.Brush.Style = TBrushStyle::bsSolid;
        c.FillRect(ClientRect());
    }
    // Text is drawn with a clear brush so that it brings no background of its own, which matters
    // when the label is transparent.
    c.Brush.Style = TBrushStyle::bsClear;
    const int tw = c.TextWidth(Caption());
    // For a text wider than the label, right and centred alignment give a negative x.
    int x = 0;
    if (alignment_ == taRightJustify)
        x = Width() - tw;
    else if (alignment_ == taCenter)
        x = (Width() - tw) / 2;
    c.TextOut(x, 0, Caption());
}

TStaticText::TStaticText(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 65, 17);
}

// ---------------------------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetColor(clWindow);
}

void TCustomEdit::SetText(std::string v) {
    if (v == Text()) return;
    TWinControl::SetText(std::move(v));
    const int len = static_cast<int>(rtl::Utf8Length(Text()));
    // The start is limited first because the length depends on it. With 6 and 3 selected, a new
    // text of 7 characters leaves start 6 and length 1. Both are valid before Change runs
    // handlers.
    selStart_ = std::min(selStart_, len);
    selLength_ = std::min(selLength_, len - selStart_);
    Change();
}

void TCustomEdit::SetReadOnly(bool v) {
    if (v == readOnly_) return;
    readOnly_ = v;
    Changed("ReadOnly");
}

void TCustomEdit::SetSelStart(int v) {
    const int len = static_cast<int>(rtl::Utf8Length(Text()));
    selStart_ = std::clamp(v, 0, len);
    // Moving the start drops the selection, so a caller sets the start before the length.
    selLength_ = 0;
    Changed("Selection");
}

void TCustomEdit::SetSelLength(int v) {
    const int len = static_cast<int>(rtl::Utf8Length(Text()));
    // The upper limit cannot be negative, because SetText keeps the start within the text.
    selLength_ = std::clamp(v, 0, len - selStart_);
    Changed("Selection");
}

std::string TCustomEdit::SelText() const {
    return rtl::Utf8Copy(Text(), static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
}

void TCustomEdit::SelectAll() {
    selStart_ = 0;
    selLength_ = static_cast<int>(rtl::Utf8Length(Text()));
    Changed("Selection");
}

// Applies what the user typed, which is where MaxLength counts; text set by code is not cut. A
// limit of 0 means none.
bool TCustomEdit::UserEdit(std::string v) {
    if (readOnly_ || !EnabledChain()) return false;
    if (maxLength_ > 0 && rtl::Utf8Length(v) > static_cast<std::size_t>(maxLength_))
        v = rtl::Utf8Copy(v, 0, static_cast<std::size_t>(maxLength_));
    // Set ahead of SetText for the change handlers, and also when the text turns out to be the
    // same.
    modified_ = true;
    SetText(std::move(v));
    return true;
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {
    SetBounds(0, 0, 121, 21);
}

void TEdit::DoEnter() {
    if (autoSelect_) SelectAll();
    TCustomEdit::DoEnter();
}

// ---------------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) {
    SetBounds(0, 0, 185, 89);
}

// Splits the whole text on each call. LineCount and Line both come through here, so a loop over
// many lines should fetch the list once.
std::vector<std::string> TMemo::Lines() const {
    rtl::TStringList list;
    list.SetText(Text());
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

int TMemo::LineCount() const {
    return static_cast<int>(Lines().size());
}

std::string TMemo::Line(int i) const {
    const auto lines = Lines();
    if (i < 0 || i >= static_cast<int>(lines.size())) return {};
    return lines[static_cast<std::size_t>(i)];
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Breaks go between lines and not after the last, so no lines and one empty line both give
        // an empty text.
        if (i) text += "\r\n";
        text += lines[i];
    }
    SetText(std::move(text));
}

void TMemo::AddLine(const std::string& line) {
    // Rebuilds the text, which also turns the existing line breaks into CR LF.
    auto lines = Lines();
    lines.push_back(line);
    SetLines(lines);
}

// ---------------------------------------------------------------------------------------------
// TComboBox

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 145, 21);
}

void TComboBox::SetItems(rtl::TStringList items) {
    items_ = std::move(items);
    // A pure list cannot keep text that may no longer be an item, so the choice is dropped; the
    // other styles keep their text and look its index up again.
    if (style_ == csDropDownList) {
        itemIndex_ = -1;
        ShowText({});
    } else {
        itemIndex_ = IndexOfItem(Text());
    }
    Changed("Items");
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    rtl::TStringList list;
    for (const std::string& item : items)
        list.Add(item);
    SetItems(std::move(list));
}

int TComboBox::AddItem(std::string text, void* object) {
    // Compared afterwards, so that the chosen index shifts only if the list grew: with item 2
    // chosen, an insertion at 1 makes it 3.
    const int before = items_.Count();
    const int index = items_.Add(std::move(text), object);
    // A sorted list may insert before the chosen item; a drop-down's text may now be an item.
    if (items_.Count() > before && itemIndex_ >= index) ++itemIndex_;
    if (style_ == csDropDown && itemIndex_ < 0 && items_[index] == Text()) itemIndex_ = index;
    Changed("Items");
    return index;
}

void TComboBox::Clear() {
    items_.Clear();
    itemIndex_ = -1;
    ShowText({});
    Changed("Items");
}

int TComboBox::IndexOfItem(std::string_view text) const {
    for (int i = 0; i < items_.Count(); ++i)
        if (items_[i] == text) return i;
    return -1;
}

void TComboBox::ShowText(std::string v) {
    // Calls the inherited SetText directly, since the combo's own would look up the index again
    // and, for csDropDownList, call back into SetItemIndex.
    if (v != Text()) TWinControl::SetText(std::move(v));
}

void TComboBox::SetItemIndex(int v) {
    if (v < 0 || v >= items_.Count()) v = -1;
    const bool moved = v != itemIndex_;
    itemIndex_ = v;
    // Done even if the index did not move: choosing -1 must also clear free text typed while the
    // index was already -1.
    ShowText(v < 0 ? std::string() : items_[v]);
    if (moved) Changed("ItemIndex");
}

void TComboBox::SetText(std::string v) {
    // Looked up before v is moved away. For csDropDownList an unknown text becomes -1 and shows
    // nothing.
    const int index = IndexOfItem(v);
    if (style_ == csDropDownList) {
        SetItemIndex(index);
        return;
    }
    const bool moved = index != itemIndex_;
    itemIndex_ = index;
    ShowText(std::move(v));
    if (moved) Changed("ItemIndex");
}

void TComboBox::SetStyle(TComboBoxStyle v) {
    if (v == style_) return;
    style_ = v;
    // Free text matching no item cannot stay in a pure list; a chosen item keeps its text.
    if (style_ == csDropDownList && itemIndex_ < 0) ShowText({});
    Changed("Style");
}

bool TComboBox::UserSelect(int index) {
    // An index out of range is refused here, whereas SetItemIndex takes it as no choice.
    if (index < 0 || index >= items_.Count() || !EnabledChain()) return false;
    SetItemIndex(index);
    // Runs even when the user picks the item already chosen.
    Change();
    return true;
}

bool TComboBox::UserEdit(std::string v) {
    if (style_ == csDropDownList || !EnabledChain()) return false;
    if (v == Text()) return true;
    SetText(std::move(v));
    Change();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Buttons

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

void TButton::Click() {
    if (modalResult_ != 0) {
        // The form gets its result before the inherited click, so code run from there can still
        // replace it.
        if (TForm* f = ParentForm()) f->SetModalResult(modalResult_);
    }
    TWinControl::Click();
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState v) {
    if (v == state_) return;
    state_ = v;
    Changed("Checked");
    // A state set by code counts as a click too. The inherited Click is named explicitly, because
    // the one below would advance the state again.
    TWinControl::Click();
}

// Cycles unchecked, checked, grayed if allowed, then unchecked; SetState does the notifying.
void TCheckBox::Click() {
    switch (state_) {
    case cbUnchecked:
        SetState(cbChecked);
        break;
    case cbChecked:
        SetState(allowGrayed_ ? cbGrayed : cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbUnchecked);
        break;
    }
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool v) {
    if (v == checked_) return;
    // Stored before the siblings are touched, and they are cleared before the click, so click
    // handlers find the group settled.
    checked_ = v;
    Changed("Checked");
    // A button being cleared stops here, so it neither clicks nor goes on to its siblings, and the
    // recursion below stays one level deep.
    if (!v) return;
    if (TWinControl* p = Parent()) {
        for (int i = 0; i < p->ControlCount(); ++i) {
            // The group is the radio buttons directly under the same parent; other controls fail
            // the cast and are skipped.
            auto* other = dynamic_cast<TRadioButton*>(p->Controls(i));
            if (other && other != this) other->SetChecked(false);
        }
    }
    TWinControl::Click();
}

void TRadioButton::Click() {
    SetChecked(true);
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 185, 105);
}

} // namespace vcl
