// The characteristics pane's lists: characteristics added, edited and deleted in the list,
// work contents ticked and renamed, ticked from the norm items below each bill item, typed as
// text, and a characteristic case taken; each change one undo step, none where the item may
// not be edited.
#include "../../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "pages/NxPageControl.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQAttrFrm.h"
#include "ui/BQMainFrm.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

using propstest::TBillBuilder;
using quantor::attrcol::Name;
using quantor::attrcol::Unit;
using quantor::attrcol::Value;
using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

// Runs against an opened bill whose item B1 has two characteristics and three unticked work
// contents and is shown in the pane. Set-up ends with an empty undo list, so whatever can be
// undone later comes from the test itself.
class AttrListTest : public ::testing::Test {
protected:
    void SetUp() override {
        b.Open();
        pane = b.Module().MainForm()->GetAttrForm();
        ASSERT_NE(pane, nullptr);
        b1 = b.Item(b.ID("B1"));
        iodata::TBqAttrItem* soil = b1->Attrs().Add("土壤类别", "三类土");
        // The values are one string with a line for each choice. The stray spaces and the closing
        // line break are there for the first test, which expects them gone from the drop-down.
        soil->Values = "一类土\r\n二类土\r\n 三类土 \r\n";
        b1->Attrs().Add("弃土运距", "5", "km");
        // The characteristics were added straight to the item, so the text that mirrors them is
        // brought up to date by hand before saving.
        b1->AttrText = b1->Attrs().ToString();
        for (const char* content : {"土方挖填", "场地找平", "运输"})
            b1->Contents().Add(content);
        ASSERT_TRUE(b1->Save());
        ASSERT_TRUE(b.Click(b.ID("B1")));
        ASSERT_EQ(pane->Item(), b1);
        ASSERT_FALSE(b.Io().CanUndo());
        // Attached last, so loading B1 into the pane does not show up among the changes.
        pane->OnAttrChanged.Set([this](iodata::TBQItem* item) { changed.push_back(item); }, this);
    }
    // Types into a cell of one of the pane's grids through its editor; false when it did not open.
    static bool Type(TdxTreeList& grid, int row, int column, const std::string& text) {
        // The steps run in the order a user takes them, and the first one refused ends the
        // attempt. Tests for locked cells read the false result as "cannot be edited".
        if (!grid.SetFocusedNode(grid.Items(row))) return false;
        grid.SetFocusedColumnIndex(column);
        if (!grid.ShowEditor() || !grid.SetEditingText(text)) return false;
        // Closing is what hands the typed text over to be stored.
        return grid.CloseEditor();
    }
    // Flips the tick rather than setting it, so a second call on the same row unticks it again.
    static bool Toggle(TdxTreeList& grid, int row) {
        if (!grid.SetFocusedNode(grid.Items(row))) return false;
        grid.SetFocusedColumnIndex(quantor::contentcol::Check);
        return grid.ShowEditor() && grid.ToggleEditorCheck() && grid.CloseEditor();
    }
    // The popup item as the user reaches it: the menu opens first.
    bool Menu(tbx::TTBXItem* item) {
        // The menu is told which list it was opened on and then opened before the item's state is
        // read. A false result means that the user could not have clicked the item.
        pane->popmnuAttrTree->SetPopupComponent(pane->tlAttr);
        pane->popmnuAttrTree->Popup(0, 0);
        if (!item->Visible() || !item->Enabled()) return false;
        item->Click();
        return true;
    }
    std::string Caption() { return b.Io().UndoCaption(); }
    // Undoes as far as possible, counting, and then redoes the same number, so the bill ends where
    // it started. An undo that fails stops the loop and is not counted.
    int Steps() {
        int n = 0;
        while (b.Io().CanUndo() && b.Io().Undo())
            ++n;
        for (int i = 0; i < n; ++i)
            b.Io().Redo();
        return n;
    }

    TBillBuilder b;
    quantor::TBQAttrForm* pane = nullptr;
    // Tests look the item up again after an undo or a reload, since this pointer may no longer be
    // the item the bill holds.
    iodata::TBQItem* b1 = nullptr;
    // One entry per notification, so comparing with a list of just b1 also proves that there was
    // exactly one.
    std::vector<iodata::TBQItem*> changed;
};

