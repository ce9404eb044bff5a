// Peers of the standard controls: forms and containers, panels, labels, edits, memos, combo
// boxes, spin edits, buttons, check and radio boxes, check lists, group boxes, speed buttons,
// bevels and paint boxes.
#include "qt/PeerKinds.h"
#include "qt/QtCanvas.h"
#include "qt/QtConvert.h"
#include "vcl/Buttons.h"
#include "vcl/CheckLst.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Spin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace qtui {

// Pairs the standard model controls with Qt widgets and keeps the two in step. MakePeer picks a
// peer by the model's dynamic type, and the peer's constructor creates the widget and hands it to
// Attach. Model changes come in through Changed under a name such as "Items" and run the matching
// Sync method. User input comes in through Qt signals, goes to the model first, and the result is
// then copied back, so the model has the last word on what is shown. While a Sync method writes to
// a widget that has such signals, syncing_ is set and the handlers ignore what Qt emits.
void TPaintedWidget::paintEvent(QPaintEvent*) {
    if (!OnPaint) return;
    QPainter painter(this);
    OnPaint(painter);
}

// The canvas starts with the control's own font, so text the model draws without choosing a font
// comes out in that font. The painter must already be active on its target, and the canvas lives
// only for this call.
void PaintModel(vcl::TControl& model, QPainter& painter) {
    TQtCanvas canvas(painter);
    canvas.Font = model.Font();
    model.PaintTo(canvas);
}

// Works on a copy of the widget's present palette and replaces only the Window role, so colours
// set earlier for other roles survive. A colour that does not convert to a valid QColor leaves the
// widget as it was.
void ApplyBackground(QWidget& widget, vcl::TColor color) {
    const QColor c = ToQColor(color);
    if (!c.isValid()) return;
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, c);
    widget.setPalette(pal);
    // A child widget does not fill its background by default, so without this the new Window
    // colour would not show.
    widget.setAutoFillBackground(true);
}

namespace {

// Any container without a peer of its own, and forms.
class TContainerPeer : public TControlPeer {
public:
    TContainerPeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent) : TControlPeer(tree, model) {
        Attach(new QWidget(parent));
    }

protected:
    // The background goes on last, on top of whatever palette the base call left.
    void SyncLook() override {
        TControlPeer::SyncLook();
        ApplyBackground(*Widget(), Model()->Color());
    }
};

// Controls that paint themselves: panels, paint boxes and controls without a peer of their own.
class TPaintedPeer : public TControlPeer {
public:
    TPaintedPeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent) : TControlPeer(tree, model) {
        auto* w = new TPaintedWidget(parent);
        // The model is looked up at paint time and not captured, so a repaint that comes when
        // Model() is null draws nothing.
        w->OnPaint = [this](QPainter& p) {
            if (Model()) PaintModel(*Model(), p);
        };
        Attach(w);
    }
    // No Qt signal is connected here to pass a click on to the model, unlike the button peers,
    // which connect clicked and call Click themselves.
    bool ClickOnRelease() const override { return true; }
    void Changed(std::string_view what) override {
        TControlPeer::Changed(what);
        // The picture is drawn from the model, so a change calls for a repaint; a change of the
        // child list alone does not.
        if (Widget() && what != "Controls") Widget()->update();
    }
};

