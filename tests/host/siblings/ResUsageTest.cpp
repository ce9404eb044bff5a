#include "siblings/ResUsage.h"
#include "frame/AppFuncs.h"
#include "siblings/FeeCalc.h"
#include "siblings/Library.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

namespace {

using siblings::TResUsageMod;

// A project, the sample library and the resource-usage module bound to both.
class ResUsageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.OpenLibrary(siblingtest::CopySampleLibrary(libDir))) << lib.LastError();
        usage.Library = &lib;
        usage.ProjectOptions = &prec.options;
        usage.SetIoModule(project.io.get());
        ASSERT_TRUE(usage.Open());
        manager = usage.GetUsageManager();
        ASSERT_NE(manager, nullptr);
    }

    // A norm item from the library; the quantity as the bill states it (in displayed units).
    std::unique_ptr<iodata::TBQItem> Create(const std::string& code, double quantity = 1, int subType = 0) {
        iodata::TBQItem* raw = nullptr;
        manager->CreateRation(project.Items(), code, "7", 3, quantity, "", raw, {iodata::TRatResRec{}}, 0,
                              subType);
        return std::unique_ptr<iodata::TBQItem>(raw);
    }

    testsupport::TempDir libDir;
    siblingtest::TProject project;
    siblingtest::TPrecisionStore prec{3, 2, 2};
    siblings::TLibraryMod lib;
    TResUsageMod usage;
    std::unique_ptr<suite::TResUsageManager> manager;
};

TEST_F(ResUsageTest, CreateRationFromTheLibraryIsSaved) {
    auto item = Create("A4-1", 25, 11);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Kind, 5);
    EXPECT_EQ(item->SubType, 11);
    EXPECT_EQ(item->ParentID, "7");
    EXPECT_EQ(item->Seq, 3);
    EXPECT_EQ(item->Name, "砖基础 水泥砂浆M5");
    EXPECT_EQ(item->Unit, "10m3");
    EXPECT_DOUBLE_EQ(item->Quantity, 2.5); // 25 m3 per 10m3
    EXPECT_FALSE(item->SourceLib.empty());
    ASSERT_EQ(item->ResUsage().GetCount(), 5u);
    EXPECT_EQ(item->ResUsage().Items[1].Code, "04010101");
    EXPECT_DOUBLE_EQ(item->ResUsage().Items[1].Usage, 5.236);
    EXPECT_EQ(item->OrgResUsage().GetCount(), 5u);
    EXPECT_NEAR(item->BasePrice().Labour, 1416, 1e-9);
    // Its cost record is filled at once (as FillRatCostRec gives it), so it is priced
    // before any recalculation.
    EXPECT_DOUBLE_EQ(item->CostCalc().Labour, 1416);
    EXPECT_DOUBLE_EQ(item->CostCalc().Material, 3272.79);
    EXPECT_DOUBLE_EQ(item->CostCalc().Machine, 84.01);

    auto stored = project.Items()->LoadItem(item->ID);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->SameData(*item));
}

