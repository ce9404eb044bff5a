// 修改清单单价: a bill item fitted to a target unit price through its norm quantities or as a
// direct-entry item; the residue booked as "9946131TJ" so the total is the target to the cent;
// bill items whose norm items cannot be scaled are refused with a message, never divided by 0.
#include "common/Dialogs.h"
#include "common/ScriptedDialogService.h"
#include "contract/AppRules.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "iodata/Tabletypes.h"
#include "support/BillBuilder.h"
#include "support/FakeSiblings.h"
#include "tools/BqExactModifyPrice.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TBillBuilder;

// The residue material as the suite's library knows it.
void AddResidueToLibrary(TBillBuilder& b) {
    // At a price of 1 the quantity of this material equals its amount, so any remainder in money
    // can be booked directly as a quantity. The library finds it by its code.
    iodata::TResourceRec rec;
    rec.Code = "9946131";
    rec.Name = "其他材料费";
    rec.Unit = "元";
    rec.ResType = 2;
    rec.Price = 1;
    b.Library().Resources[rec.Code] = rec;
}

// The fit on a seeded bill item answered with Target in Mode; its answer.
bool Fit(TBillBuilder& b, const std::string& name, double target, int mode) {
    // AskTarget stands in for the dialog: it writes the target through the reference and returns
    // the chosen mode. The tests use 0 for fitting through norm quantities, 2 for direct entry and
    // -1 for cancel.
    quantor::TBqExactModifyPrice fit(&b.Man());
    fit.AskTarget = [&](const std::string&, const std::string&, double& t, int, double) {
        t = target;
        return mode;
    };
    return fit.ModifyBQPrice(b.RowOf(b.ID(name)));
}

// Prices and totals are compared after rounding to two decimals, because sums of binary fractions
// seldom match exactly.
double Cents(double x) {
    return quantor::RoundTo(2, x);
}

TEST(ExactModifyPrice, RaisedOrLoweredThroughNormQuantitiesTheTotalIsTheTargetToTheCent) {
    // Raises and reductions are both tried, each in a new project, since a fit changes the
    // quantities that the next one would start from.
    for (const double delta : {0.37, 1.13, -0.41, -2.07}) {
        TBillBuilder b;
        AddResidueToLibrary(b);
        b.Open();
        iodata::TBQItem* bill = b.Item(b.ID("B1"));
        // The root's total is kept as well, because a changed bill item alters every sum above it
        // and the undo has to restore those too.
        const double before = bill->Price, rootBefore = b.Item(b.ID("root"))->Total;
        const double target = Cents(before + delta);
        ASSERT_TRUE(Fit(b, "B1", target, 0)) << delta;
        EXPECT_EQ(Cents(bill->Total), Cents(target * bill->Quantity)) << delta;
        EXPECT_EQ(Cents(bill->Price), target) << delta;
        // The seeded quantity of 1.2 must have moved; a fit that reached the target through the
        // residue alone would fail here.
        EXPECT_NE(b.Item(b.ID("N1"))->Quantity, 1.2) << delta;
        EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 修改清单单价");
        b.CheckGrids("fitted");
        ASSERT_TRUE(b.Io().Undo());
        // The items are looked up again by ID after the undo instead of through the pointer taken
        // before the fit.
        EXPECT_EQ(Cents(b.Item(b.ID("B1"))->Price), Cents(before)) << delta;
        EXPECT_EQ(b.Item(b.ID("N1"))->Quantity, 1.2) << delta;
        EXPECT_EQ(Cents(b.Item(b.ID("root"))->Total), Cents(rootBefore)) << delta;
    }
}

TEST(ExactModifyPrice, TheResidueIsBookedAsUsageOfTheResidueMaterial) {
    TBillBuilder b;
    AddResidueToLibrary(b);
    b.Open();
    const double target = Cents(b.Item(b.ID("B1"))->Price + 0.37);
    ASSERT_TRUE(Fit(b, "B1", target, 0));
    iodata::TResSum* residue = b.Man().ResSumTable->FindCode("9946131TJ");
    ASSERT_NE(residue, nullptr) << "a raise rounding left over books the residue material";
    // The booked record has its own code with the TJ suffix, while LibCode still names the library
    // material it was made from.
    EXPECT_EQ(residue->LibCode, "9946131");
    // FindResID gives an index, so zero or more means that the norm item uses the residue
    // material.
    EXPECT_GE(b.Item(b.ID("N1"))->ResUsage().FindResID(residue->ID), 0);
}

