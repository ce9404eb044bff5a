// The window's insert items and the menu states set as its menus open.
#include "../../frame/module/ModuleFixture.h"

#include "iodata/IoMemTree.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace moduletest {
namespace {

namespace c = quantor::bqcol;

class WindowCommands : public ModuleFixture {
protected:
    void SetUp() override {
        CreateAndOpen();
        form = module->MainForm();
        ASSERT_NE(form, nullptr);
        form->btnOldStyleClick(nullptr); // every level in the bill grid
        ASSERT_GT(form->tlBQ->Count(), 0);
        Click(form->tlBQ->Items(0));
    }
    void Click(treelist::TdxTreeListNode* row) {
        treelist::TdxTreeList* grid = row->Owner();
        grid->SetFocusedNode(row);
        grid->ClearSelection();
        row->SetSelected(true);
    }
    // Opens the popup menu on a grid, as a right click does.
    void Popup(treelist::TdxTreeList* grid) {
        form->pmBq->SetPopupComponent(grid);
        form->pmBq->Popup(0, 0);
    }
    std::size_t Nodes() const { return module->GetMemTree()->Count(); }
    quantor::TBQMainForm* form = nullptr;
};

TEST_F(WindowCommands, InsertItemsAddARowEachAsOneUndoStep) {
    // A division under the root: one step "增加节点", its name cell open in the editor.
    Popup(form->tlBQ);
    ASSERT_TRUE(form->btnAddBranch->Enabled());
    form->btnAddBranch->Click();
    ASSERT_EQ(Nodes(), 2u);
    treelist::TdxTreeListNode* division = form->tlBQ->FocusedNode();
    ASSERT_NE(division, nullptr);
    EXPECT_EQ(division->Strings(c::Kind), "1");
    EXPECT_TRUE(form->tlBQ->Editing());
    EXPECT_EQ(form->tlBQ->FocusedColumnIndex(), c::Name);
    EXPECT_TRUE(io.CanUndo());
    EXPECT_EQ(io.UndoCaption(), "分部分项 - 增加节点");
    form->tlBQ->SetEditingText("土石方工程");
    form->tlBQ->CloseEditor();

    // The toolbar copy runs the same command; a bill item opens a pending row for its code,
    // which records nothing until a code is committed.
    const std::string caption = io.UndoCaption();
    form->btnInsert->DoPopup();
    ASSERT_TRUE(form->btnAddBq2->Enabled());
    form->btnAddBq2->Click();
    EXPECT_EQ(Nodes(), 2u);
    EXPECT_EQ(form->tlBQ->FocusedNode()->Strings(c::Kind), "3");
    EXPECT_EQ(form->tlBQ->FocusedNode()->Data(), nullptr);
    EXPECT_EQ(io.UndoCaption(), caption);

    // Undo of the name and of the division leaves the root alone again.
    while (io.CanUndo())
        ASSERT_TRUE(io.Undo()) << io.LastError();
    EXPECT_EQ(Nodes(), 1u);
}

TEST_F(WindowCommands, PopupOnTheLowerListHidesTheBillOnlyItemsAndKeepsTheirState) {
    form->btnNewStyleClick(nullptr);
    Popup(form->tlBQ); // the root: a division and a bill item may go there
    const bool branch = form->btnAddBranch->Enabled();
    const bool bq = form->btnAddBq->Enabled();
    EXPECT_TRUE(form->btnAddBranch->Visible());
    EXPECT_TRUE(form->btnAddBranch2->Visible());

    form->btnAddBranch->SetEnabled(!branch);
    Popup(form->tlRation);
    for (tbx::TTBCustomItem* item : {static_cast<tbx::TTBCustomItem*>(form->btnAddBranch),
                                     static_cast<tbx::TTBCustomItem*>(form->btnAddBranchChild),
                                     static_cast<tbx::TTBCustomItem*>(form->btnAddBq),
                                     static_cast<tbx::TTBCustomItem*>(form->btnBqCount),
                                     static_cast<tbx::TTBCustomItem*>(form->btnReBillCodeSeq)})
        EXPECT_FALSE(item->Visible()) << item->Name;
    // Their enabled state stays as it was; the toolbar copies follow the popup items.
    EXPECT_EQ(form->btnAddBranch->Enabled(), !branch);
    EXPECT_EQ(form->btnAddBq->Enabled(), bq);
    EXPECT_FALSE(form->btnAddBranch2->Visible());
    EXPECT_EQ(form->btnAddBranch2->Enabled(), !branch);
    EXPECT_EQ(form->btnAddRation2->Enabled(), form->btnAddRation->Enabled());
}

} // namespace
} // namespace moduletest