// Draws the bevel straight from the model's size, style and shape at each paint, and so keeps no
// drawing state that could go stale.
class TBevelPeer : public TControlPeer {
public:
    TBevelPeer(TPeerTree& tree, vcl::TBevel& model, QWidget* parent)
        : TControlPeer(tree, model), bevel_(&model) {
        auto* w = new TPaintedWidget(parent);
        w->OnPaint = [this](QPainter& p) { Paint(p); };
        Attach(w);
    }
    bool ClickOnRelease() const override { return true; }
    void Changed(std::string_view what) override {
        TControlPeer::Changed(what);
        if (Widget()) Widget()->update();
    }

private:
    // Edges are two pixels thick: one line in the first colour and, one pixel further right or
    // down, one in the second. Dark before light looks sunken, light before dark looks raised.
    void Paint(QPainter& p) {
        if (!Model()) return;
        const int w = bevel_->Width(), h = bevel_->Height();
        const bool lowered = bevel_->Style() == vcl::TBevelStyle::bsLowered;
        const QColor dark = ToQColor(vcl::clBtnShadow), light = ToQColor(vcl::clBtnHighlight);
        const QColor first = lowered ? dark : light, second = lowered ? light : dark;
        // Fills rows y and y + 1. Line ends are inclusive in Qt, hence w - 1 for the last column.
        auto hline = [&](int y, const QColor& a, const QColor& b) {
            p.setPen(a);
            p.drawLine(0, y, w - 1, y);
            p.setPen(b);
            p.drawLine(0, y + 1, w - 1, y + 1);
        };
        auto vline = [&](int x, const QColor& a, const QColor& b) {
            p.setPen(a);
            p.drawLine(x, 0, x, h - 1);
            p.setPen(b);
            p.drawLine(x + 1, 0, x + 1, h - 1);
        };
        switch (bevel_->Shape()) {
        case vcl::TBevelShape::bsBox:
        case vcl::TBevelShape::bsFrame:
            // With a one-pixel pen drawRect covers one pixel more than the width it is given. For
            // w = 100 the first frame spans columns 0 to 98 and the second 1 to 99, so the pair
            // just fits the control.
            p.setPen(first);
            p.drawRect(0, 0, w - 2, h - 2);
            p.setPen(second);
            p.drawRect(1, 1, w - 2, h - 2);
            break;
        case vcl::TBevelShape::bsTopLine:
            hline(0, first, second);
            break;
        case vcl::TBevelShape::bsBottomLine:
            // Starts two rows above the end so that both lines stay inside: for h = 50 they fall
            // on rows 48 and 49.
            hline(h - 2, first, second);
            break;
        case vcl::TBevelShape::bsLeftLine:
            vline(0, first, second);
            break;
        case vcl::TBevelShape::bsRightLine:
            vline(w - 2, first, second);
            break;
        case vcl::TBevelShape::bsSpacer:
            break;
        }
    }
    // Not reset when the model goes, so Paint checks Model() before it reads through this pointer.
    vcl::TBevel* bevel_;
};

// Values other than the ones tested fall back to left and top.
Qt::Alignment LabelAlignment(vcl::TAlignment a, vcl::TTextLayout l) {
    Qt::Alignment h = a == vcl::taRightJustify ? Qt::AlignRight
                      : a == vcl::taCenter     ? Qt::AlignHCenter
                                               : Qt::AlignLeft;
    Qt::Alignment v = l == vcl::tlCenter   ? Qt::AlignVCenter
                      : l == vcl::tlBottom ? Qt::AlignBottom
                                           : Qt::AlignTop;
    return h | v;
}

// Serves both TLabel and TStaticText, which is why it takes a plain TControl and casts where they
// differ. Only a TLabel has layout, word wrap, transparency and fitting to its caption here.
class TLabelPeer : public TControlPeer {
public:
    TLabelPeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent) : TControlPeer(tree, model) {
        label_ = new QLabel(parent);
        // QLabel guesses the format by default, so a caption that looks like markup would be
        // rendered as rich text instead of shown as written.
        label_->setTextFormat(Qt::PlainText);
        Attach(label_);
    }
    bool ClickOnRelease() const override { return true; }

protected:
    void SyncBounds() override {
        // When the model has just been widened, the bounds this call was made for are out of date,
        // so they are not applied. The next round finds the width sufficient, FitCaption returns
        // false and the base call places the widget.
        if (auto* l = dynamic_cast<vcl::TLabel*>(Model()); l && FitCaption(*l)) return;
        TControlPeer::SyncBounds();
    }
    void SyncText() override {
        label_->setText(ToQString(Model()->Caption()));
        if (auto* l = dynamic_cast<vcl::TLabel*>(Model())) {
            label_->setAlignment(LabelAlignment(l->Alignment(), l->Layout()));
            label_->setWordWrap(l->WordWrap());
            // A new caption may need more room than the last one. The result does not matter here,
            // since the text and alignment are already set.
            FitCaption(*l);
        } else if (auto* s = dynamic_cast<vcl::TStaticText*>(Model())) {
            label_->setAlignment(LabelAlignment(s->Alignment(), vcl::tlTop));
        }
    }
    void SyncLook() override {
        TControlPeer::SyncLook();
        QPalette pal = label_->palette();
        const QColor text = ToQColor(Model()->Font().Color());
        if (text.isValid()) pal.setColor(QPalette::WindowText, text);
        label_->setPalette(pal);
        auto* l = dynamic_cast<vcl::TLabel*>(Model());
        // A static text fails the cast and therefore gets a background; a label gets one only if
        // it is not transparent. The text colour must be stored first, because ApplyBackground
        // starts from the label's current palette.
        if (!l || !l->Transparent()) ApplyBackground(*label_, Model()->Color());
    }

