// The script runner on a small window of its own: two grids, a toolbar and a popup menu whose
// handlers record what reaches them, a module that records text commands and a document that
// records host keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/ScriptDriver.h"
#include "app/ScriptParser.h"
#include "common/Dialogs.h"
#include "contract/IntfBQ.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "rtl/IniFile.h"
#include "suite/ProjectDocument.h"
#include "support/TempDir.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Spin.h"
#include "vcl/StdCtrls.h"

namespace {

using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

// Each call becomes one string in commands, in call order, so a test can compare a whole run of
// calls at once. The option pointers it reads come from the base class and stay under the test's
// control.
class TRecordingModule : public quantor::TIntfBQ {
public:
    int ExecCommand(const std::string& Cmd, std::intptr_t, std::intptr_t) override {
        // The command is kept byte for byte, which is how the tests can see that a quoted " calc "
        // arrives with its spaces and its case.
        commands.push_back(Cmd);
        // The test picks the reply through answer: 1 counts as taken, and 0 makes the driver fail
        // the line as refused.
        return answer;
    }
    // What the option dialog's two phases see: the option as it is now and as it was.
    void OptionsChanged(int Phase, quantor::TProjectOptions* Old) override {
        // Missing options or a missing store read as "none", while a store without the key reads
        // as "-", so the two situations stay distinct in the record.
        auto read = [](quantor::TProjectOptions* o) {
            return o && o->Store() ? o->Store()->ReadString("Precision", "Total", "-") : std::string("none");
        };
        // Both sets are read during the call, so the string fixes their values at that phase. With
        // Total going from 2 to 1, phase 0 gives "options 0 now 1 was 2 user -".
        commands.push_back("options " + std::to_string(Phase) + " now " + read(ProjectOptions) + " was " +
                           read(Old) + " user " +
                           (UserOptions && UserOptions->Store()
                                ? UserOptions->Store()->ReadString("RootCaption", "120", "-")
                                : std::string("none")));
    }
    void SumFormworkSupport() override { commands.push_back("SumFormworkSupport"); }
    // Mode 3 is the one that answers false, which lets a test see both results printed by the
    // script's call command.
    bool ClearPrices(int Mode) override {
        commands.push_back("ClearPrices " + std::to_string(Mode));
        return Mode != 3;
    }
    // Run does not clear this list, unlike events, so an expectation on it covers every script the
    // test has run so far.
    std::vector<std::string> commands;
    int answer = 1;
};

// Tests change the handlers or the target first and then call Run, which creates the driver on
// first use. After a later change to the target they reset the driver, so that the next Run starts
// a new one.
class ScriptDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.Name = "BQMainForm";
        bill = Grid("tlBQ", "tlcBQ");
        detail = Grid("tlRation", "tlcRation");
        // The bill: root R with 01 (child 0101) and 02.
        TdxTreeListNode* root = Row(bill->Add(), "", "单位工程");
        // Row returns the row it filled, so the inner call makes 01 under the root and the outer
        // one makes 0101 under 01. By position these are 1/1 and 1/1/1.
        Row(Row(root->AddChild(), "01", "土方工程")->AddChild(), "0101", "平整场地");
        Row(root->AddChild(), "02", "砌筑工程");
        Row(detail->Add(), "A1-1", "人工平整场地");

        // Clearing allow refuses the edit before an editor opens. The event is recorded first, so
        // a refused attempt still shows up in events.
        bill->OnEditing = [this](TdxTreeList*, TdxTreeListNode* row, bool& allow) {
            events.push_back("editing " + row->Strings(0));
            // The root row's cells are locked.
            if (row->Parent() == nullptr) allow = false;
        };
        bill->OnEditChange = [this](TdxTreeList* g) { events.push_back("change " + g->EditingText()); };
        // The cell already holds the new text when this runs, so the record shows what was
        // written: typing 12.5 into the quantity of 01 gives "edited 01 2=12.5".
        bill->OnEdited = [this](TdxTreeList* g, TdxTreeListNode* row) {
            const int column = g->FocusedColumnIndex();
            events.push_back("edited " + row->Strings(0) + " " + std::to_string(column) + "=" +
                             row->Strings(column));
            // The error box is raised from inside the commit, so the driver has to connect a
            // message shown in a nested handler with the script line that caused it.
            if (row->Strings(column) == "bad") common::ShowErrorMsg("工程量不正确");
        };
        // The shift argument and the application's keyboard state are recorded side by side,
        // because handlers may consult either. For Ctrl+B both are 4, giving "grid key 66/4 held
        // 4".
        bill->OnKeyDown = [this](TdxTreeList*, int& key, treelist::TShiftState shift) {
            events.push_back("grid key " + std::to_string(key) + "/" + std::to_string(shift) + " held " +
                             std::to_string(vcl::Application->KeyboardState()));
            // The key is passed by reference, and setting it to 0 tells the grid that it has been
            // used up.
            if (key == 'S') key = 0; // the handler takes S itself
        };
        bill->OnClick = [this](TdxTreeList* g) { events.push_back("click " + g->Name); };
        detail->OnClick = [this](TdxTreeList* g) { events.push_back("click " + g->Name); };

        auto* bar = vcl::Make<tbx::TTBXToolbar>(&window);
        bar->Name = "tbxTop";
        // The popup menu's btnAddBranch has this same caption, so the caption alone is ambiguous
        // and a script must use the name.
        addBranch = Item(bar->Items(), "btnAddBranch2", "插入分部");
        auto* submenu = Item<tbx::TTBXSubmenuItem>(bar->Items(), "btnInsert", "插入");
        // The accelerator mark and the trailing dots are there to be stripped: a script finds this
        // item as 插入清单(Q).
        addBq = Item(*submenu, "btnAddBq2", "插入清单(&Q)...");
        submenu->OnPopup = [this](tbx::TTBCustomItem*, bool) { events.push_back("popup btnInsert"); };

        menu = vcl::Make<tbx::TTBXPopupMenu>(&window);
        menu->Name = "pmBq";
        auto* insert = Item<tbx::TTBXSubmenuItem>(menu->Items(), "mnuInsert", "插入");
        menuBranch = Item(*insert, "btnAddBranch", "插入分部");
        menuDelete = Item(menu->Items(), "btnBqDelete", "删除");
        // The menu sets its items' states when it opens, for the row it was opened on.
        menu->OnPopup = [this](vcl::TComponent*) {
            events.push_back("popup pmBq");
            TdxTreeListNode* row = bill->FocusedNode();
            // The state is worked out anew at each opening, so it is right for the focused row
            // only once the menu has been opened. The root has no parent and gets a disabled item,
            // and so does an empty focus.
            menuDelete->SetEnabled(row && row->Parent() != nullptr);
        };
        // Starting enabled means that a "disabled" answer can come only from the popup handler,
        // which proves that the driver opened the menu before checking the item.
        menuDelete->SetEnabled(true);

