/*
 * Turns the text of a script into a list of checked commands, so that a mistake in a late line is
 * found before any command is handed out. ParseScript cuts the text into lines and SplitScriptLine
 * cuts a line into words; the Rules table then bounds the number of arguments, and CheckArgs
 * judges their content, relying on those bounds when it indexes them. The parsers for dialog
 * settings, drag targets, expectations and keys are used here for their verdict only, and their
 * results are dropped, since a command keeps its plain words. Nothing is shared between calls but
 * constant tables.
 */
#include "app/ScriptParser.h"

#include <cstddef>

#include "app/BillPrinter.h"
#include "contract/IntfBQCalls.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

namespace host {

namespace {

// '\r' counts as blank, so a line ending in "\r\n" leaves no stray character on its last word.
// '\n' is not listed because ParseScript has already cut the text there.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// A command's argument count and the checks of its words.
struct TCommandRule {
    // Written in lower case: FindRule compares exactly, with a name that ParseScript has put into
    // lower case.
    const char* Name;
    std::size_t MinArgs;
    std::size_t MaxArgs; // npos: any number
    // Shown after "wrong number of arguments: " when the count is outside the bounds.
    const char* Usage;
};

// The largest std::size_t, so the test against MaxArgs can't fail for a rule that uses it.
constexpr std::size_t Many = std::string::npos;

// MinArgs is more than a message to the user: CheckArgs reads a[0], a[1] and so on without looking
// at the size again. Lowering a minimum here therefore needs an emptiness test there, as undo,
// redo and show have.
const TCommandRule Rules[] = {
    {"grid", 1, 1, "grid bill|detail|NAME"},
    {"focus", 2, 2, "focus code|name|path|control VALUE"},
    {"select", 2, Many, "select code|name|path ROW..."},
    {"type", 2, 2, "type COLUMN TEXT"},
    {"edit", 1, 1, "edit COLUMN"},
    {"text", 1, 1, "text TEXT"},
    {"press", 1, Many, "press KEY..."},
    {"click", 1, 1, "click ITEM"},
    {"drag", 4, 6, "drag code|name|path ROW to [bill|detail|NAME] ROW [ctrl]"},
    {"host", 1, 1, "host COMMAND"},
    {"answer", 1, 2, "answer yes|no|cancel, answer file PATH|cancel"},
    {"dialog", 1, Many, "dialog ok|cancel [CONTROL=VALUE...]"},
    {"option", 3, 4, "option [project|user] SECTION KEY VALUE"},
    {"var", 2, 2, "var NAME VALUE"},
    {"call", 1, Many, "call OPERATION [ARG...]"},
    {"expect", 3, 3, "expect ROW COLUMN VALUE"},
    {"undo", 0, 1, "undo [N]"},
    {"redo", 0, 1, "redo [N]"},
    {"save", 0, 0, "save"},
    {"show", 0, 1, "show [table|full|csv|json]"},
    {"wait", 1, 2, "wait FILE [SECONDS]"},
    {"tab", 1, 1, "tab PAGE"},
    {"dblclick", 0, 0, "dblclick"},
};

// The answer points into the constant table and stays valid; nullptr means that there is no such
// command.
const TCommandRule* FindRule(const std::string& name) {
    for (const TCommandRule& r : Rules)
        if (name == r.Name) return &r;
    return nullptr;
}

// ASCII letters match in either case, so "CODE" and "code" are the same choice.
bool OneOf(const std::string& word, std::initializer_list<const char*> choices) {
    for (const char* c : choices)
        if (rtl::SameTextAscii(word, c)) return true;
    return false;
}

// "1", "1/2/3": 1-based positions separated by '/'.
bool IsRowPath(const std::string& path) {
    // Refusing a leading '/' here also keeps path[i - 1] below inside the string, because a '/'
    // can then not stand at index 0.
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '/') {
            if (path[i - 1] == '/') return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    // The first loop left only digits and single slashes, so each part is a non-empty run of
    // digits. For "1/2/1" the parts start at 0, 2 and 4. "1/0" fails because positions begin at 1,
    // and a part above 1000000, or one that gives no int, fails too.
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const auto n = rtl::TryStrToInt(path.substr(start, end - start));
        if (!n || *n < 1 || *n > 1000000) return false;
        start = end + 1;
    }
    return true;
}

// Gives the problem as text, or an empty string when the pair is valid. Only a path has a form
// that can be checked without the window; a code or name passes as it stands, even an empty one.
std::string CheckRowWay(const std::string& way, const std::string& row) {
    if (!OneOf(way, {"code", "name", "path"}))
        return "unknown way to find a row \"" + way + "\" (code, name or path)";
    if (rtl::SameTextAscii(way, "path") && !IsRowPath(row))
        return "a row path is 1-based positions separated by '/', like 1/2/1: \"" + row + "\"";
    return {};
}

// The first word is the button and each later one a setting, so "dialog ok" alone is valid.
// Whether the form has such a control can't be known at this point.
std::string CheckDialog(const std::vector<std::string>& a) {
    if (!OneOf(a[0], {"ok", "cancel"})) return "unknown button \"" + a[0] + "\" (ok or cancel)";
    for (std::size_t i = 1; i < a.size(); ++i) {
        TDialogSetting setting;
        if (!ParseDialogSetting(a[i], setting))
            return "a control is set as NAME=VALUE or NAME[ROW,COLUMN]=VALUE: \"" + a[i] + "\"";
    }
    return {};
}

// The way given for the dragged row also governs the row it is dropped on: in "drag path 1/2 to
// 1/3" both must be row paths. The fixed word is tested before the target is parsed, because
// ParseDragTarget skips it unread.
std::string CheckDrag(const std::vector<std::string>& a) {
    if (std::string problem = CheckRowWay(a[0], a[1]); !problem.empty()) return problem;
    if (!rtl::SameTextAscii(a[2], "to")) return "drag ROW to ROW: \"to\" expected, not \"" + a[2] + "\"";
    TDragTarget target;
    if (!ParseDragTarget(a, target))
        return "wrong number of arguments: drag code|name|path ROW to [GRID] ROW [ctrl]";
    return CheckRowWay(a[0], target.Row);
}

// The checks of one command's words beyond their count; an empty answer means valid.
std::string CheckArgs(const TScriptCommand& c) {
    // The count has been held against the command's rule before this call, so the first MinArgs
    // words exist. Names are compared exactly, as the caller has lowered them.
    const auto& a = c.Args;
    if (c.Name == "grid" && a[0].empty()) return "an empty grid name";
    if (c.Name == "focus") {
        // A control name is not a row, so this form must return before the row checks.
        if (rtl::SameTextAscii(a[0], "control")) return a[1].empty() ? "an empty control name" : "";
        // CheckRowWay would refuse the word as well, but its message doesn't offer "control".
        if (!OneOf(a[0], {"code", "name", "path"}))
            return "unknown way to find a row \"" + a[0] + "\" (code, name, path or control)";
        return CheckRowWay(a[0], a[1]);
    }
    if (c.Name == "select")
        for (std::size_t i = 1; i < a.size(); ++i)
            if (std::string problem = CheckRowWay(a[0], a[i]); !problem.empty()) return problem;
    if (c.Name == "drag") return CheckDrag(a);
    // Every key is looked up, so a line such as "press Down Foo" is refused as a whole and not
    // after its first key was pressed.
    if (c.Name == "press")
        for (const std::string& key : a)
            if (ScriptKey(key) == vcl::scNone) return "unknown key \"" + key + "\"";
    // Two words are valid only as "answer file PATH", one word only as yes, no or cancel. The
    // table's range of 1 to 2 can't tell these apart, so "answer yes x" and a bare "answer file"
    // are caught here.
    if (c.Name == "answer") {
        if (a.size() == 2) {
            if (!rtl::SameTextAscii(a[0], "file")) return "wrong number of arguments: answer yes|no|cancel";
            if (a[1].empty()) return "an empty file name (answer file PATH or answer file cancel)";
        } else if (rtl::SameTextAscii(a[0], "file")) {
            return "answer file needs a PATH or cancel";
        } else if (!OneOf(a[0], {"yes", "no", "cancel"})) {
            return "unknown answer \"" + a[0] + "\" (yes, no, cancel or file)";
        }
    }
    if (c.Name == "dialog") return CheckDialog(a);
    if (c.Name == "option") {
        if (a.size() == 4 && !OneOf(a[0], {"project", "user"}))
            return "unknown option store \"" + a[0] + "\" (project or user)";
        // Counted from the end because the store in front is optional: with four words section and
        // key are a[1] and a[2], with three they are a[0] and a[1]. The value, always the last
        // word, may be empty.
        if (a[a.size() - 3].empty() || a[a.size() - 2].empty()) return "an empty option section or key";
    }
    if (c.Name == "var" && a[0].empty()) return "an empty variable name";
    if (c.Name == "call") {
        const quantor::TBQCall* call = quantor::FindBQCall(a[0]);
        if (!call) return "the module has no operation \"" + a[0] + "\"";
        // The operation's own name is left out, and the text that comes back follows the same
        // convention: empty means valid.
        return quantor::CheckBQCallArgs(*call, std::vector<std::string>(a.begin() + 1, a.end()));
    }
    if (c.Name == "expect") {
        TExpectation e;
        if (!ParseExpectation(a, e))
            return "expect ROW COLUMN VALUE: no printed column \"" + a[1] +
                   "\" (level, kind, code, name, "
                   "unit, quantity, price, total, ...)";
    }
    // The digits are tested before the conversion, so a sign, a blank or another notation is
    // refused whatever TryStrToInt would make of it. The count must then lie between 1 and 100000;
    // without a word there is nothing to check.
    if ((c.Name == "undo" || c.Name == "redo") && !a.empty()) {
        const auto n =
            a[0].find_first_not_of("0123456789") == std::string::npos ? rtl::TryStrToInt(a[0]) : std::nullopt;
        if (!n || *n < 1 || *n > 100000) return "a count is a whole number from 1: \"" + a[0] + "\"";
    }
    // An empty word is passed over here so that it gets the clearer "an empty command name"
    // further down. Blanks around the command are ignored in the comparison.
    if (c.Name == "host" && !a[0].empty() &&
        !OneOf(rtl::AsciiUpper(rtl::Trim(a[0])), {"CALC", "MOVEUP", "MOVEDOWN", "MOVELEFT", "MOVERIGHT"}))
        return "unknown host command \"" + a[0] + "\" (CALC, MOVEUP, MOVEDOWN, MOVELEFT or MOVERIGHT)";
    if (c.Name == "show" && !a.empty() && !OneOf(a[0], {"table", "full", "csv", "json"}))
        return "unknown format \"" + a[0] + "\" (table, full, csv or json)";
    // For type only the column must be named: its second word may be empty. The text command is
    // left out for the same reason.
    if ((c.Name == "edit" || c.Name == "type" || c.Name == "click" || c.Name == "host") && a[0].empty())
        return "an empty " +
               std::string(c.Name == "click"  ? "item"
                           : c.Name == "host" ? "command"
                                              : "column") +
               " name";
    return {};
}

} // namespace