private:
    // A label that sizes itself to its caption does so in the font the screen shows, which is
    // wider than the model's estimate for CJK text: the model control takes the shown width,
    // so that a toolbar lays out its neighbours beside the whole caption. True when the model
    // was widened (its bounds then arrive anew).
    bool FitCaption(vcl::TLabel& l) {
        // Wrapped text has no single natural width, and an empty caption has nothing to fit.
        if (!l.AutoSize() || l.WordWrap() || l.Caption().empty()) return false;
        const QFontMetrics metrics(ToQFont(l.Font()));
        const int shown = metrics.horizontalAdvance(ToQString(l.Caption())) + 4;
        // The label only grows here; a width that already suffices is kept, which also ends the
        // round of SetBounds and SyncBounds.
        if (shown <= l.Width()) return false;
        // A right-justified label keeps its right edge. With Left 20, Width 80 and a caption 96
        // pixels wide, shown is 100 and the new left is 20 + 80 - 100 = 0; with other alignments
        // Left stays 20 and the label grows to the right.
        const int left = l.Alignment() == vcl::taRightJustify ? l.Left() + l.Width() - shown : l.Left();
        l.SetBounds(left, l.Top(), shown, std::max(l.Height(), metrics.height()));
        return true;
    }

    QLabel* label_;
};

// Single-line edit in which each keystroke is offered to the model and the widget then takes
// whatever text the model kept.
class TEditPeer : public TControlPeer {
public:
    TEditPeer(TPeerTree& tree, vcl::TEdit& model, QWidget* parent)
        : TControlPeer(tree, model), edit_(&model) {
        line_ = new QLineEdit(parent);
        // Qt emits textEdited for the user's typing and not for setText.
        QObject::connect(line_, &QLineEdit::textEdited, line_, [this](const QString& text) {
            if (syncing_ || !Model()) return;
            edit_->UserEdit(ToStdString(text));
            // Model() is asked again because it may have become null during UserEdit; the other
            // handlers repeat this check after calling the model.
            if (Model()) SyncText(); // refused or cut to the maximum length
            Tree().InputDone();
        });
        Attach(line_);
    }
    void Changed(std::string_view what) override {
        if (what == "ReadOnly" && Model()) line_->setReadOnly(edit_->ReadOnly());
        TControlPeer::Changed(what);
    }

protected:
    void SyncText() override {
        const QString text = ToQString(edit_->Text());
        // Setting the text moves the cursor to the end and drops the undo history, so it is done
        // only when the texts differ. In ordinary typing they are equal by now.
        if (line_->text() != text) {
            // The former value is put back afterwards instead of false, so a sync that runs inside
            // another does not lift the guard too early. The other Sync methods follow the same
            // pattern.
            const bool was = syncing_;
            syncing_ = true;
            line_->setText(text);
            syncing_ = was;
        }
        line_->setReadOnly(edit_->ReadOnly());
        // A MaxLength of zero or less means no limit of the model's own, and the line edit then
        // gets Qt's default maximum.
        line_->setMaxLength(edit_->MaxLength() > 0 ? edit_->MaxLength() : 32767);
    }

private:
    vcl::TEdit* edit_;
    QLineEdit* line_;
};