TEST_F(AttrListTest, TheListShowsEachCharacteristicAndTheValueCellOffersItsValues) {
    TdxTreeList& grid = *pane->tlAttr;
    ASSERT_EQ(grid.Count(), 2);
    EXPECT_EQ(grid.Items(1)->Strings(Name), "弃土运距");
    EXPECT_EQ(grid.Items(1)->Strings(Value), "5");
    EXPECT_EQ(grid.Items(1)->Strings(Unit), "km");
    grid.SetFocusedNode(grid.Items(0));
    grid.SetFocusedColumnIndex(Value);
    ASSERT_TRUE(grid.ShowEditor());
    // The three choices arrive trimmed, and the closing line break adds no empty fourth one.
    EXPECT_EQ(pane->tlcAttrValue->Items.Text(), "一类土\n二类土\n三类土\n");
    // Leaves the cell without storing anything.
    grid.CancelEditor();
    ASSERT_EQ(pane->tlContent->Count(), 3);
    EXPECT_EQ(pane->tlContent->Items(1)->Strings(quantor::contentcol::Name), "场地找平");
    EXPECT_EQ(pane->tlContent->Items(1)->Strings(quantor::contentcol::Check), "False");
}

TEST_F(AttrListTest, AnAddedCharacteristicWaitsForItsNameThenIsOneStep) {
    TdxTreeList& grid = *pane->tlAttr;
    ASSERT_TRUE(Menu(pane->itemAddAttr));
    // The pending row is in the list, at index 2 after the two stored ones, but not yet in the
    // item.
    TdxTreeListNode* pending = pane->PendingRow();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(grid.FocusedNode(), pending);
    EXPECT_FALSE(Menu(pane->itemAddAttr)) << "one pending row at a time";
    // A value first, then a blank name: nothing stored, the row stays pending.
    ASSERT_TRUE(Type(grid, 2, Value, " C20 "));
    // Three spaces count as no name, so the row goes on waiting and keeps the value typed before.
    ASSERT_TRUE(Type(grid, 2, Name, "   "));
    EXPECT_EQ(pane->PendingRow(), pending);
    EXPECT_FALSE(b.Io().CanUndo());
    EXPECT_EQ(b1->Attrs().GetCount(), 2u);
    // Named: stored with the trimmed cells, flagged as the user's, the text rebuilt and trimmed.
    ASSERT_TRUE(Type(grid, 2, Name, " 混凝土强度等级 "));
    ASSERT_EQ(b1->Attrs().GetCount(), 3u);
    const iodata::TBqAttrItem& added = *b1->Attrs().Items.back();
    EXPECT_EQ(added.Name, "混凝土强度等级");
    EXPECT_EQ(added.Value, "C20");
    EXPECT_EQ(added.Flag, 1);
    // A line reads name, colon, value and unit with nothing between the last two, as in 5km. Lines
    // are joined by a line break, with none at the end.
    EXPECT_EQ(b1->AttrText, "土壤类别:三类土\r\n弃土运距:5km\r\n混凝土强度等级:C20");
    EXPECT_EQ(pane->PendingRow(), nullptr);
    EXPECT_EQ(pane->memAtrrCon->Text(), b1->AttrText);
    EXPECT_EQ(b.RowOf(b.ID("B1"))->Strings(quantor::bqcol::AttrStr), b1->AttrText) << "the bill grid follows";
    EXPECT_EQ(changed, std::vector<iodata::TBQItem*>{b1});
    EXPECT_EQ(Caption(), "分部分项 - 项目特征修改");
    // The value typed earlier and the name are stored together, so one undo removes the whole
    // characteristic.
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(b.Item(b.ID("B1"))->Attrs().GetCount(), 2u);
    // The pane shows the item as the undo left it, never a stale one.
    EXPECT_EQ(pane->Item(), b.Item(b.ID("B1")));
    EXPECT_EQ(pane->tlAttr->Count(), 2);
    EXPECT_EQ(pane->memAtrrCon->Text(), "土壤类别:三类土\r\n弃土运距:5km");
    ASSERT_TRUE(b.Io().Redo());
    EXPECT_EQ(pane->Item(), b.Item(b.ID("B1")));
    EXPECT_EQ(pane->tlAttr->Count(), 3);
}

