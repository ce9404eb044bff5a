// The main window's grid cell editors: the check columns act when toggled (one step, the
// editor closed so the cell is not committed again), the report type from its list, the
// library's pickers on the code cells (prepared only for work contents and norm items; a pick
// replaces or adds norm items, renames a division), the bill-code button and the norm-item
// description.
#include "../../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "iodata/Tabletypes.h"
#include "suite/LibraryModule.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQMainFrm.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

using propstest::TBillBuilder;
namespace col = quantor::bqcol;

// Works the cell editors of the main window against a sample bill and checks the stored item, the
// grid row and the undo history together. Edit selects a row by name, focuses a column and opens
// its editor; the test then toggles, picks from a list or raises a picker's OnPicked event by
// hand. Steps counts undo steps by walking the history back and forward again. The pickers belong
// to the fixture and are handed to the library before the module is opened; the norm picker
// records the calls made to prepare it.
class TRecordingRationPopup : public suite::TRationPopup {
public:
    void SetLibrary(const std::string& Library) override { Calls.push_back("SetLibrary " + Library); }
    void SetContext(const std::string& BQCode, const std::string& CodeText,
                    const std::string& ContentName) override {
        Calls.push_back("SetContext " + BQCode + "|" + CodeText + "|" + ContentName);
    }
    std::vector<std::string> Calls;
};

class CellEditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        b.Library().BranchPopup = &branches;
        b.Library().RationPopup = &rations;
        b.Library().RationLibraryName = b.Sample().RationLibrary;
        b.Open();
        form = b.Module().MainForm();
    }
    // Opens the editor of a cell of the bill grid; false when it did not open.
    bool Edit(const std::string& name, int column) {
        treelist::TdxTreeList& grid = b.Grid();
        // The editor opens on the focused cell, so the row has to be clicked before the column is
        // set; a failed click ends the attempt.
        if (!b.Click(b.ID(name))) return false;
        grid.SetFocusedColumnIndex(column);
        return grid.ShowEditor();
    }
    // Undoes until the history is used up, counting, then redoes the same number, so the data is
    // back where it was and the test can go on. The count is of the whole history, not of the
    // steps since the last call.
    int Steps() {
        int n = 0;
        while (b.Io().CanUndo() && b.Io().Undo())
            ++n;
        for (int i = 0; i < n; ++i)
            b.Io().Redo();
        return n;
    }

    // The pickers are declared before the builder, whose library is given pointers to them, so
    // they outlive it.
    suite::TBranchPopup branches;
    TRecordingRationPopup rations;
    TBillBuilder b;
    quantor::TBQMainForm* form = nullptr;
};

TEST_F(CellEditorsTest, EachCheckColumnActsWhenToggledAsOneStep) {
    struct Case {
        const char* what;
        int column;
        const char* caption;
        std::function<bool(const iodata::TBQItem&)> set;
    } cases[] = {
        {"read-only", col::ReadOnly, "设置只读", [](const iodata::TBQItem& i) { return i.ReadOnlyFlag; }},
        {"not collected", col::NotCollect, "设置不汇总",
         [](const iodata::TBQItem& i) { return i.NotCollect; }},
        {"price lock", col::LockPriceDisplay, "锁定单价",
         [](const iodata::TBQItem& i) { return i.SubType == iodata::stPriceLocked; }},
        {"primary", col::PrimaryBQ, "提取为最高限价",
         [](const iodata::TBQItem& i) { return i.PrimaryBQ && i.HighestPrice == i.Price; }},
        {"special provisional", col::OutPutRoad, "设置专业暂估",
         [](const iodata::TBQItem& i) { return i.SpecialProvisional == 1; }},
    };
    // The cases share one history on item B2, so the expected total grows by one with each case,
    // from 1 to 5.
    int steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Edit("B2", c.column));
        ASSERT_TRUE(b.Grid().ToggleEditorCheck());
        EXPECT_FALSE(b.Grid().Editing()) << "the toggle has acted: nothing is left to commit";
        const iodata::TBQItem& item = *b.Item(b.ID("B2"));
        EXPECT_TRUE(c.set(item));
        EXPECT_EQ(b.Io().UndoCaption(), std::string("分部分项 - ") + c.caption);
        EXPECT_EQ(Steps(), ++steps) << "one step per toggle";
        EXPECT_EQ(b.RowOf(b.ID("B2"))->Strings(c.column), "True") << "the row shows the stored flag";
    }
    // Unticked again: the flag goes.
    ASSERT_TRUE(Edit("B2", col::NotCollect));
    ASSERT_TRUE(b.Grid().ToggleEditorCheck());
    EXPECT_FALSE(b.Item(b.ID("B2"))->NotCollect);
}

