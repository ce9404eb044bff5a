#include "siblings/ResSum.h"

#include "iodata/ResSumTable.h"
#include "siblings/Library.h"
#include "siblings/ResUsage.h"
#include "suite/ProjectDocument.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using siblings::TResSumMod;

// A project with the sample library, resource usage and the resource summary in one
// document, so that the siblings find each other as they do in the host.
class ResSumTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib->OpenLibrary(siblingtest::CopySampleLibrary(libDir))) << lib->LastError();
        for (quantor::TIntfBaseMod* m : {static_cast<quantor::TIntfBaseMod*>(lib.get()),
                                         static_cast<quantor::TIntfBaseMod*>(usage.get()),
                                         static_cast<quantor::TIntfBaseMod*>(sum.get())}) {
            m->Document = &doc;
            m->ProjectOptions = &prec.options;
            m->SetIoModule(project.io.get());
            doc.Modules.push_back(m);
        }
        ASSERT_TRUE(usage->Open());
        ASSERT_TRUE(sum->Open());
        manager = usage->GetUsageManager();
    }
    void TearDown() override { doc.Modules.clear(); }

    // A norm item from the library with its quantity as the bill states it; the item keeps it
    // per its own unit (A4-1 per 10m3: 25 m3 is 2.5; A5-100 per t).
    std::unique_ptr<iodata::TBQItem> Create(const std::string& code, double quantity) {
        iodata::TBQItem* raw = nullptr;
        manager->CreateRation(project.Items(), code, "1", 0, quantity, "", raw, {}, 0, 0);
        return std::unique_ptr<iodata::TBQItem>(raw);
    }
    iodata::TResSumTable& Table() { return *sum->Table(); }
    double Qty(const std::string& code, int slot = 0) {
        const iodata::TResSum* rec = Table().FindCode(code);
        EXPECT_NE(rec, nullptr) << code;
        return rec ? rec->Quantity(slot) : -1;
    }

    testsupport::TempDir libDir;
    siblingtest::TProject project;
    siblingtest::TPrecisionStore prec{3, 2, 2};
    suite::TProjectDocument doc;
    std::unique_ptr<siblings::TLibraryMod> lib = quantor::CreateModule<siblings::TLibraryMod>();
    std::unique_ptr<siblings::TResUsageMod> usage = quantor::CreateModule<siblings::TResUsageMod>();
    std::unique_ptr<TResSumMod> sum = quantor::CreateModule<TResSumMod>();
    std::unique_ptr<suite::TResUsageManager> manager;
};

TEST_F(ResSumTest, NormItemsRegisterTheirResourcesWithLibraryTypesAndPrices) {
    auto brickwork = Create("A4-1", 25);
    auto steel = Create("A5-100", 0.8);
    ASSERT_TRUE(brickwork && steel);
    // Every usage entry, also the stored one, names the summary record of its code.
    for (const iodata::TBQItem* item : {brickwork.get(), steel.get()}) {
        auto stored = project.Items()->LoadItem(item->ID);
        ASSERT_NE(stored, nullptr);
        for (const auto& u : stored->ResUsage().Items) {
            SCOPED_TRACE(u.Code);
            const iodata::TResSum* rec = Table().FindID(u.ResID);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->Code, u.Code);
        }
        for (const auto& u : stored->OrgResUsage().Items)
            EXPECT_EQ(u.ResID, Table().FindCode(u.Code)->ID);
    }
    // Labour 00010101 is shared by both items: one record.
    EXPECT_EQ(Table().Count(), 9u);
    struct Case {
        const char* code;
        int type;
        int flags;
        double price;
    };
    const Case cases[] = {
        {"00010101", 1, iodata::rfLabour, 120},
        {"04010101", 2, 0, 520},
        {"01010101", 10, iodata::rfMainMaterial, 4250},
        {"99050001", 3, 0, 215.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const iodata::TResSum* rec = Table().FindCode(c.code);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->ResType, c.type);
        EXPECT_EQ(rec->Flags, c.flags);
        EXPECT_DOUBLE_EQ(rec->PriceInfo.BudgetPrice, c.price);
        EXPECT_DOUBLE_EQ(rec->PriceInfo.MarketPrice, c.price);
        EXPECT_DOUBLE_EQ(rec->Quantity(0), 0); // registering sums nothing
    }
    // A code the library lacks becomes a material at price 0, named by its code.
    const iodata::TResSum* unknown = sum->RegisterResource("X-99");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->Name, "X-99");
    EXPECT_EQ(unknown->ResType, 2);
    EXPECT_DOUBLE_EQ(unknown->GetPrice(), 0);
    EXPECT_EQ(sum->RegisterResource("X-99"), unknown);
    EXPECT_EQ(sum->RegisterResource(""), nullptr);
}