// For example, the line: type qty "a \"b\"" # note gives the three words type, qty and a "b". On
// failure Error holds a message without a line number, and Words may still hold the words read
// before the bad one.
bool SplitScriptLine(std::string_view Line, std::vector<std::string>& Words, std::string& Error) {
    Words.clear();
    std::size_t i = 0;
    while (i < Line.size()) {
        if (IsBlank(Line[i])) {
            ++i;
            continue;
        }
        // Reached only where a word would begin, so "a#b" stays one word, and a '#' inside quotes
        // is plain text.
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
                    // The end of the line is tested first, since Line[i] may not be read there. A
                    // Windows path in quotes thus needs its backslashes doubled, while outside
                    // quotes a backslash is an ordinary character.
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
            // Without this test "ab"cd would silently become two words, although no blank parts
            // them.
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
        // An empty pair of quotes arrives here as an empty word and is kept; this is how a script
        // passes an empty value.
        Words.push_back(std::move(word));
    }
    return true;
}

// Stops at the first bad line and reports its 1-based number. Commands is emptied at the start and
// filled only after the last line has passed, so a failure leaves it empty and never half filled.
bool ParseScript(std::string_view Text, std::vector<TScriptCommand>& Commands, TScriptError& Error) {
    Commands.clear();
    // A UTF-8 byte order mark would otherwise become part of the first word and make that command
    // unknown.
    if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
    std::vector<TScriptCommand> result;
    int lineNo = 0;
    // With "a\nb" (size 3) the lines start at 0 and 2; the second ends at 3, which sets start to 4
    // and ends the loop. Because of the <=, text ending in a newline gives one more, empty line,
    // which is skipped below.
    for (std::size_t start = 0; start <= Text.size();) {
        std::size_t end = Text.find('\n', start);
        if (end == std::string_view::npos) end = Text.size();
        const std::string_view line = Text.substr(start, end - start);
        // Moved on before the checks, so that the continue for a line without words can't repeat
        // the same line.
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
        // Blank and comment lines yield no command but have been counted, so later line numbers
        // still match the text.
        if (words.empty()) continue;
        TScriptCommand command;
        command.Line = lineNo;
        // Only the command's name is lowered; the arguments keep their case, and an unknown
        // command is quoted as it was typed.
        command.Name = rtl::AsciiLower(words[0]);
        command.Args.assign(words.begin() + 1, words.end());
        const TCommandRule* rule = FindRule(command.Name);
        if (!rule) return fail("unknown command \"" + words[0] + "\"");
        // Must come before CheckArgs, which indexes the words without checking how many there are.
        if (command.Args.size() < rule->MinArgs || command.Args.size() > rule->MaxArgs)
            return fail("wrong number of arguments: " + std::string(rule->Usage));
        if (std::string problem = CheckArgs(command); !problem.empty()) return fail(problem);
        result.push_back(std::move(command));
    }
    Commands = std::move(result);
    return true;
}

