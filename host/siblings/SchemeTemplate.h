#pragma once
// Standard templates (".SBQ") built from their text description.
//
// The text holds one row a line, fields separated by tabs: depth (1 for a top row), kind
// (1 division, 2 sub-division, 3 bill item), code, name, unit. Lines starting with "#" and
// empty lines are skipped. A bill item whose name is empty is completed from the bill
// library: the first nine characters of its code are the library code, the rest its serial;
// name, unit, characteristics and work contents (numbered lines), library order and source
// library come from the library record. A row given with its name keeps what the text says.
//
// Errors: ReadSchemeTemplate answers false, with the line number and the reason in Error,
// for a depth that is not a number, is below 1 or goes more than one level deeper than the
// row before, a kind other than 1 to 3, a row below a bill item, an empty code, or a bill
// item without a name that the library lacks (or with no library given). The template is
// then left as it was. BuildSchemeTemplateFile also fails when a file cannot be read or
// written; the old template file stays then.
#include <string>
#include <string_view>

namespace iodata {
class TBQItemStandTree;
}

namespace siblings {

class TLibraryDatabase;

bool ReadSchemeTemplate(std::string_view Text, TLibraryDatabase* Library, iodata::TBQItemStandTree& Stand,
                        std::string& Error);

// Reads TextPath, completes it from the library at LibraryPath (a database or its script,
// see TLibraryDatabase::Open; empty: no library) and writes the template to SbqPath.
bool BuildSchemeTemplateFile(const std::string& TextPath, const std::string& LibraryPath,
                             const std::string& SbqPath, std::string& Error);

} // namespace siblings