class TMemoPeer : public TControlPeer {
public:
    TMemoPeer(TPeerTree& tree, vcl::TMemo& model, QWidget* parent)
        : TControlPeer(tree, model), memo_(&model) {
        text_ = new QPlainTextEdit(parent);
        // Unlike textEdited, textChanged is also emitted for setPlainText, so here the syncing_
        // test is what keeps a sync from coming back as a user's edit.
        QObject::connect(text_, &QPlainTextEdit::textChanged, text_, [this] {
            if (syncing_ || !Model()) return;
            memo_->UserEdit(ToCrLf(text_->toPlainText()));
            if (Model()) SyncText();
            Tree().InputDone();
        });
        Attach(text_);
    }
    void Changed(std::string_view what) override {
        if (what == "ReadOnly" && Model()) text_->setReadOnly(memo_->ReadOnly());
        TControlPeer::Changed(what);
    }

protected:
    void SyncText() override {
        // Line ends are converted on both ways, and the comparison is made in Qt's form. Comparing
        // the model's text directly would find a difference in any text of several lines and reset
        // the cursor at each keystroke.
        const QString text = FromCrLf(memo_->Text());
        if (text_->toPlainText() != text) {
            const bool was = syncing_;
            syncing_ = true;
            text_->setPlainText(text);
            syncing_ = was;
        }
        text_->setReadOnly(memo_->ReadOnly());
        text_->setLineWrapMode(memo_->WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }

private:
    vcl::TMemo* memo_;
    QPlainTextEdit* text_;
};

// The syncs build on each other: SyncStyle ends with SyncItems, which ends with SyncChoice. A
// change of style or items therefore also restores the shown item and text.
class TComboBoxPeer : public TControlPeer {
public:
    TComboBoxPeer(TPeerTree& tree, vcl::TComboBox& model, QWidget* parent)
        : TControlPeer(tree, model), combo_(&model) {
        box_ = new QComboBox(parent);
        box_->setInsertPolicy(QComboBox::NoInsert); // the model owns the items
        // Qt emits activated only for a choice by the user, even when the same item is chosen
        // again, and not for setCurrentIndex.
        QObject::connect(box_, &QComboBox::activated, box_, [this](int index) {
            if (syncing_ || !Model()) return;
            combo_->UserSelect(index);
            if (Model()) SyncChoice();
            Tree().InputDone();
        });
        Attach(box_);
        SyncStyle();
    }
    void Changed(std::string_view what) override {
        if (Model()) {
            if (what == "Style") SyncStyle();
            if (what == "Items") SyncItems();
            if (what == "ItemIndex") SyncChoice(); // a text change comes as "Caption"
        }
        TControlPeer::Changed(what);
    }

protected:
    void SyncText() override { SyncItems(); }

private:
    // An editable box gets a line edit (made anew by Qt on each change of editable), whose
    // typing goes to the model as the user's.
    void SyncStyle() {
        const bool editable = combo_->Style() == vcl::csDropDown;
        if (box_->isEditable() != editable) {
            const bool was = syncing_;
            syncing_ = true;
            box_->setEditable(editable);
            syncing_ = was;
            if (QLineEdit* line = box_->lineEdit()) {
                box_->setCompleter(nullptr); // the typed text is the model's, not completed
                // The connection belongs to this line edit and ends with it when the box stops
                // being editable, so a later line edit is connected afresh without doubling the
                // handler.
                QObject::connect(line, &QLineEdit::textEdited, line, [this](const QString& text) {
                    if (syncing_ || !Model()) return;
                    combo_->UserEdit(ToStdString(text));
                    if (Model()) SyncChoice();
                    Tree().InputDone();
                });
            }
        }
        SyncItems();
    }
    void SyncItems() {
        const bool was = syncing_;
        syncing_ = true;
        // Rebuilt only when they differ: clearing would also clear the text being typed.
        const rtl::TStringList& items = combo_->Items();
        bool same = box_->count() == items.Count();
        for (int i = 0; same && i < items.Count(); ++i)
            same = box_->itemText(i) == ToQString(items[i]);
        // Adding the first item to an empty box makes Qt select it, so the rebuild stays under the
        // guard and SyncChoice sets the index again below.
        if (!same) {
            box_->clear();
            for (int i = 0; i < items.Count(); ++i)
                box_->addItem(ToQString(items[i]));
        }
        box_->setMaxVisibleItems(std::max(1, combo_->DropDownCount()));
        syncing_ = was;
        SyncChoice();
    }
    void SyncChoice() {
        const bool was = syncing_;
        syncing_ = true;
        const QString text = ToQString(combo_->Text());
        // Moving the current item rewrites the line edit; the user's place in a text that stays
        // the same is kept.
        QLineEdit* line = box_->lineEdit();
        // A cursor of -1 means the texts differ and there is no place to keep. If both are "abc"
        // with the cursor after the "a", cursor is 1 and is put back after the index has moved.
        const int cursor = line && line->text() == text ? line->cursorPosition() : -1;
        // The index goes before the text, because Qt writes the item's text into the line edit
        // when the current item changes. An ItemIndex of -1 leaves no item selected, while typed
        // text can still be shown.
        if (box_->currentIndex() != combo_->ItemIndex()) box_->setCurrentIndex(combo_->ItemIndex());
        if (line && line->text() != text) box_->setEditText(text);
        if (cursor >= 0) line->setCursorPosition(cursor);
        syncing_ = was;
    }
    vcl::TComboBox* combo_;
    QComboBox* box_;
};

class TSpinEditPeer : public TControlPeer {
public:
    TSpinEditPeer(TPeerTree& tree, vcl::TSpinEdit& model, QWidget* parent)
        : TControlPeer(tree, model), spin_(&model) {
        box_ = new QSpinBox(parent);
        // valueChanged also fires when setRange or setValue changes the number, so SyncValue must
        // hold the guard throughout.
        QObject::connect(box_, &QSpinBox::valueChanged, box_, [this](int value) {
            if (syncing_ || !Model()) return;
            spin_->UserEdit(std::to_string(value));
            if (Model()) SyncValue();
            Tree().InputDone();
        });
        Attach(box_);
    }
    void Changed(std::string_view what) override {
        if (Model() && (what == "Range" || what == "ReadOnly")) SyncValue(); // text: "Caption"
        TControlPeer::Changed(what);
    }

protected:
    void SyncText() override { SyncValue(); }

private:
    // The range is set before the value because QSpinBox forces a value into its current range.
    // With Qt's initial range of 0 to 99, a model value of 500 would be shown as 99 if it were set
    // first.
    void SyncValue() {
        const bool was = syncing_;
        syncing_ = true;
        // Limits in reverse order are sorted: MinValue 10 and MaxValue 1 give the range 1 to 10.
        // Without bounds the full int range replaces Qt's narrow default.
        if (spin_->Bounded())
            box_->setRange(std::min(spin_->MinValue(), spin_->MaxValue()),
                           std::max(spin_->MinValue(), spin_->MaxValue()));
        else
            box_->setRange(INT_MIN, INT_MAX);
        box_->setSingleStep(spin_->Increment());
        box_->setReadOnly(spin_->ReadOnly());
        if (box_->value() != spin_->Value()) box_->setValue(spin_->Value());
        syncing_ = was;
    }
    vcl::TSpinEdit* spin_;
    QSpinBox* box_;
};

class TButtonPeer : public TControlPeer {
public:
    TButtonPeer(TPeerTree& tree, vcl::TButton& model, QWidget* parent)
        : TControlPeer(tree, model), button_(&model) {
        push_ = new QPushButton(parent);
        // In a QDialog push buttons are auto-default unless told otherwise, and Enter could then
        // press whichever has the focus. Only the model's Default decides here.
        push_->setAutoDefault(false);
        QObject::connect(push_, &QPushButton::clicked, push_, [this] {
            if (syncing_ || !Model()) return;
            button_->Click();
            Tree().InputDone();
        });
        Attach(push_);
    }

protected:
    void SyncText() override {
        push_->setText(ToQString(button_->Caption()));
        push_->setDefault(button_->Default());
    }

private:
    vcl::TButton* button_;
    QPushButton* push_;
};

class TCheckBoxPeer : public TControlPeer {
public:
    TCheckBoxPeer(TPeerTree& tree, vcl::TCheckBox& model, QWidget* parent)
        : TControlPeer(tree, model), box_(&model) {
        check_ = new QCheckBox(parent);
        // Qt has already switched the box when clicked arrives. The model makes its own transition
        // in Click, and SyncState then replaces Qt's state with the model's.
        QObject::connect(check_, &QCheckBox::clicked, check_, [this] {
            if (syncing_ || !Model()) return;
            box_->Click();
            if (Model()) SyncState();
            Tree().InputDone();
        });
        Attach(check_);
    }
    void Changed(std::string_view what) override {
        if (what == "Checked" && Model()) SyncState();
        TControlPeer::Changed(what);
    }

protected:
    void SyncText() override {
        check_->setText(ToQString(box_->Caption()));
        SyncState();
    }

private:
    void SyncState() {
        const bool was = syncing_;
        syncing_ = true;
        // A grayed state needs the third state to be shown, even where AllowGrayed keeps the user
        // from choosing it.
        check_->setTristate(box_->AllowGrayed() || box_->State() == vcl::cbGrayed);
        check_->setCheckState(box_->State() == vcl::cbChecked  ? Qt::Checked
                              : box_->State() == vcl::cbGrayed ? Qt::PartiallyChecked
                                                               : Qt::Unchecked);
        syncing_ = was;
    }
    vcl::TCheckBox* box_;
    QCheckBox* check_;
};

class TRadioPeer : public TControlPeer {
public:
    TRadioPeer(TPeerTree& tree, vcl::TRadioButton& model, QWidget* parent)
        : TControlPeer(tree, model), radio_(&model) {
        button_ = new QRadioButton(parent);
        button_->setAutoExclusive(false); // the model keeps the group
        QObject::connect(button_, &QRadioButton::clicked, button_, [this] {
            if (syncing_ || !Model()) return;
            radio_->Click();
            // Without auto-exclusion Qt unchecks a checked radio button when it is clicked again,
            // so the mark has to be set anew from the model.
            if (Model()) SyncState();
            Tree().InputDone();
        });
        Attach(button_);
    }
    void Changed(std::string_view what) override {
        if (what == "Checked" && Model()) SyncState();
        TControlPeer::Changed(what);
    }

protected:
    void SyncText() override {
        button_->setText(ToQString(radio_->Caption()));
        SyncState();
    }

private:
    void SyncState() {
        const bool was = syncing_;
        syncing_ = true;
        button_->setChecked(radio_->Checked());
        syncing_ = was;
    }
    vcl::TRadioButton* radio_;
    QRadioButton* button_;
};

// Keeps one list item for each model entry, in the same order, so a row number serves as the index
// on both sides.
class TCheckListPeer : public TControlPeer {
public:
    TCheckListPeer(TPeerTree& tree, vcl::TCheckListBox& model, QWidget* parent)
        : TControlPeer(tree, model), list_(&model) {
        widget_ = new QListWidget(parent);
        QObject::connect(widget_, &QListWidget::itemChanged, widget_, [this](QListWidgetItem* item) {
            if (syncing_ || !Model()) return;
            const int row = widget_->row(item);
            // itemChanged reports changes of other item data too, so the model is toggled only
            // when the marks differ. An item now checked whose entry is unchecked toggles it;
            // equal marks do nothing.
            if ((item->checkState() == Qt::Checked) != list_->Checked(row)) list_->ToggleByUser(row);
            if (Model()) SyncItems();
            Tree().InputDone();
        });
        QObject::connect(widget_, &QListWidget::currentRowChanged, widget_, [this](int row) {
            if (syncing_ || !Model()) return;
            list_->SetItemIndex(row);
            Tree().InputDone();
        });
        Attach(widget_);
    }
    void Changed(std::string_view what) override {
        if ((what == "Items" || what == "ItemIndex") && Model()) SyncItems();
        TControlPeer::Changed(what);
    }

protected:
    void SyncText() override { SyncItems(); }

private:
    void SyncItems() {
        const bool was = syncing_;
        syncing_ = true;
        // With an unchanged count the items are reused and only rewritten. This keeps the item
        // alive whose itemChanged is still being handled, where clear would delete it.
        if (widget_->count() != list_->Count()) {
            widget_->clear();
            for (int i = 0; i < list_->Count(); ++i)
                widget_->addItem(QString());
        }
        for (int i = 0; i < list_->Count(); ++i) {
            QListWidgetItem* item = widget_->item(i);
            // These flags let the user select and check an item but not edit its text or drag it.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setText(ToQString(list_->Item(i)));
            item->setCheckState(list_->Checked(i) ? Qt::Checked : Qt::Unchecked);
        }
        // Clearing the list loses the current row, so it is set again last; the guard keeps this
        // from reaching SetItemIndex.
        widget_->setCurrentRow(list_->ItemIndex());
        syncing_ = was;
    }
    vcl::TCheckListBox* list_;
    QListWidget* widget_;
};

class TGroupBoxPeer : public TControlPeer {
public:
    TGroupBoxPeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent) : TControlPeer(tree, model) {
        box_ = new QGroupBox(parent);
        Attach(box_);
    }

protected:
    void SyncText() override { box_->setTitle(ToQString(Model()->Caption())); }

private:
    QGroupBox* box_;
};