        // This leaves key unchanged, so the same key goes on to the grid and a test can compare
        // the order of the two records.
        document.OnModuleKeyDown = [this](vcl::TComponent*, std::uint16_t& key, suite::TShiftState shift) {
            events.push_back("host key " + std::to_string(key) + "/" + std::to_string(shift));
        };

        target.Window = &window;
        target.Module = &module;
        target.Document = &document;
        // The test keeps its own handle to each temporary file, so Read can fetch what the driver
        // wrote through the target.
        target.Log = log = std::tmpfile();
        target.Out = out = std::tmpfile();
        // The format is ignored and the text carries a running number, so the output shows how
        // often and in what order the driver asked for a bill.
        target.Show = [this](host::TBillFormat, std::string& text, std::string&) {
            text = "bill " + std::to_string(++shown) + "\n";
            return true;
        };
        target.Save = [this](std::string&) {
            events.push_back("save");
            return true;
        };
    }
    void TearDown() override {
        std::fclose(log);
        std::fclose(out);
    }

    // Both grids get the same four columns, at indexes 0 to 3, and differ just in the prefix of
    // the column names. The quantity is therefore column 2 in either grid, which is the number the
    // edited events show.
    TdxTreeList* Grid(const char* name, const std::string& prefix) {
        auto* g = vcl::Make<TdxTreeList>(&window);
        g->Name = name;
        g->CreateColumn(prefix + "Code")->SetCaption("编码");
        g->CreateColumn(prefix + "Name")->SetCaption("名称");
        g->CreateColumn(prefix + "Quantity")->SetCaption("工程量");
        g->CreateColumn(prefix + "Remark")->SetCaption("名称"); // a second column of that caption
        return g;
    }
    // Fills the code and the name and leaves quantity and remark empty, so a later empty string
    // there means that nothing was written. Returning the row allows nested calls.
    static TdxTreeListNode* Row(TdxTreeListNode* row, const std::string& code, const std::string& name) {
        row->SetValues(0, rtl::Variant(code));
        row->SetValues(1, rtl::Variant(name));
        return row;
    }
    // The item type is a parameter because a submenu needs its own class to hold children and to
    // have a popup event. The window owns the item, while parent decides where it appears.
    template <typename T = tbx::TTBXItem>
    T* Item(tbx::TTBCustomItem& parent, const char* name, const char* caption) {
        T* item = vcl::Make<T>(&window);
        item->Name = name;
        item->SetCaption(caption);
        parent.Add(item);
        // The handler keeps the pointer, not a copy of the text, so name must outlive the item.
        // The callers pass string literals, which last for the whole program.
        item->OnClick = [this, name](vcl::TComponent*) { events.push_back(std::string("clicked ") + name); };
        return item;
    }

    // Runs the script text; "" when it ran, else "LINE: message".
    std::string Run(const std::string& script) {
        std::vector<host::TScriptCommand> commands;
        host::TScriptError error;
        // A script that does not parse returns here, before a driver exists, so a parse failure
        // leaves the window and the events untouched.
        if (!host::ParseScript(script, commands, error)) return "parse " + std::to_string(error.Line);
        if (!driver) {
            // The driver stays in place even if Start fails, and a later Run would then skip
            // Start. A test that expects a start failure therefore resets the driver before
            // running again.
            driver = std::make_unique<host::TScriptDriver>(target);
            std::string message;
            if (!driver->Start(message)) return "start: " + message;
        }
        // Cleared after Start and just before the commands, so events holds what this one script
        // caused. The driver itself carries on, with its active grid, focus and open editor.
        events.clear();
        if (driver->RunAll(commands, error)) return "";
        return std::to_string(error.Line) + ": " + error.Message;
    }
    // Returns the whole file from its beginning, however often it is called. The flush pushes out
    // buffered writes first, and reading to the end leaves the position there, so later writes
    // follow the existing text.
    static std::string Read(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string text;
        char buffer[256];
        std::size_t n;
        // The last block is usually shorter than the buffer, so the count from fread, not the
        // buffer size, says how much to append.
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        return text;
    }
    // Asks the driver for its active grid, so the answer follows a grid command. It gives the name
    // column, or "(none)" without a driver or a focused row.
    std::string Focused() const {
        TdxTreeListNode* row = driver ? driver->ActiveGrid()->FocusedNode() : nullptr;
        return row ? row->Strings(1) : "(none)";
    }

    // Members are destroyed in reverse order, so with the window, module, document and target
    // declared above the driver, the driver goes before the objects it was given.
    vcl::TForm window;
    TdxTreeList* bill = nullptr;
    TdxTreeList* detail = nullptr;
    tbx::TTBXItem* addBranch = nullptr;
    tbx::TTBXItem* addBq = nullptr;
    tbx::TTBXPopupMenu* menu = nullptr;
    tbx::TTBXItem* menuBranch = nullptr;
    tbx::TTBXItem* menuDelete = nullptr;
    TRecordingModule module;
    suite::TProjectDocument document;
    host::TScriptTarget target;
    std::unique_ptr<host::TScriptDriver> driver;
    std::FILE* log = nullptr;
    std::FILE* out = nullptr;
    // All handlers append to this one list, which is what makes the order between grid, menu,
    // document and host visible to a test.
    std::vector<std::string> events;
    int shown = 0;
};

