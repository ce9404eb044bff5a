/*
 * Reads and writes user and project options held in an in-memory INI store. Getters name a
 * section, a key and a default, and give the default when there is no options object or no store,
 * so they can be called before options are loaded. The Save functions change the store, write it
 * to its file and report the outcome as their result. Nothing is cached here, so a getter sees a
 * saved value at once.
 */
#include "frame/AppOption.h"

#include "common/PathUtils.h"
#include "rtl/Error.h"
#include "rtl/IniFile.h"

#include <filesystem>
#include <string_view>

namespace quantor {

namespace {

// The key used by project options that have a section to themselves.
constexpr std::string_view kValue = "Value";

// A template so that it serves both TUserOptions and TProjectOptions. Null options give a null
// store, which the readers answer with the default.
template <typename T> rtl::TMemIniFile* StoreOf(const T* options) {
    return options ? options->Store() : nullptr;
}

std::string ReadStr(rtl::TMemIniFile* store, std::string_view section, std::string_view key,
                    std::string_view def) {
    return store ? store->ReadString(section, key, def) : std::string(def);
}

int ReadInt(rtl::TMemIniFile* store, std::string_view section, std::string_view key, int def) {
    return store ? store->ReadInteger(section, key, def) : def;
}

bool ReadBool(rtl::TMemIniFile* store, std::string_view section, std::string_view key, bool def) {
    return store ? store->ReadBool(section, key, def) : def;
}

// A switch stored as an integer: on exactly when the stored integer is 1.
bool ReadSwitch(rtl::TMemIniFile* store, std::string_view section, std::string_view key, int def) {
    // A stored 2 or -1 therefore reads as off, and a missing entry is on only when def is 1.
    return ReadInt(store, section, key, def) == 1;
}

// The Write calls change memory only; UpdateFile puts the store on disk. After a failure the new
// value stays in the store, so getters still return it although the file lacks it. Exceptions
// other than EPlatformError pass through to the caller. The store must not be null.
bool WriteBack(rtl::TMemIniFile* store) {
    try {
        store->UpdateFile();
        return true;
    } catch (const rtl::EPlatformError&) {
        return false;
    }
}

// Module 7 gets the key "7", so the modules share one section without overwriting each other.
std::string ModuleKey(int moduleID) {
    return std::to_string(moduleID);
}

} // namespace

// ---- user options ----

std::string DefaultUserFilePath() {
    // The path is worked out as text only: the disk is not consulted and no folder is created. A
    // program folder /opt/app/bin gives /opt/app/我的工程.
    std::filesystem::path above = std::filesystem::path(common::AppFolder()) / "..";
    above = above.lexically_normal();
    if (above.empty()) above = ".";
    return (above / "我的工程").lexically_normal().string();
}

std::string GetUserFilePath(const TUserOptions* Options) {
    // An entry stored as empty text counts as unset and gives the default folder too.
    std::string path = ReadStr(StoreOf(Options), "PATH", "USERFILE", "");
    return path.empty() ? DefaultUserFilePath() : path;
}

bool GetGUIStyle(const TUserOptions* Options, int ModuleID) {
    return ReadBool(StoreOf(Options), "GUIStyle", ModuleKey(ModuleID), true);
}

bool SaveGUIStyle(TUserOptions* Options, int ModuleID, bool Value) {
    rtl::TMemIniFile* store = StoreOf(Options);
    // Also false, so a caller cannot tell a missing store from a failed write.
    if (!store) return false;
    store->WriteBool("GUIStyle", ModuleKey(ModuleID), Value);
    return WriteBack(store);
}

bool SaveFontSize(TUserOptions* Options, int ModuleID, int Value) {
    rtl::TMemIniFile* store = StoreOf(Options);
    if (!store) return false;
    store->WriteInteger("FontSize", ModuleKey(ModuleID), Value);
    return WriteBack(store);
}

bool GetDecompMate(const TUserOptions* Options) {
    return ReadSwitch(StoreOf(Options), "Decomp", "Mate", 0);
}
bool GetDecompMach(const TUserOptions* Options) {
    return ReadSwitch(StoreOf(Options), "Decomp", "Mach", 0);
}

double GetLaborPrice(const TUserOptions* Options) {
    rtl::TMemIniFile* store = StoreOf(Options);
    // The default stands here twice, for a missing entry and for a missing store; both have to
    // change together.
    return store ? store->ReadFloat("LABOR", "PRICE", 58.0) : 58.0;
}

int GetLaborSelected(const TUserOptions* Options) {
    return ReadInt(StoreOf(Options), "LABOR", "SELECTED", 0);
}

// ---- project options ----

bool GetPopupHalf(const TProjectOptions* Options) {
    return ReadBool(StoreOf(Options), "PopupHalf", kValue, true);
}
bool GetOutputContent(const TProjectOptions* Options) {
    return ReadBool(StoreOf(Options), "OutputContent", kValue, true);
}
int GetJDZZKind(const TProjectOptions* Options) {
    return ReadInt(StoreOf(Options), "JDZZKind", kValue, 0);
}
bool GetQtySync(const TProjectOptions* Options) {
    // On by default, unlike the two Decomp switches.
    return ReadSwitch(StoreOf(Options), "QtySync", kValue, 1);
}
std::string GetBeginSeq(const TProjectOptions* Options) {
    // Returned as text, so a stored "001" keeps its leading zeros.
    return ReadStr(StoreOf(Options), "BeginSeq", kValue, "0");
}
std::string GetBQPrefix(const TProjectOptions* Options) {
    return ReadStr(StoreOf(Options), "BQPrefix", kValue, "");
}
bool GetBQSeqByBranch(const TProjectOptions* Options) {
    return ReadBool(StoreOf(Options), "BQSeqByBranch", kValue, false);
}
bool GetBQSeq(const TProjectOptions* Options) {
    return ReadBool(StoreOf(Options), "BQSeq", kValue, false);
}
int GetBQSeqNum(const TProjectOptions* Options) {
    return ReadInt(StoreOf(Options), "BQSeqNum", kValue, 1);
}
std::string GetBranchPrefix(const TProjectOptions* Options) {
    return ReadStr(StoreOf(Options), "BranchPrefix", kValue, "");
}
int GetBranchSeqNum(const TProjectOptions* Options) {
    return ReadInt(StoreOf(Options), "BranchSeqNum", kValue, 0);
}
bool GetBranchSort(const TProjectOptions* Options) {
    return ReadBool(StoreOf(Options), "BranchSort", kValue, false);
}
bool GetDispBranchSeq(const TProjectOptions* Options) {
    return ReadBool(StoreOf(Options), "DispBranchSeq", kValue, false);
}
int GetIgnoreBranchLevel(const TProjectOptions* Options) {
    // The section name starts with L and has to match the stored text; with another spelling,
    // existing entries would read as 0. GetIgnoreLevel uses a different section.
    return ReadInt(StoreOf(Options), "LgnoreBranchLevel", kValue, 0);
}
std::string GetSeqSeparator(const TProjectOptions* Options) {
    return ReadStr(StoreOf(Options), "SEQSeparator", kValue, "");
}
bool GetIgnoreLevel(const TProjectOptions* Options) {
    return ReadBool(StoreOf(Options), "IgnoreLevel", kValue, false);
}
bool GetMainResAsChild(const TProjectOptions* Options) {
    // From here on, related options share a section and differ by key, so kValue is not used.
    return ReadBool(StoreOf(Options), "MainRes", "AsChild", false);
}
int GetPriceCalcTotal(const TProjectOptions* Options) {
    // The stored number is returned without a range check, so callers have to cope with values
    // they do not know.
    return ReadInt(StoreOf(Options), "PriceCalc", "Total", 0);
}
int GetPriceCalcUnit(const TProjectOptions* Options) {
    return ReadInt(StoreOf(Options), "PriceCalc", "Unit", 0);
}
int GetResUsageIncHalf(const TProjectOptions* Options) {
    // Defaults to 1, where the other integers in these shared sections default to 0.
    return ReadInt(StoreOf(Options), "ResUsage", "IncHalf", 1);
}
int GetResSumHalfPrice(const TProjectOptions* Options) {
    return ReadInt(StoreOf(Options), "ResSum", "HalfPrice", 0);
}
int GetResSumMachPrice(const TProjectOptions* Options) {
    return ReadInt(StoreOf(Options), "ResSum", "MachPrice", 0);
}
int GetBlockUseResPrice(const TProjectOptions* Options) {
    return ReadInt(StoreOf(Options), "Block", "UseResPrice", 0);
}

} // namespace quantor
