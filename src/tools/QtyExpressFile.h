#pragma once
// Files of quantity expressions (".QEXS"): the expressions of an item's quantity sheet, saved to
// be appended to another item's sheet. The file holds the expression list as the item keeps it.
#include "iodata/IoDataFwd.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quantor {

inline constexpr const char* kExpressFileExt = "QEXS";
// Larger files are not read: a sheet holds a few hundred expressions at most.
inline constexpr std::size_t kMaxExpressFileSize = 16u << 20;

// The file name offered for an item's sheet: its code + "工程量表达式", the code made safe so
// that it names a file in the offered folder and nothing else ("/", "\", ":" and control
// characters become "_", and so does every "..").
std::string ExpressFileName(const std::string& Code);

// The expressions of a file's bytes; false with the reason in Error when they are not a whole,
// undamaged expression list (the list is then left as it was).
bool ParseExpressFile(std::string_view Bytes, iodata::TBQExpressStream& List, std::string& Error);
// Reads a file as ParseExpressFile does; a file that cannot be read, or is too large, is refused.
bool ReadExpressFile(const std::string& Path, iodata::TBQExpressStream& List, std::string& Error);
// Writes the list; false with the reason in Error.
bool WriteExpressFile(const std::string& Path, const iodata::TBQExpressStream& List, std::string& Error);

} // namespace quantor
