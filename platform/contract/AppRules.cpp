#include "contract/AppRules.h"

#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/IniFile.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quantor {

namespace {

// Values a 64-bit integer can hold, as extended-precision bounds: [-2^63, 2^63).
constexpr long double kInt64Low = -9223372036854775808.0L;
constexpr long double kInt64High = 9223372036854775808.0L;

bool FitsInt64(long double v) {
    return v >= kInt64Low && v < kInt64High;
}

// Nearest integer, halves to the even neighbour (the processor's default rounding).
long double RoundHalfEven(long double v) {
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyintl(v);
    if (saved != FE_TONEAREST) std::fesetround(saved);
    return r;
}

struct Scale {
    long double factor;
    long double reciprocal;
};

Scale ScaleFor(int digits) {
    switch (digits) {
    case 0:
        return {1.0L, 1.0L};
    case 1:
        return {10.0L, 0.1L};
    case 2:
        return {100.0L, 0.01L};
    case 3:
        return {1000.0L, 0.001L};
    case 4:
        return {10000.0L, 1e-4L};
    case 5:
        return {100000.0L, 1e-5L};
    default:
        return {1000000.0L, 1e-6L};
    }
}

// Zero as the data framework's zero test sees it.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The general rounding: any size, any rounding mode of the processor.
double RoundToGeneral(const Scale& scale, bool integer, double x) {
    const long double scaled = static_cast<long double>(x) * scale.factor;
    if (FitsInt64(scaled)) {
        const auto n = static_cast<std::int64_t>(RoundHalfEven(scaled));
        if (integer) return static_cast<double>(n);
        return static_cast<double>(static_cast<long double>(n) * scale.reciprocal);
    }
    // Fallbacks: X itself to an integer, else X as it stands.
    const long double whole = static_cast<long double>(x);
    if (FitsInt64(whole)) return static_cast<double>(static_cast<std::int64_t>(RoundHalfEven(whole)));
    return x;
}

// Scaled values below this bound (2^51) take the quick rounding: far inside the 64-bit
// range, and small enough for the shift constant below whatever the width of long double.
constexpr long double kQuickBound = 2251799813685248.0L;
// 1.5 * 2^(p-1), p the significand width of long double: a sum v + kShift with |v| below
// kQuickBound lies in [2^(p-1), 2^p), where the spacing is 1, so it is an integer next to
// v (the nearest one under round-to-nearest); subtracting kShift again is exact.
constexpr long double ShiftConstant() {
    long double v = 1.5L;
    for (int i = 1; i < std::numeric_limits<long double>::digits; ++i)
        v *= 2;
    return v;
}
constexpr long double kShift = ShiftConstant();

template <typename T> rtl::TMemIniFile* StoreOf(const T* options) {
    return options ? options->Store() : nullptr;
}

int ReadInt(rtl::TMemIniFile* store, std::string_view section, std::string_view key, int def) {
    return store ? store->ReadInteger(section, key, def) : def;
}

bool ReadBool(rtl::TMemIniFile* store, std::string_view section, std::string_view key, bool def) {
    return store ? store->ReadBool(section, key, def) : def;
}

} // namespace

double RoundTo(int Digits, double X) {
    // Step 1: the lift, stored back as a double.
    volatile double lifted = X + 5e-11;
    const double x = lifted;

    const Scale scale = ScaleFor(Digits);
    const long double scaled = static_cast<long double>(x) * scale.factor;
    // Quick path: the shift gives an integer n next to the scaled value in any rounding mode.
    // When the scaled value lies less than a half from n, the difference is computed exactly
    // (an exact difference does not depend on the mode), and n is then the one nearest
    // integer, the integer RoundHalfEven gives; a tie or a farther n takes the general path.
    // n is below 2^51, so it converts to double exactly, as the int64 of the general path does.
    // NaN fails the bound test.
    if (std::fabs(scaled) < kQuickBound) {
        const long double shifted = scaled + kShift;
        const long double whole = shifted - kShift;
        // Rounding downwards, kShift - kShift is -0; the integer of the general path is +0.
        const long double n = whole == 0 ? 0.0L : whole;
        const long double off = scaled - n;
        if (off < 0.5L && off > -0.5L) {
            if (Digits == 0) return static_cast<double>(n);
            return static_cast<double>(n * scale.reciprocal);
        }
    }
    return RoundToGeneral(scale, Digits == 0, x);
}

