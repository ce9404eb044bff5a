// Renumbering the code serials of the bill items, and the view commands that fold the bill
// grid to a row kind or open it to a chapter level.
#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "support/BillBuilder.h"
#include "support/UndoState.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using quantor::ikBQ;
using testsupport::TBillBuilder;
using testsupport::TBillKind;

// Fills an item without saving it; AddRecord does that. The library code equals the code, so items
// given the same code share one serial count, and an empty code leaves the library code empty too.
iodata::TBQItem Bill(TBillBuilder& b, const std::string& code, int serial, bool direct = false) {
    iodata::TBQItem n(&b.Items());
    n.Kind = ikBQ;
    n.Code = n.LibCode = code;
    n.CodeSeq = serial;
    n.Name = "清单 " + code;
    n.Unit = "m2";
    n.DirectFlag = direct;
    return n;
}

// The default of -2 is for tests that ignore chapter kinds. The chapter-level test passes -1, 0
// and 1 instead.
iodata::TBQItem Division(TBillBuilder& b, const std::string& name, int posKind = -2) {
    iodata::TBQItem d(&b.Items());
    d.Kind = quantor::ikBranch;
    d.Name = name;
    d.PosKind = posKind;
    return d;
}

// A bill of bill items with the given serials: Q1, Q2 in division DA, Q3 in DB, all of one
// library code; U1, U2 without a library code; Z a direct-entry item.
struct TSerialBill {
    // The vector must hold three serials, for Q1, Q2 and Q3 in that order. Divisions are added
    // before the items that name them as parent.
    explicit TSerialBill(std::vector<int> serials, bool renumberZero) : b(TBillKind::Empty) {
        b.AddRecord("DA", "root", Division(b, "甲"));
        b.AddRecord("DB", "root", Division(b, "乙"));
        b.AddRecord("Q1", "DA", Bill(b, "010101001", serials[0]));
        b.AddRecord("Q2", "DA", Bill(b, "010101001", serials[1]));
        b.AddRecord("Q3", "DB", Bill(b, "010101001", serials[2]));
        // The item is built with an empty code to get an empty library code, then given a visible
        // code of its own. U1 and U2 are both saved from it and start with serial 9.
        iodata::TBQItem u = Bill(b, "", 9);
        u.Code = "自编";
        b.AddRecord("U1", "DB", u);
        b.AddRecord("U2", "DB", u);
        b.AddRecord("Z", "DA", Bill(b, "UBZJF000001", 7, true));
        b.Open();
        b.Man().RenumberZeroSerial = renumberZero;
        b.Man().ShowCodeSerial = true;
    }
    // This one reads the item in the loaded tree, while StoredSerial loads it afresh from the
    // table. Comparing both catches a renumbering that reaches only one of them.
    int Serial(const std::string& name) { return b.Item(b.ID(name))->CodeSeq; }
    int StoredSerial(const std::string& name) { return b.Items().LoadItem(b.ID(name))->CodeSeq; }
    TBillBuilder b;
};

TEST(ReBillCodeSeq, SerialsCountPerLibraryCodeInLevelOrderAndZeroOnlyWhenAsked) {
    struct Case {
        bool renumberZero;
        std::vector<int> want; // Q1, Q2, Q3
    };
    // With serials 5, 0, 2 and zero included, the items become 1, 2, 3. With zero kept, Q2 stays 0
    // and uses up no number, so Q3 gets 2. The count carries on from division DA into DB because
    // it belongs to the library code.
    for (const Case& c : std::vector<Case>{{true, {1, 2, 3}}, {false, {1, 0, 2}}}) {
        SCOPED_TRACE(c.renumberZero ? "zero renumbered" : "zero kept");
        TSerialBill s({5, 0, 2}, c.renumberZero);
        ASSERT_TRUE(s.b.Man().ReBillCodeSeq());
        EXPECT_EQ((std::vector<int>{s.Serial("Q1"), s.Serial("Q2"), s.Serial("Q3")}), c.want);
        EXPECT_EQ((std::vector<int>{s.StoredSerial("Q1"), s.StoredSerial("Q2"), s.StoredSerial("Q3")}),
                  c.want);
        EXPECT_EQ(s.Serial("Z"), 7) << "a direct-entry item keeps its serial";
        EXPECT_EQ(s.b.Io().UndoCaption(), "分部分项 - 重排清单流水号");
    }
}

