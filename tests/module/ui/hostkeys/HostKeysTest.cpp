// The main window's host keys: the key table, the layout switch, and the keys reaching the
// window through the project document only while the module's page is active.
#include "../../frame/module/ModuleFixture.h"

#include "iodata/IoMemTree.h"
#include "support/FakeSiblings.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/KvSplitter.h"
#include "vcl/Keyboard.h"

#include <ostream>

namespace moduletest {
namespace {

namespace c = quantor::bqcol;
using Item = tbx::TTBXItem* quantor::TBQMainFormComponents::*;

// root
//   d1 土石方工程
//     b1 bill item 010101001, whose library record has the work content 挖土
class HostKeys : public ModuleFixture {
protected:
    void Open(bool withLibrary) {
        if (withLibrary) {
            auto* library = AddSibling<testsupport::FakeLibrary>();
            // The record is filed under the same code the bill item gets as LibCode. Without the
            // library Ctrl+R has no work content to insert, which one row of the key table relies
            // on.
            library->BQRecords["010101001"].Code = "010101001";
            library->BQRecords["010101001"].WorkContents = {"挖土"};
        }
        const std::string root = AddItem("0", quantor::ikRoot, 0);
        d1 = AddItem(root, quantor::ikBranch, 1, "土石方工程");
        auto bill = Items().NewItem();
        bill->ParentID = d1;
        bill->Kind = quantor::ikBQ;
        bill->Seq = 1;
        bill->Code = bill->LibCode = "010101001";
        bill->Name = "平整场地";
        ASSERT_TRUE(bill->Save());
        b1 = bill->ID;
        // The items are saved before the module opens, so its tree is built with them.
        CreateAndOpen();
        form = module->MainForm();
        ASSERT_NE(form, nullptr);
        form->btnOldStyleClick(nullptr); // every level in the bill grid
        form->tlBQ->FullExpand();
    }
    treelist::TdxTreeListNode* RowOf(const std::string& id) const {
        // Walks the rows from the top; a row without data, such as a pending one, is passed over.
        // The result is null when no row carries the ID.
        for (treelist::TdxTreeListNode* row = form->tlBQ->TopNode(); row; row = row->GetNext())
            if (auto* node = static_cast<iodata::TIoMemNode*>(row->Data()); node && node->ID() == id)
                return row;
        return nullptr;
    }
    // A click on the row: focused and the only one selected.
    void Click(const std::string& id) {
        treelist::TdxTreeListNode* row = RowOf(id);
        ASSERT_NE(row, nullptr) << id;
        // Focus first, then clear, then select: whatever the focus change selects is wiped, and
        // one selected row is left.
        form->tlBQ->SetFocusedNode(row);
        form->tlBQ->ClearSelection();
        row->SetSelected(true);
    }
    // Counts items in the memory tree, not grid rows, so a pending row does not raise it.
    std::size_t Nodes() const { return module->GetMemTree()->Count(); }

    // What a key may change in the window.
    struct Look {
        std::string attrCaption;
        bool bottomOpen = false;
        bool newStyle = false;
        std::size_t nodes = 0;
        // Both the row and its data are kept: a row with data is compared by its item, one without
        // data by the row itself.
        treelist::TNodeRef row;
        void* rowData = nullptr;
    };
    Look Now() const {
        treelist::TdxTreeListNode* row = form->tlBQ->FocusedNode();
        return {form->btnBQAttr->Caption(), form->sptBottom->Opened(),  form->IsNewStyle(), Nodes(),
                treelist::TNodeRef(row),    row ? row->Data() : nullptr};
    }
    // "attr", "bottom", "style", "nodes+N" and "row K" (the focus went to another item, or to
    // a new pending row, of kind K), in that order.
    std::string Changes(const Look& before) const {
        const Look after = Now();
        std::string text;
        auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
        if (after.attrCaption != before.attrCaption) add("attr");
        if (after.bottomOpen != before.bottomOpen) add("bottom");
        if (after.newStyle != before.newStyle) add("style");
        // The counts are unsigned, so they are made signed before subtracting; one node fewer
        // reads "nodes+-1" instead of a huge number.
        if (after.nodes != before.nodes)
            add("nodes+" + std::to_string(static_cast<long>(after.nodes) - static_cast<long>(before.nodes)));
        // Example: Ctrl+Q leaves the focus on a pending bill row without data, so the rows
        // themselves are compared and "row 3" is added. A lost focus adds nothing.
        const bool moved = after.rowData ? after.rowData != before.rowData : !(after.row == before.row);
        if (moved && after.row) add("row " + after.row->Strings(c::Kind));
        return text;
    }

