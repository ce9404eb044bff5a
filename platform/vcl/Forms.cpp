/*
 * Runs the life of forms and routes their keys, and holds the process-wide application and screen
 * state. A form registers with the screen when constructed and leaves it when destroyed. A modal
 * run goes from ShowModal to the application's runner and back, with the answer carried in the
 * form's modal result. Focus is recorded twice: the screen knows the one control that holds it
 * now, and each form remembers its own last one, so key handling compares the two before it
 * delivers a key.
 */
#include "vcl/Forms.h"

#include "rtl/Error.h"
#include "vcl/StdCtrls.h"

#include <algorithm>
#include <iostream>

namespace vcl {
namespace {
TApplication theApplication;
TScreen theScreen;

// Searches depth first in child order, so a button inside an early panel wins over a later sibling
// of that panel. A hidden or disabled control is skipped with everything below it. Answers nullptr
// when no button matches.
TButton* FindButton(TWinControl& root, bool wantDefault) {
    for (int i = 0; i < root.ControlCount(); ++i) {
        TControl* c = root.Controls(i);
        if (!c->Visible() || !c->Enabled()) continue;
        if (auto* b = dynamic_cast<TButton*>(c)) {
            if (wantDefault ? b->Default() : b->Cancel()) return b;
        }
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            if (auto* found = FindButton(*w, wantDefault)) return found;
        }
    }
    return nullptr;
}
} // namespace

TApplication* Application = &theApplication;
TScreen* Screen = &theScreen;

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm() : TForm(nullptr) {}

TForm::TForm(TComponent* owner) : TWinControl(owner), screen_(Screen) {
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
    if (screen_) screen_->AddForm(this);
}

TForm::~TForm() {
    // Children go while this is still a form, so that they find it when they unregister.
    DestroyComponents();
    // Uses the screen recorded at construction, so the form leaves the list it joined even if the
    // global Screen has been replaced since.
    if (screen_) screen_->RemoveForm(this);
}

void TForm::AfterConstruction() {
    if (created_) return;
    // Set before the event, so a handler that calls back in here does not fire OnCreate a second
    // time.
    created_ = true;
    OnCreate(this);
}

void TForm::BeforeDestruction() {
    if (destroyed_) return;
    destroyed_ = true;
    OnDestroy(this);
}

void TForm::VisibleChanged() {
    if (Visible())
        OnShow(this);
    else
        OnHide(this);
}

void TForm::SetBorderStyle(TBorderStyle v) {
    if (v == borderStyle_) return;
    borderStyle_ = v;
    Changed("BorderStyle");
}

void TForm::SetModalResult(TModalResult v) {
    modalResult_ = v;
}

bool TForm::CloseQuery() {
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    OnClose(this, action);
    if (action == caNone) return;
    // An answer already given, such as mrOk, survives; only an unanswered modal form turns into
    // Cancel.
    if (modal_ && modalResult_ == mrNone) modalResult_ = mrCancel;
    Hide();
}

TModalResult TForm::ShowModal() {
    if (modal_) rtl::Raise("form '" + Name + "' is already running modally");
    // Clears the modal flag on every way out, including an exception from the runner or a handler.
    // It is created after the check above, so a refused nested call leaves the flag of the running
    // one alone.
    struct TModalFlag {
        bool& flag;
        ~TModalFlag() { flag = false; }
    } guard{modal_};
    modal_ = true;
    modalResult_ = mrNone;
    Show();
    constexpr int kRounds = 16;
    for (int round = 0;; ++round) {
        Application->RunModal(*this);
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        if (CloseQuery()) break;
        // Rounds count from 0, so the sixteenth refusal (round 15) ends the run. This keeps a
        // handler that always refuses from looping forever when no user is there to change its
        // mind.
        if (round + 1 == kRounds) {
            Application->Log("modal form '" + Name + "' refused to close; ended with Cancel");
            modalResult_ = mrCancel;
            break;
        }
        // Forgets the refused answer, so that a runner that sets none in the next round is again
        // read as Cancel.
        modalResult_ = mrNone;
    }
    TCloseAction action = caHide;
    OnClose(this, action);
    Hide();
    return modalResult_;
}

void TForm::SetActiveControl(TWinControl* c) {
    // CanFocus needs the whole parent chain visible, so on a form not yet shown this only records
    // c. Passing nullptr clears the record.
    if (c && ContainsControl(c) && c->CanFocus())
        c->SetFocus();
    else
        activeControl_ = c;
}

void TForm::ForgetControl(TControl* c) {
    auto* w = dynamic_cast<TWinControl*>(c);
    // Walks on through the outer forms as well, because focusing a control in a nested form
    // records it in every form above it.
    for (TControl* p = this; p; p = p->Parent()) {
        auto* f = dynamic_cast<TForm*>(p);
        if (!f || !f->activeControl_) continue;
        if (f->activeControl_ == c || (w && w->ContainsControl(f->activeControl_)))
            f->activeControl_ = nullptr;
    }
}

