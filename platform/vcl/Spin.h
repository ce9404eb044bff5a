#pragma once
// A spin edit: an edit for a whole number with up and down arrows.
#include "vcl/StdCtrls.h"

#include <cstdint>

namespace vcl {

// Value is the edit's text as a number. While MinValue and MaxValue differ, every value is
// clamped into MinValue..MaxValue (equal bounds, as both are at first, mean no bounds): set by
// code, read back (a typed number outside the range answers the nearest bound, a text that is no
// number MinValue) and on leaving the control, which puts the text back to the value. Changing
// a bound leaves the text alone, so that setting MinValue then MaxValue keeps a value that fits
// the final range. Text changes fire OnChange, as in an edit.
class TSpinEdit : public TCustomEdit {
public:
    explicit TSpinEdit(TComponent* owner = nullptr);
    int Value() const;
    void SetValue(int v);
    int MinValue() const { return minValue_; }
    void SetMinValue(int v);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int v);
    int Increment() const { return increment_; }
    void SetIncrement(int v) { increment_ = v; }
    bool Bounded() const { return minValue_ != maxValue_; }
    // v clamped into the range (v itself when unbounded).
    int CheckValue(std::int64_t v) const;

    // The user's arrows: Value plus or minus Increment, refused when read-only or disabled.
    bool UpClick();
    bool DownClick();
    void DoExit() override;

private:
    bool Step(int sign);
    int minValue_ = 0;
    int maxValue_ = 0;
    int increment_ = 1;
};

} // namespace vcl