TEST_F(ScriptDriverTest, FocusFindsRowsByCodeNameAndPathAsAClickWould) {
    // A successful line yields an empty result, and the focused row's name is compared instead. A
    // failing one is compared by its message, so one column of the table serves both kinds of
    // case.
    struct Case {
        const char* line;
        const char* focused; // name of the focused row, or the error
    } cases[] = {
        {"focus code 0101", "平整场地"},
        {"focus code \" 02 \"", "砌筑工程"},
        {"focus name 土方工程", "土方工程"},
        {"focus path 1", "单位工程"},
        {"focus path 1/1/1", "平整场地"},
        {"focus path 1/2", "砌筑工程"},
        {"focus code 9999", "1: no row has the code \"9999\""},
        {"focus path 1/3", "1: no row at 1 has position 3 (there are 2)"},
        {"focus path 2", "1: no row at the top has position 2 (there is 1)"},
    };
    // All cases share one driver and one window. The quoted " 02 " finds row 02, so blanks around
    // a code do not matter to focus, and path 1/1/1 goes from the root to 01 and on to 0101.
    for (const Case& c : cases) {
        const std::string result = Run(c.line);
        EXPECT_EQ(result.empty() ? Focused() : result, c.focused) << c.line;
    }
    // A row inside a collapsed division is made visible, focused, selected and clicked.
    bill->FullCollapse();
    ASSERT_EQ(Run("focus code 0101"), "");
    TdxTreeListNode* row = bill->FocusedNode();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->IsVisible());
    // The selection is compared as a whole list, so a row left selected by an earlier case would
    // fail here.
    EXPECT_EQ(bill->SelectedNodes(), std::vector<TdxTreeListNode*>{row});
    EXPECT_TRUE(bill->GridHasFocus());
    EXPECT_EQ(events, std::vector<std::string>{"click tlBQ"});
}

TEST_F(ScriptDriverTest, TypeEditsACellThroughTheGridsEditingEvents) {
    ASSERT_EQ(Run("focus code 01\ntype quantity 12.5"), "");
    // The order matters to handlers that can refuse a cell: permission comes first, then the
    // change of the editor's text, then the committed value.
    EXPECT_EQ(events,
              (std::vector<std::string>{"click tlBQ", "editing 01", "change 12.5", "edited 01 2=12.5"}));

    // Columns by caption, by name and by alias reach the same cell kinds.
    ASSERT_EQ(Run("type 工程量 7\ntype tlcBQName 场地\ntype qty 8"), "");
    // The caption 工程量 and the alias qty both lead to column 2, so the 8 replaces the 7 written two
    // commands earlier.
    EXPECT_EQ(bill->FocusedNode()->Strings(2), "8");
    EXPECT_EQ(bill->FocusedNode()->Strings(1), "场地");

    // A refused cell is an error, and nothing is written.
    EXPECT_EQ(Run("focus path 1\ntype quantity 3"),
              "2: the cell \"quantity\" of the focused row cannot be edited");
    EXPECT_EQ(bill->Items(0)->Strings(2), "");
    // Columns 1 and 3 share this caption. The driver does not pick the first but lists both names,
    // so the script's author can choose.
    EXPECT_EQ(Run("type 名称 x"), "1: several columns have the caption \"名称\": tlcBQName tlcBQRemark");
    EXPECT_EQ(Run("type width 3"), "1: the grid has no column \"width\"");
}

TEST_F(ScriptDriverTest, AnOpenEditorCommitsOnEnterDropsOnEscAndCommitsWhenTheUserTurnsAway) {
    // Esc closes the editor without a commit, so the 5 is lost and the cell keeps its earlier
    // empty text.
    ASSERT_EQ(Run("focus code 02\nedit quantity\ntext 5\npress Esc"), "");
    EXPECT_EQ(bill->FocusedNode()->Strings(2), "");
    EXPECT_FALSE(bill->Editing());

    ASSERT_EQ(Run("edit quantity\ntext 6\npress Enter"), "");
    EXPECT_EQ(bill->FocusedNode()->Strings(2), "6");

    // Any command but text and press leaves the cell: the editor commits first.
    ASSERT_EQ(Run("edit quantity\ntext 9\nhost CALC"), "");
    EXPECT_EQ(bill->FocusedNode()->Strings(2), "9");
    // The host command is recorded in the module's list, not here, so the commit is the last entry
    // in events.
    EXPECT_EQ(events.back(), "edited 02 2=9");
    // The editor was closed by the commit in the previous script. Editor state lasts from one Run
    // to the next, so without that commit this text would have found a cell.
    EXPECT_EQ(Run("text 1"), "1: no cell editor is open (edit COLUMN opens one)");
}

TEST_F(ScriptDriverTest, KeysReachTheHostKeysThenTheGridThenTheGridsOwnKeys) {
    // Ctrl+B arrives as key 66 with shift 4: first at the document's host keys, then at the grid,
    // with the modifier held meanwhile.
    ASSERT_EQ(Run("focus code 01\npress Ctrl+B"), "");
    EXPECT_EQ(events, (std::vector<std::string>{"click tlBQ", "host key 66/4", "grid key 66/4 held 4"}));
    // The modifier is released once the key is done. Left at 4, it would make later clicks and
    // keys look as if Ctrl were still down.
    EXPECT_EQ(vcl::Application->KeyboardState(), 0);

    // Down and Up move the focus the way the grid does; a key the handler takes does not.
    bill->FullExpand();
    ASSERT_EQ(Run("press Down"), "");
    EXPECT_EQ(Focused(), "平整场地");
    // From 0101 the first Down reaches 02, the last row. The second Down has nowhere to go and
    // stays there, and Up returns to 0101.
    ASSERT_EQ(Run("press Down Down Up"), "");
    EXPECT_EQ(Focused(), "平整场地");
    // The grid's key handler sets S to 0, so the key has no further effect and the editor stays
    // open with its 4 until Return commits it.
    ASSERT_EQ(Run("edit quantity\ntext 4\npress S"), "");
    EXPECT_TRUE(bill->Editing());
    ASSERT_EQ(Run("press Return"), "");
    EXPECT_EQ(bill->FocusedNode()->Strings(2), "4");
}

TEST_F(ScriptDriverTest, ClickOpensTheMenusOnTheWayAndRefusesDisabledItems) {
    // This item sits directly on the toolbar, so no menu opens on the way and the click is the
    // sole event.
    ASSERT_EQ(Run("click btnAddBranch2"), "");
    EXPECT_EQ(events, std::vector<std::string>{"clicked btnAddBranch2"});

    // The item is inside a submenu, which has to open first because its popup handler may change
    // the states of its children.
    ASSERT_EQ(Run("click btnAddBq2"), "");
    EXPECT_EQ(events, (std::vector<std::string>{"popup btnInsert", "clicked btnAddBq2"}));
    // A unique caption names an item too, without its accelerator mark and ellipsis.
    ASSERT_EQ(Run("click 插入清单(Q)"), "");
    EXPECT_EQ(events.back(), "clicked btnAddBq2");

    // The popup menu opens on the active grid and sets its states for the focused row.
    ASSERT_EQ(Run("focus code 01\nclick btnBqDelete"), "");
    EXPECT_EQ(events, (std::vector<std::string>{"click tlBQ", "popup pmBq", "clicked btnBqDelete"}));
    // The grid is handed over as the menu's popup component, so a handler can tell what the menu
    // was opened on.
    EXPECT_EQ(menu->PopupComponent(), bill);
    EXPECT_EQ(Run("focus path 1\nclick btnBqDelete"), "2: \"btnBqDelete\" (删除) is disabled");
    // The menu did open, and its handler disabled the item for the root row. With the popup as the
    // last event, no click followed.
    EXPECT_EQ(events.back(), "popup pmBq");

    addBranch->SetVisible(false);
    EXPECT_EQ(Run("click btnAddBranch2"), "1: \"btnAddBranch2\" (插入分部) is hidden");
    addBranch->SetVisible(true);
    // One item is on the toolbar and the other in the popup menu's submenu, so the search for a
    // caption covers both places before it decides that the caption is unique.
    EXPECT_EQ(Run("click 插入分部"),
              "1: several items have the caption \"插入分部\": btnAddBranch2 btnAddBranch; name one of them");
    EXPECT_EQ(Run("click btnNothing"), "1: the window has no toolbar or menu item \"btnNothing\"");
}