    quantor::TBQMainForm* form = nullptr;
    std::string d1, b1;
};

// ---- the key table

enum class State { Layout, On, Off };

// One key press with its starting conditions. The field changes is the exact text Changes must
// return, so an empty one demands that nothing in Look changed.
struct KeyCase {
    const char* name;
    vcl::TKey key;
    vcl::TShiftState shift;
    const char* focus; // "d1" or "b1"
    Item item;         // set to state before the key (nullptr: none)
    // Layout leaves the item's enabled state as opening and clicking made it.
    State state;
    bool library;
    const char* changes;
};

// Lets GoogleTest print a case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
    return out << c.name;
}

using quantor::TBQMainFormComponents;
constexpr vcl::TShiftState Ctrl = vcl::ssCtrl, Shift = vcl::ssShift, Alt = vcl::ssAlt;

// An inserted division shows up at once as a node and a focused row, "nodes+1 row 1". A bill or
// norm item starts as a pending row, so the node count stays and the text is just "row 3" or "row
// 5". Work contents add a node and leave the focus where it was.
const KeyCase KeyCases[] = {
    {"F2_TogglesTheAttrPane", vcl::VK_F2, 0, "b1", nullptr, State::Layout, true, "attr"},
    {"F2_WithAnyModifiers", vcl::VK_F2, Ctrl | Shift | Alt, "b1", nullptr, State::Layout, true, "attr"},
    {"F3_TogglesTheBottomPane", vcl::VK_F3, 0, "b1", nullptr, State::Layout, true, "bottom"},
    // Ctrl: other modifiers are not looked at.
    {"CtrlB_BeforeAnyMenuUsesTheLayoutState", 'B', Ctrl, "d1", nullptr, State::Layout, true, "nodes+1 row 1"},
    {"CtrlAltB_Division", 'B', Ctrl | Alt, "d1", &TBQMainFormComponents::btnAddBranch, State::On, true,
     "nodes+1 row 1"},
    {"CtrlB_Disabled", 'B', Ctrl, "d1", &TBQMainFormComponents::btnAddBranch, State::Off, true, ""},
    {"B_WithoutCtrl", 'B', Shift | Alt, "d1", &TBQMainFormComponents::btnAddBranch, State::On, true, ""},
    {"CtrlShiftQ_BillItem", 'Q', Ctrl | Shift, "d1", &TBQMainFormComponents::btnAddBq, State::On, true,
     "row 3"},
    {"CtrlQ_Disabled", 'Q', Ctrl, "d1", &TBQMainFormComponents::btnAddBq, State::Off, true, ""},
    {"CtrlM_NormItem", 'M', Ctrl, "b1", &TBQMainFormComponents::btnAddRation, State::On, true, "row 5"},
    {"CtrlM_Disabled", 'M', Ctrl, "b1", &TBQMainFormComponents::btnAddRation, State::Off, true, ""},
    {"CtrlR_WorkContents", 'R', Ctrl, "b1", &TBQMainFormComponents::btnAddSysBqContent, State::On, true,
     "nodes+1"},
    {"CtrlR_BeforeAnyMenuStartsDisabled", 'R', Ctrl, "b1", nullptr, State::Layout, true, ""},
    {"CtrlR_WithoutLibrary", 'R', Ctrl, "b1", &TBQMainFormComponents::btnAddSysBqContent, State::On, false,
     ""},
    // Rows whose commands the window does not have yet: taken, nothing changes.
    {"F4_LibraryGuide", vcl::VK_F4, 0, "b1", nullptr, State::Layout, true, ""},
    {"CtrlDelete_Delete", vcl::VK_DELETE, Ctrl, "b1", nullptr, State::Layout, true, ""},
    {"AltC_BlockCopy", 'C', Alt, "b1", nullptr, State::Layout, true, ""},
    {"CtrlShift3_SetBookMark", '3', Ctrl | Shift, "b1", nullptr, State::Layout, true, ""},
    {"Insert_MainMaterial", vcl::VK_INSERT, 0, "b1", &TBQMainFormComponents::btnAddMainRes, State::On, true,
     ""},
    {"CtrlInsert_Equipment", vcl::VK_INSERT, Ctrl, "b1", &TBQMainFormComponents::btnAddMainDevice, State::On,
     true, ""},
};

class HostKeyTable : public HostKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HostKeyTable, RunsTheRowsCommand) {
    const KeyCase& k = GetParam();
    Open(k.library);
    // Made a std::string so that == compares the text, not the pointers.
    Click(std::string(k.focus) == "d1" ? d1 : b1);
    // Set after the click, so whatever state the click gave the item is overridden.
    if (k.item && k.state != State::Layout) (form->*k.item)->SetEnabled(k.state == State::On);
    // Taken last, so opening, clicking and enabling do not count as changes made by the key.
    const Look before = Now();
    form->HandleHostKey(nullptr, k.key, k.shift);
    EXPECT_EQ(Changes(before), k.changes);
}

