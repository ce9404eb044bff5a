// Primary bill items and price ceilings: by rule over the whole bill (批量设置) and for the
// selected rows (当前选定), one undo step each.
#include "../props/PropsFixture.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/VolumeSetFrm.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using testsupport::TBillBuilder;

// The only rows these tests look at: Primary() walks this list, so a flag set on another row would
// go unseen, and the expected size of 4 below is the length of this array. X1 stands before B3,
// which is also the order that settles ties in the first sort by total.
const char* const kBills[] = {"B1", "B2", "X1", "B3"};

// The bill items flagged primary.
std::set<std::string> Primary(TBillBuilder& b) {
    std::set<std::string> out;
    for (const char* name : kBills)
        if (b.Item(b.ID(name))->PrimaryBQ) out.insert(name);
    return out;
}

// 批量设置 with the form answered in the rule.
void VolumeSet(TBillBuilder& b, const char* rule, const char* countEdit, const char* count,
               const char* ratioEdit, const char* ratio) {
    // The runner has to be in place before the click in the last line, because that click opens
    // the form and the answer is given while it is open. The cast to a reference throws
    // std::bad_cast if some other form appears.
    vcl::TModalRunnerScope runner([&](vcl::TForm& f) {
        auto& form = dynamic_cast<quantor::TVolumeSetForm&>(f);
        dynamic_cast<vcl::TRadioButton*>(form.FindComponent(rule))->Click();
        // A null edit name leaves that field as the form opened with it; the count and ratio texts
        // are then ignored.
        if (countEdit) dynamic_cast<vcl::TEdit*>(form.FindComponent(countEdit))->SetText(count);
        if (ratioEdit) dynamic_cast<vcl::TEdit*>(form.FindComponent(ratioEdit))->SetText(ratio);
        form.btnOK->Click();
    });
    b.Module().MainForm()->btnVolumeSet->Click();
}

TEST(PrimaryItems, RulesChooseByTotalByPriceAllOrNone) {
    TBillBuilder b;
    b.Open();
    // The largest totals and the largest unit prices, as the bill stands.
    std::string byTotal[4], byPrice[4];
    {
        std::vector<std::string> names(std::begin(kBills), std::end(kBills));
        auto order = [&](auto key) {
            // Equal keys keep their earlier order. The vector is shared by both calls, so the sort
            // by price starts from the order by total, and equal prices stay ranked by total.
            std::stable_sort(names.begin(), names.end(),
                             [&](const std::string& l, const std::string& r) { return key(l) > key(r); });
            return names;
        };
        auto t = order([&](const std::string& n) { return b.Item(b.ID(n))->Total; });
        auto p = order([&](const std::string& n) { return b.Item(b.ID(n))->Price; });
        std::copy(t.begin(), t.end(), byTotal);
        std::copy(p.begin(), p.end(), byPrice);
    }
    VolumeSet(b, "rb1", "edtTotal", "2", "edtRatio1", "10");
    EXPECT_EQ(Primary(b), (std::set<std::string>{byTotal[0], byTotal[1]}));
    const iodata::TBQItem* top = b.Item(b.ID(byTotal[0]));
    // A ratio of 10 is a percentage on top of the unit price, hence the factor 1.1. The third
    // largest total lies outside the count of 2, so its ceiling stays 0.
    EXPECT_DOUBLE_EQ(top->HighestPrice, 1.1 * top->Price);
    EXPECT_EQ(b.Item(b.ID(byTotal[2]))->HighestPrice, 0);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 设置主要清单项");

    VolumeSet(b, "rb2", "edtPrice", "1", nullptr, nullptr);
    EXPECT_EQ(Primary(b), (std::set<std::string>{byPrice[0]}));
    VolumeSet(b, "rb1", "edtTotal", "99", nullptr, nullptr);
    EXPECT_EQ(Primary(b).size(), 4u) << "N beyond the bill flags all";
    VolumeSet(b, "rb4", nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Primary(b).empty());
    for (const char* name : kBills)
        EXPECT_EQ(b.Item(b.ID(name))->HighestPrice, 0) << name;
    // Run straight after the rule that cleared everything, so the four flags can only come from
    // this rule, and the single undo below must lead back to an empty set.
    VolumeSet(b, "rb3", nullptr, nullptr, "edtRatio3", "10");
    EXPECT_EQ(Primary(b).size(), 4u);
    const iodata::TBQItem* x = b.Item(b.ID("X1"));
    EXPECT_DOUBLE_EQ(x->HighestPrice, 550) << "500 raised by 10 %";
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_TRUE(Primary(b).empty());
}