TEST_F(ScriptDriverTest, HostCommandsGoToTheModuleAndARefusalFails) {
    ASSERT_EQ(Run("host MOVEUP\nhost \" calc \""), "");
    EXPECT_EQ(module.commands, (std::vector<std::string>{"MOVEUP", " calc "}));
    // A reply of 0 is the module's refusal, and the driver turns it into an error of the line that
    // sent the command.
    module.answer = 0;
    EXPECT_EQ(Run("host CALC"), "1: the module did not take the command \"CALC\"");
}

TEST_F(ScriptDriverTest, AnErrorBoxFailsItsLineAndStopsTheScript) {
    EXPECT_EQ(Run("focus code 01\ntype quantity bad\nsave"), "2: the module reports: 工程量不正确");
    EXPECT_EQ(std::count(events.begin(), events.end(), "save"), 0);

    // Questions are answered as the script says and written to the log with their line.
    target.LogPrefix = "s.tqs";
    // With the prefix set and the driver reset, the next Run starts a driver under that prefix,
    // which then stands before the line number of each log entry.
    driver.reset();
    bill->OnEdited = [](TdxTreeList*, TdxTreeListNode*) { common::ShowQueryMsg("确实要删除吗？"); };
    ASSERT_EQ(Run("focus code 01\ntype quantity 1\nanswer yes\ntype quantity 2"), "");
    EXPECT_NE(
        Read(log).find(
            "s.tqs:2: [query] 确认: 确实要删除吗？ -> no\ns.tqs:4: [query] 确认: 确实要删除吗？ -> yes\n"),
        std::string::npos)
        << Read(log);
}

TEST_F(ScriptDriverTest, GridSwitchesTheRowsAndColumnsCommandsActOn) {
    // A1-1 exists in the detail grid alone, so finding it proves that the grid command changed
    // where rows are looked up, and the typed 3 lands in that grid.
    ASSERT_EQ(Run("focus code 01\ngrid detail\nfocus code A1-1\ntype quantity 3"), "");
    EXPECT_EQ(detail->Items(0)->Strings(2), "3");
    EXPECT_TRUE(detail->GridHasFocus());
    EXPECT_FALSE(bill->GridHasFocus());
    // This is a new script but the same driver, so the detail grid is still active and the bill's
    // 01 is not found.
    EXPECT_EQ(Run("focus code 01"), "1: no row has the code \"01\"");
    ASSERT_EQ(Run("grid bill\nfocus code 01"), "");
}

TEST_F(ScriptDriverTest, ShowPrintsAndSaveCallsTheHost) {
    ASSERT_EQ(Run("show\nsave\nshow json"), "");
    // The save between the two prints leaves no trace in the output, and the json form goes
    // through the same Show callback, hence "bill 2".
    EXPECT_EQ(Read(out), "bill 1\nbill 2\n");
    EXPECT_EQ(events, std::vector<std::string>{"save"});
    target.Save = [](std::string& error) {
        error = "the disk is full";
        return false;
    };
    driver.reset();
    EXPECT_EQ(Run("show\nsave\nshow"), "2: the disk is full");
}

TEST_F(ScriptDriverTest, UndoAndRedoStepThroughTheDataModule) {
    testsupport::TempDir dir;
    iodata::TIoModule data;
    ASSERT_TRUE(data.CreateProject(dir.File("p.qdb")));
    auto* table = data.GetIoTable<iodata::TBQItemTable>();
    ASSERT_NE(table, nullptr);
    std::string id;
    for (const char* name : {"a", "b"}) {
        // Each item is saved inside its own undo step, so the history holds two steps, and one
        // undo removes b while a remains.
        ASSERT_TRUE(data.BeginUndo(nullptr, 120, name));
        auto item = table->NewItem();
        item->ParentID = "0";
        item->Name = name;
        ASSERT_TRUE(table->SaveItem(*item));
        ASSERT_TRUE(data.EndUndo());
        // After the loop this holds the ID of b, the item that the first undo takes away and a
        // redo brings back.
        id = item->ID;
    }
    target.Data = &data;
    ASSERT_EQ(Run("undo"), "");
    EXPECT_EQ(table->LoadItem(id), nullptr);
    // The redo restores b, then two undos remove b and a, which leaves nothing to undo and two
    // steps to redo.
    ASSERT_EQ(Run("redo\nundo 2"), "");
    EXPECT_FALSE(data.CanUndo());
    // The two available steps are carried out before the third fails. They are not rolled back,
    // which is why b can be loaded again below.
    EXPECT_EQ(Run("redo 3"), "1: nothing to redo after 2 steps");
    ASSERT_NE(table->LoadItem(id), nullptr);
    EXPECT_EQ(table->LoadItem(id)->Name, "b");

    // Without a data module the message is the same as for an empty history, so a script needs no
    // special case for it.
    target.Data = nullptr;
    driver.reset();
    EXPECT_EQ(Run("undo"), "1: nothing to undo");
}

TEST_F(ScriptDriverTest, AWindowWithoutABillGridIsRefused) {
    vcl::TForm empty;
    // This window has no components at all, so Start fails before any command runs, and the save
    // in the script has no effect.
    target.Window = &empty;
    EXPECT_EQ(Run("save"), "start: the module's window has no bill grid");
    target.Window = nullptr;
    // The failed driver is still held, and without this reset the next Run would go straight to
    // the commands instead of reporting the missing window.
    driver.reset();
    EXPECT_EQ(Run("save"), "start: the module has no window");
}

