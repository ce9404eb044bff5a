#pragma once
// The suite-wide rules every module of the suite follows, the bill module and its siblings
// alike: the one rounding rule, unit multipliers, the resource-summary slot of a module, and
// the option stores the host hands every module with the options more than one module reads
// (the precision group, the quantity-input mode, the root caption), and the code a bill row
// shows, which the host prints as the module's grid shows it.
//
// Every options object holds a non-owning pointer to a host store. A null options object or
// a null store answers the defaults and writes nothing.
#include <string>
#include <string_view>

namespace rtl {
class TMemIniFile;
}
namespace iodata {
class TBQItem;
}

namespace quantor {

// The code of a row as the grid, the status line and the host's printed bill show it. A bill
// item (kind 3) with ShowCodeSerial: its code, without a serial it already carries (a code
// that is its library code and three digits more), then its serial with at least three digits
// when the serial is above 0; without ShowCodeSerial its code. Then with ZeroPrefixCodes a
// leading "00" (the edition's) is dropped. Other kinds: the code as it is.
std::string DisplayCode(const iodata::TBQItem& Item, bool ShowCodeSerial, bool ZeroPrefixCodes);

// Caption of the kind cell. "直接条目" for a direct-entry row of any kind; else 1 and 2
// "分部", 3 "清单", 4 "工程内容", 5 and 7 "定额", 6 and 8 by resource type (10 "主材",
// 34 "设备", any other "材料"). Kind 0 and kinds outside 1..8 leave Text as it is.
void KindCaption(int Kind, int ResType, bool IsDirect, std::string& Text);
// The same with an empty text where the caller's text would stay.
std::string KindCaption(int Kind, int ResType, bool IsDirect);

// Rounds X to Digits decimals (0..5; any other value keeps 6 decimals). X is first lifted by
// 5e-11, so that decimal halves stored just below the half (1.005) and exact halves of
// ordinary size (2.5) round up; the scaled value is then rounded half to even in extended
// precision and multiplied by the reciprocal of the scale. When the scaled value does not
// fit a 64-bit integer, X itself is rounded to an integer; when that does not fit either (or
// X is not finite) the lifted X is answered. Never throws.
double RoundTo(int Digits, double X);

// The number a unit text begins with ("100m3" gives 100, "10" gives 10); 1 when the text
// does not begin with a plain decimal number ("m3", ""). Leading blanks are skipped; no hex,
// inf, nan or locale forms are read.
double UnitMultiplier(std::string_view UnitText);

// The per-module quantity slot of a resource summary: 120 -> 0, 122 -> 1, 121 -> 2,
// 140 -> 3, any other module -> -1.
int ModuleResIndex(int ModuleID);

// The precision group of the project options; it reads through to the project store.
class TPrecisionOptions {
public:
    explicit TPrecisionOptions(rtl::TMemIniFile* store = nullptr) : store_(store) {}
    rtl::TMemIniFile* Store() const { return store_; }
    void SetStore(rtl::TMemIniFile* store) { store_ = store; }

private:
    rtl::TMemIniFile* store_;
};

// The project's options (host field `ProjectOptions`).
class TProjectOptions {
public:
    explicit TProjectOptions(rtl::TMemIniFile* store = nullptr) : store_(store), precision_(store) {}
    TProjectOptions(const TProjectOptions&) = delete;
    TProjectOptions& operator=(const TProjectOptions&) = delete;

    rtl::TMemIniFile* Store() const { return store_; }
    // Rebinds the options and their precision group to another store.
    void SetStore(rtl::TMemIniFile* store) {
        store_ = store;
        precision_.SetStore(store);
    }
    const TPrecisionOptions& Precision() const { return precision_; }

private:
    rtl::TMemIniFile* store_;
    TPrecisionOptions precision_;
};

// The user's options (host field `UserOptions`).
class TUserOptions {
public:
    explicit TUserOptions(rtl::TMemIniFile* store = nullptr) : store_(store) {}
    TUserOptions(const TUserOptions&) = delete;
    TUserOptions& operator=(const TUserOptions&) = delete;

    rtl::TMemIniFile* Store() const { return store_; }
    void SetStore(rtl::TMemIniFile* store) { store_ = store; }

private:
    rtl::TMemIniFile* store_;
};

// The precision group of possibly absent project options (nullptr when Options is nullptr).
const TPrecisionOptions* PrecisionOf(const TProjectOptions* Options);

// ---- user options ----
// [RootCaption] <module ID>, default empty.
std::string GetRootCaption(const TUserOptions* Options, int ModuleID);

// ---- precision group of the project options ----
int GetTotalPrecision(const TPrecisionOptions* Options);
int GetQtyPrecision(const TPrecisionOptions* Options);
int GetPricePrecision(const TPrecisionOptions* Options);
int GetRatePrecision(const TPrecisionOptions* Options);
int GetResQtyPrecision(const TPrecisionOptions* Options);
bool GetFloatMode(const TPrecisionOptions* Options); // True: no rounding at all
bool GetMainResAsXHL(const TPrecisionOptions* Options);

// ---- project options ----
int GetQtyInputMode(const TProjectOptions* Options);
// Writes without writing the store back (the host decides when the project store is saved).
void SetQtyInputMode(TProjectOptions* Options, int Value);

} // namespace quantor
