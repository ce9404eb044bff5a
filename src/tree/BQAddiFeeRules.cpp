/*
 * Pure tests on strings and lists that tell whether a fee reaches an item. MatchVolume splits the
 * text with SplitVolumeText and checks the chapter with StrInArray. Comparisons are exact,
 * including case and spaces.
 */
#include "tree/BQAddiFeeRules.h"

#include <algorithm>

namespace quantor {

std::pair<std::string, std::string> SplitVolumeText(std::string_view Text) {
    const std::size_t at = Text.find(';');
    if (at == std::string_view::npos) return {std::string(Text), std::string()};
    // Later semicolons stay in the chapter: "A;B;C" gives "A" and "B;C".
    return {std::string(Text.substr(0, at)), std::string(Text.substr(at + 1))};
}

bool StrInArray(const std::vector<std::string>& List, const std::string& Text) {
    return List.empty() || std::find(List.begin(), List.end(), Text) != List.end();
}

bool MatchVolume(std::string_view Text, const iodata::TVolumeRecArray& Conditions) {
    if (Text.empty()) return false;
    const auto [volume, chapter] = SplitVolumeText(Text);
    return std::any_of(Conditions.begin(), Conditions.end(), [&](const iodata::TVolumeRec& c) {
        // With volume "V" limited to chapters "1" and "2", the texts "V", "V;" and "V;2" match,
        // and "V;3" does not.
        return c.Volume == volume && (chapter.empty() || StrInArray(c.Chapters, chapter));
    });
}

bool BranchMatches(const std::vector<std::string>& BranchIDs, const std::vector<std::string>& AncestorIDs) {
    if (BranchIDs.empty()) return true;
    // A limited fee does not reach an item without enclosing divisions.
    return std::any_of(AncestorIDs.begin(), AncestorIDs.end(), [&](const std::string& id) {
        return std::find(BranchIDs.begin(), BranchIDs.end(), id) != BranchIDs.end();
    });
}

} // namespace quantor
