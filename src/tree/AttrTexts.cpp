/*
 * Builds multi-line texts: one function cleans up the line breaks of a given text, the other walks
 * a node's descendants and lists their names. The walk shares one text and one counter across all
 * levels, so numbering runs on through the whole subtree in the order of the lines.
 */
#include "tree/AttrTexts.h"

#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/Utf8.h"

namespace quantor {

std::string JoinLines(const std::string& Text, bool TrimLines) {
    std::string result;
    std::size_t start = 0;
    // CR and LF each end a line, so CR LF leaves an empty piece that is dropped below. When start
    // equals the size, substr still yields an empty string, and the next step ends the loop.
    while (start <= Text.size()) {
        std::size_t end = Text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = Text.size();
        std::string line = Text.substr(start, end - start);
        if (TrimLines) line = rtl::Trim(line);
        if (!line.empty()) {
            if (!result.empty()) result += "\r\n";
            result += line;
        }
        start = end + 1;
    }
    return result;
}

namespace {

bool NamedInList(int Kind) {
    return Kind == iodata::ikRation || Kind == iodata::ikResource || Kind == iodata::ikSubRation ||
           Kind == iodata::ikMainRes;
}

void AddNames(const iodata::TIoMemNode* Node, bool Numbered, std::string& Text, int& Counter) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        const iodata::TIoMemNode* child = Node->Child(i);
        const iodata::TBQItem* item = child->Item();
        // A child without an item is skipped together with everything below it.
        if (!item) continue;
        if (NamedInList(item->Kind)) {
            // A row with an empty name still takes a number.
            ++Counter;
            std::string piece = rtl::Trim(item->Name);
            if (Numbered) piece = std::to_string(Counter) + "、" + piece;
            Text = Text.empty() ? piece : Text + "\r\n" + piece;
        }
        // Norm items also sit under work contents; main materials under their norm item.
        if (child->HasChildren()) AddNames(child, Numbered, Text, Counter);
    }
}

} // namespace

std::string RationNameList(const iodata::TIoMemNode* Node, bool Numbered, int& Counter) {
    std::string text;
    // A null node, or one without an item, gives an empty text and leaves Counter unchanged.
    if (Node && Node->Item()) AddNames(Node, Numbered, text, Counter);
    return text;
}

} // namespace quantor
