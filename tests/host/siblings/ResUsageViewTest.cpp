// The resource-usage view's edits of a norm item's usage, its popup form, and the manager's
// usage-changed report and production folding.
#include "common/ScriptedDialogService.h"
#include "rtl/StringList.h"
#include "siblings/Library.h"
#include "siblings/ResSum.h"
#include "siblings/ResUsage.h"
#include "suite/ProjectDocument.h"
#include "treelist/DxTreeList.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace {

// The sample library with ready-mixed mortars and a production norm item (a site-mixing of
// the concrete that A5-1 pours).
std::string TestLibrary(const testsupport::TempDir& dir) {
    const std::string path = siblingtest::CopySampleLibrary(dir);
    // Append mode keeps the copied rows, and the newline that starts the text below separates the
    // new statement from the script's last line.
    std::ofstream out(path, std::ios::app);
    out << "\nINSERT OR REPLACE INTO resource VALUES\n"
           "  ('71990001', '预拌砂浆', 'M5', 'm3', 2, 300.00, 0),\n"
           "  ('71990001Y', '预拌砂浆(干混)', 'M5', 't', 2, 350.00, 0),\n"
           "  ('71990002', '预拌砂浆', 'M7.5', 'm3', 2, 310.00, 0),\n"
           "  ('72450001Y', '预拌砂浆(湿拌)', 'M10', 'm3', 2, 330.00, 0);\n"
           "INSERT OR REPLACE INTO ration VALUES ('T9-1', '现场搅拌混凝土', '10m3', 'RA5', '搅拌', 0, 0, 0, "
           "0, 900);\n"
           "INSERT OR REPLACE INTO ration_res VALUES ('T9-1', 1, '00010101', 2.00), ('T9-1', 2, '99060001', "
           "0.50),\n"
           "  ('T9-1', 3, '80210001', 10.00);\n";
    // The stream is flushed and closed by its destructor on return, before the caller opens the
    // script.
    return path;
}

// A project with the test library, resource usage and the resource summary in one document.
class ResUsageViewTest : public ::testing::Test {
protected:
    // The order matters: the library is opened first, then the three modules get their document,
    // options and data module, and after that usage and sum are opened. The manager and the view
    // come from the opened usage module.
    void SetUp() override {
        ASSERT_TRUE(lib->OpenLibrary(TestLibrary(libDir))) << lib->LastError();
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
        view = usage->CreateUsageForm(0);
        // The text of a string list ends each id with a line break, which is why the tests expect
        // the item's ID followed by "\n" for a report on one item.
        view->SetOnUsageChanged([this](const rtl::TStringList* ids) { changed.push_back(ids->Text()); });
        view->SetOnPricesChanged([this](const rtl::TStringList* ids) { priced.push_back(ids->Text()); });
    }
    // The document holds plain pointers to the modules and, being declared before them, is
    // destroyed after them. Clearing the list here keeps it from holding pointers to modules
    // already gone.
    void TearDown() override { doc.Modules.clear(); }

    // A5-1 (per 10m3): labour 7.85, concrete C15 10.10, water 5, vibrator 0.77; 25 m3 → 2.5.
    std::unique_ptr<iodata::TBQItem> Create(const std::string& code = "A5-1", double quantity = 25) {
        iodata::TBQItem* raw = nullptr;
        manager->CreateRation(project.Items(), code, "1", 0, quantity, "", raw, {}, 0, 0);
        return std::unique_ptr<iodata::TBQItem>(raw);
    }
    // Gives the consumption per unit, or -1 if the item does not use the code, so a missing entry
    // can be told from one with consumption 0.
    double Usage(const iodata::TBQItem& item, const std::string& code) {
        const int i = item.ResUsage().FindCode(code);
        return i < 0 ? -1 : item.ResUsage().Items[static_cast<std::size_t>(i)].Usage;
    }
    // Loads a separate copy from the project table. Comparing against it shows that an edit was
    // saved and not just made in memory.
    std::unique_ptr<iodata::TBQItem> Stored(const iodata::TBQItem& item) {
        return project.Items()->LoadItem(item.ID);
    }