// The first '=' parts name and value, so "edt=a=b" sets edt to "a=b", and the value may be empty.
// On false the setting may be partly filled and must not be used.
bool ParseDialogSetting(const std::string& Word, TDialogSetting& Setting) {
    const std::size_t eq = Word.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string name = Word.substr(0, eq);
    Setting = {};
    Setting.Value = Word.substr(eq + 1);
    // A name ending in ']' has to be a cell. In "grid[2,3]=5" the bracket is at 4 and the comma at
    // 6, giving row "2", column "3" and the control "grid"; "grid[2]=5" is refused for want of a
    // comma.
    if (!name.empty() && name.back() == ']') {
        const std::size_t open = name.find('[');
        const std::size_t comma = name.find(',', open == std::string::npos ? 0 : open);
        if (open == std::string::npos || open == 0 || comma == std::string::npos) return false;
        // Digits only and at most six of them, so the value can't exceed 999999 and the result may
        // be dereferenced unchecked. Zero is accepted, and so are blanks around the number.
        auto number = [](const std::string& t) -> std::optional<int> {
            const std::string s = rtl::Trim(t);
            if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 6)
                return std::nullopt;
            return static_cast<int>(*rtl::TryStrToInt(s));
        };
        const auto row = number(name.substr(open + 1, comma - open - 1));
        const auto col = number(name.substr(comma + 1, name.size() - comma - 2));
        if (!row || !col) return false;
        Setting.Cell = true;
        Setting.Row = *row;
        Setting.Column = *col;
        name.resize(open);
    }
    // Trimming can leave nothing, as with " =x" in quotes, and such a setting is refused.
    Setting.Control = rtl::Trim(name);
    return !Setting.Control.empty();
}

