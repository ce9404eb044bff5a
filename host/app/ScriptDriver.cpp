/*
 * Plays a parsed script on the module's window the way a user would click and type. RunAll gives
 * each command to Run, which clears the collected failures, lets Dispatch call the handler and
 * then makes error boxes and badly answered forms a failure of that line. Start has to come first:
 * it makes the bill grid active_, the grid that row, cell and key commands work on, while
 * keyboard_, when set, takes text and keys instead. Message boxes end in TDialogs and modal forms
 * in RunModal; both take their answers from what earlier answer and dialog lines stored.
 */
#include "app/ScriptDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <thread>

#include "common/Dialogs.h"
#include "common/PathUtils.h"
#include "contract/AppConsts.h"
#include "contract/AppRules.h"
#include "contract/IntfBQ.h"
#include "contract/IntfBQCalls.h"
#include "contract/IntfMod.h"
#include "iodata/IoModule.h"
#include "pages/NxPageControl.h"
#include "rtl/Convert.h"
#include "rtl/IniFile.h"
#include "rtl/Utf8.h"
#include "siblings/ProjectVariables.h"
#include "suite/ProjectDocument.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "vcl/CheckLst.h"
#include "vcl/Forms.h"
#include "vcl/Spin.h"
#include "vcl/StdCtrls.h"

namespace host {

using treelist::TdxTreeList;
using treelist::TdxTreeListColumn;
using treelist::TdxTreeListNode;

// The message boxes of the module while a script runs.
class TScriptDriver::TDialogs : public common::TDialogService {
public:
    TDialogs(std::FILE* log, std::string prefix) : log_(log), prefix_(std::move(prefix)), guard_(*this) {}

    void SetLine(int line) { line_ = line; }
    // Holds for every query until the next answer line, unlike the file answer, which serves one
    // dialog.
    void SetAnswer(int answer) { answer_ = answer; }
    // The error boxes shown since the last call.
    std::vector<std::string> TakeErrors() { return std::exchange(errors_, {}); }

    void ShowMessage(common::TMsgKind kind, const std::string& caption, const std::string& text) override {
        // An error box is collected and not logged, because Run makes it the failure message of
        // the line. The other kinds are only logged and let the script go on.
        if (kind == common::TMsgKind::Error)
            errors_.push_back(text);
        else
            Write("[" + std::string(common::MsgKindName(kind)) + "] " + caption + ": " + text);
    }
    int Query(common::TQueryButtons buttons, const std::string& caption, const std::string& text) override {
        int answer = answer_;
        // A box with only Yes and No has no Cancel to press, so cancel becomes no. With the
        // initial answer a Yes/No box therefore gets "no" and a box that offers Cancel gets
        // "cancel".
        if (answer == common::mrCancel && buttons == common::TQueryButtons::YesNo) answer = common::mrNo;
        const char* name = answer == common::mrYes ? "yes" : answer == common::mrNo ? "no" : "cancel";
        Write("[query] " + caption + ": " + text + " -> " + name);
        return answer;
    }
    // The next file dialog chooses Path (absolute), or is cancelled when Path is empty.
    void SetFileAnswer(std::string path) { file_ = std::move(path); }
    bool FileDialog(const common::TFileDialogRequest& request, std::string& fileName) override {
        // Taken and cleared in one step: a second file dialog without a new answer line is
        // cancelled. fileName is left as it was then.
        const std::string chosen = std::exchange(file_, {});
        Write(std::string(request.Save ? "[save dialog] " : "[open dialog] ") + request.Title + " -> " +
              (chosen.empty() ? "cancelled" : chosen));
        if (chosen.empty()) return false;
        fileName = chosen;
        return true;
    }

private:
    void Write(const std::string& line) {
        if (!log_) return;
        const std::string where =
            prefix_.empty() ? std::string() : prefix_ + ":" + std::to_string(line_) + ": ";
        std::fprintf(log_, "%s%s\n", where.c_str(), line.c_str());
    }

    std::FILE* log_;
    std::string prefix_;
    int line_ = 0;
    int answer_ = common::mrCancel; // no, or cancel where offered
    std::string file_;
    std::vector<std::string> errors_;
    // Declared last, so that it gets this object when the members above are ready and goes before
    // they do.
    common::TDialogServiceGuard guard_;
};

namespace {

// What a script may call a column instead of its name, by the part of the name after the grid's
// prefix.
struct TColumnAlias {
    // Stem is compared with the result of ColumnStem and must therefore be lower case and without
    // the grid's prefix. Several aliases may share a stem, as "quantity" and "qty" do.
    const char* Alias;
    const char* Stem;
};
constexpr TColumnAlias ColumnAliases[] = {
    {"code", "code"},    {"name", "name"},   {"unit", "unt"},     {"quantity", "quantity"},
    {"qty", "quantity"}, {"price", "price"}, {"total", "total"},  {"remark", "remark"},
    {"attr", "attrstr"}, {"seq", "defseq"},  {"kind", "kindstr"},
};

// The part of a column's name after "tlcBQ", "tlBQ", "tlcRation" or "tlRation", lower case.
std::string ColumnStem(const std::string& name) {
    // "tlcBQName" becomes "tlcbqname" and then "name". A name with none of the prefixes comes back
    // whole in lower case, so "tlcResCode" gives "tlcrescode" and is found only by its ending.
    const std::string lower = rtl::AsciiLower(name);
    for (const char* prefix : {"tlcbq", "tlbq", "tlcration", "tlration"}) {
        const std::string p(prefix);
        if (lower.rfind(p, 0) == 0) return lower.substr(p.size());
    }
    return lower;
}

// A caption as compared with a script's word: without accelerator marks, a trailing ellipsis
// and the blanks around it.
std::string PlainCaption(const std::string& caption) {
    // "&Open..." becomes "Open". A doubled "&&" is how a caption shows a real ampersand, so "A&&B"
    // becomes "A&B"; the inner ++i steps over the second one.
    std::string s;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') s += caption[++i];
            continue;
        }
        s += caption[i];
    }
    s = rtl::Trim(s);
    // A loop, because blanks may stand before the dots and the dots may come more than once: "Open
    // ... ..." ends as "Open".
    while (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0)
        s = rtl::Trim(s.substr(0, s.size() - 3));
    return s;
}

// Gives "btnSave" (Save) with the name in quotes, so that the script's author learns the name to
// use; a component without a name is shown by its caption alone.
std::string Named(const vcl::TComponent& c, const std::string& caption) {
    return c.Name.empty() ? "\"" + caption + "\"" : "\"" + c.Name + "\" (" + caption + ")";
}

// The rows of a grid in tree order, collapsed ones too.
std::vector<TdxTreeListNode*> AllRows(const TdxTreeList& grid) {
    std::vector<TdxTreeListNode*> rows;
    for (int i = 0; i < grid.AbsoluteCount(); ++i)
        if (TdxTreeListNode* row = grid.AbsoluteItems(i)) rows.push_back(row);
    return rows;
}

// Tries, in this order, the exact column name, the stem, a caption only one column has, and for an
// alias a name ending only one column has. "code" finds tlcBQCode by its stem in the bill grid and
// tlcResCode by its ending in a docked panel. Returns null with Error when nothing fits or a
// caption fits several.
TdxTreeListColumn* FindColumnIn(TdxTreeList& grid, const std::string& Name, std::string& Error) {
    if (TdxTreeListColumn* c = grid.ColumnByName(Name)) return c;
    std::string stem = rtl::AsciiLower(Name);
    bool alias = false;
    // The loop goes on after a hit, so the new stem is compared with the aliases further down too.
    // A stem must not equal a later alias, or the word would be translated twice.
    for (const TColumnAlias& a : ColumnAliases)
        if (stem == a.Alias) {
            stem = a.Stem;
            alias = true;
        }
    std::vector<TdxTreeListColumn*> matches, endings;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        TdxTreeListColumn* c = grid.Columns(i);
        // Returns at once, so a stem match wins over captions and endings gathered from columns
        // before it.
        if (ColumnStem(c->Name) == stem) return c;
        if (PlainCaption(c->Caption()) == Name) matches.push_back(c);
        // The grids of docked panels name their columns after their own prefix ("tlcResCode").
        const std::string lower = rtl::AsciiLower(c->Name);
        // Only the words of the alias table may match by ending; with any other word a chance
        // ending could choose a wrong column.
        if (alias && lower.size() > stem.size() &&
            lower.compare(lower.size() - stem.size(), stem.size(), stem) == 0)
            endings.push_back(c);
    }
    if (matches.size() == 1) return matches.front();
    if (matches.empty() && endings.size() == 1) return endings.front();
    if (matches.empty()) {
        Error = "the grid has no column \"" + Name + "\"";
    } else {
        Error = "several columns have the caption \"" + Name + "\":";
        for (TdxTreeListColumn* c : matches)
            Error += " " + c->Name;
    }
    return nullptr;
}

