#pragma once
// Carries out the commands of a script (ScriptParser.h) on the module's window the way a user
// would: rows are focused by a click (the grid takes the input focus, the row is focused and
// selected, the click event fires), cells are edited through the grid's editor (the editing
// event, which may refuse; the typed text with the edit-change event; the commit with the
// validate and edited events), toolbar and menu items are clicked after their menus were
// opened (so that their handlers set the enabled states), keys go to the module's host keys
// and then to the focused grid, text commands go to the module's command slot, undo and redo
// to the project's data module.
//
// While the driver lives it answers the module's message boxes: an error box fails the
// command that caused it; information boxes and questions are written to the log, and
// questions are answered as the last `answer` said (no, or cancel where offered, at first).
// File dialogs are answered by the pending `answer file` (once; cancelled without one), and
// modal forms by the pending `dialog` lines, in turn: the controls are set as a user sets
// them and the OK or Cancel button is pressed. A modal form without a pending `dialog`, or a
// control it lacks, fails the command that showed the form.
//
// Errors: Start and Run answer false with a message (without the line number); RunAll stops
// at the first failing command and gives its line.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/BillPrinter.h"
#include "app/ScriptParser.h"

namespace iodata {
class TIoModule;
}
namespace quantor {
class TIntfMod;
}
namespace suite {
class TProjectDocument;
}
namespace treelist {
class TdxTreeList;
class TdxTreeListColumn;
class TdxTreeListNode;
} // namespace treelist
namespace vcl {
class TComponent;
class TCustomEdit;
class TForm;
class TModalRunnerScope;
} // namespace vcl

namespace host {

// What the script acts on. Window is required; the others may be missing, and the commands
// that need them then fail with a message.
struct TScriptTarget {
    vcl::TComponent* Window = nullptr;            // the module's main window: owns the grids and items
    quantor::TIntfMod* Module = nullptr;          // takes the host's text commands
    suite::TProjectDocument* Document = nullptr;  // its key event carries the host keys
    iodata::TIoModule* Data = nullptr;            // undo and redo
    std::function<bool(std::string& Error)> Save; // the host's save
    std::function<bool(TBillFormat Format, std::string& Text, std::string& Error)> Show;
    // The priced bill as the bill printer collects it, for expect.
    std::function<bool(TBill& Bill, TBillDigits& Digits, std::string& Error)> Bill;
    std::string ScriptFolder; // a relative `answer file` path is taken from here
    std::FILE* Out = stdout;  // what show and call print
    std::FILE* Log = stderr;  // information boxes and questions
    std::string LogPrefix;    // put before each log line, e.g. "demo.tqs"
};

class TScriptDriver {
public:
    explicit TScriptDriver(TScriptTarget Target);
    ~TScriptDriver();
    TScriptDriver(const TScriptDriver&) = delete;
    TScriptDriver& operator=(const TScriptDriver&) = delete;

    // Finds the bill grid ("tlBQ") and the lower list ("tlRation") and puts the input focus
    // into the bill grid. False when the window or its bill grid is missing.
    bool Start(std::string& Error);
    bool Run(const TScriptCommand& Command, std::string& Error);
    bool RunAll(const std::vector<TScriptCommand>& Commands, TScriptError& Error);

    treelist::TdxTreeList* ActiveGrid() const { return active_; }
    // The edit or memo that `focus control` gave the keyboard; nullptr while it is the grid's.
    vcl::TCustomEdit* KeyboardControl() const { return keyboard_; }

private:
    class TDialogs;
    struct TDialogAnswer {
        bool Ok = true;
        std::vector<TDialogSetting> Settings;
        int Line = 0;
    };

    bool Dispatch(const TScriptCommand& Command, std::string& Error);
    bool SelectGrid(const std::string& Which, std::string& Error);
    treelist::TdxTreeList* FindGrid(const std::string& Which, std::string& Error) const;
    treelist::TdxTreeListNode* FindRow(treelist::TdxTreeList& Grid, const std::string& How,
                                       const std::string& Value, std::string& Error) const;
    bool Select(const std::vector<std::string>& Args, std::string& Error);
    bool Drag(const std::vector<std::string>& Args, std::string& Error);
    bool FocusControl(const std::string& Name, std::string& Error);
    bool TypeIntoControl(const std::string& Text, std::string& Error);
    bool PressInControl(const std::string& Key, std::string& Error);
    void RunModal(vcl::TForm& Form);
    bool AnswerForm(vcl::TForm& Form, const TDialogAnswer& Answer, std::string& Error);
    bool SetOption(const std::vector<std::string>& Args, std::string& Error);
    bool SetVariable(const std::string& Name, const std::string& Value, std::string& Error);
    bool Call(const std::vector<std::string>& Args, std::string& Error);
    bool Expect(const std::vector<std::string>& Args, std::string& Error);
    void Print(const std::string& Text);
    void EnterGrid(treelist::TdxTreeList* Grid);
    bool Focus(const std::string& How, const std::string& Value, std::string& Error);
    bool ClickRow(treelist::TdxTreeListNode* Row, std::string& Error);
    treelist::TdxTreeListColumn* FindColumn(const std::string& Name, std::string& Error) const;
    bool OpenEditor(const std::string& Column, std::string& Error);
    bool TypeText(const std::string& Text, std::string& Error);
    bool TypeCell(const std::string& Column, const std::string& Text, std::string& Error);
    bool Press(const std::string& Key, std::string& Error);
    // False, with the reason, when the key belongs to window items that are all disabled.
    bool KeyCommandAvailable(vcl::TShortCut Key, std::string& Error) const;
    bool ClickButton(const std::string& Item, std::string& Error);
    bool Click(const std::string& Item, std::string& Error);
    bool ClickTab(const std::string& Page, std::string& Error);
    bool HostCommand(const std::string& Text, std::string& Error);
    bool UndoRedo(bool Redo, int Count, std::string& Error);
    bool Show(const std::string& Format, std::string& Error);
    // Waits until the file exists (relative: to the script's folder), at most Seconds.
    bool WaitForFile(const std::string& Name, int Seconds, std::string& Error);
    void CommitOpenEditors();

    TScriptTarget target_;
    std::unique_ptr<TDialogs> dialogs_;
    std::vector<TDialogAnswer> pendingForms_;
    std::vector<std::string> formFailures_; // of the forms shown by the running command
    std::unique_ptr<vcl::TModalRunnerScope> modalRunner_;
    vcl::TCustomEdit* keyboard_ = nullptr;
    treelist::TdxTreeList* bill_ = nullptr;
    treelist::TdxTreeList* detail_ = nullptr;
    treelist::TdxTreeList* active_ = nullptr;
};

} // namespace host
