#pragma once
// Forms and the process-wide Application and Screen objects.
#include "vcl/Controls.h"

#include <functional>
#include <string>
#include <vector>

namespace vcl {

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition {
    poDesigned,
    poDefault,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = rtl::TEvent<TComponent*, TCloseAction&>;
using TCloseQueryEvent = rtl::TEvent<TComponent*, bool&>;
using TShortCutEvent = rtl::TEvent<TShortCut, bool&>;

// A form: hidden until shown, laid out like any container, able to run modally.
// OnCreate fires in AfterConstruction and OnDestroy in BeforeDestruction: MakeForm and TFormPtr
// call them, so handlers of a derived form run while the whole form exists. A form freed through a
// plain pointer or std::unique_ptr<TForm> runs no OnDestroy.
class TForm : public TWinControl {
public:
    TForm();
    explicit TForm(TComponent* owner);
    ~TForm() override;

    void AfterConstruction();
    void BeforeDestruction();

    // Show fires OnShow, Hide OnHide. Close asks OnCloseQuery, then OnClose, then hides
    // (a modal form ends its run with mrCancel unless a result is set).
    void Close();
    // Runs the form through the application's modal runner and answers the modal result
    // (mrCancel when the runner set none). A form whose OnCloseQuery refuses is handed to the
    // runner again, at most 16 times, then ends with mrCancel.
    TModalResult ShowModal();
    bool Modal() const { return modal_; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult v);

    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool v) { keyPreview_ = v; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition v) { position_ = v; }
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle v) { formStyle_ = v; }

    // The control that holds or last held the focus inside this form.
    TWinControl* ActiveControl() const { return activeControl_; }
    // Focuses c when it can take the focus; otherwise only remembers it.
    void SetActiveControl(TWinControl* c);
    // Drops references to c and everything below it (called when controls leave the form).
    void ForgetControl(TControl* c);

    // A key pressed while this form is active: the form's shortcuts first (OnShortCut, then the
    // popup menu of the focused control or of a parent, then the form's toolbars and action
    // lists), then the form's OnKeyDown when KeyPreview is set, then the focused
    // control; a key left over: Enter clicks the Default button, Esc the Cancel button.
    void PressKey(TKey key, TShiftState shift = 0);
    bool IsShortCut(TShortCut sc);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;

protected:
    void VisibleChanged() override;

private:
    friend class TScreen;
    bool CloseQuery();
    TWinControl* activeControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool keyPreview_ = false;
    bool created_ = false;
    bool destroyed_ = false;
    TBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    TFormStyle formStyle_ = fsNormal;
    class TScreen* screen_ = nullptr;
};

struct TFormDeleter {
    void operator()(TForm* f) const {
        f->BeforeDestruction();
        delete f;
    }
};
template <typename T> using TFormPtr = std::unique_ptr<T, TFormDeleter>;
// Creates a form and runs its OnCreate.
template <typename T, typename... A> TFormPtr<T> MakeForm(A&&... args) {
    TFormPtr<T> f(new T(std::forward<A>(args)...));
    f->AfterConstruction();
    return f;
}

// Message box buttons and answers as the toolkit numbers them.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class TApplication {
public:
    TApplication();
    virtual ~TApplication() = default;
    std::string Title;
    TForm* MainForm = nullptr;

    // Who runs modal forms: a test fills the form and sets its ModalResult, the GUI runs a dialog.
    // The default, for runs without a user, answers mrCancel and logs it.
    using TModalRunner = std::function<void(TForm&)>;
    // Installs a runner (nullptr restores the default) and answers the one it replaces.
    TModalRunner SetModalRunner(TModalRunner runner);
    void RunModal(TForm& form);

    // Message boxes; the default answers OK, Cancel or No (the cautious answer) and logs.
    using TMessageBoxRunner =
        std::function<int(const std::string& text, const std::string& caption, int flags)>;
    TMessageBoxRunner SetMessageBoxRunner(TMessageBoxRunner runner);
    int MessageBox(const std::string& text, const std::string& caption, int flags = MB_OK);

    // Log lines of the toolkit (default: standard error).
    using TLogSink = std::function<void(const std::string&)>;
    TLogSink SetLogSink(TLogSink sink);
    void Log(const std::string& line);

    // The state of the modifier keys (Shift, Ctrl, Alt), kept by the renderer or a test.
    TShiftState KeyboardState() const { return keyboard_; }
    void SetKeyboardState(TShiftState s) { keyboard_ = s & ssModifiers; }
    // Whether VK_SHIFT, VK_CONTROL or VK_MENU is down; false for other keys.
    bool KeyDown(TKey vk) const;

    // Lets the renderer deliver pending input; a no-op without one.
    std::function<void()> OnProcessMessages;
    void ProcessMessages() {
        if (OnProcessMessages) OnProcessMessages();
    }

private:
    TModalRunner modalRunner_;
    TMessageBoxRunner messageBoxRunner_;
    TLogSink logSink_;
    TShiftState keyboard_ = 0;
};

class TScreen {
public:
    virtual ~TScreen() = default;
    int Width = 1920;
    int Height = 1080;
    int PixelsPerInch = 96;

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);
    std::function<void(TCursor)> OnCursorChange;

    // The one control with the input focus, and its top-level form.
    TWinControl* ActiveControl() const { return activeControl_; }
    TForm* ActiveForm() const { return activeForm_; }
    // Moves the focus record without events (TWinControl::SetFocus fires them).
    void SetFocusedControl(TWinControl* c);
    // Drops the focus when it lies in c or below it.
    void ForgetFocusWithin(TWinControl* c);

    int FormCount() const { return static_cast<int>(forms_.size()); }
    TForm* Forms(int i) const;
    void AddForm(TForm* f);
    void RemoveForm(TForm* f);

private:
    TCursor cursor_ = 0;
    TWinControl* activeControl_ = nullptr;
    TForm* activeForm_ = nullptr;
    std::vector<TForm*> forms_;
};

// The process-wide objects. A module records them at creation and writes them back when
// it is destroyed; whoever replaces them keeps ownership of the replacement.
extern TApplication* Application;
extern TScreen* Screen;

// Shows a cursor (the hourglass unless told otherwise) for a scope, then the previous one.
class THourGlass {
public:
    explicit THourGlass(TCursor c = crHourGlass);
    ~THourGlass();
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    TCursor saved_;
};

// Installs a modal runner for a scope.
class TModalRunnerScope {
public:
    explicit TModalRunnerScope(TApplication::TModalRunner runner)
        : saved_(Application->SetModalRunner(std::move(runner))) {}
    ~TModalRunnerScope() { Application->SetModalRunner(std::move(saved_)); }
    TModalRunnerScope(const TModalRunnerScope&) = delete;
    TModalRunnerScope& operator=(const TModalRunnerScope&) = delete;

private:
    TApplication::TModalRunner saved_;
};

} // namespace vcl
