#pragma once
// The boundary of a command: where the host, a grid event, a sibling or the window calls into
// the module, an exception stops and becomes one message.
#include <exception>
#include <utility>

namespace quantor {

// Shows the one message of a command that an exception ended: "操作失败: " and the
// exception's text (What nullptr: not a std::exception). Never throws.
void ReportCommandException(const char* What) noexcept;

// Runs Fn at a boundary where the host, a grid event, a sibling or the window calls into the
// module: an exception goes no further. The command scopes it unwound have rolled their
// commands back already; it is shown as one message (ReportCommandException). Answers Fn's
// result, or Fallback when Fn threw.
template <typename R, typename F> R GuardedValue(R Fallback, F&& Fn) noexcept {
    try {
        return std::forward<F>(Fn)();
    } catch (const std::exception& e) {
        ReportCommandException(e.what());
    } catch (...) {
        ReportCommandException(nullptr);
    }
    return Fallback;
}
// The same for a call without result; answers false when Fn threw.
template <typename F> bool GuardedCall(F&& Fn) noexcept {
    return GuardedValue(false, [&] {
        std::forward<F>(Fn)();
        return true;
    });
}

} // namespace quantor