// A new item takes its quantity as the bill states it and keeps it per its own unit, as a
// typed quantity is kept: it agrees with SetRationQuantity of the same quantity.
TEST_F(ResUsageTest, NewItemsKeepTheirQuantityPerTheirOwnUnit) {
    struct Case {
        const char* what;
        bool resource;
        const char* code;
        const char* unit; // of a resource row not taken from the library
        int inputMode;
        double given, stored;
    };
    const Case cases[] = {
        {"norm item per 100m3", false, "A1-6", "", 0, 45, 0.45},
        {"entered per library unit", false, "A1-6", "", 1, 45, 45},
        {"rounded to the quantity decimals", false, "A1-6", "", 0, 0.05, 0.001}, // 0.0005
        {"unit without a number", false, "A5-100", "", 0, 0.8, 0.8},
        {"code the library lacks", false, "X-1", "", 0, 45, 45},
        {"resource row per 100kg", true, "LOCAL-9", "100kg", 0, 250, 2.5},
        {"resource row per library unit", true, "LOCAL-9", "100kg", 1, 250, 250},
        {"resource row from the library", true, "80210005", "", 0, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        usage.QtyInputMode = c.inputMode;
        iodata::TBQItem* raw = nullptr;
        if (c.resource) {
            iodata::TResourceRec rec;
            if (*c.unit) rec.Code = c.code, rec.Unit = c.unit;
            manager->CreateResItem(project.Items(), c.code, rec, "7", 1, c.given, raw);
        } else {
            manager->CreateRation(project.Items(), c.code, "7", 1, c.given, "", raw, {iodata::TRatResRec{}},
                                  0, 0);
        }
        std::unique_ptr<iodata::TBQItem> item(raw);
        ASSERT_NE(item, nullptr);
        EXPECT_DOUBLE_EQ(item->Quantity, c.stored);
        auto stored = project.Items()->LoadItem(item->ID);
        ASSERT_NE(stored, nullptr);
        EXPECT_DOUBLE_EQ(stored->Quantity, c.stored);
        bool changed = true;
        manager->SetRationQuantity(item.get(), changed, c.given);
        EXPECT_FALSE(changed);
    }
}

TEST_F(ResUsageTest, UnknownNormCodeKeepsTheGivenResources) {
    iodata::TBQItem* raw = nullptr;
    manager->CreateRation(project.Items(), "X-1", "7", 1, 1, "", raw, {{"", 0, 0}, {"00010101", 2, 0}}, 0, 0);
    std::unique_ptr<iodata::TBQItem> item(raw);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name, "X-1");
    ASSERT_EQ(item->ResUsage().GetCount(), 1u);
    EXPECT_EQ(item->ResUsage().Items[0].Code, "00010101");

    raw = nullptr;
    manager->CreateRation(nullptr, "A4-1", "7", 1, 1, "", raw, {}, 0, 0);
    EXPECT_EQ(raw, nullptr);
}

TEST_F(ResUsageTest, CostRecordFromConsumptionsAndPrices) {
    auto item = Create("A4-1");
    iodata::TRatCostRec rec;
    rec.Profit = 99; // the record is filled from scratch
    manager->FillRatCostRec(item.get(), rec);
    EXPECT_DOUBLE_EQ(rec.Labour, 1416);      // 11.8 × 120
    EXPECT_DOUBLE_EQ(rec.Material, 3272.79); // 5.236 × 520 + 2.36 × 230.5 + 1.05 × 5.8
    EXPECT_DOUBLE_EQ(rec.Machine, 84.01);    // 0.39 × 215.4 = 84.006
    EXPECT_DOUBLE_EQ(rec.NormLabour, 1416);
    EXPECT_DOUBLE_EQ(rec.LabourDiff, 0);
    EXPECT_DOUBLE_EQ(rec.Profit, 0);

    // A project price replaces the library's in the first set only.
    ASSERT_TRUE(usage.SetResPrice("00010101", 150));
    manager->FillRatCostRec(item.get(), rec);
    EXPECT_DOUBLE_EQ(rec.Labour, 1770);
    EXPECT_DOUBLE_EQ(rec.NormLabour, 1416);
    EXPECT_DOUBLE_EQ(rec.LabourDiff, 354);
}

TEST_F(ResUsageTest, MainMaterialsAndUnknownResources) {
    auto item = Create("A5-100"); // labour, main material, material, two machines
    iodata::TRatCostRec rec;
    manager->FillRatCostRec(item.get(), rec);
    EXPECT_DOUBLE_EQ(rec.Labour, 1500);       // 12.5 × 120
    EXPECT_DOUBLE_EQ(rec.MainMaterial, 4335); // 1.02 × 4250
    EXPECT_DOUBLE_EQ(rec.MainEquip, 4335);
    EXPECT_DOUBLE_EQ(rec.Material, 36.66);     // 5.64 × 6.5
    EXPECT_DOUBLE_EQ(rec.NormMaterial, 36.66); // main materials are not in the norm set
    EXPECT_DOUBLE_EQ(rec.Machine, 15.48);      // 0.27 × 38.9 + 0.11 × 45.2 = 15.475

    // A code neither the library nor the project knows costs nothing; a project price of a
    // code the library lacks counts as material.
    item->ResUsage().Add({}, 3, "LOCAL-1");
    manager->FillRatCostRec(item.get(), rec);
    EXPECT_DOUBLE_EQ(rec.Material, 36.66);
    ASSERT_TRUE(usage.SetResPrice("LOCAL-1", 2.5));
    manager->FillRatCostRec(item.get(), rec);
    EXPECT_DOUBLE_EQ(rec.Material, 44.16);
    EXPECT_DOUBLE_EQ(rec.NormMaterial, 44.16);
}