    // Members are destroyed in reverse order, so the folders and the project declared first
    // outlast the modules, the manager and the view that work on them.
    testsupport::TempDir libDir;
    siblingtest::TProject project;
    siblingtest::TPrecisionStore prec{3, 2, 2};
    suite::TProjectDocument doc;
    std::unique_ptr<siblings::TLibraryMod> lib = quantor::CreateModule<siblings::TLibraryMod>();
    std::unique_ptr<siblings::TResUsageMod> usage = quantor::CreateModule<siblings::TResUsageMod>();
    std::unique_ptr<siblings::TResSumMod> sum = quantor::CreateModule<siblings::TResSumMod>();
    std::unique_ptr<suite::TResUsageManager> manager;
    std::unique_ptr<suite::TResUsageView> view;
    std::vector<std::string> changed, priced;
    common::TScriptedDialogService dialogs;
    // Must follow the dialog service it refers to, so that the service exists before the guard and
    // is destroyed after it.
    common::TDialogServiceGuard guard{dialogs};
};

TEST_F(ResUsageViewTest, MainMaterialAddedAsAProjectResourceAndPriced) {
    auto item = Create();
    bool ok = false;
    // The factor 10 is the consumption per unit; the flag after it chooses main material (true) or
    // equipment (false).
    view->AddMainResChild(item.get(), "ZC001", 10, true, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Usage(*item, "ZC001"), 10);
    EXPECT_EQ(changed, std::vector<std::string>{item->ID + "\n"});
    // The summary knows it as a main material, named after the norm item, with its bare unit,
    // so that the main-material rows are built from it.
    const iodata::TResSum* rec = sum->Table()->FindCode("ZC001");
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->IsMainMaterial());
    EXPECT_EQ(rec->ResType, 10);
    EXPECT_EQ(rec->Name, "混凝土垫层 商品混凝土C15 主材");
    EXPECT_EQ(rec->Unit, "m3");
    // The norm's four resources hold indexes 0 to 3, so the new entry is appended at 4, and the
    // stored copy has it too.
    EXPECT_EQ(Stored(*item)->ResUsage().FindCode("ZC001"), 4);

    // Priced, it costs as main material; the price reaches the summary and the items using it.
    ok = false;
    view->ResPriceEdit(item.get(), "ZC001", 80, ok);
    ASSERT_TRUE(ok);
    // Costs are per unit of the norm item: 10 of the material at 80 gives 800, whatever the item's
    // quantity.
    EXPECT_DOUBLE_EQ(item->CostCalc().MainEquip, 800);
    EXPECT_DOUBLE_EQ(Stored(*item)->CostCalc().MainEquip, 800);
    EXPECT_EQ(sum->Table()->FindCode("ZC001")->GetPrice(), 80);
    EXPECT_EQ(priced, std::vector<std::string>{item->ID + "\n"});

    // An equipment, and refusals: a code already used, a factor that is not a number.
    view->AddMainResChild(item.get(), "SB001", 1, false, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(sum->Table()->FindCode("SB001")->IsEquipment());
    view->AddMainResChild(item.get(), "ZC001", 3, true, ok);
    EXPECT_FALSE(ok);
    view->AddMainResChild(item.get(), "ZC002", std::nan(""), true, ok);
    EXPECT_FALSE(ok);
    // Four resources of the norm plus ZC001 and SB001; neither refused call left an entry behind.
    EXPECT_EQ(item->ResUsage().GetCount(), 6u);
    // One message for each of the two refusals above. The call without an item comes after this
    // count.
    EXPECT_EQ(dialogs.Texts(common::TMsgKind::Information).size(), 2u);
    view->AddMainResChild(nullptr, "ZC003", 1, true, ok);
    EXPECT_FALSE(ok);
}

