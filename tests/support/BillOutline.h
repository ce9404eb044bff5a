#pragma once
// A bill tree written as an outline, one line a row, for comparing whole bills in a test.
#include <functional>
#include <string>
#include <vector>

namespace iodata {
class TBQItem;
class TIoMemTree;
} // namespace iodata

namespace testsupport {

// How an outline shows a row.
using TOutlineLabel = std::function<std::string(const iodata::TBQItem&)>;

// The name of a division (or sub-division), the code of any other row.
std::string NameOrCode(const iodata::TBQItem& item);

// One line per data node of the tree below the root, in pre-order, indented two spaces a
// level below the first, the row as Label shows it.
std::vector<std::string> BillOutline(const iodata::TIoMemTree& tree, const TOutlineLabel& Label = NameOrCode);

} // namespace testsupport