bool TForm::IsShortCut(TShortCut sc) {
    if (sc == scNone) return false;
    bool handled = false;
    OnShortCut(sc, handled);
    if (handled) return true;
    // A popup menu answers only while it belongs to the focused control or one of its parents.
    for (TControl* c = activeControl_; c; c = c->Parent()) {
        if (c->PopupMenu() && c->PopupMenu()->HandleShortCut(sc)) return true;
        if (c == this) break;
    }
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        // Popup menus are left out here: those in reach of the focus were asked above, and the
        // others must not answer.
        if (!dynamic_cast<TPopupMenuBase*>(c) && c->HandleShortCut(sc)) return true;
    }
    return false;
}

void TForm::PressKey(TKey key, TShiftState shift) {
    if (IsShortCut(ShortCut(key, shift))) return;
    TWinControl* target = activeControl_;
    // The remembered control may have lost the focus to another form or left this one; then the
    // form itself gets the key.
    if (target && (!target->Focused() || !ContainsControl(target))) target = nullptr;
    if (keyPreview_ || !target) {
        KeyDown(key, shift);
        // Handlers get the key by reference and consume it by setting it to 0, which stops all
        // later steps.
        if (key == 0) return;
    }
    if (target && target != this) {
        target->KeyDown(key, shift);
        if (key == 0) return;
    }
    if (key == VK_RETURN) {
        // A focused button takes Enter for itself, ahead of the form's Default button.
        if (auto* focusedButton = dynamic_cast<TButton*>(target)) {
            focusedButton->Click();
            return;
        }
        if (TButton* b = FindButton(*this, true)) b->Click();
    } else if (key == VK_ESCAPE) {
        if (TButton* b = FindButton(*this, false)) b->Click();
    }
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() = default;

TApplication::TModalRunner TApplication::SetModalRunner(TModalRunner runner) {
    TModalRunner old = std::move(modalRunner_);
    modalRunner_ = std::move(runner);
    return old;
}

void TApplication::RunModal(TForm& form) {
    if (modalRunner_) {
        modalRunner_(form);
        return;
    }
    // Logs the caption for a form without a name, so that the line still tells which form was
    // answered.
    Log("modal form '" + (form.Name.empty() ? form.Caption() : form.Name) +
        "' answered Cancel (no interactive runner)");
    form.SetModalResult(mrCancel);
}

TApplication::TMessageBoxRunner TApplication::SetMessageBoxRunner(TMessageBoxRunner runner) {
    TMessageBoxRunner old = std::move(messageBoxRunner_);
    messageBoxRunner_ = std::move(runner);
    return old;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    if (messageBoxRunner_) return messageBoxRunner_(text, caption, flags);
    int answer = IDOK;
    // The low four bits hold the button set and the higher ones the icon: MB_YESNO with
    // MB_ICONQUESTION is 0x24, which masks to 0x4 and answers IDNO.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        answer = IDCANCEL;
        break;
    case MB_YESNO:
        answer = IDNO;
        break;
    default:
        answer = IDOK;
        break;
    }
    Log("message box '" + caption + "': " + text + " -> answered " + std::to_string(answer));
    return answer;
}

TApplication::TLogSink TApplication::SetLogSink(TLogSink sink) {
    TLogSink old = std::move(logSink_);
    logSink_ = std::move(sink);
    return old;
}

void TApplication::Log(const std::string& line) {
    if (logSink_)
        logSink_(line);
    else
        std::clog << "[vcl] " << line << '\n';
}

bool TApplication::KeyDown(TKey vk) const {
    switch (vk) {
    case VK_SHIFT:
        return (keyboard_ & ssShift) != 0;
    case VK_CONTROL:
        return (keyboard_ & ssCtrl) != 0;
    case VK_MENU:
        return (keyboard_ & ssAlt) != 0;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// TScreen

void TScreen::SetCursor(TCursor c) {
    if (c == cursor_) return;
    cursor_ = c;
    if (OnCursorChange) OnCursorChange(c);
}

// Every form on the way up remembers c, and the outermost becomes the active form: for a control
// in form B docked in form A, both record it and A is active. Clearing with nullptr leaves the
// active form as it was.
void TScreen::SetFocusedControl(TWinControl* c) {
    activeControl_ = c;
    if (!c) return;
    TForm* top = nullptr;
    for (TControl* p = c; p; p = p->Parent()) {
        if (auto* f = dynamic_cast<TForm*>(p)) {
            f->activeControl_ = c;
            top = f;
        }
    }
    activeForm_ = top;
}

void TScreen::ForgetFocusWithin(TWinControl* c) {
    if (activeControl_ && c && c->ContainsControl(activeControl_)) activeControl_ = nullptr;
}

TForm* TScreen::Forms(int i) const {
    if (i < 0 || i >= FormCount()) return nullptr;
    return forms_[static_cast<std::size_t>(i)];
}

void TScreen::AddForm(TForm* f) {
    forms_.push_back(f);
}

void TScreen::RemoveForm(TForm* f) {
    std::erase(forms_, f);
    if (activeForm_ == f) activeForm_ = nullptr;
    // ContainsControl also matches the form itself, so a form that held the focus directly is
    // dropped too.
    if (activeControl_ && f->ContainsControl(activeControl_)) activeControl_ = nullptr;
}

// ---------------------------------------------------------------------------------------------

THourGlass::THourGlass(TCursor c) : saved_(Screen->Cursor()) {
    Screen->SetCursor(c);
}
THourGlass::~THourGlass() {
    Screen->SetCursor(saved_);
}

} // namespace vcl