TEST_F(ScriptDriverTest, SelectSelectsSeveralRowsAsCtrlClickAndFocusesTheFirst) {
    bill->FullCollapse();
    ASSERT_EQ(Run("select code 02 0101 01"), "");
    // The focus goes to the first row named in the command, not to the one clicked last or the one
    // highest in the grid.
    EXPECT_EQ(Focused(), "砌筑工程");
    std::vector<std::string> selected;
    for (TdxTreeListNode* row : bill->SelectedNodes())
        selected.push_back(row->Strings(0));
    // The selection keeps the order of the command. In the grid's own order it would be 01, 0101,
    // 02.
    EXPECT_EQ(selected, (std::vector<std::string>{"02", "0101", "01"}));
    // One click event per row, because each row is clicked as a user would click it. Row 0101 is
    // reached although the grid was collapsed.
    EXPECT_EQ(events, (std::vector<std::string>{"click tlBQ", "click tlBQ", "click tlBQ"}));
    EXPECT_EQ(vcl::Application->KeyboardState(), 0);

    // A later click selects one row again; a missing row selects nothing new.
    ASSERT_EQ(Run("focus code 01"), "");
    EXPECT_EQ(bill->SelectionCount(), 1);
    EXPECT_EQ(Run("select code 01 9999"), "1: no row has the code \"9999\"");
    // A command naming two rows cannot be met by a grid that selects one at a time, so it fails
    // instead of leaving just one of them selected.
    bill->MultiSelect = false;
    EXPECT_EQ(Run("select path 1 1/1"), "1: the grid \"tlBQ\" selects one row at a time");
}

TEST_F(ScriptDriverTest, AnswerFileChoosesTheNextFileDialogOnceFromTheScriptsFolder) {
    target.ScriptFolder = "/work/scripts";
    std::vector<std::string> chosen;
    // Each click asks for a file twice, first to open and then to save. One answer can serve only
    // the first, so the second shows whether an answer is used up.
    addBranch->OnClick = [&](vcl::TComponent*) {
        // The name starts with a value so that a cancelled dialog can be seen to leave it alone.
        std::string name = "initial.sbq";
        const bool ok = common::ExecOpenDlg("*.sbq", "sbq", "", name, "打开模板");
        chosen.push_back(ok ? name : "cancelled " + name);
        std::string saved;
        chosen.push_back(common::ExecSaveDlg("*.sbq", "sbq", "", saved, "另存") ? saved : "cancelled");
    };
    ASSERT_EQ(Run("answer file ../data/模板.sbq\nclick btnAddBranch2\n"
                  "answer file /abs/x.sbq\nanswer file cancel\nclick btnAddBranch2\n"
                  "answer file out\nclick btnAddBranch2"),
              "");
    // The relative path is joined to the script folder and its ".." resolved, giving /work/data.
    // In the second click the later cancel replaces /abs/x.sbq, and in the third the plain name
    // "out" lands in the folder itself. Each save dialog finds no answer left and is cancelled.
    EXPECT_EQ(chosen, (std::vector<std::string>{"/work/data/模板.sbq", "cancelled", "cancelled initial.sbq",
                                                "cancelled", "/work/scripts/out", "cancelled"}));
    EXPECT_NE(Read(log).find("[open dialog] 打开模板 -> /work/data/模板.sbq"), std::string::npos)
        << Read(log);
}

// A small modal form of the module: edits, a memo, check boxes, radio buttons, a grid, combo
// boxes, a spin edit and the two buttons.
struct TFormFixture {
    // The form belongs to the given owner and the controls belong to the form, so this structure
    // keeps plain pointers and frees nothing.
    explicit TFormFixture(vcl::TComponent& owner) : form(vcl::Make<vcl::TForm>(&owner)) {
        form->Name = "frmOptions";
        form->SetCaption("选项");
        name = Control<vcl::TEdit>("edtName");
        note = Control<vcl::TMemo>("memNote");
        round = Control<vcl::TCheckBox>("chkRound");
        round->SetCaption("四舍五入(&R)");
        a = Control<vcl::TRadioButton>("rbA");
        b = Control<vcl::TRadioButton>("rbB");
        b->SetCaption("按清单");
        // The first button starts checked, so a test that checks the second can see the first one
        // being cleared.
        a->SetChecked(true);
        grid = Control<TdxTreeList>("tlRates");
        grid->CreateColumn("tlcName");
        grid->CreateColumn("tlcRate");
        grid->Add()->SetValues(0, rtl::Variant("人工"));
        grid->Add()->SetValues(0, rtl::Variant("材料"));
        locked = Control<vcl::TEdit>("edtLocked");
        locked->SetReadOnly(true);
        unit = Control<vcl::TComboBox>("cboUnit");
        // This style restricts the box to its list, while the other combo box also accepts typed
        // text. The tests need both, since the same setting is refused by one and taken by the
        // other.
        unit->SetStyle(vcl::csDropDownList);
        unit->SetItems({"m", "m2", "m3"});
        spec = Control<vcl::TComboBox>("cboSpec");
        spec->SetItems({"C20", "C30"});
        count = Control<vcl::TSpinEdit>("spnCount");
        // The limits are set before the value, so 1 is already within the range when it is
        // assigned. The tests try 1 and 10 as the ends and 0 and 11 just outside.
        count->SetMinValue(1);
        count->SetMaxValue(10);
        count->SetValue(1);
        ok = Control<vcl::TButton>("btnOK");
        ok->SetModalResult(vcl::mrOk);
        ok->SetDefault(true);
        cancel = Control<vcl::TButton>("btnCancel");
        cancel->SetCancel(true); // the role, not the result, names it
    }
    // The form is made both owner and parent: the owner governs lifetime, and the parent places
    // the control on the form.
    template <typename T> T* Control(const char* n) {
        T* c = vcl::Make<T>(form);
        c->Name = n;
        c->SetParent(form);
        return c;
    }
    vcl::TForm* form;
    vcl::TEdit* name;
    vcl::TMemo* note;
    vcl::TCheckBox* round;
    vcl::TRadioButton *a, *b;
    TdxTreeList* grid;
    vcl::TEdit* locked;
    vcl::TComboBox *unit, *spec;
    vcl::TSpinEdit* count;
    vcl::TButton *ok, *cancel;
};