// GoogleTest accepts letters, digits and underscores in these names and wants them unique, which
// the names in KeyCases have to respect.
INSTANTIATE_TEST_SUITE_P(Keys, HostKeyTable, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the layout switch

TEST_F(HostKeys, F5TwiceReturnsToTheStartingStyleAndStoresEachChoice) {
    Open(false);
    const int id = module->ModuleID;
    // From the old style the two presses must give new, old; from the new style old, new. The
    // option is read back after each press, so a choice that was not stored at once would show.
    for (const bool start : {false, true}) {
        start ? form->btnNewStyleClick(nullptr) : form->btnOldStyleClick(nullptr);
        for (const bool expected : {!start, start}) {
            form->HandleHostKey(nullptr, vcl::VK_F5, 0);
            EXPECT_EQ(form->IsNewStyle(), expected) << start;
            EXPECT_EQ(quantor::GetGUIStyle(userOptions.get(), id), expected) << start;
            EXPECT_TRUE((expected ? form->btnNewStyle : form->btnOldStyle)->Checked()) << start;
        }
    }
}

// ---- through the project document

TEST_F(HostKeys, CtrlBThroughTheDocumentInsertsADivisionAsOneUndoStepWhileActive) {
    Open(false);
    Click(d1);
    const std::size_t nodes = Nodes();
    // Kept in a variable so that what the handler leaves in it can be checked.
    std::uint16_t key = 'B';
    ASSERT_TRUE(module->Activate());
    document.OnModuleKeyDown(nullptr, key, vcl::ssCtrl);
    EXPECT_EQ(key, 'B'); // passed back unhandled
    ASSERT_EQ(Nodes(), nodes + 1);
    EXPECT_EQ(form->tlBQ->FocusedNode()->Strings(c::Kind), "1");
    ASSERT_TRUE(io.CanUndo());
    EXPECT_EQ(io.UndoCaption(), "分部分项 - 增加节点");
    // An editor open on the new row is closed first, so no edit is pending when the undo takes the
    // row away.
    form->tlBQ->CancelEditor();
    ASSERT_TRUE(io.Undo()) << io.LastError();
    EXPECT_EQ(Nodes(), nodes);
    // Nothing is left to undo, so the insert was a single step.
    EXPECT_FALSE(io.CanUndo());

    // Another module's page: no key reaches the window; back on this page they do again.
    ASSERT_TRUE(module->Deactivate());
    // Here key still holds 'B'. Both keys are sent before the checks: an insert would show in the
    // node count, a switch in the style.
    document.OnModuleKeyDown(nullptr, key, vcl::ssCtrl);
    key = vcl::VK_F5;
    document.OnModuleKeyDown(nullptr, key, 0);
    EXPECT_EQ(Nodes(), nodes);
    EXPECT_FALSE(form->IsNewStyle());
    ASSERT_TRUE(module->Activate());
    // The same F5 that did nothing a moment ago now switches away from the old style Open chose.
    document.OnModuleKeyDown(nullptr, key, 0);
    EXPECT_TRUE(form->IsNewStyle());
}

} // namespace
} // namespace moduletest
