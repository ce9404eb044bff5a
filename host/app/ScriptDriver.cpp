#include "app/ScriptDriver.h"

#include <algorithm>
#include <cstdint>

#include "common/Dialogs.h"
#include "contract/IntfMod.h"
#include "iodata/IoModule.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"
#include "suite/ProjectDocument.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "vcl/Forms.h"

namespace host {

using treelist::TdxTreeList;
using treelist::TdxTreeListColumn;
using treelist::TdxTreeListNode;

// The message boxes of the module while a script runs.
class TScriptDriver::TDialogs : public common::TDialogService {
public:
    TDialogs(std::FILE* log, std::string prefix) : log_(log), prefix_(std::move(prefix)), guard_(*this) {}

    void SetLine(int line) { line_ = line; }
    void SetAnswer(int answer) { answer_ = answer; }
    // The error boxes shown since the last call.
    std::vector<std::string> TakeErrors() { return std::exchange(errors_, {}); }

    void ShowMessage(common::TMsgKind kind, const std::string& caption, const std::string& text) override {
        if (kind == common::TMsgKind::Error)
            errors_.push_back(text);
        else
            Write("[" + std::string(common::MsgKindName(kind)) + "] " + caption + ": " + text);
    }
    int Query(common::TQueryButtons buttons, const std::string& caption, const std::string& text) override {
        int answer = answer_;
        if (answer == common::mrCancel && buttons == common::TQueryButtons::YesNo) answer = common::mrNo;
        const char* name = answer == common::mrYes ? "yes" : answer == common::mrNo ? "no" : "cancel";
        Write("[query] " + caption + ": " + text + " -> " + name);
        return answer;
    }
    bool FileDialog(const common::TFileDialogRequest& request, std::string&) override {
        Write(std::string(request.Save ? "[save dialog] " : "[open dialog] ") + request.Title +
              " -> cancelled");
        return false;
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
    std::vector<std::string> errors_;
    common::TDialogServiceGuard guard_;
};

namespace {

// What a script may call a column instead of its name, by the part of the name after the grid's
// prefix.
struct TColumnAlias {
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
    std::string s;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') s += caption[++i];
            continue;
        }
        s += caption[i];
    }
    s = rtl::Trim(s);
    while (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0)
        s = rtl::Trim(s.substr(0, s.size() - 3));
    return s;
}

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

} // namespace

TScriptDriver::TScriptDriver(TScriptTarget Target)
    : target_(std::move(Target)), dialogs_(std::make_unique<TDialogs>(target_.Log, target_.LogPrefix)) {}

TScriptDriver::~TScriptDriver() = default;

bool TScriptDriver::Start(std::string& Error) {
    if (!target_.Window) {
        Error = "the module has no window";
        return false;
    }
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
    if (!active_) {
        Error = "the script runner has not started";
        return false;
    }
    dialogs_->SetLine(Command.Line);
    dialogs_->TakeErrors();
    bool ok = false;
    try {
        ok = Dispatch(Command, Error);
    } catch (const std::exception& e) {
        Error = std::string("the module failed: ") + e.what();
        ok = false;
    }
    const std::vector<std::string> errors = dialogs_->TakeErrors();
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
    const auto& a = c.Args;
    const std::string& n = c.Name;
    // A user who turns to anything but the open cell leaves it: the editor commits.
    if (n != "text" && n != "press") CommitOpenEditors();
    if (n == "grid") return SelectGrid(a[0], Error);
    if (n == "focus") return Focus(rtl::AsciiLower(a[0]), a[1], Error);
    if (n == "type") return TypeCell(a[0], a[1], Error);
    if (n == "edit") return OpenEditor(a[0], Error);
    if (n == "text") return TypeText(a[0], Error);
    if (n == "press") {
        for (const std::string& key : a)
            if (!Press(key, Error)) return false;
        return true;
    }
    if (n == "click") return Click(a[0], Error);
    if (n == "host") return HostCommand(a[0], Error);
    if (n == "answer") {
        const std::string w = rtl::AsciiLower(a[0]);
        dialogs_->SetAnswer(w == "yes" ? common::mrYes : w == "no" ? common::mrNo : common::mrCancel);
        return true;
    }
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
    Error = "unknown command \"" + n + "\"";
    return false;
}

void TScriptDriver::CommitOpenEditors() {
    for (TdxTreeList* grid : {bill_, detail_})
        if (grid && grid->Editing()) grid->CloseEditor();
}

// ---------------------------------------------------------------- grids and rows

void TScriptDriver::EnterGrid(TdxTreeList* Grid) {
    if (active_ == Grid) {
        Grid->EnterGrid();
        return;
    }
    if (active_) active_->ExitGrid();
    active_ = Grid;
    if (Grid->CanFocus()) Grid->SetFocus();
    Grid->EnterGrid();
}