// Every component reachable from Root: the components it owns, its controls and the clients
// docked into it, and theirs, each once.
void WalkComponents(vcl::TComponent& root, const std::function<bool(vcl::TComponent&)>& visit) {
    std::vector<vcl::TComponent*> todo{&root};
    std::set<vcl::TComponent*> seen{&root};
    auto push = [&](vcl::TComponent* c) {
        if (c && seen.insert(c).second) todo.push_back(c);
    };
    for (std::size_t i = 0; i < todo.size(); ++i) {
        vcl::TComponent& c = *todo[i];
        // Root itself is not handed to visit, and the first false ends the whole walk.
        if (i > 0 && !visit(c)) return;
        for (int k = 0; k < c.ComponentCount(); ++k)
            push(c.Components(k));
        if (auto* w = dynamic_cast<vcl::TWinControl*>(&c)) {
            for (int k = 0; k < w->ControlCount(); ++k)
                push(w->Controls(k));
            for (int k = 0; k < w->DockClientCount(); ++k)
                push(w->DockClients(k));
        }
    }
}

// The first component of that kind and name (case-insensitive) below Root.
template <typename T> T* FindComponentIn(vcl::TComponent& root, const std::string& name) {
    // The kind is part of the search: a component of the same name but another type is passed
    // over. With equal names the one nearest to root wins, as the walk goes level by level.
    T* found = nullptr;
    WalkComponents(root, [&](vcl::TComponent& c) {
        if (auto* t = dynamic_cast<T*>(&c); t && rtl::SameTextAscii(c.Name, name)) found = t;
        return found == nullptr;
    });
    return found;
}

} // namespace

// dialogs_ is built from target_, so target_ must stay declared before it in the class. The modal
// runner keeps `this`, so a driver has to stay at its address as long as it lives.
TScriptDriver::TScriptDriver(TScriptTarget Target)
    : target_(std::move(Target)), dialogs_(std::make_unique<TDialogs>(target_.Log, target_.LogPrefix)),
      modalRunner_(std::make_unique<vcl::TModalRunnerScope>([this](vcl::TForm& form) { RunModal(form); })) {}

// Defined here and not in the header because the unique_ptr needs the complete TDialogs, which
// only this file knows.
TScriptDriver::~TScriptDriver() = default;

bool TScriptDriver::Start(std::string& Error) {
    if (!target_.Window) {
        Error = "the module has no window";
        return false;
    }
    // Only the bill grid is required. detail_ may be null, which FindGrid and CommitOpenEditors
    // allow for.
    bill_ = target_.Window->Find<TdxTreeList>("tlBQ");
    detail_ = target_.Window->Find<TdxTreeList>("tlRation");
    if (!bill_) {
        Error = "the module's window has no bill grid";
        return false;
    }
    EnterGrid(bill_);
    return true;
}

bool TScriptDriver::RunAll(const std::vector<TScriptCommand>& Commands, TScriptError& Error) {
    for (const TScriptCommand& command : Commands) {
        std::string message;
        if (!Run(command, message)) {
            Error = {command.Line, message};
            return false;
        }
    }
    return true;
}

bool TScriptDriver::Run(const TScriptCommand& Command, std::string& Error) {
    // active_ is null until Start has succeeded, and the handlers use it without a test.
    if (!active_) {
        Error = "the script runner has not started";
        return false;
    }
    dialogs_->SetLine(Command.Line);
    // Drops what was reported outside a command, so that failures found below belong to this line.
    dialogs_->TakeErrors();
    formFailures_.clear();
    bool ok = false;
    try {
        // An exception out of the module's event handlers ends the script with a message for this
        // line and not the whole program.
        ok = Dispatch(Command, Error);
    } catch (const std::exception& e) {
        Error = std::string("the module failed: ") + e.what();
        ok = false;
    }
    const std::vector<std::string> errors = dialogs_->TakeErrors();
    // A handler that returned true has only done its click or key; what the module made of it
    // shows here. A form that was not answered properly counts first, then the error boxes, all of
    // them joined with "; ". When the handler itself failed, its message stays in front and the
    // first box is added in brackets.
    if (ok && !formFailures_.empty()) {
        Error = formFailures_.front();
        return false;
    }
    if (!ok && !errors.empty()) Error += " (the module reports: " + errors.front() + ")";
    if (ok && !errors.empty()) {
        Error = "the module reports: " + errors.front();
        for (std::size_t i = 1; i < errors.size(); ++i)
            Error += "; " + errors[i];
        return false;
    }
    return ok;
}

bool TScriptDriver::Dispatch(const TScriptCommand& c, std::string& Error) {
    // The arguments are read by index without a test, so each command must arrive with the number
    // of arguments its name needs; ParseScript has to see to that before the first command runs.
    const auto& a = c.Args;
    const std::string& n = c.Name;
    // A user who turns to anything but the open cell leaves it: the editor commits.
    if (n != "text" && n != "press") CommitOpenEditors();
    // Commands on rows and cells take the keyboard back from a control.
    if (n == "grid" || n == "select" || n == "type" || n == "edit" || n == "drag" ||
        (n == "focus" && !rtl::SameTextAscii(a[0], "control")))
        keyboard_ = nullptr;
    if (n == "grid") return SelectGrid(a[0], Error);
    if (n == "focus") {
        if (rtl::SameTextAscii(a[0], "control")) return FocusControl(a[1], Error);
        return Focus(rtl::AsciiLower(a[0]), a[1], Error);
    }
    if (n == "select") return Select(a, Error);
    if (n == "type") return TypeCell(a[0], a[1], Error);
    if (n == "edit") return OpenEditor(a[0], Error);
    if (n == "text") return keyboard_ ? TypeIntoControl(a[0], Error) : TypeText(a[0], Error);
    if (n == "press") {
        // The keys are pressed in the order given, and the first that fails ends the line; those
        // before it have taken effect.
        for (const std::string& key : a)
            if (!(keyboard_ ? PressInControl(key, Error) : Press(key, Error))) return false;
        return true;
    }
    if (n == "click") return Click(a[0], Error);
    if (n == "drag") return Drag(a, Error);
    if (n == "host") return HostCommand(a[0], Error);
    if (n == "answer") {
        const std::string w = rtl::AsciiLower(a[0]);
        // Two arguments answer the next file dialog, a single one the message boxes. "cancel"
        // leaves path empty, which FileDialog reads as cancelled.
        if (a.size() == 2) {
            std::string path;
            if (!rtl::SameTextAscii(a[1], "cancel")) {
                // "$APPDIR/..." names a file of the application folder (a bundled template).
                std::filesystem::path p(a[1].rfind("$APPDIR", 0) == 0 ? common::ParsePath(a[1]) : a[1]);
                if (p.is_relative() && !target_.ScriptFolder.empty())
                    p = std::filesystem::path(target_.ScriptFolder) / p;
                // Tidied by text alone, so it also works for a file to be saved that does not
                // exist yet: "../a.xls" in the script folder /w/s becomes /w/a.xls.
                path = p.lexically_normal().string();
            }
            dialogs_->SetFileAnswer(path);
            return true;
        }
        dialogs_->SetAnswer(w == "yes" ? common::mrYes : w == "no" ? common::mrNo : common::mrCancel);
        return true;
    }
    // Must stand before the command that opens the form, because the form is answered while that
    // command is still running. The line number is kept for the message if the answer does not
    // fit.
    if (n == "dialog") {
        TDialogAnswer answer;
        answer.Ok = rtl::SameTextAscii(a[0], "ok");
        answer.Line = c.Line;
        for (std::size_t i = 1; i < a.size(); ++i) {
            TDialogSetting setting;
            ParseDialogSetting(a[i], setting);
            answer.Settings.push_back(std::move(setting));
        }
        // A queue: two dialog lines answer the next two forms in that order. An answer no form has
        // taken stays for later commands.
        pendingForms_.push_back(std::move(answer));
        return true;
    }
    if (n == "option") return SetOption(a, Error);
    if (n == "var") return SetVariable(a[0], a[1], Error);
    if (n == "call") return Call(a, Error);
    if (n == "expect") return Expect(a, Error);
    if (n == "undo" || n == "redo")
        return UndoRedo(n == "redo", a.empty() ? 1 : rtl::StrToIntDef(a[0], 1), Error);
    if (n == "save") {
        if (!target_.Save) {
            Error = "this run cannot save";
            return false;
        }
        return target_.Save(Error);
    }
    if (n == "show") return Show(a.empty() ? "table" : a[0], Error);
    if (n == "tab") return ClickTab(a[0], Error);
    // A double click goes to the focused row, so a focus or select line has to choose it before.
    if (n == "dblclick") {
        if (!active_->FocusedNode()) {
            Error = "no row is focused";
            return false;
        }
        active_->DblClick();
        return true;
    }
    if (n == "wait") return WaitForFile(a[0], a.size() > 1 ? rtl::StrToIntDef(a[1], 30) : 30, Error);
    Error = "unknown command \"" + n + "\"";
    return false;
}