// Items without a library code take the prefix as their code; the file keeps the code the
// grid shows.
TEST(ReBillCodeSeq, ItemsWithoutLibraryCodeShareACountAndSaveTheCodeTheyShow) {
    TSerialBill s({1, 2, 3}, true);
    // The handler supplies the code for items that have no library code. Both then count together
    // as 1 and 2, and the prefix replaces their own code in the table.
    s.b.Man().OnGetCodePrefix = [](quantor::TBQTreeMan*, std::string& prefix) { prefix = "AB"; };
    ASSERT_TRUE(s.b.Man().ReBillCodeSeq());
    EXPECT_EQ(s.Serial("U1"), 1);
    EXPECT_EQ(s.Serial("U2"), 2);
    for (const char* name : {"U1", "U2"}) {
        const std::unique_ptr<iodata::TBQItem> stored = s.b.Items().LoadItem(s.b.ID(name));
        EXPECT_EQ(stored->Code, "AB") << name;
        EXPECT_EQ(stored->CodeSeq, s.Serial(name)) << name;
        // Only the start of the cell is compared, because code serials are switched on for
        // display.
        EXPECT_EQ(s.b.RowOf(s.b.ID(name))->Strings(quantor::bqcol::Code).rfind("AB", 0), 0u) << name;
    }
    s.b.CheckGrids("renumbered");
    // One undo step takes back both changes, the serial and the replaced code.
    ASSERT_TRUE(s.b.Io().Undo());
    EXPECT_EQ(s.Serial("U1"), 9);
    EXPECT_EQ(s.b.Items().LoadItem(s.b.ID("U1"))->Code, "自编");
}

TEST(ReBillCodeSeq, BiddingChangesNothingAndTheMenuItemRunsIt) {
    TSerialBill s({5, 0, 2}, true);
    s.b.Man().SetTenderState(quantor::tsBidding);
    // A locked bill is not reported as a failure: the call answers true, leaves the serials alone
    // and records no undo step.
    ASSERT_TRUE(s.b.Man().ReBillCodeSeq());
    EXPECT_EQ(s.Serial("Q1"), 5);
    EXPECT_FALSE(s.b.Io().CanUndo());

    s.b.Man().SetTenderState(quantor::tsNone);
    quantor::TBQMainForm* form = s.b.Module().MainForm();
    ASSERT_TRUE(s.b.Click(s.b.ID("Q1")));
    // The menu is opened as a user would open it, on a clicked bill item, before the state of its
    // command is read.
    form->pmBq->SetPopupComponent(&s.b.Grid());
    form->pmBq->Popup(0, 0);
    ASSERT_TRUE(form->btnReBillCodeSeq->Visible());
    ASSERT_TRUE(form->btnReBillCodeSeq->Enabled());
    form->btnReBillCodeSeq->Click();
    // Zero serials are included here, so 5, 0, 2 becomes 1, 2, 3 and Q3 ends at 3.
    EXPECT_EQ(s.Serial("Q3"), 3);
}

// ---- view levels

// Rows a user sees: every row whose ancestors are all expanded, as "kind name".
std::vector<std::string> Shown(treelist::TdxTreeList& grid) {
    std::vector<std::string> lines;
    // The lambda is held in a std::function so that it can call itself. A folded row is still
    // listed, and only its children are left out. A row without an item shows as "?".
    std::function<void(treelist::TdxTreeListNode*)> walk = [&](treelist::TdxTreeListNode* row) {
        const iodata::TBQItem* item = quantor::ItemOf(quantor::NodeOfRow(row));
        lines.push_back(item ? std::to_string(item->Kind) + " " + item->Name : "?");
        if (!row->Expanded()) return;
        for (int i = 0; i < row->Count(); ++i)
            walk(row->Items(i));
    };
    for (int i = 0; i < grid.Count(); ++i)
        walk(grid.Items(i));
    return lines;
}