TEST_F(ResSumTest, SummarizeAddsQuantityTimesConsumptionFromTheStoredBill) {
    auto brickwork = Create("A4-1", 25);
    auto steel = Create("A5-100", 0.8);
    ASSERT_DOUBLE_EQ(brickwork->Quantity, 2.5);
    ASSERT_TRUE(sum->Summarize(0));
    EXPECT_NEAR(Qty("00010101"), 2.5 * 11.8 + 0.8 * 12.5, 1e-9);
    EXPECT_NEAR(Qty("04010101"), 2.5 * 5.236, 1e-9);
    EXPECT_NEAR(Qty("01010101"), 0.8 * 1.02, 1e-9);
    EXPECT_DOUBLE_EQ(Qty("00010101", 1), 0); // other slots untouched

    // Rows the summary leaves out, and a resource row that counts its own quantity.
    auto fee = Create("A4-1", 1000);
    fee->SubType = iodata::stAddiFee;
    ASSERT_TRUE(fee->Save(iodata::saWriteItem));
    auto excluded = Create("A4-1", 1000);
    excluded->NotCollect = true;
    ASSERT_TRUE(excluded->Save(iodata::saWriteItem));
    auto row = project.Items()->NewItem();
    row->Kind = 6;
    row->Code = "99050001";
    row->Quantity = 3;
    ASSERT_TRUE(row->Save(iodata::saWriteItem));

    // A changed quantity and a deleted item show after the next summary; a record no item
    // uses any more is kept with quantity 0.
    brickwork->Quantity = 1;
    ASSERT_TRUE(brickwork->Save(iodata::saWriteItem));
    ASSERT_TRUE(project.Items()->Delete(*steel));
    ASSERT_TRUE(sum->Summarize(0));
    EXPECT_NEAR(Qty("00010101"), 11.8, 1e-9);
    EXPECT_NEAR(Qty("99050001"), 0.39 + 3, 1e-9);
    EXPECT_DOUBLE_EQ(Qty("01010101"), 0);

    EXPECT_FALSE(sum->Summarize(-1));
    EXPECT_FALSE(sum->Summarize(iodata::kResQtySlots));
}

TEST_F(ResSumTest, SummaryWritesJoinTheCallersUndoStep) {
    auto brickwork = Create("A4-1", 25);
    ASSERT_TRUE(sum->Summarize(0));
    ASSERT_TRUE(project.io->BeginUndo(nullptr, 120, "修改工程量"));
    brickwork->Quantity = 4;
    ASSERT_TRUE(brickwork->Save(iodata::saWriteItem));
    ASSERT_TRUE(sum->Summarize(0));
    ASSERT_TRUE(project.io->EndUndo());
    EXPECT_NEAR(Qty("00010101"), 4 * 11.8, 1e-9);
    ASSERT_TRUE(project.io->Undo());
    EXPECT_NEAR(Qty("00010101"), 2.5 * 11.8, 1e-9);
}

