#pragma once
// The progress dialog of long work: title, information line, maximum and position, shown and
// closed by the work, with a cancel flag the work polls.
//
// A TProcessDialog only keeps its state; a progress sink draws it. The sink is the process-wide
// current one (TProgressSinkGuard) taken when the dialog is shown and kept until it is closed:
// the command line draws on standard error (TTerminalProgressSink), the GUI shows a real dialog,
// tests record (TRecordingProgressSink). Until someone installs a sink, a terminal sink on standard
// error draws. User-interface thread only.
#include <string>

namespace common {

struct TProgressState {
    int Id = 0; // tells dialogs apart, unique in the process
    std::string Title;
    std::string Info;
    int Max = 100;
    int Position = 0;
    bool Visible = false;
    bool StayOnTop = false;
    bool Cancelled = false;
};

class TProgressSink {
public:
    virtual ~TProgressSink() = default;
    virtual void Show(const TProgressState& state) = 0;
    // Something changed while shown.
    virtual void Update(const TProgressState& state) = 0;
    virtual void Close(const TProgressState& state) = 0;
    // Lets pending user input through (the GUI's event loop); answers true when the user asked
    // to cancel.
    virtual bool ProcessEvents(const TProgressState& state) {
        (void)state;
        return false;
    }
};

// The current sink (never null).
TProgressSink& ProgressSink();

// Makes `sink` current for its lifetime, then restores the one before. Guards nest; the caller
// keeps `sink` alive while its guard lives and while a dialog shown through it stays open.
class TProgressSinkGuard {
public:
    explicit TProgressSinkGuard(TProgressSink& sink);
    ~TProgressSinkGuard();
    TProgressSinkGuard(const TProgressSinkGuard&) = delete;
    TProgressSinkGuard& operator=(const TProgressSinkGuard&) = delete;

private:
    TProgressSink* previous_;
};

class TProcessDialog {
public:
    TProcessDialog();
    // Closes the dialog when still shown.
    ~TProcessDialog();
    TProcessDialog(const TProcessDialog&) = delete;
    TProcessDialog& operator=(const TProcessDialog&) = delete;

    const std::string& Title() const { return state_.Title; }
    void SetTitle(const std::string& title);
    const std::string& Info() const { return state_.Info; }
    void SetInfo(const std::string& info);
    int Max() const { return state_.Max; }
    // A negative maximum counts as 0; the position is held within [0, Max].
    void SetMax(int max);
    int Position() const { return state_.Position; }
    void SetPosition(int position);
    // Advances the position by `count` (held at Max).
    void StepBy(int count = 1);
    bool StayOnTop() const { return state_.StayOnTop; }
    void SetStayOnTop(bool on);

    // Showing clears the cancel flag. Show on a shown dialog and Close on a closed one do nothing.
    void Show();
    void Close();
    bool Visible() const { return state_.Visible; }

    // Sets the cancel flag (a cancel button, a signal handler of the caller, a test).
    void Cancel() { state_.Cancelled = true; }
    bool Cancelled() const { return state_.Cancelled; }
    // Lets pending user input through and answers the cancel flag; long work calls it now and then.
    bool CheckCancel();

    const TProgressState& State() const { return state_; }

private:
    void Changed();
    TProgressState state_;
    TProgressSink* sink_ = nullptr; // the sink it was shown through, while shown
};

} // namespace common
