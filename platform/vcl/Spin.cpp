/*
 * Keeps a number as edit text and derives the value from it on demand, so no separate number can
 * drift from the text. Reading, setting and stepping all pass through CheckValue.
 */
#include "vcl/Spin.h"

#include "rtl/Convert.h"

#include <algorithm>
#include <limits>

namespace vcl {

TSpinEdit::TSpinEdit(TComponent* owner) : TCustomEdit(owner) {
    SetBounds(0, 0, 121, 22);
    SetText("0");
}

int TSpinEdit::CheckValue(std::int64_t v) const {
    if (Bounded()) {
        // Bounds may be in reverse order, for instance while only one has been changed; std::clamp
        // needs the lower one first.
        const int lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
        return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi));
    }
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int TSpinEdit::Value() const {
    const std::optional<std::int64_t> typed = rtl::TryStrToInt(Text());
    return CheckValue(typed ? *typed : minValue_);
}

void TSpinEdit::SetValue(int v) {
    SetText(rtl::IntToStr(CheckValue(v)));
}

void TSpinEdit::SetMinValue(int v) {
    if (v == minValue_) return;
    minValue_ = v;
    Changed("Range");
}

void TSpinEdit::SetMaxValue(int v) {
    if (v == maxValue_) return;
    maxValue_ = v;
    Changed("Range");
}

bool TSpinEdit::Step(int sign) {
    if (ReadOnly() || !EnabledChain()) return false;
    // The sum is 64-bit so that a step past the int limits is clamped instead of overflowing. With
    // bounds 0..10 and increment 3, 9 steps to 12 and becomes 10.
    const std::int64_t next =
        static_cast<std::int64_t>(Value()) + static_cast<std::int64_t>(sign) * increment_;
    const std::string text = rtl::IntToStr(CheckValue(next));
    if (text != Text()) {
        // Set before the text, so that change handlers already see the edit as modified.
        SetModified(true);
        SetText(text);
    }
    return true;
}

bool TSpinEdit::UpClick() {
    return Step(1);
}

bool TSpinEdit::DownClick() {
    return Step(-1);
}

void TSpinEdit::DoExit() {
    // The text is settled before the inherited exit handling runs.
    const std::string text = rtl::IntToStr(Value());
    if (text != Text()) SetText(text);
    TCustomEdit::DoExit();
}

} // namespace vcl
