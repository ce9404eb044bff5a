#pragma once
// The module's option accessors. This unit and contract/AppRules.h (the option stores, the
// precision group, the quantity-input mode and the root caption, which the host and the
// sibling modules read too) are the only places that know the sections, keys and defaults of
// the options the module reads from the host's two option stores.
//
// Every options object holds a non-owning pointer to a host store. A null options object or
// a null store answers the defaults and writes nothing. Integer options that stand for
// switches are on exactly when the stored integer is 1.
#include "contract/AppRules.h"

#include <string>

namespace quantor {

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
bool GetDecompMate(const TUserOptions* Options); // [Decomp] Mate = 1
bool GetDecompMach(const TUserOptions* Options); // [Decomp] Mach = 1
double GetLaborPrice(const TUserOptions* Options);
int GetLaborSelected(const TUserOptions* Options);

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

} // namespace quantor