// Doesn't look at the way, the row or the word "to"; CheckDrag does that. From "code A to detail B
// ctrl" the rest is detail, B, ctrl: the last sets Ctrl, two words remain, so the grid is detail
// and the row B.
bool ParseDragTarget(const std::vector<std::string>& Args, TDragTarget& Target) {
    // WAY ROW to [GRID] ROW [ctrl]
    if (Args.size() < 4) return false;
    std::vector<std::string> rest(Args.begin() + 3, Args.end());
    Target = {};
    // Needs a word before it, so in "drag code A to ctrl" the only target word is taken as the
    // row. After another word a final "ctrl" is always the modifier.
    if (rest.size() > 1 && rtl::SameTextAscii(rest.back(), "ctrl")) {
        Target.Ctrl = true;
        rest.pop_back();
    }
    // With a single word left no grid was named, and Target.Grid stays as the reset above left it.
    if (rest.size() == 2) {
        Target.Grid = rest[0];
        rest.erase(rest.begin());
    }
    // Six words whose last is not "ctrl" leave three here and are refused.
    if (rest.size() != 1) return false;
    Target.Row = rest[0];
    return true;
}

bool ParseExpectation(const std::vector<std::string>& Args, TExpectation& E) {
    if (Args.size() != 3) return false;
    // ROW COLUMN VALUE; the column may come first ("expect total ROOT 2568.90").
    std::size_t column = 1, row = 0;
    // Swaps only when the second word is no column and the first is. For "total ROOT 2568.90" that
    // makes column 0 and row 1; when both words are column names, the order ROW COLUMN holds.
    if (!FindBillColumn(Args[1]) && FindBillColumn(Args[0])) std::swap(column, row);
    const TBillColumn* c = FindBillColumn(Args[column]);
    if (!c) return false;
    E.Row = Args[row];
    // The column table's own spelling is stored, not the word from the script.
    E.Column = c->Name;
    E.Value = Args[2];
    return true;
}