// One Qt tool button covers both kinds: with a GroupIndex other than 0 it can stay down, with 0 it
// springs back after each click.
class TSpeedButtonPeer : public TControlPeer {
public:
    TSpeedButtonPeer(TPeerTree& tree, vcl::TSpeedButton& model, QWidget* parent)
        : TControlPeer(tree, model), speed_(&model) {
        button_ = new QToolButton(parent);
        QObject::connect(button_, &QToolButton::clicked, button_, [this] {
            if (syncing_ || !Model()) return;
            speed_->Click();
            if (Model()) SyncState();
            Tree().InputDone();
        });
        Attach(button_);
    }
    void Changed(std::string_view what) override {
        if (what == "Down" && Model()) SyncState();
        TControlPeer::Changed(what);
    }

protected:
    void SyncText() override {
        button_->setText(ToQString(speed_->Caption()));
        button_->setAutoRaise(speed_->Flat());
        SyncState();
    }

private:
    void SyncState() {
        const bool was = syncing_;
        syncing_ = true;
        // Must come before setChecked, which Qt ignores on a button that is not checkable.
        // GroupIndex 3 with Down true is shown pressed; with GroupIndex 0 the button stays up
        // whatever Down says.
        button_->setCheckable(speed_->GroupIndex() != 0);
        button_->setChecked(speed_->Down());
        syncing_ = was;
    }
    vcl::TSpeedButton* speed_;
    QToolButton* button_;
};

} // namespace