// A block as a copy leaves it: records with the source project's IDs and prices.
class ResSumPasteTest : public ResSumTest {
protected:
    void SetUp() override {
        ResSumTest::SetUp();
        existing = Create("A4-1", 10); // 1 × 10m3: the project already uses the brick at 520
        block.push_back(Record("b7", "04010101", "标准砖", 600));
        block.push_back(Record("b9", "ZC0001", "自定义主材", 88));
    }
    static std::unique_ptr<iodata::TResSum> Record(const char* id, const char* code, const char* name,
                                                   double price) {
        auto r = std::make_unique<iodata::TResSum>();
        r->ID = id;
        r->Code = code;
        r->Name = name;
        r->ResType = 2;
        r->PriceInfo.BudgetPrice = price;
        r->PriceInfo.MarketPrice = price;
        r->Quantities[0] = 42; // the source project's quantity
        return r;
    }
    // A pasted norm item: brick and the block's own material by the block's IDs, labour by
    // a code alone.
    std::unique_ptr<iodata::TBQItem> Pasted(double quantity) {
        auto item = project.Items()->NewItem();
        item->Kind = 5;
        item->Code = "A4-1";
        item->Quantity = quantity;
        item->ResUsage().Add("b7", 5, "04010101");
        item->ResUsage().Add("b9", 2, "ZC0001");
        item->ResUsage().Add("", 10, "00010101");
        item->OrgResUsage().Add("b9", 2, "ZC0001");
        return item;
    }
    void Register(iodata::TBQItem& item, bool useResPrice) {
        bool flag = true;
        sum->RegisterPastedResources(120, &block, imported, codeMap, idMap, &item, useResPrice, flag,
                                     importedAny);
        ASSERT_TRUE(item.Save(iodata::saWriteItem));
    }

    std::unique_ptr<iodata::TBQItem> existing;
    quantor::TResSumList block;
    suite::TResSumRefs imported;
    suite::TCodeMap codeMap, idMap;
    bool importedAny = false;
};

TEST_F(ResSumPasteTest, EntriesAreBoundToProjectRecordsAndNewOnesAreImported) {
    const iodata::TResSum* brick = Table().FindCode("04010101");
    const std::size_t before = Table().Count();
    auto first = Pasted(2);
    Register(*first, false);
    const iodata::TResSum* own = Table().FindCode("ZC0001");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Table().Count(), before + 1);
    EXPECT_EQ(own->Name, "自定义主材");
    EXPECT_DOUBLE_EQ(own->GetPrice(), 88);
    EXPECT_DOUBLE_EQ(own->Quantity(0), 0); // the source's quantities stay behind
    EXPECT_NE(own->ID, "b9");
    const auto& u = first->ResUsage().Items;
    EXPECT_EQ(u[0].ResID, brick->ID);
    EXPECT_EQ(u[1].ResID, own->ID);
    EXPECT_EQ(u[2].ResID, Table().FindCode("00010101")->ID);
    EXPECT_EQ(first->OrgResUsage().Items[0].ResID, own->ID);
    EXPECT_EQ(imported, (suite::TResSumRefs{Table().FindCode("ZC0001")}));
    EXPECT_TRUE(importedAny);
    EXPECT_EQ(idMap.at("b9"), own->ID);
    EXPECT_EQ(idMap.at("b7"), brick->ID);

    // A second item of the same paste reuses the decisions: no second record.
    auto second = Pasted(1);
    Register(*second, false);
    EXPECT_EQ(Table().Count(), before + 1);
    EXPECT_EQ(second->ResUsage().Items[1].ResID, own->ID);
    EXPECT_EQ(imported.size(), 1u);

    // Summing keeps the project's prices and counts the pasted items.
    bool recalcAll = false;
    EXPECT_TRUE(sum->SumImportedResources(imported, false, recalcAll, 0));
    EXPECT_FALSE(recalcAll);
    EXPECT_DOUBLE_EQ(Table().FindCode("04010101")->GetPrice(), 520);
    EXPECT_NEAR(Qty("04010101"), 1 * 5.236 + 3 * 5, 1e-9);
    EXPECT_NEAR(Qty("ZC0001"), 3 * 2, 1e-9);
}

