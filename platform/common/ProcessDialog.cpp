/*
 * Holds the state of progress dialogs and hands it to a sink for drawing. A setter that finds a
 * new value stores it and goes through Changed(), which reaches the sink only between Show and
 * Close. The current sink and the id counter are plain globals without locking, so everything here
 * belongs on one thread.
 */
#include "common/ProcessDialog.h"

#include "common/TerminalProgressSink.h"

#include <algorithm>

namespace common {

namespace {

TProgressSink* current = nullptr;
int lastId = 0;

TProgressSink& DefaultSink() {
    static TTerminalProgressSink sink;
    return sink;
}

} // namespace

TProgressSink& ProgressSink() {
    return current ? *current : DefaultSink();
}

TProgressSinkGuard::TProgressSinkGuard(TProgressSink& sink) : previous_(current) {
    current = &sink;
}

TProgressSinkGuard::~TProgressSinkGuard() {
    current = previous_;
}

TProcessDialog::TProcessDialog() {
    state_.Id = ++lastId;
}

TProcessDialog::~TProcessDialog() {
    Close();
}

void TProcessDialog::SetTitle(const std::string& title) {
    if (title == state_.Title) return;
    state_.Title = title;
    Changed();
}

void TProcessDialog::SetInfo(const std::string& info) {
    if (info == state_.Info) return;
    state_.Info = info;
    Changed();
}

void TProcessDialog::SetMax(int max) {
    max = std::max(max, 0);
    if (max == state_.Max) return;
    state_.Max = max;
    // Lowering the maximum pulls the position along: 80 of 100 becomes 50 after SetMax(50), and
    // both changes go out in one Update.
    state_.Position = std::min(state_.Position, max);
    Changed();
}

void TProcessDialog::SetPosition(int position) {
    position = std::clamp(position, 0, state_.Max);
    if (position == state_.Position) return;
    state_.Position = position;
    Changed();
}

void TProcessDialog::StepBy(int count) {
    // Added in 64 bits because position plus count can overflow int; the clamp comes before the
    // narrowing cast.
    const long long next = static_cast<long long>(state_.Position) + count;
    SetPosition(static_cast<int>(std::clamp<long long>(next, 0, state_.Max)));
}

void TProcessDialog::SetStayOnTop(bool on) {
    if (on == state_.StayOnTop) return;
    state_.StayOnTop = on;
    Changed();
}

void TProcessDialog::Show() {
    if (state_.Visible) return;
    state_.Visible = true;
    state_.Cancelled = false;
    sink_ = &ProgressSink();
    sink_->Show(state_);
}

void TProcessDialog::Close() {
    if (!state_.Visible) return;
    state_.Visible = false;
    // Visible and sink_ are reset before the call, so a nested Close from inside the sink returns
    // at once.
    TProgressSink* sink = sink_;
    sink_ = nullptr;
    if (sink) sink->Close(state_);
}

bool TProcessDialog::CheckCancel() {
    if (state_.Visible && sink_ && sink_->ProcessEvents(state_)) state_.Cancelled = true;
    return state_.Cancelled;
}

void TProcessDialog::Changed() {
    if (state_.Visible && sink_) sink_->Update(state_);
}

} // namespace common