TEST_F(AttrListTest, EachCellEditChangesWhatItShowsAndNothingWhenTheCellIsAsStored) {
    TdxTreeList& grid = *pane->tlAttr;
    struct Case {
        int row, column;
        const char* text;
        const char* want;
    } cases[] = {
        {1, Value, "8", "土壤类别:三类土\r\n弃土运距:8km"},
        {1, Unit, "m", "土壤类别:三类土\r\n弃土运距:8m"},
        {0, Name, "土质", "土质:三类土\r\n弃土运距:8m"},
    };
    int steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Type(grid, c.row, c.column, c.text));
        EXPECT_EQ(b1->AttrText, c.want);
        EXPECT_EQ(grid.Items(c.row)->Strings(c.column), c.text);
        EXPECT_EQ(grid.FocusedNode(), grid.Items(c.row)) << "the edited row stays focused";
        ++steps;
    }
    EXPECT_EQ(Steps(), steps);
    // The stored value typed again: no step, but the grid is told as always.
    changed.clear();
    ASSERT_TRUE(Type(grid, 1, Value, "x"));
    // Takes back the x, so the stored value is 8 again and the call below offers exactly what is
    // there.
    ASSERT_TRUE(b.Io().Undo());
    b1 = b.Item(b.ID("B1"));
    ASSERT_TRUE(b.Click(b.ID("B1")));
    changed.clear();
    EXPECT_FALSE(b.Man().EditAttr(b1, 1, Value, "弃土运距", "8", "m"));
    // Index 7 is beyond the two characteristics: refused, not added.
    EXPECT_FALSE(b.Man().EditAttr(b1, 7, Name, "x", "", ""));
    // Still 3. The undone x does not come back, because Steps redoes only as many steps as it
    // undid.
    EXPECT_EQ(Steps(), steps);
}

TEST_F(AttrListTest, DeletingAPendingRowStoresNothingAndAStoredOneIsOneStep) {
    TdxTreeList& grid = *pane->tlAttr;
    EXPECT_TRUE(Menu(pane->itemAddAttr));
    // Adding put the focus on the pending row, so that is the row the delete acts on.
    ASSERT_TRUE(Menu(pane->itemDelAttr));
    EXPECT_EQ(pane->PendingRow(), nullptr);
    EXPECT_EQ(grid.Count(), 2);
    EXPECT_FALSE(b.Io().CanUndo());
    EXPECT_TRUE(changed.empty());

    // The delete works on the focused row, so a stored one has to be chosen first.
    grid.SetFocusedNode(grid.Items(0));
    ASSERT_TRUE(Menu(pane->itemDelAttr));
    ASSERT_EQ(b1->Attrs().GetCount(), 1u);
    // The second characteristic moves up to index 0, and the text is rebuilt from what is left.
    EXPECT_EQ(b1->Attrs().Items[0]->Name, "弃土运距");
    EXPECT_EQ(b1->AttrText, "弃土运距:5km");
    EXPECT_EQ(grid.Count(), 1);
    EXPECT_EQ(Caption(), "分部分项 - 项目特征删除");
    EXPECT_EQ(changed, std::vector<iodata::TBQItem*>{b1});
}

TEST_F(AttrListTest, NothingIsEditedInBidStateOnTheRootOrInTheNormMethod) {
    quantor::TBQMainForm* form = b.Module().MainForm();
    // State 2 locks the pane: cells do not open, both buttons are off and the text is read-only.
    form->SetTenderState(2);
    EXPECT_FALSE(Type(*pane->tlAttr, 0, Name, "x"));
    EXPECT_FALSE(Toggle(*pane->tlContent, 0));
    EXPECT_FALSE(pane->btnRatRefCont->Enabled());
    EXPECT_FALSE(pane->btnDistillCont->Enabled());
    EXPECT_TRUE(pane->memContentStr->ReadOnly());
    EXPECT_FALSE(Menu(pane->itemAddAttr)) << "the menu is suppressed while the text is read-only";
    form->SetTenderState(0);

    // The root shows its lists but takes no edit.
    ASSERT_TRUE(b.Click(b.Man().RootNode->ID()));
    EXPECT_EQ(pane->Item()->Kind, quantor::ikRoot);
    EXPECT_FALSE(Menu(pane->itemAddAttr));
    // Called on the tree manager directly, past the menu, to show that the root is refused there
    // as well.
    EXPECT_FALSE(b.Man().AddAttr(pane->Item(), "名称", "", ""));
    EXPECT_FALSE(b.Man().StoreContentText(pane->Item(), "x"));

    ASSERT_TRUE(b.Click(b.ID("B1")));
    pane->SetPricingMode(1);
    EXPECT_FALSE(Menu(pane->itemAddAttr));
    pane->SetPricingMode(0);
    // The same item is reachable again once the state and mode are back at 0, so the refusals
    // above came from those settings.
    EXPECT_TRUE(Menu(pane->itemAddAttr));
    // The row just added is still pending and so leaves no undo step.
    EXPECT_FALSE(b.Io().CanUndo());
}

