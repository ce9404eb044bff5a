#pragma once
// A progress sink that records what it is told, for tests, and can ask to cancel.
#include "common/ProcessDialog.h"

#include <vector>

namespace common {

enum class TProgressEventKind { Show, Update, Close, ProcessEvents };

struct TProgressEvent {
    TProgressEventKind Kind;
    TProgressState State; // the dialog's state at that moment
};

class TRecordingProgressSink : public TProgressSink {
public:
    void Show(const TProgressState& state) override { Record(TProgressEventKind::Show, state); }
    void Update(const TProgressState& state) override { Record(TProgressEventKind::Update, state); }
    void Close(const TProgressState& state) override { Record(TProgressEventKind::Close, state); }
    // Answers "cancel" once the dialog's position has reached CancelAtPosition (when set, >= 0).
    bool ProcessEvents(const TProgressState& state) override {
        Record(TProgressEventKind::ProcessEvents, state);
        return CancelAtPosition >= 0 && state.Position >= CancelAtPosition;
    }

    int CancelAtPosition = -1;

    const std::vector<TProgressEvent>& Events() const { return events_; }
    int Count(TProgressEventKind kind) const {
        int n = 0;
        for (const TProgressEvent& e : events_)
            n += e.Kind == kind;
        return n;
    }
    // Positions the dialog showed while visible, in order: at Show, then at every Update that
    // changed the position.
    std::vector<int> Positions() const {
        std::vector<int> out;
        for (const TProgressEvent& e : events_) {
            if (e.Kind == TProgressEventKind::Show)
                out.push_back(e.State.Position);
            else if (e.Kind == TProgressEventKind::Update && (out.empty() || out.back() != e.State.Position))
                out.push_back(e.State.Position);
        }
        return out;
    }
    // The last state seen of a dialog, or null.
    const TProgressState* Last() const { return events_.empty() ? nullptr : &events_.back().State; }
    void Clear() { events_.clear(); }

private:
    void Record(TProgressEventKind kind, const TProgressState& state) { events_.push_back({kind, state}); }
    std::vector<TProgressEvent> events_;
};

} // namespace common