bool TScriptDriver::SelectGrid(const std::string& Which, std::string& Error) {
    TdxTreeList* grid = rtl::SameTextAscii(Which, "detail") ? detail_ : bill_;
    if (!grid) {
        Error = "the module's window has no norm-item list";
        return false;
    }
    EnterGrid(grid);
    return true;
}

bool TScriptDriver::ClickRow(TdxTreeListNode* Row, std::string& Error) {
    TdxTreeList* grid = active_;
    treelist::TNodeRef ref(Row);
    EnterGrid(grid);
    if (ref) Row->MakeVisible();
    if (!ref || !grid->SetFocusedNode(Row)) {
        Error = "the grid did not let the focus move to that row";
        return false;
    }
    if (ref && grid->FocusedNode() == Row) {
        grid->ClearSelection();
        Row->SetSelected(true);
    }
    grid->Click();
    return true;
}

bool TScriptDriver::Focus(const std::string& How, const std::string& Value, std::string& Error) {
    TdxTreeList& grid = *active_;
    TdxTreeListNode* found = nullptr;
    if (How == "path") {
        std::size_t start = 0;
        TdxTreeListNode* row = nullptr;
        std::string walked;
        while (start <= Value.size()) {
            std::size_t end = Value.find('/', start);
            if (end == std::string::npos) end = Value.size();
            const int index = rtl::StrToIntDef(Value.substr(start, end - start), 0) - 1;
            const int count = row ? row->Count() : grid.Count();
            if (index < 0 || index >= count) {
                Error = "no row at " + (walked.empty() ? std::string("the top") : walked) + " has position " +
                        std::to_string(index + 1) + " (there " + (count == 1 ? "is " : "are ") +
                        std::to_string(count) + ")";
                return false;
            }
            row = row ? row->Items(index) : grid.Items(index);
            walked += (walked.empty() ? "" : "/") + std::to_string(index + 1);
            start = end + 1;
        }
        found = row;
    } else {
        TdxTreeListColumn* column = FindColumn(How, Error);
        if (!column) return false;
        for (TdxTreeListNode* row : AllRows(grid))
            if (rtl::Trim(row->Strings(column->Index())) == rtl::Trim(Value)) {
                found = row;
                break;
            }
        if (!found) {
            Error = "no row has the " + How + " \"" + Value + "\"";
            return false;
        }
    }
    return ClickRow(found, Error);
}

TdxTreeListColumn* TScriptDriver::FindColumn(const std::string& Name, std::string& Error) const {
    TdxTreeList& grid = *active_;
    if (TdxTreeListColumn* c = grid.ColumnByName(Name)) return c;
    std::string stem = rtl::AsciiLower(Name);
    for (const TColumnAlias& a : ColumnAliases)
        if (stem == a.Alias) stem = a.Stem;
    std::vector<TdxTreeListColumn*> matches;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        TdxTreeListColumn* c = grid.Columns(i);
        if (ColumnStem(c->Name) == stem) return c;
        if (PlainCaption(c->Caption()) == Name) matches.push_back(c);
    }
    if (matches.size() == 1) return matches.front();
    if (matches.empty()) {
        Error = "the grid has no column \"" + Name + "\"";
    } else {
        Error = "several columns have the caption \"" + Name + "\":";
        for (TdxTreeListColumn* c : matches)
            Error += " " + c->Name;
    }
    return nullptr;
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
    grid.SetEditingText(Text);
    return true;
}

bool TScriptDriver::TypeCell(const std::string& Column, const std::string& Text, std::string& Error) {
    if (!OpenEditor(Column, Error)) return false;
    if (!TypeText(Text, Error)) {
        active_->CancelEditor();
        return false;
    }
    active_->CloseEditor();
    return true;
}

// ---------------------------------------------------------------- keys