// The search for the last '+' starts one before the end, so a final '+' is itself the key:
// "Ctrl++" splits into "Ctrl+" and "+". The size test keeps Name.size() - 2 from wrapping round
// for an empty or one-letter name. A key that isn't recognised comes back as vcl::scNone, which
// CheckArgs tests for.
vcl::TShortCut ScriptKey(std::string_view Name) {
    // The last part names the key; the parts before it are the modifiers.
    const std::size_t plus = Name.size() > 1 ? Name.rfind('+', Name.size() - 2) : std::string_view::npos;
    // Keeps its trailing '+', so prefix and key can simply be joined again at the end.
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
    // Only the key part is replaced, so "Ctrl+PageUp" becomes "Ctrl+PgUp". No replacement is
    // itself an alias, so running on after a match changes nothing.
    for (const auto& a : aliases)
        if (rtl::SameTextAscii(key, a.Alias)) key = a.Key;
    return vcl::TextToShortCut(std::string(prefix) + std::string(key));
}

// Lists the keys without modifiers, with the aliases of ScriptKey beside the names they stand for.
// The list is kept by hand, so an alias added there has to be added here as well. The pointers
// refer to string literals and stay valid after the vector is gone.
std::vector<const char*> ScriptKeyNames() {
    std::vector<const char*> names = {"Enter",  "Return", "Esc",      "Escape", "Tab",       "Up",
                                      "Down",   "Left",   "Right",    "Home",   "End",       "PgUp",
                                      "PageUp", "PgDn",   "PageDown", "BkSp",   "Backspace", "Space",
                                      "Ins",    "Insert", "Del",      "Delete"};
    static const char* const functionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                               "F7", "F8", "F9", "F10", "F11", "F12"};
    static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
                                          "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
                                          "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    names.insert(names.end(), std::begin(functionKeys), std::end(functionKeys));
    names.insert(names.end(), std::begin(letters), std::end(letters));
    return names;
}