TEST_F(ScriptDriverTest, DialogSetsTheNextModalFormsControlsAndPressesItsButton) {
    TFormFixture f(window);
    std::vector<vcl::TModalResult> results;
    // ShowModal returns only when the form closes, so the driver has to fill in and close the form
    // from within this call, using a dialog line given beforehand.
    addBranch->OnClick = [&](vcl::TComponent*) { results.push_back(f.form->ShowModal()); };
    // Quotes enclose the whole setting when its value contains a blank. Grid cells count from 0,
    // so [1,1] is the second row and second column, the empty rate of 材料.
    ASSERT_EQ(Run("dialog ok edtName=土方 \"memNote=两 行\" 四舍五入(R)=1 按清单=1 tlRates[1,1]=12.5\n"
                  "click btnAddBranch2"),
              "");
    EXPECT_EQ(results, std::vector<vcl::TModalResult>{vcl::mrOk});
    EXPECT_EQ(f.name->Text(), "土方");
    EXPECT_TRUE(f.name->Modified()); // typed, as a user types
    EXPECT_EQ(f.note->Text(), "两 行");
    EXPECT_TRUE(f.round->Checked());
    EXPECT_TRUE(f.b->Checked());
    EXPECT_FALSE(f.a->Checked());
    EXPECT_EQ(f.grid->Items(1)->Strings(1), "12.5");

    // Two forms in one command take two dialog lines in turn; Cancel by the button's role.
    addBranch->OnClick = [&](vcl::TComponent*) {
        results.push_back(f.form->ShowModal());
        results.push_back(f.form->ShowModal());
    };
    results.clear();
    ASSERT_EQ(Run("dialog cancel chkRound=0\ndialog ok\nclick btnAddBranch2"), "");
    EXPECT_EQ(results, (std::vector<vcl::TModalResult>{vcl::mrCancel, vcl::mrOk}));
    EXPECT_FALSE(f.round->Checked());

    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"click btnAddBranch2", "1: the module showed the form \"选项\", which no dialog line answers"},
        {"dialog ok edtNothing=1\ndialog ok\nclick btnAddBranch2",
         "3: the form \"选项\" (dialog of line 1): the form has no control \"edtNothing\""},
        {"dialog ok edtLocked=1\ndialog ok\nclick btnAddBranch2",
         "3: the form \"选项\" (dialog of line 1): \"edtLocked\" is read-only"},
        {"dialog ok chkRound=maybe\ndialog ok\nclick btnAddBranch2",
         "3: the form \"选项\" (dialog of line 1): a check box is set to 1 or 0: \"maybe\""},
        {"dialog ok tlRates[5,1]=1\ndialog ok\nclick btnAddBranch2",
         "3: the form \"选项\" (dialog of line 1): the grid \"tlRates\" has no cell [5,1]"},
        {"dialog ok edtName[0,0]=1\ndialog ok\nclick btnAddBranch2",
         "3: the form \"选项\" (dialog of line 1): \"edtName\" is not a grid"},
    };
    for (const Case& c : cases) {
        results.clear();
        driver.reset();
        EXPECT_EQ(Run(c.script), c.error) << c.script;
        // A form the script could not answer is cancelled.
        EXPECT_FALSE(results.empty());
        EXPECT_EQ(results.front(), vcl::mrCancel) << c.script;
    }
}

TEST_F(ScriptDriverTest, DialogChoosesComboItemsByTextOrIndexAndTypesSpinEdits) {
    TFormFixture f(window);
    std::vector<std::string> changes;
    // The handlers record the text as it stands when the event fires, which shows that the new
    // value is already in the control by then.
    f.unit->OnChange = [&](vcl::TComponent*) { changes.push_back("unit " + f.unit->Text()); };
    f.spec->OnChange = [&](vcl::TComponent*) { changes.push_back("spec " + f.spec->Text()); };
    f.count->OnChange = [&](vcl::TComponent*) { changes.push_back("count " + f.count->Text()); };
    std::vector<vcl::TModalResult> results;
    addBranch->OnClick = [&](vcl::TComponent*) { results.push_back(f.form->ShowModal()); };

    // A plain value chooses by text and a value starting with # by index from 0, so #1 in the list
    // C20, C30 gives C30.
    ASSERT_EQ(Run("dialog ok cboUnit=m2 cboSpec=#1 spnCount=7\nclick btnAddBranch2"), "");
    EXPECT_EQ(results, std::vector<vcl::TModalResult>{vcl::mrOk});
    EXPECT_EQ(f.unit->ItemIndex(), 1);
    EXPECT_EQ(f.spec->Text(), "C30");
    EXPECT_EQ(f.count->Value(), 7);
    EXPECT_TRUE(f.count->Modified()); // typed, as a user types
    // Each chosen as a user chooses, so each fires OnChange once.
    EXPECT_EQ(changes, (std::vector<std::string>{"unit m2", "spec C30", "count 7"}));

    // A drop-down takes a text that is no item, typed; the ends of the range are in it.
    ASSERT_EQ(Run("dialog ok \"cboSpec=C25 细石\" cboUnit=#0 spnCount=10\nclick btnAddBranch2"), "");
    EXPECT_EQ(f.spec->Text(), "C25 细石");
    // The typed text matches no item, so the box shows it with no item selected, which is index
    // -1.
    EXPECT_EQ(f.spec->ItemIndex(), -1);
    EXPECT_EQ(f.unit->Text(), "m");
    EXPECT_EQ(f.count->Value(), 10);
    ASSERT_EQ(Run("dialog ok spnCount=1\nclick btnAddBranch2"), "");
    EXPECT_EQ(f.count->Value(), 1);

    const std::string prefix = "3: the form \"选项\" (dialog of line 1): ";
    // Texts must match in case, so M2 is not m2. A value starting with # is read as an index even
    // if it is malformed, so #x is refused instead of being typed into the box that allows free
    // text. With three items the last index is #2, hence #3 fails.
    struct Case {
        const char* setting;
        std::string error;
    } cases[] = {
        {"cboUnit=km", "\"km\" is no choice of \"cboUnit\" (choices: \"m\", \"m2\", \"m3\")"},
        {"cboUnit=M2", "\"M2\" is no choice of \"cboUnit\" (choices: \"m\", \"m2\", \"m3\")"},
        {"cboUnit=#3", "the combo box \"cboUnit\" has no item #3 (it has 3, from #0)"},
        {"cboSpec=#-1", "the combo box \"cboSpec\" has no item #-1 (it has 2, from #0)"},
        {"cboSpec=#x", "the combo box \"cboSpec\" has no item #x (it has 2, from #0)"},
        {"spnCount=11", "\"spnCount\" takes a whole number from 1 to 10: \"11\""},
        {"spnCount=0", "\"spnCount\" takes a whole number from 1 to 10: \"0\""},
        {"spnCount=2.5", "\"spnCount\" takes a whole number from 1 to 10: \"2.5\""},
        {"spnCount=99999999999", "\"spnCount\" takes a whole number from 1 to 10: \"99999999999\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        results.clear();
        changes.clear();
        driver.reset();
        EXPECT_EQ(Run(std::string("dialog ok ") + c.setting + "\ndialog ok\nclick btnAddBranch2"),
                  prefix + c.error);
        // This stops the test on an empty list, because calling front on an empty vector is
        // undefined.
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.front(), vcl::mrCancel);
        EXPECT_TRUE(changes.empty()); // a refused value changes nothing
    }
    // These values come from the last scripts that succeeded, #0 for the unit and 1 for the count,
    // and the refused settings left them alone.
    EXPECT_EQ(f.unit->Text(), "m");
    EXPECT_EQ(f.count->Value(), 1);

    // An empty list names that it has no choices; a read-only spin edit refuses typing.
    f.unit->Clear();
    f.count->SetReadOnly(true);
    // The first entry spells out the pair type because the element type of the list cannot be
    // deduced from a bare braced entry.
    for (const auto& [setting, error] :
         {std::pair<const char*, const char*>{"cboUnit=m", "\"m\" is no choice of "
                                                           "\"cboUnit\" (it has none)"},
          {"spnCount=5", "\"spnCount\" is read-only"}}) {
        driver.reset();
        EXPECT_EQ(Run(std::string("dialog ok ") + setting + "\ndialog ok\nclick btnAddBranch2"),
                  prefix + error);
    }
}