bool TScriptDriver::Press(const std::string& Key, std::string& Error) {
    const vcl::TShortCut sc = ScriptKey(Key);
    if (sc == vcl::scNone) {
        Error = "unknown key \"" + Key + "\"";
        return false;
    }
    const vcl::TKey key = vcl::ShortCutKey(sc);
    const vcl::TShiftState shift = vcl::ShortCutShift(sc);
    TdxTreeList& grid = *active_;
    const bool editing = grid.Editing();
    const treelist::TNodeRef editRow(grid.EditingNode());
    const TdxTreeListColumn* editColumn = grid.EditingColumn();
    const treelist::TNodeRef row(grid.FocusedNode());
    const int column = grid.FocusedColumnIndex();
    // The modifiers are held down while the key is pressed.
    struct TModifiers {
        explicit TModifiers(vcl::TShiftState s) : saved(vcl::Application->KeyboardState()) {
            vcl::Application->SetKeyboardState(s);
        }
        ~TModifiers() { vcl::Application->SetKeyboardState(saved); }
        vcl::TShiftState saved;
    } modifiers(shift);
    // The host's document window sees the key first and passes it on unhandled.
    if (target_.Document) {
        std::uint16_t hostKey = key;
        target_.Document->OnModuleKeyDown(target_.Window, hostKey, shift);
    }
    if (grid.KeyDown(key, shift) == 0) return true;
    // What the grid itself does with a key, unless the handler already moved or edited.
    if (grid.Editing() == editing && editRow == grid.EditingNode() && grid.EditingColumn() == editColumn &&
        row == grid.FocusedNode() && grid.FocusedColumnIndex() == column)
        GridDefaultKey(key, shift);
    return true;
}

void TScriptDriver::GridDefaultKey(int Key, unsigned Shift) {
    TdxTreeList& grid = *active_;
    if (grid.Editing()) {
        if (Key == vcl::VK_RETURN || Key == vcl::VK_TAB)
            grid.CloseEditor();
        else if (Key == vcl::VK_ESCAPE)
            grid.CancelEditor();
        if (Key != vcl::VK_TAB) return;
    }
    if (Shift & (vcl::ssCtrl | vcl::ssAlt)) return;
    if (Key == vcl::VK_UP || Key == vcl::VK_DOWN || Key == vcl::VK_HOME || Key == vcl::VK_END) {
        const std::vector<TdxTreeListNode*> rows = grid.VisibleNodes();
        if (rows.empty()) return;
        const auto it = std::find(rows.begin(), rows.end(), grid.FocusedNode());
        std::size_t at = it == rows.end() ? 0 : static_cast<std::size_t>(it - rows.begin());
        if (Key == vcl::VK_UP && at > 0) --at;
        if (Key == vcl::VK_DOWN && at + 1 < rows.size() && it != rows.end()) ++at;
        if (Key == vcl::VK_HOME) at = 0;
        if (Key == vcl::VK_END) at = rows.size() - 1;
        if (rows[at] != grid.FocusedNode()) grid.SetFocusedNode(rows[at]);
        return;
    }
    const bool back = Key == vcl::VK_LEFT || (Key == vcl::VK_TAB && (Shift & vcl::ssShift));
    if (Key == vcl::VK_LEFT || Key == vcl::VK_RIGHT || Key == vcl::VK_TAB) {
        const int step = back ? -1 : 1;
        for (int i = grid.FocusedColumnIndex() + step; i >= 0 && i < grid.ColumnCount(); i += step)
            if (grid.Columns(i)->Visible()) {
                grid.SetFocusedColumnIndex(i);
                return;
            }
    }
}

// ---------------------------------------------------------------- items and commands

bool TScriptDriver::Click(const std::string& Item, std::string& Error) {
    vcl::TComponent& window = *target_.Window;
    tbx::TTBCustomItem* item = window.Find<tbx::TTBCustomItem>(Item);
    if (!item) {
        std::vector<tbx::TTBCustomItem*> matches;
        for (int i = 0; i < window.ComponentCount(); ++i)
            if (auto* candidate = dynamic_cast<tbx::TTBCustomItem*>(window.Components(i)))
                if (PlainCaption(candidate->Caption()) == Item) matches.push_back(candidate);
        if (matches.empty()) {
            Error = "the window has no toolbar or menu item \"" + Item + "\"";
            return false;
        }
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
    for (tbx::TTBCustomItem* p = item->Parent(); p && p->Parent(); p = p->Parent())
        path.insert(path.begin(), p);
    tbx::TTBCustomItem* root = item->Root();
    if (auto* menu = root ? dynamic_cast<tbx::TTBXPopupMenu*>(root->Host()) : nullptr) {
        menu->SetPopupComponent(active_);
        menu->Popup(0, 0);
    }
    for (tbx::TTBCustomItem* submenu : path)
        submenu->DoPopup(false);
    path.push_back(item);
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
    if (target_.Module->ExecCommand(Text, 0, 0) == 0) {
        Error = "the module did not take the command \"" + Text + "\"";
        return false;
    }
    return true;
}

bool TScriptDriver::UndoRedo(bool Redo, int Count, std::string& Error) {
    iodata::TIoModule* data = target_.Data;
    const char* what = Redo ? "redo" : "undo";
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
    if (!target_.Show(format, text, Error)) return false;
    if (target_.Out) {
        std::fwrite(text.data(), 1, text.size(), target_.Out);
        std::fflush(target_.Out);
    }
    return true;
}

} // namespace host
