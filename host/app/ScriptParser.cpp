#include "app/ScriptParser.h"

#include <cstddef>

#include "rtl/Convert.h"
#include "rtl/Utf8.h"

namespace host {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// A command's argument count and the checks of its words.
struct TCommandRule {
    const char* Name;
    std::size_t MinArgs;
    std::size_t MaxArgs; // npos: any number
    const char* Usage;
};

constexpr std::size_t Many = std::string::npos;

const TCommandRule Rules[] = {
    {"grid", 1, 1, "grid bill|detail"},
    {"focus", 2, 2, "focus code|name|path VALUE"},
    {"type", 2, 2, "type COLUMN TEXT"},
    {"edit", 1, 1, "edit COLUMN"},
    {"text", 1, 1, "text TEXT"},
    {"press", 1, Many, "press KEY..."},
    {"click", 1, 1, "click ITEM"},
    {"host", 1, 1, "host COMMAND"},
    {"answer", 1, 1, "answer yes|no|cancel"},
    {"undo", 0, 1, "undo [N]"},
    {"redo", 0, 1, "redo [N]"},
    {"save", 0, 0, "save"},
    {"show", 0, 1, "show [table|csv|json]"},
};

const TCommandRule* FindRule(const std::string& name) {
    for (const TCommandRule& r : Rules)
        if (name == r.Name) return &r;
    return nullptr;
}

bool OneOf(const std::string& word, std::initializer_list<const char*> choices) {
    for (const char* c : choices)
        if (rtl::SameTextAscii(word, c)) return true;
    return false;
}

// "1", "1/2/3": 1-based positions separated by '/'.
bool IsRowPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '/') {
            if (path[i - 1] == '/') return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const auto n = rtl::TryStrToInt(path.substr(start, end - start));
        if (!n || *n < 1 || *n > 1000000) return false;
        start = end + 1;
    }
    return true;
}

// The checks of one command's words beyond their count; an empty answer means valid.
std::string CheckArgs(const TScriptCommand& c) {
    const auto& a = c.Args;
    if (c.Name == "grid" && !OneOf(a[0], {"bill", "detail"}))
        return "unknown grid \"" + a[0] + "\" (bill or detail)";
    if (c.Name == "focus") {
        if (!OneOf(a[0], {"code", "name", "path"}))
            return "unknown way to find a row \"" + a[0] + "\" (code, name or path)";
        if (rtl::SameTextAscii(a[0], "path") && !IsRowPath(a[1]))
            return "a row path is 1-based positions separated by '/', like 1/2/1: \"" + a[1] + "\"";
    }
    if (c.Name == "press")
        for (const std::string& key : a)
            if (ScriptKey(key) == vcl::scNone) return "unknown key \"" + key + "\"";
    if (c.Name == "answer" && !OneOf(a[0], {"yes", "no", "cancel"}))
        return "unknown answer \"" + a[0] + "\" (yes, no or cancel)";
    if ((c.Name == "undo" || c.Name == "redo") && !a.empty()) {
        const auto n =
            a[0].find_first_not_of("0123456789") == std::string::npos ? rtl::TryStrToInt(a[0]) : std::nullopt;
        if (!n || *n < 1 || *n > 100000) return "a count is a whole number from 1: \"" + a[0] + "\"";
    }
    if (c.Name == "host" && !a[0].empty() &&
        !OneOf(rtl::AsciiUpper(rtl::Trim(a[0])), {"CALC", "MOVEUP", "MOVEDOWN", "MOVELEFT", "MOVERIGHT"}))
        return "unknown host command \"" + a[0] + "\" (CALC, MOVEUP, MOVEDOWN, MOVELEFT or MOVERIGHT)";
    if (c.Name == "show" && !a.empty() && !OneOf(a[0], {"table", "csv", "json"}))
        return "unknown format \"" + a[0] + "\" (table, csv or json)";
    if ((c.Name == "edit" || c.Name == "type" || c.Name == "click" || c.Name == "host") && a[0].empty())
        return "an empty " +
               std::string(c.Name == "click"  ? "item"
                           : c.Name == "host" ? "command"
                                              : "column") +
               " name";
    return {};
}

} // namespace

bool SplitScriptLine(std::string_view Line, std::vector<std::string>& Words, std::string& Error) {
    Words.clear();
    std::size_t i = 0;
    while (i < Line.size()) {
        if (IsBlank(Line[i])) {
            ++i;
            continue;
        }
        if (Line[i] == '#') break;
        std::string word;
        if (Line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < Line.size()) {
                const char c = Line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i == Line.size() || (Line[i] != '"' && Line[i] != '\\')) {
                        Error = "inside quotes a backslash stands only before \" or \\";
                        return false;
                    }
                    word += Line[i++];
                    continue;
                }
                word += c;
            }
            if (!closed) {
                Error = "a quoted word has no closing quote";
                return false;
            }
            if (i < Line.size() && !IsBlank(Line[i])) {
                Error = "a closing quote must end its word";
                return false;
            }
        } else {
            while (i < Line.size() && !IsBlank(Line[i])) {
                if (Line[i] == '"') {
                    Error = "a quote may only begin a word";
                    return false;
                }
                word += Line[i++];
            }
        }
        Words.push_back(std::move(word));
    }
    return true;
}

