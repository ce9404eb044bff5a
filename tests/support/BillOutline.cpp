/*
 * Flattens a bill tree into text lines by taking the nodes from ToList, leaving out the root and
 * nodes without an item, and joining indentation and label.
 */
#include "BillOutline.h"

#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"

namespace testsupport {

std::string NameOrCode(const iodata::TBQItem& item) {
    const bool division = item.Kind == iodata::ikBranch || item.Kind == iodata::ikSubBranch;
    return division ? item.Name : item.Code;
}

std::vector<std::string> BillOutline(const iodata::TIoMemTree& tree, const TOutlineLabel& Label) {
    std::vector<iodata::TIoMemNode*> nodes;
    tree.ToList(nodes);
    std::vector<std::string> lines;
    for (const iodata::TIoMemNode* node : nodes) {
        const iodata::TBQItem* item = node->Item();
        if (!item || item->Kind == iodata::ikRoot) continue;
        // Rows at level 1 get no indentation, and a row at level 3 gets four spaces.
        lines.push_back(std::string(2 * static_cast<std::size_t>(node->Level() - 1), ' ') + Label(*item));
    }
    return lines;
}

} // namespace testsupport