TEST_F(CellEditorsTest, UncheckingThePrimaryFlagWritesFalseBeforeTheToggleApplies) {
    ASSERT_TRUE(Edit("B1", col::PrimaryBQ));
    ASSERT_TRUE(b.Grid().ToggleEditorCheck());
    ASSERT_TRUE(b.Item(b.ID("B1"))->PrimaryBQ);
    ASSERT_TRUE(Edit("B1", col::PrimaryBQ));
    ASSERT_TRUE(b.Grid().ToggleEditorCheck());
    const iodata::TBQItem& item = *b.Item(b.ID("B1"));
    EXPECT_FALSE(item.PrimaryBQ);
    // Clearing the flag also takes back the ceiling price that ticking had set equal to Price:
    // HighestPrice returns to 0.
    EXPECT_EQ(item.HighestPrice, 0);
    EXPECT_EQ(b.RowOf(b.ID("B1"))->Strings(col::PrimaryBQ), "False");
}

TEST_F(CellEditorsTest, TheReportTypeIsTheChosenEntryOfItsList) {
    ASSERT_TRUE(Edit("B1", col::OutPut));
    ASSERT_TRUE(b.Grid().DropDownEditor());
    ASSERT_TRUE(b.Grid().CloseUpEditor("格式二"));
    // The stored number follows the entry: 格式二 gives 2, as 格式一 gives 1 in the two-grid test. It is
    // written when the list closes, which is why leaving the cell later adds no second step.
    EXPECT_EQ(b.Item(b.ID("B1"))->OutputType, 2);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 设置报表类型");
    b.Grid().CloseEditor();
    EXPECT_EQ(Steps(), 1) << "leaving the cell adds nothing";
    // A text the list does not hold is refused by the list.
    ASSERT_TRUE(Edit("B1", col::OutPut));
    ASSERT_TRUE(b.Grid().DropDownEditor());
    b.Grid().CloseUpEditor("格式九");
    EXPECT_EQ(b.Item(b.ID("B1"))->OutputType, 2);
}

TEST_F(CellEditorsTest, TheNormPickerIsPreparedOnlyForContentsAndNormItems) {
    // One norm picker serves the code columns of both grids; divisions have a picker of their own.
    EXPECT_EQ(form->tlcBQCodeRation->PopupControl, &rations);
    EXPECT_EQ(form->tlcRationCode->PopupControl, &rations);
    EXPECT_EQ(form->tlcBQCodeBranch->PopupControl, &branches);
    ASSERT_TRUE(Edit("N2", col::Code));
    ASSERT_EQ(b.Grid().EditorColumnFor(b.Grid().FocusedNode(), b.Grid().FocusedColumn()),
              form->tlcBQCodeRation);
    ASSERT_TRUE(b.Grid().DropDownEditor());
    // Library first, then context. Of the context call only the start is compared, since a match
    // at position 0 is enough to show which call it was.
    ASSERT_EQ(rations.Calls.size(), 2u);
    EXPECT_EQ(rations.Calls[0], "SetLibrary " + b.Sample().RationLibrary);
    EXPECT_EQ(rations.Calls[1].rfind("SetContext ", 0), 0u);
    EXPECT_EQ(rations.Width(), form->tlcBQCodeRation->PopupWidth);
    // Enlarged by the user, it reopens at least that large.
    rations.SetBounds(0, 0, 640, 320);
    ASSERT_TRUE(b.Grid().CloseUpEditor(b.Grid().EditingText(), false));
    EXPECT_EQ(form->tlcBQCodeRation->PopupMinWidth, 640);
    EXPECT_EQ(form->tlcBQCodeRation->PopupMinHeight, 320);
    b.Grid().CancelEditor();

    // On a bill item the bill-code button edits the code; the norm picker is not prepared.
    rations.Calls.clear();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    vcl::TWinControl* control = &rations;
    // The event is raised by hand because a bill item edits its code through another column, so
    // this editor would not open here.
    form->tlcBQCodeRation->OnInitPopup(form->tlcBQCodeRation, control);
    EXPECT_TRUE(rations.Calls.empty());
}