TEST_F(ScriptDriverTest, GridReachesADockedPanelsGridAndFocusControlTakesTheKeyboard) {
    // A panel docked into the window, owning its own grid.
    auto* site = vcl::Make<vcl::TPanel>(&window);
    site->SetParent(&window);
    site->SetDockSite(true);
    vcl::TForm panel;
    // The panel owns this grid, so a search through the window's own components would miss it. It
    // is reached because the panel is docked into the window.
    auto* usage = vcl::Make<TdxTreeList>(&panel);
    usage->Name = "tlResUsage";
    usage->SetParent(&panel);
    usage->CreateColumn("tlcResCode");
    usage->Add()->SetValues(0, rtl::Variant("00010101"));
    panel.ManualDock(site);
    ASSERT_EQ(Run("grid tlResUsage\nfocus code 00010101"), "");
    EXPECT_EQ(driver->ActiveGrid(), usage);
    EXPECT_EQ(usage->FocusedNode(), usage->Items(0));
    EXPECT_EQ(Run("grid tlNothing"), "1: the window and its panels have no grid \"tlNothing\"");

    auto* express = vcl::Make<vcl::TEdit>(&window);
    express->Name = "edtExpress";
    express->SetParent(&window);
    express->SetText("2*3");
    window.Show();
    std::vector<std::string> keys;
    // The text is recorded along with the key, which shows that the typed characters were in the
    // edit before Enter arrived.
    express->OnKeyDown = [&](vcl::TComponent*, vcl::TKey& key, vcl::TShiftState) {
        keys.push_back(std::to_string(key) + " " + express->Text());
    };
    ASSERT_EQ(Run("grid bill\nfocus control edtExpress\ntext 4+5\npress Enter"), "");
    EXPECT_EQ(express->Text(), "4+5"); // entering selected the text; typing replaced it
    EXPECT_EQ(keys, std::vector<std::string>{std::to_string(vcl::VK_RETURN) + " 4+5"});
    EXPECT_EQ(events, std::vector<std::string>{"host key 13/0"}); // the host keys saw it, the grid not
    // The edit keeps the keyboard from one script to the next, and nothing is selected any more,
    // so the 1 is added at the end of 4+5.
    ASSERT_EQ(Run("text 1"), "");
    EXPECT_EQ(express->Text(), "4+51");
    // A row command gives the keyboard back to the grid.
    ASSERT_EQ(Run("focus code 01\nedit quantity\ntext 7\npress Enter"), "");
    EXPECT_EQ(bill->FocusedNode()->Strings(2), "7");
    // The 7 went to the grid's cell editor, so text follows the current keyboard owner and not the
    // control named last.
    EXPECT_EQ(express->Text(), "4+51");
    express->SetReadOnly(true);
    EXPECT_EQ(Run("focus control edtExpress\ntext 1"), "2: \"edtExpress\" is read-only");
    express->SetVisible(false);
    EXPECT_EQ(Run("focus control edtExpress"),
              "1: \"edtExpress\" cannot take the keyboard (it is hidden or disabled)");
    EXPECT_EQ(Run("focus control tlBQ"), "1: the window has no edit or memo \"tlBQ\"");
}

