#pragma once
// The script language of tallyra run: one command per line, words separated by blanks,
// "double quotes" around a word with blanks (\" and \\ inside them stand for " and \), and
// '#' at the start of a word beginning a comment that runs to the end of the line. Blank and
// comment-only lines are skipped. The whole script is read and checked before anything runs:
// an unknown command, a wrong number of arguments, an unknown key, format or answer, a
// malformed row path or count is refused with its line number.
//
// The commands: ScriptSyntaxHelp gives the list as the user reads it, docs/script.md
// describes each.
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Keyboard.h"

#include <optional>

namespace host {

struct TScriptCommand {
    int Line = 0;     // 1-based line of the script
    std::string Name; // the command word, lower case
    std::vector<std::string> Args;
};

struct TScriptError {
    int Line = 0; // 0: not tied to a line
    std::string Message;
};

// One control a `dialog` line sets: NAME=VALUE, or NAME[ROW,COLUMN]=VALUE for a grid cell
// (0-based row and column).
struct TDialogSetting {
    std::string Control;
    std::string Value;
    bool Cell = false;
    int Row = 0;
    int Column = 0;
};
bool ParseDialogSetting(const std::string& Word, TDialogSetting& Setting);

// The part of a `drag` line after "to": [GRID] ROW [ctrl].
struct TDragTarget {
    std::string Grid; // empty: the grid the rows come from
    std::string Row;
    bool Ctrl = false;
};
bool ParseDragTarget(const std::vector<std::string>& Args, TDragTarget& Target);

// An `expect` line: the row (ROOT, a code as printed, name:NAME or path:P), the printed
// column's name and the text the cell must show.
struct TExpectation {
    std::string Row;
    std::string Column;
    std::string Value;
};
bool ParseExpectation(const std::vector<std::string>& Args, TExpectation& Expectation);

// Splits one line into its words. False with Error set for an unterminated quote or an
// unknown escape inside quotes.
bool SplitScriptLine(std::string_view Line, std::vector<std::string>& Words, std::string& Error);

// Reads a whole script (UTF-8, an optional byte-order mark, LF or CRLF line ends) into its
// commands. False with Error set at the first line that is not a valid command; Commands then
// holds nothing.
bool ParseScript(std::string_view Text, std::vector<TScriptCommand>& Commands, TScriptError& Error);

// A key as a script names it: "Enter", "Esc", "Del", "Ins", "F2", "Ctrl+B", "Shift+Ctrl+3",
// also "Return", "Escape", "Delete", "Insert", "Backspace", "PageUp", "PageDown" (any case).
// scNone for a name it does not know.
vcl::TShortCut ScriptKey(std::string_view Name);

// The key names ScriptKey knows, without modifiers, as 'tallyra keys' lists them.
std::vector<const char*> ScriptKeyNames();

// The language as the user reads it in 'tallyra run --help'.
const char* ScriptSyntaxHelp();

} // namespace host