bool ParseScript(std::string_view Text, std::vector<TScriptCommand>& Commands, TScriptError& Error) {
    Commands.clear();
    if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
    std::vector<TScriptCommand> result;
    int lineNo = 0;
    for (std::size_t start = 0; start <= Text.size();) {
        std::size_t end = Text.find('\n', start);
        if (end == std::string_view::npos) end = Text.size();
        const std::string_view line = Text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        auto fail = [&](std::string message) {
            Error = {lineNo, std::move(message)};
            return false;
        };
        if (!rtl::IsValidUtf8(line)) return fail("the line is not UTF-8 text");
        std::vector<std::string> words;
        std::string error;
        if (!SplitScriptLine(line, words, error)) return fail(error);
        if (words.empty()) continue;
        TScriptCommand command;
        command.Line = lineNo;
        command.Name = rtl::AsciiLower(words[0]);
        command.Args.assign(words.begin() + 1, words.end());
        const TCommandRule* rule = FindRule(command.Name);
        if (!rule) return fail("unknown command \"" + words[0] + "\"");
        if (command.Args.size() < rule->MinArgs || command.Args.size() > rule->MaxArgs)
            return fail("wrong number of arguments: " + std::string(rule->Usage));
        if (std::string problem = CheckArgs(command); !problem.empty()) return fail(problem);
        result.push_back(std::move(command));
    }
    Commands = std::move(result);
    return true;
}

vcl::TShortCut ScriptKey(std::string_view Name) {
    // The last part names the key; the parts before it are the modifiers.
    const std::size_t plus = Name.size() > 1 ? Name.rfind('+', Name.size() - 2) : std::string_view::npos;
    const std::string_view prefix =
        plus == std::string_view::npos ? std::string_view() : Name.substr(0, plus + 1);
    std::string_view key = plus == std::string_view::npos ? Name : Name.substr(plus + 1);
    static const struct {
        const char* Alias;
        const char* Key;
    } aliases[] = {{"Return", "Enter"},
                   {"Escape", "Esc"},
                   {"Backspace", "BkSp"},
                   {"PageUp", "PgUp"},
                   {"PageDown", "PgDn"}};
    for (const auto& a : aliases)
        if (rtl::SameTextAscii(key, a.Alias)) key = a.Key;
    return vcl::TextToShortCut(std::string(prefix) + std::string(key));
}

const char* ScriptSyntaxHelp() {
    return "Script: one command per line; words are separated by blanks, a word with blanks goes\n"
           "in double quotes (\\\" and \\\\ inside stand for \" and \\), and '#' at the start of a\n"
           "word begins a comment. Rows, cells, items and keys are those of the module's window.\n"
           "\n"
           "  grid bill|detail        work in the bill grid (the start) or the lower norm-item list\n"
           "  focus code CODE         focus the first row, in tree order, whose code cell is CODE\n"
           "  focus name NAME         focus the first row whose name cell is NAME\n"
           "  focus path P            focus a row by 1-based positions: 1 the first top row (the\n"
           "                          root), 1/2 its second child, ...\n"
           "  type COLUMN TEXT        edit a cell of the focused row as a user does: open its\n"
           "                          editor, type TEXT, leave the cell (the value is committed)\n"
           "  edit COLUMN             only open the editor of that cell\n"
           "  text TEXT               type TEXT into the open editor (commit it with press Enter\n"
           "                          or drop it with press Esc)\n"
           "  press KEY...            press keys in turn: Enter, Esc, Tab, Up, Down, Left, Right,\n"
           "                          Home, End, Del, Ins, F1-F12, letters and digits, with\n"
           "                          Ctrl+, Shift+ or Alt+ in front (Ctrl+B, Shift+Ctrl+3)\n"
           "  click ITEM              click a toolbar or menu item, named as the window names it\n"
           "                          (btnAddBranch) or by its caption when that is unique\n"
           "  host COMMAND            pass a text command to the module (MOVEUP, MOVEDOWN,\n"
           "                          MOVELEFT, MOVERIGHT, CALC)\n"
           "  answer yes|no|cancel    how later questions of the module are answered (at the\n"
           "                          start: no, or cancel where it can be chosen)\n"
           "  undo [N], redo [N]      undo or redo the last N steps (1 when not given)\n"
           "  save                    save the project as it stands now (see below)\n"
           "  show [table|csv|json]   print the priced bill as it stands now\n"
           "\n"
           "COLUMN is a column's caption (工程量), its name (tlcBQQuantity) or one of code,\n"
           "name, unit, quantity (qty), price, total, remark, attr, seq.\n"
           "\n"
           "Keys reach the module as the suite's host passes them: first the module's host keys\n"
           "(Ctrl+B, F2, ...), then the focused grid's key handler; a key the handler leaves to\n"
           "the grid commits an open editor (Enter), drops it (Esc) or moves the focus (Up, Down,\n"
           "Left, Right). An open editor is committed before any other command but text and\n"
           "press, as when the user leaves the cell. An error box of the module fails the line;\n"
           "information boxes and questions are written to standard error.\n";
}

} // namespace host