// Lets a script wait for a file that something else writes. Only the file's existence is awaited,
// not that its content is complete.
bool TScriptDriver::WaitForFile(const std::string& Name, int Seconds, std::string& Error) {
    std::filesystem::path p(Name);
    if (p.is_relative() && !target_.ScriptFolder.empty()) p = std::filesystem::path(target_.ScriptFolder) / p;
    // The steady clock does not jump when the system time is set. A negative number of seconds
    // counts as 0.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0, Seconds));
    std::error_code ec;
    // The file is looked for before the time is, so even with 0 seconds one look is taken. A path
    // that cannot be examined counts as not there yet.
    while (!std::filesystem::exists(p, ec)) {
        if (std::chrono::steady_clock::now() >= until) {
            Error = "\"" + p.string() + "\" did not appear within " + std::to_string(Seconds) + " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void TScriptDriver::CommitOpenEditors() {
    // detail_ may be null when the window has no norm-item list, and CloseEditor is called only on
    // a grid that is editing.
    for (TdxTreeList* grid : {bill_, detail_})
        if (grid && grid->Editing()) grid->CloseEditor();
}

// ---------------------------------------------------------------- grids and rows

void TScriptDriver::EnterGrid(TdxTreeList* Grid) {
    // Entering the grid that is active already sends no exit event, but takes the focus back and
    // sends the entry again.
    if (active_ == Grid) {
        // Back from an edit or memo the keyboard was in: the control is left (its exit event).
        if (!Grid->Focused() && Grid->CanFocus()) Grid->SetFocus();
        Grid->EnterGrid();
        return;
    }
    // The grid left gets its exit before the new one gets its entry, as when a user clicks from
    // one to the other. A grid that cannot take the focus still becomes active_, only without
    // SetFocus.
    if (active_) active_->ExitGrid();
    active_ = Grid;
    if (Grid->CanFocus()) Grid->SetFocus();
    Grid->EnterGrid();
}

// "bill" and "detail" are fixed words; anything else is a component name, looked for in the docked
// panels too. Null always comes with Error set, given that Start has found the bill grid.
TdxTreeList* TScriptDriver::FindGrid(const std::string& Which, std::string& Error) const {
    if (rtl::SameTextAscii(Which, "bill")) return bill_;
    if (rtl::SameTextAscii(Which, "detail")) {
        if (!detail_) Error = "the module's window has no norm-item list";
        return detail_;
    }
    TdxTreeList* grid = FindComponentIn<TdxTreeList>(*target_.Window, Which);
    if (!grid) Error = "the window and its panels have no grid \"" + Which + "\"";
    return grid;
}

bool TScriptDriver::SelectGrid(const std::string& Which, std::string& Error) {
    TdxTreeList* grid = FindGrid(Which, Error);
    if (!grid) return false;
    EnterGrid(grid);
    return true;
}

bool TScriptDriver::ClickRow(TdxTreeListNode* Row, std::string& Error) {
    TdxTreeList* grid = active_;
    // Entering the grid and moving the focus run the module's handlers, which may delete or
    // rebuild rows. ref tells whether Row still exists and is asked before each use of it. Row
    // must belong to active_.
    treelist::TNodeRef ref(Row);
    EnterGrid(grid);
    if (ref) Row->MakeVisible();
    if (!ref || !grid->SetFocusedNode(Row)) {
        Error = "the grid did not let the focus move to that row";
        return false;
    }
    // A handler may have moved the focus on to another row; that choice is then kept. Otherwise
    // Row becomes the only selected row, as after a plain click.
    if (ref && grid->FocusedNode() == Row) {
        grid->ClearSelection();
        Row->SetSelected(true);
    }
    grid->Click();
    return true;
}

// Finds a row without touching focus or selection. The result is valid only until a handler
// changes the tree, so callers that click in between look again or hold a TNodeRef.
TdxTreeListNode* TScriptDriver::FindRow(TdxTreeList& grid, const std::string& How, const std::string& Value,
                                        std::string& Error) const {
    if (rtl::SameTextAscii(How, "path")) {
        // The path holds 1-based positions, one per level. For "2/1" the first turn takes the
        // grid's second top row and sets start to 2, the second takes that row's first child and
        // sets start to 4, past the end. An empty path or a trailing "/" still gives one empty
        // part, which fails.
        std::size_t start = 0;
        TdxTreeListNode* row = nullptr;
        std::string walked;
        while (start <= Value.size()) {
            std::size_t end = Value.find('/', start);
            if (end == std::string::npos) end = Value.size();
            // Anything that is not a number becomes 0 and so index -1, which the range check
            // refuses.
            const int index = rtl::StrToIntDef(Value.substr(start, end - start), 0) - 1;
            const int count = row ? row->Count() : grid.Count();
            if (index < 0 || index >= count) {
                // For "2/5" where row 2 has three children: no row at 2 has position 5 (there are
                // 3).
                Error = "no row at " + (walked.empty() ? std::string("the top") : walked) + " has position " +
                        std::to_string(index + 1) + " (there " + (count == 1 ? "is " : "are ") +
                        std::to_string(count) + ")";
                return nullptr;
            }
            row = row ? row->Items(index) : grid.Items(index);
            walked += (walked.empty() ? "" : "/") + std::to_string(index + 1);
            start = end + 1;
        }
        return row;
    }
    const std::string how = rtl::AsciiLower(How);
    TdxTreeListColumn* column = FindColumnIn(grid, how, Error);
    if (!column) return nullptr;
    // The first match in tree order wins, in collapsed branches too; blanks around the texts do
    // not count.
    for (TdxTreeListNode* row : AllRows(grid))
        if (rtl::Trim(row->Strings(column->Index())) == rtl::Trim(Value)) return row;
    Error = "no row has the " + how + " \"" + Value + "\"";
    return nullptr;
}

bool TScriptDriver::Focus(const std::string& How, const std::string& Value, std::string& Error) {
    TdxTreeListNode* found = FindRow(*active_, How, Value, Error);
    return found && ClickRow(found, Error);
}

TdxTreeListColumn* TScriptDriver::FindColumn(const std::string& Name, std::string& Error) const {
    return FindColumnIn(*active_, Name, Error);
}

// ---------------------------------------------------------------- cells

bool TScriptDriver::OpenEditor(const std::string& Column, std::string& Error) {
    TdxTreeList& grid = *active_;
    TdxTreeListColumn* column = FindColumn(Column, Error);
    if (!column) return false;
    if (!grid.FocusedNode()) {
        Error = "no row is focused";
        return false;
    }
    grid.SetFocusedColumn(column);
    // The grid may refuse the move, so the column is read back; without this the editor would open
    // on another cell.
    if (grid.FocusedColumn() != column) {
        Error = "the grid did not let the focus move to the column \"" + Column + "\"";
        return false;
    }
    if (!grid.ShowEditor()) {
        Error = "the cell \"" + Column + "\" of the focused row cannot be edited";
        return false;
    }
    return true;
}

// Changes the text of the open editor but does not commit it: CommitOpenEditors, TypeCell or a
// pressed key does that.
bool TScriptDriver::TypeText(const std::string& Text, std::string& Error) {
    TdxTreeList& grid = *active_;
    if (!grid.Editing()) {
        Error = "no cell editor is open (edit COLUMN opens one)";
        return false;
    }
    if (grid.EditorReadOnly()) {
        Error = "the open cell is read-only";
        return false;
    }
    // A check box takes a click when the text is the state it does not show; a list that takes
    // only its entries has one chosen from it: as the user can do nothing else there.
    TdxTreeListColumn* editor = grid.EditorColumnFor(grid.EditingNode(), grid.EditingColumn());
    // The text must be exactly one of the column's two values. The box is toggled only when it
    // shows the other one, since a toggle at any rate would turn a correct state round.
    if (auto* check = dynamic_cast<treelist::TdxTreeListCheckColumn*>(editor)) {
        if (Text != check->ValueChecked && Text != check->ValueUnchecked) {
            Error = "a check box takes \"" + check->ValueChecked + "\" or \"" + check->ValueUnchecked + "\"";
            return false;
        }
        if (grid.EditingText() != Text) grid.ToggleEditorCheck();
        return true;
    }
    // Only a list that takes nothing but its entries is handled here; a pick column that allows
    // free text goes on to SetEditingText. The message lists the entries, so that the script can
    // be corrected from it.
    if (auto* pick = dynamic_cast<treelist::TdxTreeListPickColumn*>(editor);
        pick && pick->DropDownListStyle) {
        if (pick->Items.IndexOf(Text) < 0) {
            Error = "the list offers only:";
            for (int i = 0; i < pick->Items.Count(); ++i)
                Error += " \"" + pick->Items[i] + "\"";
            return false;
        }
        if (grid.DropDownEditor()) grid.CloseUpEditor(Text);
        return true;
    }
    grid.SetEditingText(Text);
    return true;
}

// Opens the cell, types and commits, all in one line of the script, whereas edit, text and press
// do these steps one at a time.
bool TScriptDriver::TypeCell(const std::string& Column, const std::string& Text, std::string& Error) {
    if (!OpenEditor(Column, Error)) return false;
    // A refused text cancels the editor, so the cell keeps its old value and no editor is left
    // open.
    if (!TypeText(Text, Error)) {
        active_->CancelEditor();
        return false;
    }
    // A toggle that acted may have closed the editor already.
    if (active_->Editing()) active_->CloseEditor();
    return true;
}

// ---------------------------------------------------------------- keys

namespace {

// The key's name as an item's caption shows it: "删除(Ctrl+Del)", "块复制(ALT+C)".
bool CaptionNamesKey(const std::string& Caption, const std::string& KeyText) {
    // Compared in upper case, so "ALT+C" in a caption fits "Alt+C". The brackets belong to the
    // search: "(CTRL+D)" is not found in "(CTRL+DEL)". An empty key text is refused, as it would
    // look for "()".
    const std::string caption = rtl::AsciiUpper(Caption);
    return !KeyText.empty() && caption.find("(" + rtl::AsciiUpper(KeyText) + ")") != std::string::npos;
}

} // namespace

bool TScriptDriver::KeyCommandAvailable(vcl::TShortCut Key, std::string& Error) const {
    // A key that belongs to menu items only does something while one of them is enabled: a key
    // whose every item is disabled would change nothing, which a script must not take for done.
    vcl::TComponent* window = target_.Window;
    if (!window) return true;
    const std::string text = vcl::ShortCutToText(Key);
    std::vector<tbx::TTBCustomItem*> items;
    for (int i = 0; i < window->ComponentCount(); ++i)
        if (auto* item = dynamic_cast<tbx::TTBCustomItem*>(window->Components(i)))
            if (item->ShortCut() == Key || CaptionNamesKey(item->Caption(), text)) items.push_back(item);
    // A key no item claims is the grid's own business and may be pressed. When several items share
    // a key, one that is enabled is enough.
    if (items.empty()) return true;
    for (tbx::TTBCustomItem* item : items)
        if (item->Enabled()) return true;
    Error = text + " belongs to " + Named(*items.front(), items.front()->Caption()) + ", which is disabled";
    return false;
}

bool TScriptDriver::Press(const std::string& Key, std::string& Error) {
    const vcl::TShortCut sc = ScriptKey(Key);
    // An unknown key and a key whose items are all disabled are refused before any handler has
    // seen them.
    if (sc == vcl::scNone) {
        Error = "unknown key \"" + Key + "\"";
        return false;
    }
    if (!KeyCommandAvailable(sc, Error)) return false;
    const vcl::TKey key = vcl::ShortCutKey(sc);
    const vcl::TShiftState shift = vcl::ShortCutShift(sc);
    TdxTreeList& grid = *active_;
    // The modifiers are held down while the key is pressed.
    struct TModifiers {
        // Sets exactly the modifiers of this key, so handlers that ask the application for the
        // keyboard state see them. The destructor puts the former state back, also when a handler
        // throws.
        explicit TModifiers(vcl::TShiftState s) : saved(vcl::Application->KeyboardState()) {
            vcl::Application->SetKeyboardState(s);
        }
        ~TModifiers() { vcl::Application->SetKeyboardState(saved); }
        vcl::TShiftState saved;
    } modifiers(shift);
    // The host's document window sees the key first and passes it on unhandled.
    if (target_.Document) {
        // A copy: whatever the document does to hostKey, the grid below gets the key as it was
        // pressed.
        std::uint16_t hostKey = key;
        target_.Document->OnModuleKeyDown(target_.Window, hostKey, shift);
    }
    // The grid's key-down event, then what the grid itself does with the key.
    grid.HandleKey(key, shift);
    return true;
}

// ---------------------------------------------------------------- items and commands

// A button of a page docked into the window (the quotation page's "全部应用", ...), by name
// or caption, when no toolbar or menu item has that name.
bool TScriptDriver::ClickButton(const std::string& Item, std::string& Error) {
    std::vector<vcl::TButton*> matches;
    WalkComponents(*target_.Window, [&](vcl::TComponent& c) {
        auto* button = dynamic_cast<vcl::TButton*>(&c);
        // A name may carry its page's name in front (BQQtyExpressForm.btnAdd) where pages share one.
        const bool qualified = c.Owner() && rtl::SameTextAscii(c.Owner()->Name + "." + c.Name, Item);
        if (button &&
            (qualified || rtl::SameTextAscii(c.Name, Item) || PlainCaption(button->Caption()) == Item))
            matches.push_back(button);
        return true;
    });
    // A button the user cannot see is out of the question, so it also does not make a name
    // ambiguous.
    std::erase_if(matches, [](vcl::TButton* b) { return !b->Visible(); });
    // Pages that share a button name: the one on the page shown counts.
    if (matches.size() > 1) {
        // Tried on a copy: the narrower choice is taken only when it leaves one button. Otherwise
        // the full list stays and the name is reported as used by several.
        std::vector<vcl::TButton*> shown = matches;
        std::erase_if(shown, [](vcl::TButton* b) {
            // All parents are followed, as a page may lie on another page: one sheet on the way
            // that is not the active one hides the button.
            for (vcl::TWinControl* p = b->Parent(); p; p = p->Parent())
                if (auto* page = dynamic_cast<pages::TNxTabSheet*>(p))
                    if (page->PageControl() && page->PageControl()->ActivePage() != page) return true;
            return false;
        });
        if (shown.size() == 1) matches = shown;
    }
    if (matches.size() != 1) {
        Error = matches.empty() ? "the window has no toolbar or menu item \"" + Item + "\""
                                : "several buttons are called \"" + Item + "\"";
        return false;
    }
    if (!matches.front()->Enabled()) {
        Error = "the button \"" + Item + "\" is disabled";
        return false;
    }
    // Reached with one visible and enabled button only; a disabled one would ignore the user's
    // click too, and the script must not go on as if it had worked.
    matches.front()->Click();
    return true;
}

// The tab of a page of the window or its docked panels, by name or by its caption when only
// one page has it, clicked as the user does (the page control may refuse).
bool TScriptDriver::ClickTab(const std::string& Page, std::string& Error) {
    std::vector<pages::TNxTabSheet*> matches;
    WalkComponents(*target_.Window, [&](vcl::TComponent& c) {
        if (auto* sheet = dynamic_cast<pages::TNxTabSheet*>(&c))
            if (rtl::SameTextAscii(c.Name, Page) || sheet->Caption() == Page) matches.push_back(sheet);
        return true;
    });
    // With several hits only those whose component name equals Page stay, so a page named so wins
    // over others that merely have it as their caption.
    if (matches.size() > 1)
        std::erase_if(matches,
                      [&](pages::TNxTabSheet* sheet) { return !rtl::SameTextAscii(sheet->Name, Page); });
    if (matches.size() != 1) {
        Error = matches.empty() ? "the window has no page \"" + Page + "\""
                                : "several pages are called \"" + Page + "\"; name one of them";
        return false;
    }
    pages::TNxTabSheet* sheet = matches.front();
    pages::TNxPageControl* control = sheet->PageControl();
    // SelectTab may say no, for example when the page control lets a handler refuse the change;
    // the line then fails.
    if (!control || !control->SelectTab(sheet->PageIndex())) {
        Error = "the tab of \"" + Page + "\" cannot be chosen";
        return false;
    }
    return true;
}

// Looks for the item by name in the window, by name in the docked panels, then by caption among
// the window's own items, and leaves the rest to ClickButton. A name therefore wins over a
// caption, and an item over a button.
bool TScriptDriver::Click(const std::string& Item, std::string& Error) {
    vcl::TComponent& window = *target_.Window;
    tbx::TTBCustomItem* item = window.Find<tbx::TTBCustomItem>(Item);
    // An item of a pane docked into the window (the characteristics pane: btnDistillAttrSeq).
    if (!item) item = FindComponentIn<tbx::TTBCustomItem>(window, Item);
    if (!item) {
        std::vector<tbx::TTBCustomItem*> matches;
        for (int i = 0; i < window.ComponentCount(); ++i)
            if (auto* candidate = dynamic_cast<tbx::TTBCustomItem*>(window.Components(i)))
                if (PlainCaption(candidate->Caption()) == Item) matches.push_back(candidate);
        if (matches.empty()) return ClickButton(Item, Error);
        if (matches.size() > 1) {
            Error = "several items have the caption \"" + Item + "\":";
            for (tbx::TTBCustomItem* m : matches)
                Error += " " + m->Name;
            Error += "; name one of them";
            return false;
        }
        item = matches.front();
    }
    // The user opens the menus on the way: a popup menu on the active grid, then each submenu.
    std::vector<tbx::TTBCustomItem*> path;
    // Collects the submenus above the item, outermost first. The loop stops before the root, which
    // has no parent: for root, File, Export, item the path is File, Export.
    for (tbx::TTBCustomItem* p = item->Parent(); p && p->Parent(); p = p->Parent())
        path.insert(path.begin(), p);
    tbx::TTBCustomItem* root = item->Root();
    // The menus are opened before the state is tested, because their popup handlers may enable,
    // disable or hide items. A popup menu also needs to know the grid it was opened on.
    if (auto* menu = root ? dynamic_cast<tbx::TTBXPopupMenu*>(root->Host()) : nullptr) {
        menu->SetPopupComponent(active_);
        menu->Popup(0, 0);
    }
    for (tbx::TTBCustomItem* submenu : path)
        submenu->DoPopup(false);
    path.push_back(item);
    // Each submenu on the way has to be visible and enabled, not just the item, since a user could
    // not reach it otherwise. The message names the first one that is in the way.
    for (tbx::TTBCustomItem* p : path)
        if (!p->Visible() || !p->Enabled()) {
            Error = Named(*p, p->Caption()) + (p->Visible() ? " is disabled" : " is hidden");
            return false;
        }
    item->Click();
    return true;
}

bool TScriptDriver::HostCommand(const std::string& Text, std::string& Error) {
    if (!target_.Module) {
        Error = "no module takes text commands";
        return false;
    }
    // 0 is taken as "command not known or not carried out"; any other answer counts as done.
    if (target_.Module->ExecCommand(Text, 0, 0) == 0) {
        Error = "the module did not take the command \"" + Text + "\"";
        return false;
    }
    return true;
}

bool TScriptDriver::UndoRedo(bool Redo, int Count, std::string& Error) {
    iodata::TIoModule* data = target_.Data;
    const char* what = Redo ? "redo" : "undo";
    // Each step is checked on its own and steps already done are not taken back: "undo 5" with
    // three steps available undoes three and fails with "nothing to undo after 3 steps". A count
    // of 0 or less does nothing and succeeds.
    for (int i = 0; i < Count; ++i) {
        if (!data || !(Redo ? data->CanRedo() : data->CanUndo())) {
            Error = "nothing to " + std::string(what);
            if (i > 0) Error += " after " + std::to_string(i) + (i == 1 ? " step" : " steps");
            return false;
        }
        if (!(Redo ? data->Redo() : data->Undo())) {
            Error = std::string(what) + " failed: " + data->LastError();
            return false;
        }
    }
    return true;
}

bool TScriptDriver::Show(const std::string& Format, std::string& Error) {
    TBillFormat format = TBillFormat::Table;
    if (!ParseBillFormat(rtl::AsciiLower(Format), format)) {
        Error = "unknown format \"" + Format + "\"";
        return false;
    }
    std::string text;
    if (!target_.Show) {
        Error = "this run cannot print the bill";
        return false;
    }
    // The text is made even when there is no Out to print it to, so a bill that cannot be shown
    // fails the line either way.
    if (!target_.Show(format, text, Error)) return false;
    if (target_.Out) {
        std::fwrite(text.data(), 1, text.size(), target_.Out);
        std::fflush(target_.Out);
    }
    return true;
}

// ---------------------------------------------------------------- selection and drag

namespace {

// Holds modifier keys down for a scope, as the user does while clicking or dragging.
class THeldKeys {
public:
    // Adds the keys to those already down, unlike Press, which sets exactly the key's own
    // modifiers. The destructor restores the state found here, so nested scopes must end in
    // reverse order.
    explicit THeldKeys(vcl::TShiftState keys) : saved_(vcl::Application->KeyboardState()) {
        vcl::Application->SetKeyboardState(saved_ | keys);
    }
    ~THeldKeys() { vcl::Application->SetKeyboardState(saved_); }
    THeldKeys(const THeldKeys&) = delete;
    THeldKeys& operator=(const THeldKeys&) = delete;

private:
    vcl::TShiftState saved_;
};

} // namespace

bool TScriptDriver::Select(const std::vector<std::string>& Args, std::string& Error) {
    TdxTreeList& grid = *active_;
    std::vector<TdxTreeListNode*> rows;
    // Args[0] says how to look and the rest are the values. All rows are found before the first
    // click, so a wrong value fails the line with the selection still untouched.
    for (std::size_t i = 1; i < Args.size(); ++i) {
        TdxTreeListNode* row = FindRow(grid, Args[0], Args[i], Error);
        if (!row) return false;
        rows.push_back(row);
    }
    // Checked before clicking; in such a grid each further row would not join the first.
    if (rows.size() > 1 && !grid.MultiSelect) {
        Error = "the grid \"" + grid.Name + "\" selects one row at a time";
        return false;
    }
    // A click on the first, then Ctrl+click on each further row: it joins the selection.
    std::vector<treelist::TNodeRef> refs(rows.begin(), rows.end());
    if (!ClickRow(rows.front(), Error)) return false;
    // Held only from the second row on: the first click must come without Ctrl, as it clears the
    // old selection.
    THeldKeys ctrl(vcl::ssCtrl);
    for (std::size_t i = 1; i < refs.size(); ++i) {
        // The clicks run the module's handlers, which may remove a row found earlier. refs[i]
        // belongs to Args[i + 1], because Args[0] is not a value.
        if (!refs[i]) {
            Error = "the row " + Args[i + 1] + " went away while the rows were selected";
            return false;
        }
        refs[i]->MakeVisible();
        refs[i]->SetSelected(true);
        grid.Click();
    }
    return true;
}

bool TScriptDriver::Drag(const std::vector<std::string>& Args, std::string& Error) {
    TdxTreeList& source = *active_;
    TDragTarget to;
    ParseDragTarget(Args, to);
    // Without a grid named, the rows are dropped in the grid they come from.
    TdxTreeList* target = to.Grid.empty() ? &source : FindGrid(to.Grid, Error);
    if (!target) return false;
    // If this row is selected already, the selection is left alone, so a select line before the
    // drag decides which rows move together.
    TdxTreeListNode* grabbed = FindRow(source, Args[0], Args[1], Error);
    if (!grabbed) return false;
    // Pressing the mouse on a row outside the selection selects that row alone.
    if (!grabbed->Selected() && !ClickRow(grabbed, Error)) return false;
    // Looked up only after the click on the grabbed row, whose handlers may have changed the rows.
    TdxTreeListNode* onto = FindRow(*target, Args[0], to.Row, Error);
    if (!onto) return false;
    onto->MakeVisible();
    int y = target->NodeTop(onto);
    // A negative top means that the row is not on display even after MakeVisible; it is then
    // scrolled to the top and measured once more before giving up.
    if (y < 0) {
        target->SetTopVisibleNode(onto);
        y = target->NodeTop(onto);
    }
    if (y < 0) {
        Error = "the row " + to.Row + " cannot be shown in the grid \"" + target->Name + "\"";
        return false;
    }
    THeldKeys keys(to.Ctrl ? vcl::ssCtrl : 0);
    // The drop point lies half a default row height below the row's top and so within the row, not
    // on the border to its neighbour: with y at 40 and a height of 20 it is 60 minus 10, that is
    // 50.
    if (!treelist::DragAndDrop(source, *target, 4, y + target->DefaultRowHeight / 2)) {
        Error = "the grid \"" + target->Name + "\" did not take the rows dropped on " + to.Row;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- edits and memos

bool TScriptDriver::FocusControl(const std::string& Name, std::string& Error) {
    auto* edit = FindComponentIn<vcl::TCustomEdit>(*target_.Window, Name);
    if (!edit) {
        Error = "the window has no edit or memo \"" + Name + "\"";
        return false;
    }
    // keyboard_ changes only once the control has the focus; when it is refused, text and keys
    // keep going where they went before. active_ is not changed.
    if (!edit->SetFocus()) {
        Error = "\"" + Name + "\" cannot take the keyboard (it is hidden or disabled)";
        return false;
    }
    keyboard_ = edit;
    return true;
}

// Needs keyboard_ to be set; Dispatch sends text lines here only then.
bool TScriptDriver::TypeIntoControl(const std::string& Text, std::string& Error) {
    vcl::TCustomEdit& edit = *keyboard_;
    if (edit.ReadOnly()) {
        Error = "\"" + edit.Name + "\" is read-only";
        return false;
    }
    // Typing replaces the selection (all of it when the edit selected its text on entry).
    const std::string old = edit.Text();
    // Positions count characters, not bytes, hence the Utf8 functions. With "abcd", a selection of
    // 2 from position 1 and "X" typed, the result is "a" + "X" + "d" and the caret stands at 2.
    const auto start = static_cast<std::size_t>(edit.SelStart());
    const auto end = start + static_cast<std::size_t>(edit.SelLength());
    // Worked out before the edit, since UserEdit may run a change handler that moves the
    // selection.
    const int caret = edit.SelStart() + static_cast<int>(rtl::Utf8Length(Text));
    edit.UserEdit(rtl::Utf8Copy(old, 0, start) + Text + rtl::Utf8Copy(old, end));
    edit.SetSelStart(caret);
    edit.SetSelLength(0);
    return true;
}

bool TScriptDriver::PressInControl(const std::string& Key, std::string& Error) {
    const vcl::TShortCut sc = ScriptKey(Key);
    if (sc == vcl::scNone) {
        Error = "unknown key \"" + Key + "\"";
        return false;
    }
    // Goes to the control and not to the grid, and menu items are not consulted as Press does. The
    // document still sees the key first, again as a copy.
    vcl::TKey key = vcl::ShortCutKey(sc);
    const vcl::TShiftState shift = vcl::ShortCutShift(sc);
    THeldKeys held(shift);
    if (target_.Document) {
        std::uint16_t hostKey = key;
        target_.Document->OnModuleKeyDown(target_.Window, hostKey, shift);
    }
    keyboard_->KeyDown(key, shift);
    return true;
}

// ---------------------------------------------------------------- modal forms

void TScriptDriver::RunModal(vcl::TForm& Form) {
    // The form must get a result, or its modal loop would never end, so it is cancelled. The
    // failure cannot be returned from here; Run finds it in formFailures_ when the command comes
    // back.
    if (pendingForms_.empty()) {
        formFailures_.push_back("the module showed the form \"" + Form.Caption() +
                                "\", which no dialog line answers");
        Form.SetModalResult(vcl::mrCancel);
        return;
    }
    // Copied and taken off the queue before it is used: a click on the form may open a second
    // form, which enters this function again and must get the next answer.
    const TDialogAnswer answer = pendingForms_.front();
    pendingForms_.erase(pendingForms_.begin());
    std::string error;
    if (!AnswerForm(Form, answer, error)) {
        formFailures_.push_back("the form \"" + Form.Caption() + "\" (dialog of line " +
                                std::to_string(answer.Line) + "): " + error);
        Form.SetModalResult(vcl::mrCancel);
    }
}

namespace {

// A control of the form by its name, else by its caption (without '&').
vcl::TControl* FindFormControl(vcl::TForm& form, const std::string& name) {
    // A name ends the search at once and wins over any caption. A caption counts only when a
    // single control has it; none and several both give null.
    vcl::TControl* byName = nullptr;
    std::vector<vcl::TControl*> byCaption;
    WalkComponents(form, [&](vcl::TComponent& c) {
        auto* control = dynamic_cast<vcl::TControl*>(&c);
        if (!control) return true;
        if (rtl::SameTextAscii(c.Name, name)) {
            byName = control;
            return false;
        }
        if (PlainCaption(control->Caption()) == name) byCaption.push_back(control);
        return true;
    });
    if (byName) return byName;
    return byCaption.size() == 1 ? byCaption.front() : nullptr;
}

// The empty answer means that the word is neither yes nor no, so that callers can report it and
// not take it for "off".
std::optional<bool> Checked(const std::string& v) {
    for (const char* yes : {"1", "true", "yes", "checked", "on"})
        if (rtl::SameTextAscii(v, yes)) return true;
    for (const char* no : {"0", "false", "no", "unchecked", "off"})
        if (rtl::SameTextAscii(v, no)) return false;
    return std::nullopt;
}

// A combo box is set to an item by its text or by its 0-based index as "#N"; a drop-down also
// takes any other text, typed.
bool SetComboBox(vcl::TComboBox& box, const TDialogSetting& s, std::string& Error) {
    const rtl::TStringList& items = box.Items();
    int index = -1;
    // With three items "#2" chooses the last and "#3" is refused. A lone "#" is looked up as text,
    // while a longer value starting with "#" is always read as an index, even if an item has that
    // text.
    if (s.Value.size() > 1 && s.Value[0] == '#') {
        const std::optional<std::int64_t> n = rtl::TryStrToInt(std::string_view(s.Value).substr(1));
        if (!n || *n < 0 || *n >= items.Count()) {
            Error = "the combo box \"" + s.Control + "\" has no item " + s.Value + " (it has " +
                    std::to_string(items.Count()) + ", from #0)";
            return false;
        }
        index = static_cast<int>(*n);
    } else {
        index = box.IndexOfItem(s.Value);
    }
    if (index >= 0) {
        box.UserSelect(index);
        return true;
    }
    // Reached when no item has the text: only this style lets a user type something of his own,
    // the others get an error that lists the choices.
    if (box.Style() == vcl::csDropDown) {
        box.UserEdit(s.Value);
        return true;
    }
    std::string choices;
    for (int i = 0; i < items.Count(); ++i)
        choices += std::string(i ? ", " : "") + "\"" + items[i] + "\"";
    Error = "\"" + s.Value + "\" is no choice of \"" + s.Control + "\" (" +
            (choices.empty() ? std::string("it has none") : "choices: " + choices) + ")";
    return false;
}

// A spin edit is typed a whole number within its range.
bool SetSpinEdit(vcl::TSpinEdit& spin, const TDialogSetting& s, std::string& Error) {
    const std::optional<std::int64_t> n = rtl::TryStrToInt(s.Value);
    // CheckValue must give the number back unchanged; if it returns another one, the number lies
    // outside the range and is refused here, not silently adjusted.
    if (!n || spin.CheckValue(*n) != *n) {
        Error = "\"" + s.Control + "\" takes a whole number";
        if (spin.Bounded())
            Error += " from " + std::to_string(std::min(spin.MinValue(), spin.MaxValue())) + " to " +
                     std::to_string(std::max(spin.MinValue(), spin.MaxValue()));
        Error += ": \"" + s.Value + "\"";
        return false;
    }
    // The number is typed as IntToStr writes it, not as the script spelled it.
    if (!spin.UserEdit(rtl::IntToStr(*n))) {
        Error = "\"" + s.Control + "\" is read-only";
        return false;
    }
    return true;
}

// Sets one control as a user does; false with Error when it cannot be set so.
bool SetFormControl(vcl::TForm& form, const TDialogSetting& s, std::string& Error) {
    vcl::TControl* control = FindFormControl(form, s.Control);
    if (!control) {
        Error = "the form has no control \"" + s.Control + "\"";
        return false;
    }
    // A user could not reach such a control, so setting it would bring the form into a state that
    // cannot arise by hand. An earlier setting in the same dialog line may enable it first.
    if (!control->Visible() || !control->Enabled()) {
        Error = "\"" + s.Control + "\" is " + (control->Visible() ? "disabled" : "hidden");
        return false;
    }
    if (auto* grid = dynamic_cast<TdxTreeList*>(control)) {
        if (!s.Cell) {
            Error = "a grid is set a cell at a time: " + s.Control + "[ROW,COLUMN]=VALUE";
            return false;
        }
        // Row and column are 0-based here, and the row counts through the whole tree including
        // collapsed branches, unlike the 1-based path of a focus line.
        TdxTreeListNode* row = s.Row < grid->AbsoluteCount() ? grid->AbsoluteItems(s.Row) : nullptr;
        if (!row || s.Column >= grid->ColumnCount()) {
            Error = "the grid \"" + s.Control + "\" has no cell [" + std::to_string(s.Row) + "," +
                    std::to_string(s.Column) + "]";
            return false;
        }
        row->MakeVisible();
        if (!grid->SetFocusedNode(row)) {
            Error =
                "the grid \"" + s.Control + "\" did not let the focus move to row " + std::to_string(s.Row);
            return false;
        }
        grid->SetFocusedColumnIndex(s.Column);
        // Tested in this order because each step needs the one before: the column was accepted,
        // the editor opened, and it takes input. CancelEditor closes an editor that did open but
        // is read-only.
        if (grid->FocusedColumnIndex() != s.Column || !grid->ShowEditor() || grid->EditorReadOnly()) {
            grid->CancelEditor();
            Error = "the cell [" + std::to_string(s.Row) + "," + std::to_string(s.Column) + "] of \"" +
                    s.Control + "\" cannot be edited";
            return false;
        }
        grid->SetEditingText(s.Value);
        grid->CloseEditor();
        return true;
    }
    if (s.Cell) {
        Error = "\"" + s.Control + "\" is not a grid";
        return false;
    }
    if (auto* box = dynamic_cast<vcl::TComboBox*>(control)) return SetComboBox(*box, s, Error);
    // Asked before TCustomEdit, from which a spin edit descends in the VCL; the other way round
    // its range would not be checked.
    if (auto* spin = dynamic_cast<vcl::TSpinEdit*>(control)) return SetSpinEdit(*spin, s, Error);
    if (auto* edit = dynamic_cast<vcl::TCustomEdit*>(control)) {
        if (!edit->UserEdit(s.Value)) {
            Error = "\"" + s.Control + "\" is read-only";
            return false;
        }
        return true;
    }
    if (auto* list = dynamic_cast<vcl::TCheckListBox*>(control)) {
        // ITEM:1 or ITEM:0, the item by its text or as #N (0-based).
        const std::size_t colon = s.Value.rfind(':');
        const std::optional<bool> tick =
            colon == std::string::npos ? std::nullopt : Checked(s.Value.substr(colon + 1));
        const std::string item = colon == std::string::npos ? s.Value : s.Value.substr(0, colon);
        int index = list->IndexOf(item);
        // The item's text is tried first and "#N" only when no item is called so, the reverse of
        // the combo box.
        if (index < 0 && item.size() > 1 && item[0] == '#') index = rtl::StrToIntDef(item.substr(1), -1);
        if (!tick || index < 0 || index >= list->Count()) {
            Error = "a check list is set as ITEM:1 or ITEM:0 with one of its items: \"" + s.Value + "\"";
            return false;
        }
        // There is only a toggle, so an item that is in the wanted state already must be left
        // alone.
        if (list->Checked(index) != *tick) list->ToggleByUser(index);
        return true;
    }
    const std::optional<bool> on = Checked(s.Value);
    if (auto* box = dynamic_cast<vcl::TCheckBox*>(control)) {
        // The third state is accepted only where the box offers it; elsewhere "grayed" runs into
        // the error below, as it is neither 1 nor 0.
        if (rtl::SameTextAscii(s.Value, "grayed") && box->AllowGrayed()) {
            box->SetState(vcl::cbGrayed);
            return true;
        }
        if (!on) {
            Error = "a check box is set to 1 or 0: \"" + s.Value + "\"";
            return false;
        }
        box->SetChecked(*on);
        return true;
    }
    if (auto* radio = dynamic_cast<vcl::TRadioButton*>(control)) {
        // A user cannot switch a radio button off by clicking it, so 0 is refused as well as an
        // unknown word.
        if (!on || !*on) {
            Error = "a radio button is chosen with 1 (choose another one to leave it)";
            return false;
        }
        radio->Click();
        return true;
    }
    Error = "\"" + s.Control + "\" is not a control a script can set";
    return false;
}

// The form's OK or Cancel button: the one whose modal result it is, else its default or
// cancel button.
vcl::TButton* FormButton(vcl::TForm& form, bool ok) {
    vcl::TButton* byResult = nullptr;
    vcl::TButton* byRole = nullptr;
    WalkComponents(form, [&](vcl::TComponent& c) {
        auto* b = dynamic_cast<vcl::TButton*>(&c);
        if (!b || !b->Visible()) return true;
        // The walk goes on to the end, because a button with the right modal result may come after
        // one that merely has the role. Of each sort the first visible one is kept, and the result
        // wins. Null when the form has neither.
        if (!byResult && b->ModalResult() == (ok ? vcl::mrOk : vcl::mrCancel)) byResult = b;
        if (!byRole && (ok ? b->Default() : b->Cancel())) byRole = b;
        return true;
    });
    return byResult ? byResult : byRole;
}

} // namespace

bool TScriptDriver::AnswerForm(vcl::TForm& Form, const TDialogAnswer& Answer, std::string& Error) {
    // Applied in the order of the line, so that one setting may enable or fill the next control.
    // At the first failure the rest is skipped and RunModal cancels the form.
    for (const TDialogSetting& s : Answer.Settings)
        if (!SetFormControl(Form, s, Error)) return false;
    // Looked for only after the settings, since their handlers may show or hide buttons. A form
    // without such a button gets the result directly.
    vcl::TButton* button = FormButton(Form, Answer.Ok);
    if (!button) {
        Form.SetModalResult(Answer.Ok ? vcl::mrOk : vcl::mrCancel);
        return true;
    }
    // The module disables OK while the input is incomplete, for instance; closing the form anyhow
    // would pass over that.
    if (!button->Enabled()) {
        Error = std::string(Answer.Ok ? "the OK" : "the Cancel") + " button is disabled";
        return false;
    }
    // Clicked and not just given a result, so that the button's own handler runs.
    button->Click();
    return true;
}

// ---------------------------------------------------------------- options, variables, calls

bool TScriptDriver::SetOption(const std::vector<std::string>& Args, std::string& Error) {
    auto* module = dynamic_cast<quantor::TIntfBaseMod*>(target_.Module);
    if (!module) {
        Error = "no module takes option changes";
        return false;
    }
    // Four arguments are store, section, key and value; three leave the store out, so section and
    // key move one place to the front. The value is the last in both cases.
    const bool explicitStore = Args.size() == 4;
    const std::string& section = Args[explicitStore ? 1 : 0];
    const std::string& key = Args[explicitStore ? 2 : 1];
    const std::string& value = Args.back();
    // Without a store named, the sections the module reads from the user's options go there.
    bool user = explicitStore && rtl::SameTextAscii(Args[0], "user");
    if (!explicitStore)
        for (const char* s : {"PATH", "GUIStyle", "FontSize", "RootCaption", "Decomp", "LABOR"})
            if (rtl::SameTextAscii(section, s)) user = true;
    // Either options object, or its store, may be missing; both cases end in the same message.
    rtl::TMemIniFile* store = user ? (module->UserOptions ? module->UserOptions->Store() : nullptr)
                                   : (module->ProjectOptions ? module->ProjectOptions->Store() : nullptr);
    if (!store) {
        Error = std::string("the module has no ") + (user ? "user" : "project") + " options";
        return false;
    }
    // The option dialog hands the options as they were along, for the module to compare.
    rtl::TMemIniFile before;
    // Copied before the write, or old and new would be equal. It holds the project's options even
    // when a user option is changed. `old` points to this copy, so the copy must outlive both
    // notifications.
    if (module->ProjectOptions && module->ProjectOptions->Store()) before = *module->ProjectOptions->Store();
    quantor::TProjectOptions old(&before);
    store->WriteString(section, key, value);
    // Called after the write, so the module reads the new value from the store and finds the
    // former one in `old`.
    module->OptionsChanged(0, &old);
    module->OptionsChanged(1, &old);
    return true;
}

bool TScriptDriver::SetVariable(const std::string& Name, const std::string& Value, std::string& Error) {
    // A dynamic_cast of null gives null, so the one test below covers no module, no module with
    // that id and one of another type.
    auto* vars = target_.Module ? dynamic_cast<siblings::TProjectVarsMod*>(
                                      target_.Module->FindModule(quantor::ProjectVariablesModuleID))
                                : nullptr;
    if (!vars) {
        Error = "the project has no project-variables module";
        return false;
    }
    if (!vars->SetVarText(Name, Value)) {
        Error = "the project variable \"" + Name + "\" could not be written";
        return false;
    }
    return true;
}

bool TScriptDriver::Call(const std::vector<std::string>& Args, std::string& Error) {
    auto* module = dynamic_cast<quantor::TIntfBQ*>(target_.Module);
    const quantor::TBQCall* call = quantor::FindBQCall(Args[0]);
    if (!module || !call) {
        Error = module ? "the module has no operation \"" + Args[0] + "\"" : "no bill module takes calls";
        return false;
    }
    const std::vector<std::string> args(Args.begin() + 1, Args.end());
    // The arguments are checked against the operation's description before it runs, so a wrong
    // call changes nothing.
    if (std::string problem = quantor::CheckBQCallArgs(*call, args); !problem.empty()) {
        Error = problem;
        return false;
    }
    std::string answer;
    if (!call->Run(*module, args, answer, Error)) return false;
    // Printed as "Name: answer" in the spelling of the table, not that of the script, and also
    // when the answer is empty.
    Print(std::string(call->Name) + ": " + answer + "\n");
    return true;
}

bool TScriptDriver::Expect(const std::vector<std::string>& Args, std::string& Error) {
    TExpectation e;
    ParseExpectation(Args, e);
    if (!target_.Bill) {
        Error = "this run cannot print the bill";
        return false;
    }
    TBill bill;
    TBillDigits digits;
    // Compares with the bill as it is printed and not with the grid, so no row needs to be focused
    // and the focus stays where it is.
    if (!target_.Bill(bill, digits, Error)) return false;
    const TBillRow* found = nullptr;
    if (rtl::SameTextAscii(e.Row, "ROOT")) {
        // The root is the first printed row, provided it is at level 0; an empty bill has none.
        found = bill.Rows.empty() || bill.Rows.front().Level != 0 ? nullptr : &bill.Rows.front();
    } else if (e.Row.rfind("path:", 0) == 0) {
        // 1-based positions among the printed rows, level by level.
        std::size_t at = 0;
        int level = 0;
        bool ok = true;
        const std::string path = e.Row.substr(5);
        for (std::size_t start = 0; ok && start <= path.size();) {
            std::size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            int n = rtl::StrToIntDef(path.substr(start, end - start), 0);
            start = end + 1;
            ok = false;
            // A row above the wanted level ends the parent's branch, so the count cannot run into
            // the next one; deeper rows are passed over. A position of 0 or a word starts at 0 and
            // never counts down to 0, so it fails.
            for (std::size_t i = at; i < bill.Rows.size() && bill.Rows[i].Level >= level; ++i)
                if (bill.Rows[i].Level == level && --n == 0) {
                    found = &bill.Rows[i];
                    at = i + 1;
                    ok = true;
                    break;
                }
            ++level;
        }
        // found still points to the parent when a later step fails, and must not pass for the row
        // asked for.
        if (!ok) found = nullptr;
    } else {
        // "name:" compares names, anything else codes. The match is exact, and of several equal
        // rows the first printed one is taken.
        const bool byName = e.Row.rfind("name:", 0) == 0;
        const std::string wanted = byName ? e.Row.substr(5) : e.Row;
        for (const TBillRow& row : bill.Rows)
            if ((byName ? row.Name : row.Code) == wanted) {
                found = &row;
                break;
            }
    }
    if (!found) {
        Error = "the printed bill has no row " + e.Row;
        return false;
    }
    // Relies on e.Column being a column that FindBillColumn knows.
    const TBillColumn& column = *FindBillColumn(e.Column);
    const std::string shown = column.Cell(*found, digits);
    bool same = rtl::Trim(shown) == rtl::Trim(e.Value);
    // A number need not be spelled alike: "12.5" agrees with a printed "12.50". It is compared as
    // printed, after rounding to the column's digits. In a text column "1" and "1.0" remain
    // different.
    if (!same && column.Value == TBillValue::Number) {
        const auto want = rtl::TryStrToFloat(rtl::Trim(e.Value));
        const auto have = rtl::TryStrToFloat(shown);
        same = want && have && *want == *have;
    }
    if (!same) {
        Error = "the " + e.Column + " of " + e.Row + " is \"" + shown + "\", not \"" + e.Value + "\"";
        return false;
    }
    return true;
}

void TScriptDriver::Print(const std::string& Text) {
    if (!target_.Out) return;
    std::fwrite(Text.data(), 1, Text.size(), target_.Out);
    // Flushed at once, so that output and the messages on other streams appear in the order of the
    // script's lines.
    std::fflush(target_.Out);
}

} // namespace host