TEST_F(ResUsageViewTest, PopupViewListsMainMaterialsAndEquipmentOnly) {
    auto item = Create();
    bool ok = false;
    view->AddMainResChild(item.get(), "ZC001", 10, true, ok);
    auto popup = usage->CreatePopupForm();
    ASSERT_NE(popup, nullptr);
    // Mode and Lines belong to the implementation class, not to the interface the module hands
    // out.
    auto* impl = dynamic_cast<siblings::TResUsageViewImpl*>(popup.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->Mode(), 1);
    popup->SetResQtyDecimals(2);
    popup->ShowItem(item.get(), nullptr);
    // A line is code, name, unit, consumption and price joined by tabs. Of the item's five
    // resources just the added main material is listed, its consumption with the two decimals set
    // above and its price still 0.
    EXPECT_EQ(impl->Lines(),
              std::vector<std::string>{"ZC001\t混凝土垫层 商品混凝土C15 主材\tm3\t10.00\t0.00"});
    // A price changed meanwhile shows after PrepareShow.
    ASSERT_TRUE(usage->SetResPrice("ZC001", 12.5));
    popup->PrepareShow();
    EXPECT_EQ(impl->Lines(),
              std::vector<std::string>{"ZC001\t混凝土垫层 商品混凝土C15 主材\tm3\t10.00\t12.50"});
    EXPECT_TRUE(popup->MayClose());

    auto* all = dynamic_cast<siblings::TResUsageViewImpl*>(view.get());
    view->ShowItem(item.get(), nullptr);
    // The ordinary form lists the four norm resources and ZC001. Its consumption shows three
    // decimals here, as no other number was set on this view.
    ASSERT_EQ(all->Lines().size(), 5u);
    EXPECT_EQ(all->Lines()[1], "80210001\t商品混凝土\tm3\t10.100\t410.00");
}

// The user sees the lines: the view's list tlResUsage has a row per line, one cell per field.
TEST_F(ResUsageViewTest, TheListShowsTheLinesAsRows) {
    auto item = Create();
    bool ok = false;
    view->AddMainResChild(item.get(), "ZC001", 10, true, ok);
    auto popup = usage->CreatePopupForm();
    auto* impl = dynamic_cast<siblings::TResUsageViewImpl*>(popup.get());
    ASSERT_NE(impl, nullptr);
    ASSERT_NE(impl->tlResUsage, nullptr);
    EXPECT_EQ(impl->tlResUsage->Parent(), impl);
    EXPECT_EQ(impl->tlResUsage->Count(), 0) << "nothing shown yet";
    popup->SetResQtyDecimals(2);
    popup->ShowItem(item.get(), nullptr);
    ASSERT_EQ(impl->tlResUsage->Count(), 1);
    const std::vector<std::string> cells = {"ZC001", "混凝土垫层 商品混凝土C15 主材", "m3", "10.00", "0.00"};
    // The cells are the same five fields as in the tab-separated line, in the same order.
    for (int column = 0; column < static_cast<int>(cells.size()); ++column)
        EXPECT_EQ(impl->tlResUsage->Items(0)->Strings(column), cells[static_cast<std::size_t>(column)]);

    auto* all = dynamic_cast<siblings::TResUsageViewImpl*>(view.get());
    view->ShowItem(item.get(), nullptr);
    EXPECT_EQ(all->tlResUsage->Count(), 5);
    // Showing no item has to empty the list, or the rows of the previous item would stay visible.
    view->ShowItem(nullptr, nullptr);
    EXPECT_EQ(all->tlResUsage->Count(), 0) << "no item, no rows";
}