// One constant string that the caller must not free. Nothing ties it to the Rules table, so a new
// command or a changed argument has to be entered in both.
const char* ScriptSyntaxHelp() {
    return "Script: one command per line; words are separated by blanks, a word with blanks goes\n"
           "in double quotes (\\\" and \\\\ inside stand for \" and \\), and '#' at the start of a\n"
           "word begins a comment. Rows, cells, items and keys are those of the module's window.\n"
           "\n"
           "  grid bill|detail|NAME   work in the bill grid (the start), the lower norm-item list\n"
           "                          or any grid of the window or its docked panels by name\n"
           "  focus code CODE         focus the first row, in tree order, whose code cell is CODE\n"
           "  focus name NAME         focus the first row whose name cell is NAME\n"
           "  focus path P            focus a row by 1-based positions: 1 the first top row (the\n"
           "                          root), 1/2 its second child, ...\n"
           "  focus control NAME      put the keyboard into an edit or memo (edtExpress, ...):\n"
           "                          text and press go there until the next grid or focus\n"
           "  select code|name|path ROW...\n"
           "                          select several rows as Ctrl+click does; the first is focused\n"
           "  type COLUMN TEXT        edit a cell of the focused row as a user does: open its\n"
           "                          editor, type TEXT, leave the cell (the value is committed)\n"
           "  edit COLUMN             only open the editor of that cell\n"
           "  text TEXT               type TEXT into the open editor (commit it with press Enter\n"
           "                          or drop it with press Esc)\n"
           "  press KEY...            press keys in turn: Enter, Esc, Tab, Up, Down, Left, Right,\n"
           "                          Home, End, Del, Ins, F1-F12, letters and digits, with\n"
           "                          Ctrl+, Shift+ or Alt+ in front (Ctrl+B, Shift+Ctrl+3)\n"
           "  tab PAGE                click the tab of a page (by name, or by its caption when\n"
           "                          that is unique): sheetAttrMemo, 特征描述文本, ...\n"
           "  dblclick                double-click the focused row of the active grid\n"
           "  click ITEM              click a toolbar or menu item, named as the window names it\n"
           "                          (btnAddBranch) or by its caption when that is unique\n"
           "  drag code|name|path ROW to [GRID] ROW [ctrl]\n"
           "                          drag the selected rows (ROW among them) onto a row of the\n"
           "                          same grid or of GRID (bill, detail or a name), Ctrl held\n"
           "  host COMMAND            pass a text command to the module (MOVEUP, MOVEDOWN,\n"
           "                          MOVELEFT, MOVERIGHT, CALC)\n"
           "  answer yes|no|cancel    how later questions of the module are answered (at the\n"
           "                          start: no, or cancel where it can be chosen)\n"
           "  answer file PATH|cancel how the next open or save dialog is answered (a relative\n"
           "                          PATH is taken from the script's folder)\n"
           "  dialog ok|cancel [CONTROL=VALUE...]\n"
           "                          the next modal form gets those controls set (by name or\n"
           "                          caption; a grid cell as NAME[ROW,COL]), then OK or Cancel\n"
           "  option [project|user] SECTION KEY VALUE\n"
           "                          change an option as the option dialog does\n"
           "  var NAME VALUE          set a project variable\n"
           "  call OPERATION [ARG...] call an operation of the module's contract; prints its answer\n"
           "  expect ROW COLUMN VALUE fail unless the printed cell is VALUE (ROW: ROOT, a code as\n"
           "                          printed, name:NAME or path:P)\n"
           "  undo [N], redo [N]      undo or redo the last N steps (1 when not given)\n"
           "  wait FILE [SECONDS]     wait until FILE exists (another program's sign; relative to\n"
           "                          the script's folder), at most SECONDS (30)\n"
           "  save                    save the project as it stands now (see below)\n"
           "  show [table|full|csv|json]\n"
           "                          print the priced bill as it stands now (full: every column)\n"
           "\n"
           "COLUMN is a column's caption (工程量), its name (tlcBQQuantity) or one of code,\n"
           "name, unit, quantity (qty), price, total, remark, attr, seq.\n"
           "\n"
           "Keys reach the module as the suite's host passes them: first the module's host keys\n"
           "(Ctrl+B, F2, ...), then the focused grid's key handler; a key the handler leaves to\n"
           "the grid commits an open editor (Enter), drops it (Esc) or moves the focus (Up, Down,\n"
           "Left, Right). An open editor is committed before any other command but text and\n"
           "press, as when the user leaves the cell. An error box of the module fails the line;\n"
           "information boxes and questions are written to standard error. A modal form that no\n"
           "dialog line answers fails the line that opened it.\n";
}

} // namespace host