double UnitMultiplier(std::string_view UnitText) {
    std::size_t i = 0;
    while (i < UnitText.size() && (UnitText[i] == ' ' || UnitText[i] == '\t'))
        ++i;
    const std::size_t start = i;
    if (i < UnitText.size() && (UnitText[i] == '+' || UnitText[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < UnitText.size() && IsDigit(UnitText[i]))
        ++i, ++digits;
    if (i < UnitText.size() && UnitText[i] == '.') {
        ++i;
        while (i < UnitText.size() && IsDigit(UnitText[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 1.0;
    // An exponent counts only when digits follow it ("1e3" is 1000, "2em" is 2).
    if (i < UnitText.size() && (UnitText[i] == 'e' || UnitText[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < UnitText.size() && (UnitText[j] == '+' || UnitText[j] == '-')) ++j;
        if (j < UnitText.size() && IsDigit(UnitText[j])) {
            while (j < UnitText.size() && IsDigit(UnitText[j]))
                ++j;
            i = j;
        }
    }
    const auto value = rtl::TryStrToFloat(UnitText.substr(start, i - start));
    if (!value || !std::isfinite(*value)) return 1.0;
    return *value;
}

int ModuleResIndex(int ModuleID) {
    switch (ModuleID) {
    case 120:
        return 0;
    case 122:
        return 1;
    case 121:
        return 2;
    case 140:
        return 3;
    default:
        return -1;
    }
}

const TPrecisionOptions* PrecisionOf(const TProjectOptions* Options) {
    return Options ? &Options->Precision() : nullptr;
}

// ---- user options ----

std::string GetRootCaption(const TUserOptions* Options, int ModuleID) {
    rtl::TMemIniFile* store = StoreOf(Options);
    return store ? store->ReadString("RootCaption", std::to_string(ModuleID), "") : std::string();
}

// ---- precision group ----

int GetTotalPrecision(const TPrecisionOptions* Options) {
    return ReadInt(StoreOf(Options), "Precision", "Total", 3);
}
int GetQtyPrecision(const TPrecisionOptions* Options) {
    return ReadInt(StoreOf(Options), "Precision", "Qty", 3);
}
int GetPricePrecision(const TPrecisionOptions* Options) {
    return ReadInt(StoreOf(Options), "Precision", "Price", 3);
}
int GetRatePrecision(const TPrecisionOptions* Options) {
    return ReadInt(StoreOf(Options), "Precision", "Rate", 2);
}
int GetResQtyPrecision(const TPrecisionOptions* Options) {
    return ReadInt(StoreOf(Options), "Precision", "ResQty", 4);
}
bool GetFloatMode(const TPrecisionOptions* Options) {
    return ReadBool(StoreOf(Options), "Precision", "FloatMode", false);
}
bool GetMainResAsXHL(const TPrecisionOptions* Options) {
    return ReadBool(StoreOf(Options), "MainRes", "AsXHL", false);
}

// ---- project options ----

int GetQtyInputMode(const TProjectOptions* Options) {
    return ReadInt(StoreOf(Options), "BQ", "QtyInputMode", 0);
}

void SetQtyInputMode(TProjectOptions* Options, int Value) {
    if (rtl::TMemIniFile* store = StoreOf(Options)) store->WriteInteger("BQ", "QtyInputMode", Value);
}

namespace {

// The code without the edition's leading "00" when ZeroPrefixCodes.
std::string Unprefixed(const std::string& Code, bool ZeroPrefixCodes) {
    return ZeroPrefixCodes && Code.compare(0, 2, "00") == 0 ? Code.substr(2) : Code;
}

} // namespace

void KindCaption(int Kind, int ResType, bool IsDirect, std::string& Text) {
    if (IsDirect) {
        Text = "直接条目";
        return;
    }
    switch (Kind) {
    case iodata::ikBranch:
    case iodata::ikSubBranch:
        Text = "分部";
        break;
    case iodata::ikBQ:
        Text = "清单";
        break;
    case iodata::ikContent:
        Text = "工程内容";
        break;
    case iodata::ikRation:
    case iodata::ikSubRation:
        Text = "定额";
        break;
    case iodata::ikResource:
    case iodata::ikMainRes:
        Text = ResType == iodata::rtMainMaterial ? "主材" : ResType == iodata::rtEquipment ? "设备" : "材料";
        break;
    default:
        break;
    }
}

std::string KindCaption(int Kind, int ResType, bool IsDirect) {
    std::string text;
    KindCaption(Kind, ResType, IsDirect, text);
    return text;
}

std::string DisplayCode(const iodata::TBQItem& Item, bool ShowCodeSerial, bool ZeroPrefixCodes) {
    if (Item.Kind != iodata::ikBQ) return Item.Code;
    std::string code = Unprefixed(Item.Code, ZeroPrefixCodes);
    if (!ShowCodeSerial) return code;
    // A code that is its library code and three digits more (as a standard template keeps
    // it) already carries a serial: the row's own serial replaces it.
    const std::string lib = Unprefixed(Item.LibCode, ZeroPrefixCodes);
    if (!lib.empty() && code.size() == lib.size() + 3 && code.compare(0, lib.size(), lib) == 0 &&
        code.find_first_not_of("0123456789", lib.size()) == std::string::npos)
        code = lib;
    if (Item.CodeSeq > 0) code += rtl::Format("%.3d", Item.CodeSeq);
    return code;
}

} // namespace quantor