TEST_F(ResUsageTest, ProjectPricesSurviveReopeningTheProject) {
    ASSERT_TRUE(usage.SetResPrice("00010101", 150));
    ASSERT_TRUE(usage.SetResPrice("80210005", 512.5));
    ASSERT_TRUE(usage.ClearResPrice("80210005"));
    EXPECT_FALSE(usage.SetResPrice("", 1));
    EXPECT_FALSE(usage.SetResPrice("A=B", 1));
    project.Reopen();
    TResUsageMod other;
    other.Library = &lib;
    other.SetIoModule(project.io.get());
    ASSERT_TRUE(other.Open());
    double price = 0, libPrice = 0;
    int type = 0;
    ASSERT_TRUE(other.GetResPrice("00010101", price, libPrice, type));
    EXPECT_DOUBLE_EQ(price, 150);
    EXPECT_DOUBLE_EQ(libPrice, 120);
    EXPECT_EQ(type, 1);
    ASSERT_TRUE(other.GetResPrice("80210005", price, libPrice, type));
    EXPECT_DOUBLE_EQ(price, 480);
    EXPECT_FALSE(other.GetResPrice("nothing", price, libPrice, type));
}

TEST_F(ResUsageTest, SetRationQuantity) {
    struct Case {
        const char* unit;
        int inputMode;
        double stored, typed;
        bool changed;
        double result;
    };
    const Case cases[] = {
        {"10m3", 0, 1, 25, true, 2.5},      // typed in m3, stored per 10 m3
        {"10m3", 0, 2.5, 25, false, 2.5},   // same per-unit quantity
        {"10m3", 1, 1, 25, true, 25},       // entered per library unit
        {"m3", 0, 0, 1.0 / 3, true, 0.333}, // rounded to the quantity decimals
        {"100m2", 0, 1, 0.04, true, 0},     // 0.0004 rounds to 0
        {"台", 0, 4, 4, false, 4},          // no number in the unit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.typed));
        usage.QtyInputMode = c.inputMode;
        iodata::TBQItem item;
        item.Kind = 5;
        item.Unit = c.unit;
        item.Quantity = c.stored;
        bool changed = !c.changed;
        manager->SetRationQuantity(&item, changed, c.typed);
        EXPECT_EQ(changed, c.changed);
        EXPECT_DOUBLE_EQ(item.Quantity, c.result);
    }
    bool changed = true;
    manager->SetRationQuantity(nullptr, changed, 3);
    EXPECT_FALSE(changed);
}

TEST_F(ResUsageTest, ResourceRowsCostTheirOwnPrice) {
    iodata::TResourceRec rec;
    iodata::TBQItem* raw = nullptr;
    manager->CreateResItem(project.Items(), "80210005", rec, "7", 2, 4, raw);
    std::unique_ptr<iodata::TBQItem> item(raw);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Kind, 6);
    EXPECT_EQ(item->Name, "商品混凝土");
    EXPECT_EQ(rec.Code, "80210005"); // the record is filled from the library
    iodata::TRatCostRec cost;
    manager->FillRatCostRec(item.get(), cost);
    EXPECT_DOUBLE_EQ(cost.Material, 480);
}