TEST_F(ResUsageViewTest, QuantitiesAndResourceRowsBecomeConsumptionsPerUnit) {
    auto item = Create(); // 2.5 units
    bool ok = false;
    // The edit takes a total for the whole item and stores it per unit: 30 / 2.5 = 12.
    view->ResQuantityEdit(item.get(), "80210001", 30, ok);
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(Usage(*item, "80210001"), 12);
    // The 29 is the water's share of the material cost, which the edit of the concrete leaves
    // alone: 12 * 410 + 29 = 4949.
    EXPECT_DOUBLE_EQ(item->CostCalc().Material, 12 * 410 + 29);
    // Refused input: a code the item does not use and a quantity that is not finite. The check
    // after the loop shows that the 12 survived both.
    for (const auto& [code, qty] :
         {std::pair{"NOPE", 1.0}, std::pair{"80210001", std::numeric_limits<double>::infinity()}}) {
        view->ResQuantityEdit(item.get(), code, qty, ok);
        EXPECT_FALSE(ok) << code;
    }
    EXPECT_DOUBLE_EQ(Usage(*item, "80210001"), 12);

    // The row is built in memory and not saved. Its quantity is converted like an edited total: 5
    // / 2.5 = 2 per unit.
    iodata::TBQItem row(project.Items());
    row.Kind = iodata::ikResource;
    row.Code = "04010101";
    row.Quantity = 5;
    view->AddResToRation(item.get(), &row, false, ok);
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(Usage(*item, "04010101"), 2);
    // The code is in use since the first call, so the second is refused and does not add to the
    // consumption; the count stays at five.
    view->AddResToRation(item.get(), &row, false, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(item->ResUsage().GetCount(), 5u);

    // A norm item of quantity 0 takes the value as its consumption.
    item->Quantity = 0;
    view->ResQuantityEdit(item.get(), "34110101", 7, ok);
    EXPECT_DOUBLE_EQ(Usage(*item, "34110101"), 7);
}

TEST_F(ResUsageViewTest, CodeEnteredReplacesOrMergesKeepingTheConsumption) {
    auto item = Create();
    bool ok = false;
    iodata::TResourceRec c20;
    lib->GetResourceRec("80210002", 0, c20);
    // The code passed is the entry to replace, the record is what takes its place. The 10.1 per
    // unit carries over, and the material cost follows the new price of 430.
    view->ResCodeEntered(item.get(), "80210001", ok, c20);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Usage(*item, "80210001"), -1);
    EXPECT_DOUBLE_EQ(Usage(*item, "80210002"), 10.1);
    EXPECT_DOUBLE_EQ(item->CostCalc().Material, 10.1 * 430 + 29);

    // Onto a code the item already uses: the consumptions add up in one entry.
    iodata::TResourceRec water;
    lib->GetResourceRec("34110101", 0, water);
    view->ResCodeEntered(item.get(), "80210002", ok, water);
    ASSERT_TRUE(ok);
    // The concrete's 10.1 joins the water's 5 to make 15.1, and the four entries become three.
    EXPECT_EQ(item->ResUsage().GetCount(), 3u);
    EXPECT_DOUBLE_EQ(Usage(*item, "34110101"), 15.1);

    // A record nobody knows becomes a project resource of its type.
    iodata::TResourceRec local;
    local.Code = "LOCAL-2";
    local.Name = "自购石料";
    local.Unit = "t";
    local.ResType = siblings::rtMachine;
    // Replaces the vibrator by a record the library lacks. The record must then be found both
    // through the usage module and in the summary table.
    view->ResCodeEntered(item.get(), "99060001", ok, local);
    ASSERT_TRUE(ok);
    iodata::TResourceRec found;
    ASSERT_TRUE(usage->FindResource("LOCAL-2", found));
    EXPECT_EQ(found.ResType, siblings::rtMachine);
    EXPECT_EQ(sum->Table()->FindCode("LOCAL-2")->Name, "自购石料");

    view->ResCodeEntered(item.get(), "NOPE", ok, water);
    EXPECT_FALSE(ok);
    // A record without a code is refused even though the item does use the code to be replaced.
    view->ResCodeEntered(item.get(), "34110101", ok, iodata::TResourceRec{});
    EXPECT_FALSE(ok);
    EXPECT_EQ(item->ResUsage().GetCount(), 3u);

    // A resource row takes the new code, name and unit.
    iodata::TBQItem* raw = nullptr;
    iodata::TResourceRec none;
    // A resource row is an item in its own right with no usage entry to swap, so the edit changes
    // the row's own fields and saves them. The caller owns the pointer returned.
    manager->CreateResItem(project.Items(), "04010101", none, "1", 0, 3, raw);
    std::unique_ptr<iodata::TBQItem> row(raw);
    view->ResCodeEntered(row.get(), "04010101", ok, water);
    ASSERT_TRUE(ok);
    EXPECT_EQ(row->Code, "34110101");
    EXPECT_EQ(row->Name, "水");
    EXPECT_EQ(Stored(*row)->Code, "34110101");
}