TEST(ExactModifyPrice, BillItemsWhoseNormItemsCannotBeScaledAreRefusedWithAMessage) {
    // Either zero makes the norm item's total 0, as 0 * 580 and 1.2 * 0 both do, and no factor can
    // turn a total of 0 into the target.
    struct TCase {
        const char* what;
        double quantity, price;
    } cases[] = {{"no quantity", 0, 580}, {"no price", 1.2, 0}};
    for (const TCase& c : cases) {
        TBillBuilder b;
        b.Open();
        iodata::TBQItem* norm = b.Item(b.ID("N1"));
        // The values are set on the tree's item directly, so no recalculation and no undo step
        // comes before the fit.
        norm->Quantity = c.quantity;
        norm->Price = c.price;
        norm->Total = c.quantity * c.price;
        const std::string caption = b.Io().UndoCaption();
        EXPECT_FALSE(Fit(b, "B1", 9.99, 0)) << c.what;
        EXPECT_FALSE(Fit(b, "B1", 9.99, 1)) << c.what;
        EXPECT_EQ(b.Io().UndoCaption(), caption) << c.what << ": a refused fit left a step";
        const auto texts = b.Dialogs().Texts(common::TMsgKind::Information);
        ASSERT_FALSE(texts.empty()) << c.what;
        EXPECT_NE(texts.back().find("无法按目标单价调整"), std::string::npos) << texts.back();
        EXPECT_EQ(norm->Quantity, c.quantity) << c.what;
    }
}

TEST(ExactModifyPrice, ABillItemWithoutNormItemsIsRefusedAndACancelChangesNothing) {
    TBillBuilder b;
    // The new bill item has no rows below it, so there is no quantity that a fit could change.
    iodata::TBQItem empty(&b.Items());
    empty.Kind = quantor::ikBQ;
    empty.Code = empty.LibCode = "010101003";
    empty.Name = "挖沟槽土方";
    empty.Unit = "m3";
    empty.Quantity = 10;
    b.AddRecord("B9", "D1", empty);
    b.Open();
    EXPECT_FALSE(Fit(b, "B9", 12, 0));
    EXPECT_FALSE(b.Dialogs().Texts(common::TMsgKind::Information).empty());
    const double price = b.Item(b.ID("B1"))->Price;
    EXPECT_FALSE(Fit(b, "B1", 12, -1)) << "cancelled";
    // A target equal to the present price is answered with false as well, so false covers both a
    // refusal and having nothing to do.
    EXPECT_FALSE(Fit(b, "B1", price, 0)) << "the target is the price";
    EXPECT_EQ(b.Item(b.ID("B1"))->Price, price);
}

TEST(ExactModifyPrice, DirectEntryTakesTheTargetAndLosesTheRowsBelow) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(Fit(b, "B1", 7, 2));
    iodata::TBQItem* bill = b.Item(b.ID("B1"));
    EXPECT_TRUE(bill->DirectFlag);
    EXPECT_EQ(bill->Price, 7);
    EXPECT_EQ(Cents(bill->Total), Cents(7 * bill->Quantity));
    // Direct entry also removes the rows below from the table, not just from the tree: loading the
    // norm item's record gives null until the undo brings it back.
    EXPECT_EQ(b.Items().LoadItem(b.ID("N1")), nullptr);
    b.CheckGrids("direct");
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_NE(b.Items().LoadItem(b.ID("N1")), nullptr);
}

TEST(ExactModifyPrice, RoundingByKindFormatsAndReadsBackAndFloatModeKeepsTheValue) {
    TBillBuilder b;
    b.Open();
    quantor::TBqExactModifyPrice fit(&b.Man());
    fit.TotalDigits = 2;
    fit.QtyDigits = 3;
    // The first argument selects the digits: 0 takes TotalDigits, so 309.994999 becomes 309.99,
    // and 1 takes QtyDigits, so 10.3333333 becomes 10.333.
    EXPECT_EQ(fit.RoundByPrecision(0, 309.994999), 309.99);
    EXPECT_EQ(fit.RoundByPrecision(1, 10.3333333), 10.333);
    // In float mode the digits are ignored and the value comes back as it was given.
    fit.FloatMode = true;
    EXPECT_EQ(fit.RoundByPrecision(1, 10.3333333), 10.3333333);
}

} // namespace
