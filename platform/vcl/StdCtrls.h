#pragma once
// Standard controls: labels, static texts, edits, memos, combo boxes, buttons, check boxes,
// radio buttons and group boxes.
#include "rtl/StringList.h"
#include "vcl/Controls.h"

#include <string>
#include <vector>

namespace vcl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// A text. With AutoSize (the default) its size follows the caption and font.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner = nullptr);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout v) { layout_ = v; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v) { transparent_ = v; }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v) { wordWrap_ = v; }
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* c);
    void SetText(std::string v) override;
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void FontChanged() override;

private:
    void AdjustSize();
    bool autoSize_ = true;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool transparent_ = false;
    bool wordWrap_ = false;
    TWinControl* focusControl_ = nullptr;
};

// A windowed text.
class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* owner = nullptr);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v) { alignment_ = v; }

private:
    TAlignment alignment_ = taLeftJustify;
};

// The shared part of edits and memos. Text changes fire OnChange (also when made by code, as in
// the toolkit); the selection counts whole characters.
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* owner = nullptr);
    void SetText(std::string v) override;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    int MaxLength() const { return maxLength_; } // 0: unlimited
    void SetMaxLength(int v) { maxLength_ = v; }
    bool Modified() const { return modified_; }
    void SetModified(bool v) { modified_ = v; }

    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    void SetSelStart(int v);
    void SetSelLength(int v);
    std::string SelText() const;
    void SelectAll();
    void Clear() { SetText({}); }
    // What a user's typing does: refused when read-only, cut to MaxLength, marks Modified.
    bool UserEdit(std::string v);

    TNotifyEvent OnChange;

protected:
    virtual void Change() { OnChange(this); }

private:
    bool readOnly_ = false;
    int maxLength_ = 0;
    bool modified_ = false;
    int selStart_ = 0;
    int selLength_ = 0;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* owner = nullptr);
    // With AutoSelect (the default) entering the edit selects its whole text.
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool v) { autoSelect_ = v; }
    void DoEnter() override;

private:
    bool autoSelect_ = true;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Text in lines; Text joins the lines with CR LF.
class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* owner = nullptr);
    int LineCount() const;
    std::string Line(int i) const; // empty outside 0..LineCount-1
    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);
    void AddLine(const std::string& line);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v) { wordWrap_ = v; }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle v) { scrollBars_ = v; }

private:
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = ssNone;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// A list of items with a text. With csDropDown (the default) the text is typed freely and
// ItemIndex is the item equal to it (or -1); with csDropDownList the text is always the chosen
// item's or empty. As in the toolkit, OnChange fires only on the user's changes (UserSelect,
// UserEdit), never on changes made by code.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner = nullptr);
    const rtl::TStringList& Items() const { return items_; }
    // Replaces the items: a drop-down-list has nothing chosen afterwards; a drop-down keeps its
    // text, which chooses the item equal to it.
    void SetItems(rtl::TStringList items);
    void SetItems(const std::vector<std::string>& items);
    int AddItem(std::string text, void* object = nullptr);
    // Drops the items and the text.
    void Clear();

    int ItemIndex() const { return itemIndex_; }
    // Outside 0..Count-1 chooses nothing (and empties the text).
    void SetItemIndex(int v);
    // A drop-down-list takes only an item's text (else nothing is chosen).
    void SetText(std::string v) override;
    TComboBoxStyle Style() const { return style_; }
    // Becoming a drop-down-list empties a text that is no item.
    void SetStyle(TComboBoxStyle v);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int v) { dropDownCount_ = v; }
    // The index of an item by its exact text; -1 when absent.
    int IndexOfItem(std::string_view text) const;

    // What the user's picking an item from the list does; false (nothing changes) when the index
    // is no item or the box is disabled.
    bool UserSelect(int index);
    // What the user's typing does; refused by a drop-down-list and when disabled.
    bool UserEdit(std::string v);

    TNotifyEvent OnChange;

protected:
    virtual void Change() { OnChange(this); }

private:
    void ShowText(std::string v); // sets the text only
    rtl::TStringList items_;
    int itemIndex_ = -1;
    TComboBoxStyle style_ = csDropDown;
    int dropDownCount_ = 8;
};

// A push button. Click sets the form's ModalResult to the button's own (when not mrNone), then
// fires OnClick.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner = nullptr);
    bool Default() const { return default_; }
    void SetDefault(bool v) { default_ = v; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int v) { modalResult_ = v; }
    void Click() override;

private:
    bool default_ = false;
    bool cancel_ = false;
    int modalResult_ = 0;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Changing the state fires OnClick, by code too, as in the toolkit; Click toggles.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner = nullptr);
    bool Checked() const { return state_ == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState v);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool v) { allowGrayed_ = v; }
    void Click() override;

private:
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
};

// Radio buttons of one parent form a group: checking one unchecks the others. Becoming checked
// fires OnClick; Click checks.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner = nullptr);
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    void Click() override;

private:
    bool checked_ = false;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner = nullptr);
};

} // namespace vcl
