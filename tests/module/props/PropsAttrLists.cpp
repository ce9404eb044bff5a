// The characteristics pane's list edits as the user makes them: a cell typed through the
// pane's grid editor, a popup item, a toolbar item, a memo left, a case double-clicked.
#include "PropsAttrLists.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "iodata/IoMemTree.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQAttrFrm.h"
#include "ui/BQMainFrm.h"
#include "vcl/StdCtrls.h"

namespace propstest {

namespace {

using TStep = std::function<bool(TBillBuilder&)>;

// Looked up afresh at each use, because the tests build a new TBillBuilder for each run and a pane
// kept from an earlier one would belong to another module.
quantor::TBQAttrForm* Pane(TBillBuilder& b) {
    return b.Module().MainForm()->GetAttrForm();
}

// Item `name` with two characteristics and three work contents, stored outside any step, then
// clicked.
TStep WithLists(const std::string& name) {
    // The name is captured by value, since the step runs long after the table that holds it was
    // built. False means the item is absent or could not be saved, and the test then reports that
    // the start was not reached.
    return [name](TBillBuilder& b) {
        iodata::TBQItem* item = b.Item(b.ID(name));
        if (!item) return false;
        // The two values are parted by a line break; "AttrListValue" later types the second of
        // them, 二类土, into row 0.
        item->Attrs().Add("土壤类别", "三类土")->Values = "二类土\r\n三类土";
        item->Attrs().Add("弃土运距", "5", "km");
        // The text is derived from the list, so it has to follow both Add calls and come before
        // Save, or the stored text would lack a characteristic.
        item->AttrText = item->Attrs().ToString();
        for (const char* content : {"土方挖填", "场地找平", "运输"})
            item->Contents().Add(content);
        if (!item->Save()) return false;
        // The bill grid shows the text as a command would have left it.
        b.Man().DoSyncGuiNode(b.RowOf(b.ID(name)), b.Module().GetMemTree()->FindNode(b.ID(name)));
        return b.Click(b.ID(name));
    };
}

// Each part of the chain runs only if the one before succeeded, so false means that some part of
// the edit was refused. The row is checked against Count first, so Items is not asked for a row
// past the end.
bool TypeIn(treelist::TdxTreeList& grid, int row, int column, const std::string& text) {
    if (row >= grid.Count() || !grid.SetFocusedNode(grid.Items(row))) return false;
    grid.SetFocusedColumnIndex(column);
    return grid.ShowEditor() && grid.SetEditingText(text) && grid.CloseEditor();
}

TStep AttrCell(int row, int column, std::string text) {
    return [=](TBillBuilder& b) { return TypeIn(*Pane(b)->tlAttr, row, column, text); };
}

// The item is named by a pointer to member, so the table can be built before a pane exists. The
// menu is popped up before Visible and Enabled are read, so they are judged as the open menu shows
// them; a hidden or disabled item gives false without a click.
bool PopupItem(TBillBuilder& b, tbx::TTBXItem* quantor::TBQAttrFormComponents::*Item) {
    quantor::TBQAttrForm* pane = Pane(b);
    pane->popmnuAttrTree->SetPopupComponent(pane->tlAttr);
    pane->popmnuAttrTree->Popup(0, 0);
    tbx::TTBXItem* item = pane->*Item;
    if (!item->Visible() || !item->Enabled()) return false;
    item->Click();
    return true;
}

// With answer 0 no reply is queued. Otherwise it is queued before Click, because a question asked
// during the click needs its reply waiting, and after the Enabled test, so a disabled item leaves
// no stray reply behind.
TStep PaneItem(tbx::TTBXItem* quantor::TBQAttrFormComponents::*Item, int answer = 0) {
    return [=](TBillBuilder& b) {
        tbx::TTBXItem* item = Pane(b)->*Item;
        if (!item->Enabled()) return false;
        if (answer) b.Dialogs().QueueAnswer(answer);
        item->Click();
        return true;
    };
}

// B1's content list; its work-content row 场地找平 holds N1. The focus on N1.
TStep ContentsAtNorm() {
    // WithLists ends with a click on B1, so the click on N1 has to come second for the focus to
    // end there.
    return [](TBillBuilder& b) { return WithLists("B1")(b) && b.Click(b.ID("N1")); };
}

} // namespace

// No line sets Step or Bill, so the defaults hold: each action is expected to leave an undo step,
// on a standard bill.
std::vector<TAction> AttrListActions() {
    using quantor::attrcol::Name;
    using quantor::attrcol::Unit;
    using quantor::attrcol::Value;
    return {
        {"AttrListAdd",
         [](TBillBuilder& b) {
             // Adding the row belongs to the start; only the typing is the step. WithLists stored
             // rows 0 and 1, so the name goes into row 2.
             return WithLists("B2")(b) && PopupItem(b, &quantor::TBQAttrForm::itemAddAttr);
         },
         AttrCell(2, Name, "混凝土强度等级")},
        {"AttrListValue", WithLists("B1"), AttrCell(0, Value, "二类土")},
        {"AttrListUnit", WithLists("B3"), AttrCell(1, Unit, "m")},
        {"AttrListName", WithLists("B1"), AttrCell(1, Name, "运距")},
        {"AttrListDelete",
         [](TBillBuilder& b) {
             // The delete item is given no row of its own, so the focus is put on row 0
             // beforehand.
             return WithLists("B1")(b) && Pane(b)->tlAttr->SetFocusedNode(Pane(b)->tlAttr->Items(0));
         },
         [](TBillBuilder& b) { return PopupItem(b, &quantor::TBQAttrForm::itemDelAttr); }},
        {"ContentTick", WithLists("B2"),
         [](TBillBuilder& b) {
             treelist::TdxTreeList& grid = *Pane(b)->tlContent;
             if (!grid.SetFocusedNode(grid.Items(1))) return false;
             grid.SetFocusedColumnIndex(quantor::contentcol::Check);
             return grid.ShowEditor() && grid.ToggleEditorCheck() && grid.CloseEditor();
         }},
        {"ContentRename", WithLists("B2"),
         [](TBillBuilder& b) {
             return TypeIn(*Pane(b)->tlContent, 2, quantor::contentcol::Name, "场内运输");
         }},
        {"ContentTyped", WithLists("B1"),
         [](TBillBuilder& b) {
             vcl::TMemo* memo = Pane(b)->memContentStr;
             if (!memo->UserEdit("1.土方挖填\r\n2.运输")) return false;
             // UserEdit only changes the text here; the exit handler is called by hand to play the
             // user leaving the memo.
             memo->OnExit(memo);
             return true;
         }},
        {"ContentRefreshOne", ContentsAtNorm(), PaneItem(&quantor::TBQAttrForm::btnRatRefCont)},
        {"ContentFillAll", ContentsAtNorm(), PaneItem(&quantor::TBQAttrForm::btnDistillCont, common::mrYes)},
        {"AttrCaseTaken",
         [](TBillBuilder& b) {
             const std::vector<std::string> cases = {"1.土壤类别:二类土\r\n2.运距:1km"};
             if (!WithLists("B2")(b)) return false;
             Pane(b)->SetAttrCases(&cases);
             return Pane(b)->tlAttrCase->SetFocusedNode(Pane(b)->tlAttrCase->Items(0));
         },
         [](TBillBuilder& b) {
             Pane(b)->tlAttrCase->DblClick();
             return true;
         }},
    };
}

} // namespace propstest