TEST_F(ResUsageTest, ReplaceRationResourcesFromTheLibrary) {
    auto item = Create("A4-1");
    bool ok = false;
    manager->ReplaceRationResources(ok, item.get(), "A1-1", {}, 1, false, 0);
    EXPECT_TRUE(ok);
    ASSERT_EQ(item->ResUsage().GetCount(), 1u);
    EXPECT_DOUBLE_EQ(item->ResUsage().Items[0].Usage, 4.2);

    auto steel = Create("A5-100");
    manager->ReplaceRationResources(ok, steel.get(), "A1-1", {}, 1, true, 0);
    EXPECT_TRUE(ok);
    EXPECT_GE(steel->ResUsage().FindCode("01010101"), 0); // the main material stays
    manager->ReplaceRationResources(ok, steel.get(), "NOPE", {}, 1, false, 0);
    EXPECT_FALSE(ok);
}

// The replaced item takes the new item's texts; the quantity the bill states stays (20 m3 of
// a 10m3 item is 2, of a 100m2 item read as 20 units of m2 it is 0.2).
TEST_F(ResUsageTest, AReplacedItemTakesTheNewCodeNameAndUnitAndKeepsTheStatedQuantity) {
    auto item = Create("A4-1", 20);
    ASSERT_DOUBLE_EQ(item->Quantity, 2);
    bool ok = false;
    manager->ReplaceRationResources(ok, item.get(), "A1-1", {iodata::TRatResRec{}}, item->Quantity, false, 0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(item->Code, "A1-1");
    EXPECT_EQ(item->LibCode, "A1-1");
    EXPECT_EQ(item->Name, "人工平整场地");
    EXPECT_EQ(item->Unit, "100m2");
    EXPECT_DOUBLE_EQ(item->Quantity, 0.2);

    // A resource row becomes the resource of the code.
    iodata::TBQItem row(project.Items());
    row.Kind = iodata::ikResource;
    row.Code = row.LibCode = "01010101";
    row.Unit = "t";
    row.Quantity = 2;
    row.ResUsage().Add({}, 1, "01010101");
    manager->ReplaceRationResources(ok, &row, "03570101", {}, row.Quantity, false, 0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(row.Code, "03570101");
    EXPECT_EQ(row.Unit, "kg");
    ASSERT_EQ(row.ResUsage().GetCount(), 1u);
    EXPECT_EQ(row.ResUsage().Items[0].Code, "03570101");
    EXPECT_DOUBLE_EQ(row.Quantity, 2);
    manager->ReplaceRationResources(ok, &row, "NOPE", {}, row.Quantity, false, 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(row.Code, "03570101");
}

TEST_F(ResUsageTest, ManagerOutlivingItsModuleDoesNothing) {
    std::unique_ptr<suite::TResUsageManager> orphan;
    {
        TResUsageMod shortLived;
        orphan = shortLived.GetUsageManager();
    }
    iodata::TBQItem item;
    item.ResUsage().Add({}, 1, "00010101");
    iodata::TRatCostRec rec;
    rec.Labour = 5;
    orphan->FillRatCostRec(&item, rec);
    EXPECT_DOUBLE_EQ(rec.Labour, 0);
}

// Library norm item → usage → cost record → fee program: the unit price to the cent.
TEST_F(ResUsageTest, NormItemPricedEndToEnd) {
    siblings::TFeeCalcMod fee;
    fee.ProjectOptions = &prec.options;
    auto item = Create("A1-6", 30); // 0.3 × 100m3; 28.2 × 120; 1.55 × 5.8; 7.98 × 28.5
    ASSERT_DOUBLE_EQ(item->Quantity, 0.3);
    ASSERT_TRUE(fee.ResolveFeeSystem(item.get(), 0, 120));
    iodata::TRatCostRec rec;
    manager->FillRatCostRec(item.get(), rec);
    iodata::SyncRatCostRecToCostInfo(item->CostCalc(), rec, [](double v) { return quantor::RoundTo(2, v); });
    ASSERT_TRUE(fee.CalcRationFees(item.get()));
    // labour 3384, material 8.99, machine 227.43; GLF 10 % and LR 5 % of 3611.43
    EXPECT_DOUBLE_EQ(item->CostCalc().ManageFee, 361.14);
    EXPECT_DOUBLE_EQ(item->CostCalc().Profit, 180.57);
    EXPECT_DOUBLE_EQ(item->Price, 4162.13);
    EXPECT_DOUBLE_EQ(item->Total, 1248.64); // 4162.13 × 0.3 = 1248.639
}

} // namespace