TEST(ViewTo, AKindShowsEveryRowOfItAndFoldsTheRest) {
    TBillBuilder b;
    b.Open();
    quantor::TBQTreeMan& man = b.Man();
    ASSERT_TRUE(man.ViewToKind(5));
    const std::vector<std::string> norms = Shown(b.Grid());
    for (const char* name : {"N1", "N2", "N3"}) {
        const iodata::TBQItem* item = b.Item(b.ID(name));
        // The search is by kind and name, so a norm hidden under any folded ancestor would be
        // missing from the list.
        EXPECT_NE(std::find(norms.begin(), norms.end(), "5 " + item->Name), norms.end()) << name;
    }
    EXPECT_FALSE(b.RowOf(b.ID("N3"))->Expanded()) << "the main-material row stays folded";
    const std::vector<std::string> before = Shown(b.Grid());
    // An unsupported kind is answered with true and leaves the folding as it was.
    ASSERT_TRUE(man.ViewToKind(7));
    EXPECT_EQ(Shown(b.Grid()), before) << "kind 7 changes nothing";
    ASSERT_TRUE(man.ViewToKind(1));
    EXPECT_EQ(Shown(b.Grid()), (std::vector<std::string>{"0 " + b.Item(b.ID("root"))->Name, "1 土石方工程",
                                                         "1 混凝土及钢筋混凝土工程"}));
    ASSERT_TRUE(man.ViewToKind(0));
    // Kind 0 still shows the same three rows as kind 1, so the root stays open.
    EXPECT_EQ(Shown(b.Grid()).size(), 3u);
    b.CheckGrids("viewed");

    // The menu items carry the kinds.
    quantor::TBQMainForm* form = b.Module().MainForm();
    form->btnViewTo->DoPopup();
    ASSERT_TRUE(form->btnViewToBq->Enabled());
    form->btnViewToBq->Click();
    // B3 is visible because its parent is open, and it is closed itself so that the rows below it
    // stay hidden.
    EXPECT_TRUE(b.RowOf(b.ID("B3"))->Parent()->Expanded());
    EXPECT_FALSE(b.RowOf(b.ID("B3"))->Expanded());
}

TEST(ViewTo, AChapterLevelOpensRowsUpToItsKindAndStopsAtTheFirstBeyond) {
    // P (-1) holds C (0), C2 (1) and C3 (0) in that order, and C holds M (1). C3 is of a kind that
    // level 2 would open, but it comes after C2, which is beyond that level.
    TBillBuilder b(TBillKind::Empty);
    b.AddRecord("P", "root", Division(b, "部分", -1));
    b.AddRecord("C", "P", Division(b, "章", 0));
    b.AddRecord("M", "C", Division(b, "目", 1));
    b.AddRecord("Q", "M", Bill(b, "010101001", 1));
    b.AddRecord("C2", "P", Division(b, "章二", 1));
    b.AddRecord("C3", "P", Division(b, "章三", 0)); // after C2: stays closed
    b.AddRecord("Q3", "C3", Bill(b, "010101002", 1));
    b.Open();
    quantor::TBQTreeMan& man = b.Man();
    ASSERT_TRUE(man.ViewToPosLevel(2));
    EXPECT_TRUE(b.RowOf(b.ID("P"))->Expanded());
    EXPECT_TRUE(b.RowOf(b.ID("C"))->Expanded());
    EXPECT_FALSE(b.RowOf(b.ID("M"))->Expanded()) << "chapter kind 1 is beyond level 2";
    EXPECT_FALSE(b.RowOf(b.ID("C3"))->Expanded()) << "the scan stopped at 章二";
    // Level 5 reaches chapter kind 1, so M opens now.
    ASSERT_TRUE(man.ViewToPosLevel(5));
    EXPECT_TRUE(b.RowOf(b.ID("M"))->Expanded());
    ASSERT_TRUE(man.ViewToPosLevel(9));
    EXPECT_TRUE(b.RowOf(b.ID("M"))->Expanded()) << "an unknown level changes nothing";
    // Level 0 closes even P, whose chapter kind is -1.
    ASSERT_TRUE(man.ViewToPosLevel(0));
    EXPECT_FALSE(b.RowOf(b.ID("P"))->Expanded());
    // Once the rows are released, both view commands answer false, unlike the unknown level above,
    // which answers true.
    man.ReleaseRows();
    EXPECT_FALSE(man.ViewToPosLevel(2));
    EXPECT_FALSE(man.ViewToKind(1));
    quantor::TBQMainForm* form = b.Module().MainForm();
    form->btnViewTo->DoPopup();
    EXPECT_FALSE(form->btnViewToBranch->Enabled()) << "no bill shown: nothing to fold";
}

} // namespace
