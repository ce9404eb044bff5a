#pragma once
// The module's option accessors. This unit is the only place that knows the sections, keys
// and defaults of the options the module reads from the host's two option stores.
//
// Every options object holds a non-owning pointer to a host store. A null options object or
// a null store answers the defaults and writes nothing. Integer options that stand for
// switches are on exactly when the stored integer is 1.
#include <string>

namespace rtl {
class TMemIniFile;
}

namespace quantor {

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

// The folder above the application folder, then "我的工程".
std::string DefaultUserFilePath();
// [PATH] USERFILE; DefaultUserFilePath() when empty.
std::string GetUserFilePath(const TUserOptions* Options);
// [GUIStyle] <module ID>, default True (the new window style).
bool GetGUIStyle(const TUserOptions* Options, int ModuleID);
// The two savers write and then write the store back at once. They answer False when there is
// no store or the write-back failed (the value then stays in the store in memory).
bool SaveGUIStyle(TUserOptions* Options, int ModuleID, bool Value);
bool SaveFontSize(TUserOptions* Options, int ModuleID, int Value);
// [RootCaption] <module ID>, default empty.
std::string GetRootCaption(const TUserOptions* Options, int ModuleID);
bool GetDecompMate(const TUserOptions* Options); // [Decomp] Mate = 1
bool GetDecompMach(const TUserOptions* Options); // [Decomp] Mach = 1
double GetLaborPrice(const TUserOptions* Options);
int GetLaborSelected(const TUserOptions* Options);

// ---- precision group of the project options ----
int GetTotalPrecision(const TPrecisionOptions* Options);
int GetQtyPrecision(const TPrecisionOptions* Options);
int GetPricePrecision(const TPrecisionOptions* Options);
int GetRatePrecision(const TPrecisionOptions* Options);
int GetResQtyPrecision(const TPrecisionOptions* Options);
bool GetFloatMode(const TPrecisionOptions* Options); // True: no rounding at all
bool GetMainResAsXHL(const TPrecisionOptions* Options);

// ---- project options ----
bool GetPopupHalf(const TProjectOptions* Options);
bool GetOutputContent(const TProjectOptions* Options);
int GetJDZZKind(const TProjectOptions* Options);
bool GetQtySync(const TProjectOptions* Options); // [QtySync] Value = 1, missing: True
std::string GetBeginSeq(const TProjectOptions* Options);
std::string GetBQPrefix(const TProjectOptions* Options);
bool GetBQSeqByBranch(const TProjectOptions* Options);
bool GetBQSeq(const TProjectOptions* Options);
int GetBQSeqNum(const TProjectOptions* Options);
std::string GetBranchPrefix(const TProjectOptions* Options);
int GetBranchSeqNum(const TProjectOptions* Options);
bool GetBranchSort(const TProjectOptions* Options);
bool GetDispBranchSeq(const TProjectOptions* Options);
int GetIgnoreBranchLevel(const TProjectOptions* Options); // section "LgnoreBranchLevel"
std::string GetSeqSeparator(const TProjectOptions* Options);
bool GetIgnoreLevel(const TProjectOptions* Options);
bool GetMainResAsChild(const TProjectOptions* Options);
int GetPriceCalcTotal(const TProjectOptions* Options);
int GetPriceCalcUnit(const TProjectOptions* Options);
int GetResUsageIncHalf(const TProjectOptions* Options);
int GetResSumHalfPrice(const TProjectOptions* Options);
int GetResSumMachPrice(const TProjectOptions* Options);
int GetBlockUseResPrice(const TProjectOptions* Options);
int GetQtyInputMode(const TProjectOptions* Options);
// Writes without writing the store back (the host decides when the project store is saved).
void SetQtyInputMode(TProjectOptions* Options, int Value);

} // namespace quantor