TEST_F(ScriptDriverTest, DragFiresTheGridsDragEventsWithinAndBetweenGrids) {
    // Both grids get the same handlers, so one record format tells which grid started a drag,
    // which one received it and how it ended.
    auto record = [this](TdxTreeList* g) {
        g->OnStartDrag = [this](TdxTreeList* s, void*&) {
            std::string rows;
            for (TdxTreeListNode* r : s->SelectedNodes())
                rows += " " + r->Strings(0);
            events.push_back("start " + s->Name + rows);
        };
        g->OnDragOver = [this](TdxTreeList* t, vcl::TComponent* src, int x, int y, treelist::TDragState,
                               bool& accept) {
            // A drop is accepted only over a row. The drop handler relies on this when it reads
            // the row at the same point without a null check.
            accept = t->GetNodeAt(x, y) != nullptr;
            (void)src;
        };
        g->OnDragDrop = [this](TdxTreeList* t, vcl::TComponent* src, int x, int y) {
            // The cast holds because both drags in this test start from a grid. The Ctrl state is
            // read at the moment of the drop, where a handler would tell copying from moving.
            events.push_back("drop " + static_cast<TdxTreeList*>(src)->Name + " on " + t->Name + " " +
                             t->GetNodeAt(x, y)->Strings(0) + " ctrl " +
                             std::to_string((vcl::Application->KeyboardState() & vcl::ssCtrl) != 0));
        };
        g->OnEndDrag = [this](TdxTreeList* s, vcl::TComponent* t, int, int) {
            // The target is null when the drop was refused, so the source grid learns the outcome
            // here without asking the target.
            events.push_back("end " + s->Name + (t ? " dropped" : " refused"));
        };
    };
    record(bill);
    record(detail);
    bill->FullCollapse();
    // Row 02 is already part of the selection, so grabbing it drags both rows, in selection order:
    // 0101, then 02.
    ASSERT_EQ(Run("select code 0101 02\ndrag code 02 to 01 ctrl"), "");
    // Selecting the rows adds click events first, so just the last three entries are compared.
    EXPECT_EQ(
        std::vector<std::string>(events.end() - 3, events.end()),
        (std::vector<std::string>{"start tlBQ 0101 02", "drop tlBQ on tlBQ 01 ctrl 1", "end tlBQ dropped"}));
    EXPECT_EQ(vcl::Application->KeyboardState(), 0);

    // A row outside the selection is selected alone when grabbed; onto the other grid.
    ASSERT_EQ(Run("drag code 01 to detail A1-1"), "");
    EXPECT_EQ(
        std::vector<std::string>(events.end() - 3, events.end()),
        (std::vector<std::string>{"start tlBQ 01", "drop tlBQ on tlRation A1-1 ctrl 0", "end tlBQ dropped"}));

    detail->OnDragOver = [](TdxTreeList*, vcl::TComponent*, int, int, treelist::TDragState, bool& accept) {
        accept = false;
    };
    EXPECT_EQ(Run("drag code 01 to detail A1-1"),
              "1: the grid \"tlRation\" did not take the rows dropped on A1-1");
    // The source grid still gets its end event after a refusal, which lets it clear whatever it
    // set up when the drag began.
    EXPECT_EQ(events.back(), "end tlBQ refused");
    // The target row is looked up in the grid named in the command. Code 01 exists in the bill,
    // but the detail grid has no such row.
    EXPECT_EQ(Run("drag code 01 to detail 01"), "1: no row has the code \"01\"");
}

TEST_F(ScriptDriverTest, OptionRunsTheTwoPhasesWithTheOptionsAsTheyWere) {
    rtl::TMemIniFile projectStore, userStore;
    projectStore.WriteString("Precision", "Total", "2");
    quantor::TProjectOptions project(&projectStore);
    quantor::TUserOptions user(&userStore);
    module.ProjectOptions = &project;
    module.UserOptions = &user;
    // The first two commands name no store, and the driver sorts them itself: Precision to the
    // project and RootCaption to the user. The third says user outright.
    ASSERT_EQ(Run("option Precision Total 1\noption RootCaption 120 工程\noption user Decomp Mate 1"), "");
    // Each command produces phase 0 and phase 1, both with the new value in place and the old
    // project options at hand. Total goes from 2 to 1 in the first command, so the following pairs
    // show 1 on both sides.
    EXPECT_EQ(module.commands, (std::vector<std::string>{
                                   "options 0 now 1 was 2 user -", "options 1 now 1 was 2 user -",
                                   "options 0 now 1 was 1 user 工程", "options 1 now 1 was 1 user 工程",
                                   "options 0 now 1 was 1 user 工程", "options 1 now 1 was 1 user 工程"}));
    EXPECT_EQ(projectStore.ReadString("RootCaption", "120", "-"), "-"); // a user option
    EXPECT_EQ(userStore.ReadString("Decomp", "Mate", "-"), "1");
    module.ProjectOptions = nullptr;
    EXPECT_EQ(Run("option Precision Total 1"), "1: the module has no project options");
}

TEST_F(ScriptDriverTest, CallRunsAContractOperationByNameAndPrintsItsAnswer) {
    // Operation names are matched without regard to case, and the output uses the contract's
    // spelling, so clearprices prints as ClearPrices.
    ASSERT_EQ(Run("call SumFormworkSupport\ncall clearprices 2\ncall ClearPrices 3\ncall GetModuleID"), "");
    // An operation without a result prints "done", a boolean prints as a word and a number as
    // digits, so each call leaves one line of output.
    EXPECT_EQ(Read(out),
              "SumFormworkSupport: done\nClearPrices: true\nClearPrices: false\nGetModuleID: 120\n");
    EXPECT_EQ(module.commands,
              (std::vector<std::string>{"SumFormworkSupport", "ClearPrices 2", "ClearPrices 3"}));
}

TEST_F(ScriptDriverTest, ExpectComparesACellAsTheBillPrintsIt) {
    // The callback supplies a finished bill, so the test needs no project data. The levels alone
    // define the tree: path 1 is the root, 1/1 is 0101, 1/1/1 is the row 010101001001 and 1/2 is
    // 0102.
    target.Bill = [](host::TBill& bill, host::TBillDigits& digits, std::string&) {
        digits = {};
        auto row = [](int level, const char* kind, const char* code, const char* name) {
            host::TBillRow r;
            r.Level = level;
            r.KindName = kind;
            r.Code = code;
            r.Name = name;
            return r;
        };
        bill.Rows = {row(0, "", "", "单位工程"), row(1, "分部", "0101", "土石方工程"),
                     row(2, "清单", "010101001001", "平整场地"), row(1, "分部", "0102", "砌筑工程")};
        bill.Rows[2].Quantity = 120;
        bill.Rows[2].Price = 5.8;
        bill.Rows[0].Total = 2568.9;
        return true;
    };
    // Row and column may come in either order. Numbers are compared by value, so 2568.9 matches
    // the printed 2568.90, and an empty cell is expected with "".
    ASSERT_EQ(Run("expect ROOT total 2568.90\nexpect total ROOT 2568.9\nexpect 010101001001 kind 清单\n"
                  "expect name:平整场地 quantity 120.000\nexpect path:1/2 name 砌筑工程\n"
                  "expect path:1/1/1 price 5.80\nexpect 0101 unit \"\""),
              "");
    // The value 5.8O ends in a letter, so it is not a number and differs from 5.80 as text. A name
    // must match in full, not just at its start. Path 1/1/2 fails because 0101 has a single child.
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"expect ROOT total 2568.91", "1: the total of ROOT is \"2568.90\", not \"2568.91\""},
        {"expect 010101001001 price 5.8O", "1: the price of 010101001001 is \"5.80\", not \"5.8O\""},
        {"expect 0101 name 土石方", "1: the name of 0101 is \"土石方工程\", not \"土石方\""},
        {"expect 9999 total 0", "1: the printed bill has no row 9999"},
        {"expect path:1/3 total 0", "1: the printed bill has no row path:1/3"},
        {"expect path:1/1/2 total 0", "1: the printed bill has no row path:1/1/2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.line), c.error) << c.line;
}

} // namespace
