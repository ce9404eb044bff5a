#pragma once
// Characteristic texts built from a bill item's norm items, and the text as the pane shows it.
#include "iodata/IoDataFwd.h"

#include <string>

namespace quantor {

// Text split into lines (each trimmed with TrimLines), the empty ones dropped, joined with CR LF.
std::string JoinLines(const std::string& Text, bool TrimLines);

// The names of the norm items, resource rows, sub-norm items and main-material rows below
// Node, depth first, one a line; with Numbered each is preceded by its number (Counter
// counts on from its value) and "、". A bill item's own text is not part of it.
std::string RationNameList(const iodata::TIoMemNode* Node, bool Numbered, int& Counter);

} // namespace quantor