TEST_F(AttrListTest, WorkContentsAreTickedAndRenamedAndTheirTextNamesTheTickedOnes) {
    TdxTreeList& grid = *pane->tlContent;
    // Ticked in the order 2, 0, while the text below follows the list order.
    ASSERT_TRUE(Toggle(grid, 2));
    ASSERT_TRUE(Toggle(grid, 0));
    EXPECT_TRUE(b1->Contents().Checked(0));
    EXPECT_TRUE(b1->Contents().Checked(2));
    EXPECT_EQ(b1->ContentText, "土方挖填\r\n运输");
    EXPECT_EQ(pane->memContentStr->Text(), b1->ContentText);
    EXPECT_EQ(Caption(), "分部分项 - 工程内容修改");
    ASSERT_TRUE(Type(grid, 2, quantor::contentcol::Name, "场内运输"));
    EXPECT_EQ(b1->ContentText, "土方挖填\r\n场内运输");
    // Two ticks and one rename, a step for each.
    EXPECT_EQ(Steps(), 3);
    EXPECT_TRUE(changed.empty()) << "a content edit does not touch the characteristics";
    // Unticked again.
    ASSERT_TRUE(Toggle(grid, 0));
    EXPECT_EQ(b1->ContentText, "场内运输");

    // The text typed: stored trimmed, every tick cleared.
    pane->memContentStr->UserEdit("  自定义内容 ");
    // The memo is stored when it loses the focus, so the exit is raised by hand after the typing.
    pane->memContentStr->OnExit(pane->memContentStr);
    EXPECT_EQ(b1->ContentText, "自定义内容");
    EXPECT_FALSE(b1->Contents().AnyChecked());
    EXPECT_EQ(grid.Items(2)->Strings(quantor::contentcol::Check), "False");
    // The typed text does notify, unlike the ticks and the rename before it: the list was still
    // empty when checked above.
    EXPECT_EQ(changed, std::vector<iodata::TBQItem*>{b1});
    // Left unchanged: no step.
    const int steps = Steps();
    // Leaving the memo again with the same text must not add a step.
    pane->memContentStr->OnExit(pane->memContentStr);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(AttrListTest, ContentsAreTickedByTheWorkContentRowsThatHoldNormItems) {
    // B1's content row 场地找平 holds N1; an empty content row 运输 ticks nothing.
    iodata::TBQItem empty(&b.Items());
    // A second work content row under B1 without norm items of its own. It bears the name of entry
    // 2, so a match by name alone would tick that entry wrongly.
    empty.Kind = quantor::ikContent;
    empty.Name = "运输";
    b.AddRecord("C2", "B1", empty);
    // Brings the added record into the tree. The item is fetched again afterwards, as the reload
    // may have replaced it.
    b.Module().Reload(std::string(), std::string(), false);
    ASSERT_TRUE(b.Click(b.ID("N1")));
    b1 = b.Item(b.ID("B1"));
    ASSERT_EQ(pane->Item(), b1);
    // A tick that no norm item backs, so the refresh has something to remove as well as something
    // to add.
    b1->Contents().SetChecked(0, true);
    ASSERT_TRUE(b1->Save());
    // The tick was set on the item directly, so the pane is loaded again and then pointed at the
    // norm item's node before the button is used.
    pane->LoadItem(b1);
    pane->Node = b.Module().GetMemTree()->FindNode(b.ID("N1"));

    ASSERT_TRUE(pane->btnRatRefCont->Enabled());
    pane->btnRatRefCont->Click();
    EXPECT_FALSE(b1->Contents().Checked(0)) << "ticks not backed by a norm item go";
    EXPECT_TRUE(b1->Contents().Checked(1));
    EXPECT_FALSE(b1->Contents().Checked(2));
    EXPECT_EQ(b1->ContentText, "场地找平");
    EXPECT_EQ(pane->tlContent->Items(1)->Strings(quantor::contentcol::Check), "True");
    EXPECT_EQ(Caption(), "分部分项 - 根据定额名称刷新清单工程内容");
    EXPECT_EQ(changed, std::vector<iodata::TBQItem*>{b1});

    // Every bill item: asked first; No does nothing.
    ASSERT_TRUE(b.Io().Undo());
    b1 = b.Item(b.ID("B1"));
    // The answer is queued before the click, because the question is asked and answered inside it.
    b.Dialogs().QueueAnswer(common::mrNo);
    pane->btnDistillCont->Click();
    EXPECT_TRUE(b1->Contents().Checked(0));
    b.Dialogs().QueueAnswer(common::mrYes);
    // B2 is the selected item now, so the change to B1 below shows that the whole bill is worked
    // through, not just the selection.
    ASSERT_TRUE(b.Click(b.ID("B2")));
    pane->btnDistillCont->Click();
    EXPECT_EQ(b1->ContentText, "场地找平");
    EXPECT_EQ(b.Item(b.ID("B2"))->ContentText, "") << "no content entries, nothing ticked";
    EXPECT_EQ(Caption(), "分部分项 - 根据定额抽取全部清单工程内容");
}

TEST_F(AttrListTest, ADoubleClickedCaseBecomesTheTextShownOnItsPage) {
    const std::vector<std::string> cases = {"  ", " 1.土壤类别:二类土 \r\n\r\n 2.运距:1km", "3.其他"};
    pane->SetAttrCases(&cases);
    TdxTreeList& list = *pane->tlAttrCase;
    ASSERT_EQ(list.Count(), 2) << "a blank case is left out";
    // Each line of a case is trimmed and empty lines are dropped. The blank first case gets no
    // row, so row 0 shows the second entry of the vector.
    EXPECT_EQ(list.Items(0)->Strings(0), "1.土壤类别:二类土\r\n2.运距:1km");

    b.Module().MainForm()->SetTenderState(2);
    list.SetFocusedNode(list.Items(0));
    // In state 2 the same double click stores nothing; it is repeated below with the state back at
    // 0.
    list.DblClick();
    EXPECT_FALSE(b.Io().CanUndo());
    b.Module().MainForm()->SetTenderState(0);

    list.DblClick();
    EXPECT_EQ(b1->AttrText, "1.土壤类别:二类土\r\n2.运距:1km");
    // The pane switches to the page with the text, so the user sees what was taken.
    EXPECT_EQ(pane->pcAttrs->ActivePage(), pane->sheetAttrMemo);
    EXPECT_EQ(pane->memAtrrCon->Text(), b1->AttrText);
    EXPECT_EQ(Caption(), "分部分项 - 引用特征案例");
    EXPECT_EQ(changed, std::vector<iodata::TBQItem*>{b1});

    // A null pointer stands for no cases and empties the list.
    pane->SetAttrCases(nullptr);
    EXPECT_EQ(list.Count(), 0);
    pane->SetHintAndRule("按设计图示尺寸", "以面积计算");
    EXPECT_EQ(pane->memAttrHint->Text(), "按设计图示尺寸");
    EXPECT_EQ(pane->memRule->Text(), "以面积计算");
}

TEST_F(AttrListTest, WithNoItemHeldNothingTypedIsStoredAndTheFontFollows) {
    // With no item the lists and texts are emptied and both memos become read-only.
    pane->LoadItem(nullptr);
    EXPECT_EQ(pane->tlAttr->Count(), 0);
    EXPECT_EQ(pane->memAtrrCon->Text(), "");
    EXPECT_TRUE(pane->memAtrrCon->ReadOnly());
    EXPECT_TRUE(pane->memContentStr->ReadOnly());
    // SetText fills the memo from code, past the read-only state. The exit that follows must cope
    // with having no item to write to.
    pane->memAtrrCon->SetText("x");
    pane->memAtrrCon->OnExit(pane->memAtrrCon);
    pane->memContentStr->SetText("y");
    pane->memContentStr->OnExit(pane->memContentStr);
    EXPECT_FALSE(Menu(pane->itemAddAttr));
    EXPECT_FALSE(b.Io().CanUndo());
    // B1 was in the pane before, so this proves that the stray text did not reach the item shown
    // last.
    EXPECT_EQ(b1->AttrText, "土壤类别:三类土\r\n弃土运距:5km");

    // The new size has to reach the columns of the three lists as well as the memos.
    pane->SetFontSize(12);
    for (TdxTreeList* grid : {pane->tlAttr, pane->tlContent, pane->tlAttrCase})
        EXPECT_EQ(grid->Columns(0)->Font.Size, 12);
    EXPECT_EQ(pane->memAtrrCon->Font().Size(), 12);
    EXPECT_EQ(pane->memAttrHint->Font().Size(), 12);
}

} // namespace