TEST_F(ResSumPasteTest, WithBlockPricesAnExistingResourceTakesTheBlocksPrice) {
    auto item = Pasted(2);
    Register(*item, true);
    iodata::TResSum* brick = Table().FindCode("04010101");
    // Listed for the summary, price not yet taken.
    EXPECT_EQ(imported.size(), 2u);
    EXPECT_NE(std::find(imported.begin(), imported.end(), brick), imported.end());
    EXPECT_DOUBLE_EQ(brick->GetPrice(), 520);

    bool recalcAll = false;
    EXPECT_TRUE(sum->SumImportedResources(imported, true, recalcAll, 0));
    EXPECT_TRUE(recalcAll);
    EXPECT_DOUBLE_EQ(brick->GetPrice(), 600);
    // The cost records follow: resource usage prices the brick at 600 now.
    double price = 0, libPrice = 0;
    int type = 0;
    ASSERT_TRUE(usage->GetResPrice("04010101", price, libPrice, type));
    EXPECT_DOUBLE_EQ(price, 600);
    EXPECT_DOUBLE_EQ(libPrice, 520);

    // The prices were taken once: summing again has nothing pending.
    recalcAll = false;
    EXPECT_TRUE(sum->SumImportedResources(imported, true, recalcAll, 0));
    EXPECT_FALSE(recalcAll);
}

TEST_F(ResSumPasteTest, PricesOfAPasteSummedWithoutThemAreDropped) {
    auto item = Pasted(2);
    Register(*item, true);
    bool recalcAll = false;
    EXPECT_TRUE(sum->SumImportedResources(imported, false, recalcAll, 0));
    EXPECT_FALSE(recalcAll);
    recalcAll = false;
    EXPECT_TRUE(sum->SumImportedResources(imported, true, recalcAll, 0));
    EXPECT_FALSE(recalcAll);
    EXPECT_DOUBLE_EQ(Table().FindCode("04010101")->GetPrice(), 520);
}

TEST_F(ResSumTest, RefreshWritesOnlyTheGivenRecordsAndTemplatesResummarize) {
    auto brickwork = Create("A4-1", 20);
    ASSERT_TRUE(sum->Summarize(0));
    brickwork->Quantity = 3;
    ASSERT_TRUE(brickwork->Save(iodata::saWriteItem));
    sum->RefreshResources({Table().FindCode("00010101"), nullptr});
    EXPECT_NEAR(Qty("00010101"), 3 * 11.8, 1e-9);
    EXPECT_NEAR(Qty("04010101"), 2 * 5.236, 1e-9); // not given: unchanged

    sum->TemplateApplied(false);
    EXPECT_EQ(sum->TemplatesApplied(), 1);
    EXPECT_NEAR(Qty("04010101"), 3 * 5.236, 1e-9);
}

TEST(ResSum, WithoutAProjectNothingHappens) {
    auto sum = quantor::CreateModule<TResSumMod>();
    EXPECT_FALSE(sum->Open());
    EXPECT_EQ(sum->Table(), nullptr);
    EXPECT_EQ(sum->RegisterResource("00010101"), nullptr);
    EXPECT_FALSE(sum->Summarize(0));
    bool recalcAll = false;
    EXPECT_FALSE(sum->SumImportedResources({}, true, recalcAll, 0));
    EXPECT_FALSE(recalcAll);
    iodata::TBQItem item;
    item.ResUsage().Add("b1", 1, "00010101");
    suite::TResSumRefs imported;
    suite::TCodeMap codes, ids;
    bool use = true, flag = true, any = false;
    sum->RegisterPastedResources(120, nullptr, imported, codes, ids, &item, use, flag, any);
    EXPECT_EQ(item.ResUsage().Items[0].ResID, "b1");
    EXPECT_FALSE(any);
    sum->TemplateApplied(false);
    sum->RefreshResources({});
}

} // namespace