TEST_F(CellEditorsTest, APickReplacesTheNormItemOrAddsUnderAWorkContent) {
    ASSERT_TRUE(Edit("N2", col::Code));
    ASSERT_TRUE(b.Grid().DropDownEditor());
    // The last argument asks for a replacement. N2 is a norm item, so its code changes in place,
    // and the editor has to be closed, or its old text could be committed over the new code.
    rations.OnPicked(&rations, iodata::TRatInfoRecArray{{"A1-3", "", ""}}, b.Sample().RationLibrary, true);
    EXPECT_FALSE(b.Grid().Editing());
    EXPECT_EQ(b.Item(b.ID("N2"))->Code, "A1-3") << "replaced in place";
    EXPECT_EQ(Steps(), 1);

    // A work content takes the items under it even when the picker asks for a replacement.
    const std::size_t before = b.Module().GetMemTree()->FindNode(b.ID("C1"))->Count();
    ASSERT_TRUE(b.Click(b.ID("C1")));
    rations.OnPicked(&rations, iodata::TRatInfoRecArray{{"A1-6", "场地找平", ""}}, b.Sample().RationLibrary,
                     true);
    // C1 gains one child and N1 keeps its code, so the request to replace was not carried out on a
    // work content.
    EXPECT_EQ(b.Module().GetMemTree()->FindNode(b.ID("C1"))->Count(), before + 1);
    EXPECT_EQ(b.Item(b.ID("N1"))->Code, "A1-1");
    EXPECT_EQ(Steps(), 2);
}

TEST_F(CellEditorsTest, TheDivisionPickerRenamesTheDivision) {
    ASSERT_TRUE(Edit("D1", col::Code));
    ASSERT_EQ(b.Grid().EditorColumnFor(b.Grid().FocusedNode(), b.Grid().FocusedColumn()),
              form->tlcBQCodeBranch);
    ASSERT_TRUE(b.Grid().DropDownEditor());
    // The editor stands in the code column, yet the pick lands in Name.
    branches.OnPicked(&branches, "桩基工程", "0103");
    EXPECT_EQ(b.Item(b.ID("D1"))->Name, "桩基工程");
    EXPECT_FALSE(b.Grid().Editing());
    EXPECT_EQ(Steps(), 1);
}

TEST_F(CellEditorsTest, TheBillCodeButtonOpensTheLibraryGuide) {
    ASSERT_TRUE(Edit("B1", col::Code));
    ASSERT_EQ(b.Grid().EditorColumnFor(b.Grid().FocusedNode(), b.Grid().FocusedColumn()), form->tlcBQCodeBq);
    // Drops the calls recorded so far, so the count covers this click alone. Showing the guide
    // changes no data, hence nothing to undo.
    b.Library().ClearCalls();
    ASSERT_TRUE(b.Grid().ClickEditorButton(0));
    EXPECT_EQ(b.Library().CountOf("ShowGuide"), 1);
    EXPECT_NE(b.Library().LastOf("ShowGuide").find("010101001"), std::string::npos);
    EXPECT_FALSE(b.Io().CanUndo());
}

TEST_F(CellEditorsTest, TheDescriptionIsStoredOnlyWhenItCouldBeAndWasChanged) {
    ASSERT_TRUE(b.Click(b.ID("N1")));
    ASSERT_TRUE(form->memRatDesc->ReadOnly()) << "the layout shows it read-only";
    // Changed text is not enough: while the memo is read-only, leaving it must store nothing.
    form->memRatDesc->SetText("改过");
    form->memRatDesc->OnExit(form->memRatDesc);
    EXPECT_FALSE(b.Io().CanUndo());
    form->memRatDesc->SetReadOnly(false);
    form->memRatDesc->UserEdit("人工平整场地, 厚度30cm以内");
    form->memRatDesc->OnExit(form->memRatDesc);
    EXPECT_EQ(b.Item(b.ID("N1"))->Description, "人工平整场地, 厚度30cm以内");
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 修改定额说明");
    // Leaving again with the text already stored adds no step, so the total stays 1.
    form->memRatDesc->OnExit(form->memRatDesc);
    EXPECT_EQ(Steps(), 1);
}

TEST(CellEditorsTwoGrid, TheLowerListsFlagsAndReportTypeActOnItsOwnRows) {
    // Uses a builder of its own because the fixture opens the module without the argument that
    // this test passes for the second grid.
    TBillBuilder b;
    b.Open(true);
    ASSERT_TRUE(b.Click(b.ID("N2")));
    treelist::TdxTreeList& lower = b.Detail();
    ASSERT_EQ(b.RowOf(b.ID("N2"))->Owner(), &lower);
    lower.SetFocusedColumnIndex(col::NotCollect);
    ASSERT_TRUE(lower.ShowEditor());
    ASSERT_TRUE(lower.ToggleEditorCheck());
    EXPECT_TRUE(b.Item(b.ID("N2"))->NotCollect);
    EXPECT_FALSE(lower.Editing());
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 设置不汇总");
    // The toggle closed the editor but left the row focused, so moving to another column is enough
    // to edit the same item.
    lower.SetFocusedColumnIndex(col::OutPut);
    ASSERT_TRUE(lower.ShowEditor());
    ASSERT_TRUE(lower.DropDownEditor());
    ASSERT_TRUE(lower.CloseUpEditor("格式一"));
    EXPECT_EQ(b.Item(b.ID("N2"))->OutputType, 1);
}

} // namespace