TEST_F(ResUsageViewTest, RenamedResourceGetsAProjectCodeOfItsOwn) {
    auto item = Create();
    // Renaming to the same name, spec and unit succeeds and keeps the code. A difference yields a
    // project code made of the old code and a running suffix, here -1.
    struct Case {
        const char* what;
        const char* name;
        const char* spec;
        const char* unit;
        const char* newCode;
    } cases[] = {
        {"unchanged", "商品混凝土", "C15", "m3", "80210001"},
        {"another name", "商品混凝土(泵送)", "C15", "m3", "80210001-1"},
    };
    for (const auto& c : cases) {
        std::string code;
        bool ok = false;
        view->ResRenamed(item.get(), "80210001", c.name, c.spec, c.unit, code, ok);
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(code, c.newCode) << c.what;
    }
    // The renamed entry keeps its consumption, and the new resource takes over the price of 410,
    // so the cost below comes out as before.
    EXPECT_DOUBLE_EQ(Usage(*item, "80210001-1"), 10.1);
    iodata::TResourceRec rec;
    ASSERT_TRUE(usage->FindResource("80210001-1", rec));
    EXPECT_EQ(rec.Name, "商品混凝土(泵送)");
    EXPECT_EQ(rec.Price, 410);
    EXPECT_DOUBLE_EQ(item->CostCalc().Material, 10.1 * 410 + 29); // same type and price

    // The next rename of the library resource takes the next free code.
    bool added = false;
    // The rename moved the item to 80210001-1, so the library code must be put back before it can
    // be renamed again.
    view->AddMainResChild(item.get(), "80210001", 1, true, added); // the library code in use again
    ASSERT_TRUE(added);
    std::string code;
    bool ok = false;
    // Only the unit differs this time, which is enough for a new code. As -1 is taken, the suffix
    // becomes -2.
    view->ResRenamed(item.get(), "80210001", "商品混凝土", "C15", "m³", code, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(code, "80210001-2");
    view->ResRenamed(item.get(), "NOPE", "x", "", "", code, ok);
    EXPECT_FALSE(ok);
}

TEST_F(ResUsageViewTest, DeletingScalingAndMortar) {
    auto item = Create();
    bool allow = false;
    // Despite its name the call removes the entry itself, from the current usage, from the
    // original usage and from the stored item, and then sets allow.
    view->BeforeDeleteRes(item.get(), "34110101", 1, allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(item->ResUsage().FindCode("34110101"), -1);
    EXPECT_EQ(item->OrgResUsage().FindCode("34110101"), -1);
    EXPECT_EQ(Stored(*item)->ResUsage().FindCode("34110101"), -1);
    view->BeforeDeleteRes(nullptr, "34110101", 1, allow);
    EXPECT_FALSE(allow);

    // Factors by type; 0 counts as 1; the all-resources factor scales every one.
    suite::TConsumptionFactors factors;
    factors.Values[0] = 2; // labour
    factors.Values[2] = 3; // machine
    // Labour becomes 7.85 * 2 = 15.7 and the vibrator 0.77 * 3 = 2.31. The material factor was
    // left unset, so the concrete stays at 10.1.
    view->AdjustConsumption(item.get(), factors, false);
    EXPECT_DOUBLE_EQ(Usage(*item, "00010101"), 15.7);
    EXPECT_DOUBLE_EQ(Usage(*item, "80210001"), 10.1);
    EXPECT_NEAR(Usage(*item, "99060001"), 2.31, 1e-12);
    suite::TConsumptionFactors half;
    // Index 4 is the factor for all resources, applied to the consumptions as they now stand:
    // concrete 10.1 * 0.5 = 5.05.
    half.Values[4] = 0.5;
    view->AdjustConsumption(item.get(), half, false);
    EXPECT_DOUBLE_EQ(Usage(*item, "80210001"), 5.05);
    // Labour was doubled and then halved, so it is back at 7.85, costed at 120.
    EXPECT_DOUBLE_EQ(item->CostCalc().Labour, 7.85 * 120);

    // Mortar: only a ready-mixed code whose "Y" form the library has is replaced.
    auto& u = item->ResUsage();
    u.Add({}, 1, "71990001");
    u.Add({}, 1, "71990002");
    u.Add({}, 1, "72450001Y");
    // The library has 71990001Y from TestLibrary, so that code is replaced. 71990002 has no such
    // partner, and 72450001Y already is a "Y" code; both stay.
    view->AdjustMortar(item.get());
    EXPECT_EQ(u.FindCode("71990001"), -1);
    EXPECT_GE(u.FindCode("71990001Y"), 0);
    EXPECT_GE(u.FindCode("71990002"), 0);
    EXPECT_GE(u.FindCode("72450001Y"), 0);
    EXPECT_GE(Stored(*item)->ResUsage().FindCode("71990001Y"), 0);
}

TEST_F(ResUsageViewTest, UsageChangedRepricesSavesAndReports) {
    std::vector<std::string> reported;
    manager->BindChangeEvent([&](const rtl::TStringList* ids) { reported.push_back(ids->Text()); });
    auto item = Create();
    // A direct change of the entry recalculates nothing; cost and stored copy follow when
    // UsageChanged is called.
    item->ResUsage().Items[1].Usage = 20; // concrete
    // With false the item is repriced and saved without a report; with true, below, the bound
    // event also gets its id.
    manager->UsageChanged(item.get(), false);
    EXPECT_DOUBLE_EQ(item->CostCalc().Material, 20 * 410 + 29);
    EXPECT_DOUBLE_EQ(Stored(*item)->CostCalc().Material, 20 * 410 + 29);
    EXPECT_TRUE(reported.empty());
    manager->UsageChanged(item.get(), true);
    EXPECT_EQ(reported, std::vector<std::string>{item->ID + "\n"});
    // No item means no report, so the count stays at one.
    manager->UsageChanged(nullptr, true);
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(ResUsageViewTest, FoldProductionAddsTheProductionsResourcesOnce) {
    std::vector<std::string> reported;
    manager->BindChangeEvent([&](const rtl::TStringList* ids) { reported.push_back(ids->Text()); });
    auto item = Create();
    // Sums the entries that came from T9-1. The item has labour and vibrator entries of its own
    // under the same codes, so the production code is what tells them apart.
    auto folded = [&](const std::string& code) {
        double sumUsage = 0;
        for (const auto& u : item->ResUsage().Items)
            if (u.Code == code && u.ProductionCode == "T9-1") sumUsage += u.Usage;
        return sumUsage;
    };
    // The amount 1.01 decides and the factor 0.1 is not used: labour 2.00 * 1.01 = 2.02, vibrator
    // 0.50 * 1.01 = 0.505. It stands for the item's 10.1 m3 of concrete in units of 10m3.
    manager->FoldProduction("T9-1", item.get(), 0.1, "80210001", 1, 1.01, {}, 0, 0);
    EXPECT_EQ(item->ResUsage().GetCount(), 6u); // labour and vibrator, not the concrete itself
    EXPECT_DOUBLE_EQ(folded("00010101"), 2.02);
    EXPECT_DOUBLE_EQ(folded("99060001"), 0.505);
    EXPECT_DOUBLE_EQ(Usage(*item, "80210001"), 10.1);
    // Own and folded labour are costed together and rounded to two decimals: 9.87 * 120 = 1184.40.
    EXPECT_DOUBLE_EQ(item->CostCalc().Labour, std::round((7.85 + 2.02) * 120 * 100) / 100);
    EXPECT_EQ(reported, std::vector<std::string>{item->ID + "\n"});

    // Folding again replaces the earlier fold; without an amount the factor scales.
    manager->FoldProduction("T9-1", item.get(), 0.1, "80210001", 1, 0, {}, 0, 0);
    EXPECT_EQ(item->ResUsage().GetCount(), 6u);
    EXPECT_DOUBLE_EQ(folded("00010101"), 0.2);
    EXPECT_EQ(Stored(*item)->ResUsage().GetCount(), 6u);

    // Given resources take the library's place; an unknown production changes nothing.
    manager->FoldProduction("T9-1", item.get(), 1, "80210001", 1, 2, {{"34110101", 1.5, 0}}, 0, 0);
    EXPECT_EQ(item->ResUsage().GetCount(), 5u);
    EXPECT_DOUBLE_EQ(folded("34110101"), 3);
    manager->FoldProduction("NOPE", item.get(), 1, "80210001", 1, 2, {}, 0, 0);
    // An amount that is not a number is refused as well. The two refused calls show one message
    // between them.
    manager->FoldProduction("T9-1", item.get(), 1, "80210001", 1, NAN, {}, 0, 0);
    EXPECT_EQ(item->ResUsage().GetCount(), 5u);
    EXPECT_EQ(dialogs.Texts(common::TMsgKind::Information).size(), 1u);
}

TEST_F(ResUsageViewTest, ViewOutlivingItsModuleDoesNothing) {
    auto item = Create();
    // The module's pointer must leave the document before the module is destroyed.
    doc.Modules.clear();
    usage.reset();
    // Preset to true here and again below, so that false can come only from the call itself.
    bool ok = true;
    view->AddMainResChild(item.get(), "ZC001", 1, true, ok);
    EXPECT_FALSE(ok);
    ok = true;
    view->ResPriceEdit(item.get(), "80210001", 1, ok);
    EXPECT_FALSE(ok);
    // This call has no result to check, so the unchanged count of four entries stands in for one.
    view->AdjustMortar(item.get());
    EXPECT_EQ(item->ResUsage().GetCount(), 4u);
}

} // namespace