TEST(PrimaryItems, ARuleWithoutCountDoesNothingAndTheSelectionIsFlaggedOrCleared) {
    TBillBuilder b;
    b.Open();
    // Rule 1 is refused for its count of 0; the second call carries a count of 3 and is refused
    // all the same.
    EXPECT_FALSE(b.Man().SetPrimaryBqRange(1, 0, 0));
    EXPECT_FALSE(b.Man().SetPrimaryBqRange(5, 3, 0));
    // A division stands for its bill items.
    ASSERT_TRUE(b.Click(b.ID("D1")));
    ASSERT_TRUE(b.Man().SetHighestPrice(&b.Grid(), true));
    // B3 is missing because it does not lie under D1; the flags reach only the bill items of the
    // selected division.
    EXPECT_EQ(Primary(b), (std::set<std::string>{"B1", "B2", "X1"}));
    // No ratio is involved on this path: the ceiling is the unit price itself. Clearing B1 below
    // puts its ceiling back to 0 and leaves the flags of B2 and X1 alone.
    EXPECT_EQ(b.Item(b.ID("B1"))->HighestPrice, b.Item(b.ID("B1"))->Price);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 提取为最高限价");
    ASSERT_TRUE(b.Click(b.ID("B1")));
    ASSERT_TRUE(b.Man().SetHighestPrice(&b.Grid(), false));
    EXPECT_EQ(Primary(b), (std::set<std::string>{"B2", "X1"}));
    EXPECT_EQ(b.Item(b.ID("B1"))->HighestPrice, 0);
    b.CheckGrids("primary");
}

TEST(PrimaryItems, TheTickShownOnTheFocusedRowGoesToEverySelectedRow) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    b.RowOf(b.ID("B2"))->SetSelected(true);
    // Only B1's cell is written, as a click on its tick box would show it. B2 is selected but its
    // cell is left alone, so its flag can come only from the value shown on the focused row.
    b.RowOf(b.ID("B1"))->SetValues(quantor::bqcol::PrimaryBQ, rtl::Variant(std::string("True")));
    ASSERT_TRUE(b.Man().TogglePrimaryBq());
    EXPECT_EQ(Primary(b), (std::set<std::string>{"B1", "B2"}));
    b.RowOf(b.ID("B1"))->SetValues(quantor::bqcol::PrimaryBQ, rtl::Variant(std::string("False")));
    ASSERT_TRUE(b.Man().TogglePrimaryBq());
    EXPECT_TRUE(Primary(b).empty());
    b.Man().SetTenderState(quantor::tsBidding);
    EXPECT_FALSE(b.Man().TogglePrimaryBq()) << "not while bidding";
}

TEST(PrimaryItems, TheMortarAdjustmentAsksFirstAndTheCheckListHoldsRelatedNormItems) {
    TBillBuilder b;
    b.Open();
    b.Dialogs().QueueAnswer(common::mrNo);
    // Taken before the click so that the comparison afterwards proves the answer No left no undo
    // step. The answer is queued first because the click asks at once.
    const std::string caption = b.Io().UndoCaption();
    b.Module().MainForm()->btnPreMat->Click();
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    iodata::TBQItem* pour = b.Item(b.ID("N1"));
    pour->SubType = iodata::stJDZZ;
    // Both usages link to N2, so a count of 1 shows that a norm item referred to twice is listed
    // once.
    pour->ResUsage().Add("1", 1, "x").LinkID = b.ID("N2");
    pour->ResUsage().Add("2", 1, "y").LinkID = b.ID("N2");
    b.Man().CheckJDZZRations();
    EXPECT_EQ(b.Man().JDZZRefIDs.Count(), 1);
    EXPECT_EQ(b.Man().JDZZRefIDs.IndexOf(b.ID("N2")), 0);
}

} // namespace
