#pragma once
// The rules that decide where an additional fee applies: the volume and chapter of a norm
// item against a fee's volume conditions, and the divisions a fee is limited to.
#include "iodata/Tabletypes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quantor {

// The code of the fee charged on the other additional fees of a norm item.
inline constexpr const char* kFeeOnFeesCode = "ZJF-0";
// The name of the generated work content that holds a bill item's fee rows.
inline constexpr const char* kAddiFeeContentName = "子目增加费";

// "volume;chapter" split at its first ";" (no ";": all of it is the volume, no chapter).
std::pair<std::string, std::string> SplitVolumeText(std::string_view Text);
// True for an empty list, else when an element equals Text.
bool StrInArray(const std::vector<std::string>& List, const std::string& Text);
// A norm item's "volume;chapter" meets the conditions when some condition names its volume and
// the chapter is empty or in that condition's chapters (an empty chapter list holds every
// chapter). An empty text never matches.
bool MatchVolume(std::string_view Text, const iodata::TVolumeRecArray& Conditions);
// A fee limited to the divisions BranchIDs reaches an item whose enclosing divisions (of any
// depth) are AncestorIDs: an empty list reaches every item.
bool BranchMatches(const std::vector<std::string>& BranchIDs, const std::vector<std::string>& AncestorIDs);

} // namespace quantor