// The first matching test wins, so a test for a base class must come after those for its
// descendants. The caller owns the peer, and the result is never null because the last line takes
// whatever is left.
std::unique_ptr<TControlPeer> MakeStdPeer(TPeerTree& tree, vcl::TControl& m, QWidget* parent) {
    if (auto* c = dynamic_cast<vcl::TMemo*>(&m)) return std::make_unique<TMemoPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<vcl::TEdit*>(&m)) return std::make_unique<TEditPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<vcl::TComboBox*>(&m)) return std::make_unique<TComboBoxPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<vcl::TSpinEdit*>(&m)) return std::make_unique<TSpinEditPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<vcl::TButton*>(&m)) return std::make_unique<TButtonPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<vcl::TCheckBox*>(&m)) return std::make_unique<TCheckBoxPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<vcl::TRadioButton*>(&m)) return std::make_unique<TRadioPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<vcl::TCheckListBox*>(&m))
        return std::make_unique<TCheckListPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<vcl::TSpeedButton*>(&m))
        return std::make_unique<TSpeedButtonPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<vcl::TBevel*>(&m)) return std::make_unique<TBevelPeer>(tree, *c, parent);
    if (dynamic_cast<vcl::TGroupBox*>(&m)) return std::make_unique<TGroupBoxPeer>(tree, m, parent);
    if (dynamic_cast<vcl::TLabel*>(&m) || dynamic_cast<vcl::TStaticText*>(&m))
        return std::make_unique<TLabelPeer>(tree, m, parent);
    if (dynamic_cast<vcl::TPanel*>(&m) || dynamic_cast<vcl::TPaintBox*>(&m))
        return std::make_unique<TPaintedPeer>(tree, m, parent);
    // Must stay behind the tests for particular windowed controls, which would otherwise end up as
    // bare containers.
    if (dynamic_cast<vcl::TWinControl*>(&m)) return std::make_unique<TContainerPeer>(tree, m, parent);
    return std::make_unique<TPaintedPeer>(tree, m, parent);
}

// The grid, page and bar factories are asked first and return null for a model they do not handle.
// Asking MakeStdPeer earlier would leave them unused, as it makes a peer for any control.
std::unique_ptr<TControlPeer> MakePeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent) {
    if (auto peer = MakeGridPeer(tree, model, parent)) return peer;
    if (auto peer = MakePagePeer(tree, model, parent)) return peer;
    if (auto peer = MakeBarPeer(tree, model, parent)) return peer;
    return MakeStdPeer(tree, model, parent);
}

} // namespace qtui
