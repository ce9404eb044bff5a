// The summary commands of the batch-tool manager: the formwork-support sum into "MBZC", the
// pumping surcharge, the highway project's other fees and the contingency rates.
#include "ToolsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "iodata/StandTree.h"
#include "suite/ProjectVariablesModule.h"
#include "support/SampleRecords.h"
#include "tbx/TBX.h"
#include "tools/BQHighwayFees.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

using quantor::TBQMainForm;
using toolstest::Popup;
using toolstest::TBillBuilder;

iodata::TBQItem Row(TBillBuilder& b, int kind, const std::string& code, const std::string& name, double qty) {
    return testsupport::SampleRow(b, kind, code, name, qty);
}

// The flags are the bits by which the pumping sums choose their records. The caller gets the
// stored record, whose ID links a norm item's usage to it.
iodata::TResSum* SummaryRecord(TBillBuilder& b, const std::string& code, double price, int flags,
                               double qty) {
    iodata::TResourceRec rec;
    rec.Code = code;
    rec.Name = "材料" + code;
    rec.Unit = "kg";
    rec.Price = price;
    rec.Quantity = qty;
    return testsupport::AddSummaryRecord(b, rec, flags);
}

// ---- formwork support

class FormworkSupport : public ::testing::Test {
protected:
    // NA and NB consume 2 and 3 kg of the formwork steel per unit at quantities 10 and 20;
    // "MBZC" holds an old row.
    void Build(bool twoGrid) {
        // The summary record has to exist first, because the usages of NA and NB refer to it by
        // its ID.
        material = SummaryRecord(b, "38021001", 4.6, 0, 0)->ID;
        iodata::TBQItem na = Row(b, quantor::ikRation, "A15-22", "模板 甲", 10);
        na.ResUsage().Add(material, 2, "38021001");
        b.AddRecord("NA", "B1", na);
        iodata::TBQItem nb = Row(b, quantor::ikRation, "A15-23", "模板 乙", 20);
        nb.ResUsage().Add(material, 3, "38021001");
        b.AddRecord("NB", "B3", nb);
        b.AddRecord("MBZC", "D2", Row(b, quantor::ikBQ, "MBZC", "模板钢支撑", 0));
        // A norm item is the sole content of "MBZC" at the start, not a resource row; the silent
        // run depends on that difference.
        b.AddRecord("Old", "MBZC", Row(b, quantor::ikRation, "A1-1", "旧定额", 1));
        b.Open(twoGrid);
        // The usage side takes the material out of a norm item when asked.
        b.Man().OnBeforeDeleteRes = [](quantor::TBQTreeMan*, iodata::TBQItem* Ration, const std::string& Code,
                                       int, bool& Allow) {
            // The usage is searched again after each deletion, since the indexes shift and the
            // code may occur more than once. The result of the save becomes Allow, so a record
            // that cannot be stored refuses the removal.
            auto& usage = Ration->ResUsage();
            for (int i = usage.FindCode(Code); i >= 0; i = usage.FindCode(Code))
                usage.Delete(static_cast<std::size_t>(i));
            Allow = Ration->Save();
        };
    }
    // Looks the node up at each call, so the tests hold no pointer to it across a command or an
    // Undo.
    iodata::TIoMemNode* MBZC() { return b.Man().Tree->FindNode(b.ID("MBZC")); }
    TBillBuilder b;
    std::string material;
};

TEST_F(FormworkSupport, GathersTheMaterialUnderMBZCAndLeavesTheNormItemsQuantities) {
    Build(false);
    // The focus is on B1, yet the sum goes to "MBZC": the command finds its target by itself.
    ASSERT_TRUE(b.Click(b.ID("B1")));
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnSumMBZC, common::mrNo));
    EXPECT_EQ(MBZC()->Count(), 1u) << "a refused question changed the bill";
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnSumMBZC, common::mrYes));
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 模板支撑费汇总");
    EXPECT_TRUE(b.Dialogs().Texts(common::TMsgKind::Error).empty());
    ASSERT_EQ(MBZC()->Count(), 1u);
    const iodata::TBQItem* row = MBZC()->Child(0)->Item();
    EXPECT_EQ(row->Kind, quantor::ikResource);
    EXPECT_EQ(row->Code, "38021001");
    // 2 kg × 10 from NA and 3 kg × 20 from NB make 80 kg. The bill item "MBZC" takes a thousandth
    // of that, 0.08.
    EXPECT_EQ(row->Quantity, 80);
    EXPECT_EQ(b.Item(b.ID("MBZC"))->Quantity, 0.08);
    EXPECT_EQ(b.Item(b.ID("Old")), nullptr);
    // The norm items keep their own quantities; the material left their usage.
    EXPECT_EQ(b.Item(b.ID("NA"))->Quantity, 10);
    EXPECT_EQ(b.Item(b.ID("NB"))->Quantity, 20);
    // FindCode gives a negative index when the code is not there.
    EXPECT_LT(b.Item(b.ID("NA"))->ResUsage().FindCode("38021001"), 0);
    EXPECT_EQ(b.Items().LoadItem(b.ID("NA"))->Quantity, 10);
    b.CheckGrids("summed");

    // Again: nothing is left in the norm items, the material row is not counted.
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnSumMBZC, common::mrYes));
    ASSERT_EQ(MBZC()->Count(), 1u);
    // The sum is figured anew at each run and not added to the 80 of the last one, so a second run
    // brings both quantities down to 0.
    EXPECT_EQ(MBZC()->Child(0)->Item()->Quantity, 0);
    EXPECT_EQ(b.Item(b.ID("MBZC"))->Quantity, 0);

    // One Undo for each run. The second also brings back the old row and the material in the norm
    // items, so all of these changes belong to the step of the first run.
    ASSERT_TRUE(b.Io().Undo());
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_NE(b.Item(b.ID("Old")), nullptr);
    EXPECT_GE(b.Item(b.ID("NA"))->ResUsage().FindCode("38021001"), 0);
}

TEST_F(FormworkSupport, TheHostsSilentRunNeedsAResourceRowUnderMBZC) {
    // "MBZC" holds just the old norm item here, so the silent run has to stop before it deletes
    // anything, and must not ask a question either.
    Build(true);
    b.Module().SumFormworkSupport();
    EXPECT_NE(b.Item(b.ID("Old")), nullptr) << "the silent run went on without a resource row";
    EXPECT_TRUE(b.Dialogs().Texts(common::TMsgKind::Query).empty());
}

TEST(FormworkSupportAlone, WithoutTheMaterialMBZCLosesItsContentOnly) {
    TBillBuilder plain;
    plain.AddRecord("MBZC", "D2", Row(plain, quantor::ikBQ, "MBZC", "模板钢支撑", 5));
    plain.AddRecord("Old", "MBZC", Row(plain, quantor::ikRation, "A1-1", "旧定额", 1));
    plain.Open();
    // The command is called directly and not through the menu, so the answer to its question has
    // to be waiting before the call.
    plain.Dialogs().QueueAnswer(common::mrYes);
    ASSERT_TRUE(plain.Module().TreeManEx->SumFormworkSupport(&plain.Grid(), false));
    EXPECT_EQ(plain.Item(plain.ID("Old")), nullptr);
    // With no summary record for the material there is nothing to sum: the old content goes, but
    // the quantity typed on "MBZC" stays at 5 and is not set to 0.
    EXPECT_EQ(plain.Item(plain.ID("MBZC"))->Quantity, 5);
    ASSERT_TRUE(plain.Io().Undo());
    EXPECT_NE(plain.Item(plain.ID("Old")), nullptr);
}

// ---- pumping surcharge

TEST(PumpingSurcharge, SumsTheSummaryRecordsOfTheKindIntoTheNormItem) {
    TBillBuilder b;
    // The first two records carry bit 22 and sum to 12.5 + 7.5 = 20. The second also carries bit
    // 23 and makes up the 7.5 of the other kind by itself. The third has bit 21 alone, so its 100
    // must show up in neither sum.
    SummaryRecord(b, "80210001", 300, 1 << 22, 12.5);
    SummaryRecord(b, "80210002", 320, (1 << 22) | (1 << 23), 7.5);
    SummaryRecord(b, "80210003", 340, 1 << 21, 100);
    b.AddRecord("P1", "B3", Row(b, quantor::ikRation, "a26-2", "泵送 普通混凝土", 1));
    b.AddRecord("P2", "B3", Row(b, quantor::ikRation, "A26-3", "泵送 商品混凝土", 1));
    b.Open();
    // P2 has the code of the other kind, but the menu command fills whichever norm item has the
    // focus and does not look at the code, so P2 gets 20 here.
    ASSERT_TRUE(b.Click(b.ID("P2")));
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnPumping1, common::mrYes));
    EXPECT_EQ(b.Item(b.ID("P2"))->Quantity, 20) << "the focused item takes the ordinary concrete";
    // Puts P2 back to 1, so that the value found after the host's run comes from that run.
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(b.Item(b.ID("P2"))->Quantity, 1);

    // The host's run goes by the codes, lower case too.
    b.Module().SumPumpingSurcharge();
    EXPECT_EQ(b.Item(b.ID("P1"))->Quantity, 20);
    EXPECT_EQ(b.Item(b.ID("P2"))->Quantity, 7.5);
    // B3 is a bill item, so the menu item must be disabled and Popup returns false.
    ASSERT_TRUE(b.Click(b.ID("B3")));
    EXPECT_FALSE(Popup(b, &TBQMainForm::btnPumping0)) << "offered without a focused norm item";
}

// ---- highway fees: the rules

TEST(HighwayRules, TieredFeeAndTheRateFile) {
    // The first line is taken as a heading and dropped. An upper bound that is no number, like the
    // x here, becomes -1, which means the tier has no upper end.
    const quantor::TManagerFeeRates tiers =
        quantor::ParseManagerFeeRates({"下限,上限,费率", "0,100,2", "100,500,1.5", "500,x,1"});
    ASSERT_EQ(tiers.size(), 3u);
    EXPECT_EQ(tiers[2].Upper, -1);
    // The bounds are in units of 10 000 and the rates in percent. 3 000 000 is 300 units: 100 at 2
    // % and 200 at 1.5 % give 5 units, or 50 000. At 600 units the third tier adds 100 at 1 %. The
    // last argument is a factor on the whole fee.
    EXPECT_DOUBLE_EQ(quantor::TieredFee(tiers, 3000000, 1), 50000);
    EXPECT_DOUBLE_EQ(quantor::TieredFee(tiers, 6000000, 1), 20000 + 60000 + 10000);
    EXPECT_DOUBLE_EQ(quantor::TieredFee(tiers, 3000000, 2), 100000);
    // 100 000 is 10 units and the first tier starts at 50, so no part of the amount falls into a
    // tier.
    const quantor::TManagerFeeRates high = quantor::ParseManagerFeeRates({"h", "50,100,2"});
    EXPECT_EQ(quantor::TieredFee(high, 100000, 1), 0) << "below the first tier's lower bound";
    EXPECT_TRUE(quantor::ParseManagerFeeRates({"heading only"}).empty());
    // An empty line still makes a tier, with all its fields 0, and a fourth field is ignored. A
    // missing bound gives 0, unlike an unreadable one, which gives -1 and opens the tier upwards.
    const quantor::TManagerFeeRates odd = quantor::ParseManagerFeeRates({"h", "", "1,", "1,2,3,4"});
    ASSERT_EQ(odd.size(), 3u);
    EXPECT_EQ(odd[0].Upper, 0) << "a missing field stays 0";
    EXPECT_EQ(odd[1].Upper, 0) << "a field after a trailing comma is missing";
    EXPECT_EQ(odd[2].Rate, 3);
    quantor::TManagerFeeRates loaded;
    EXPECT_FALSE(quantor::LoadManagerFeeRates(loaded, "/nonexistent/管理费费率.ini"));
}

TEST(HighwayRules, AmountsByTypeGradeAndRegion) {
    struct Case {
        const char* type;
        double km;
        const char* grade;
        const char* region;
        const char* bridge;
        const char* nature;
        // The middle value is a rate, the outer two are amounts. In the table, 改建 takes a fifth
        // off the preliminary fee, 215 000 to 172 000, and leaves the design fee alone. An
        // unlisted grade or project type gives 0 throughout, while a bridge without a class still
        // gets its supervision rate.
        double prelim, supervision, design;
    } cases[] = {
        {"路线工程", 10, "高速公路", "新疆", "", "", 215000, 2.0, 150000},
        {"路线工程", 10, "高速公路", "新疆", "", "改建", 172000, 2.0, 150000},
        {"路线工程", 10, "高速公路", "广东", "", "", 175000, 2.0, 150000},
        {"路线工程", 2, "三四级", "广东", "", "", 5800, 3.0, 10000},
        {"路线工程", 2, "等外", "广东", "", "", 0, 0, 0},
        {"桥梁工程", 0, "", "广东", "技术复杂", "", 49000, 2.5, 100000},
        {"桥梁工程", 0, "", "西藏", "一般", "", 24000, 2.5, 30000},
        {"桥梁工程", 0, "", "广东", "", "", 0, 2.5, 0},
        {"隧道", 5, "高速", "广东", "", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + c.grade + c.region + c.bridge + c.nature);
        // The fields are filled by position, so their order here must follow THighwayProject;
        // several are texts, and swapped ones would still compile.
        const quantor::THighwayProject p{c.type, c.km, c.grade, c.region, c.bridge, c.nature};
        EXPECT_DOUBLE_EQ(quantor::PreliminaryWorkFee(p), c.prelim);
        EXPECT_DOUBLE_EQ(quantor::SupervisionRate(p), c.supervision);
        EXPECT_DOUBLE_EQ(quantor::DesignFee(p), c.design);
    }
    // The exponent is the number of years less one: 1 000 000 × (1.05² − 1) = 102 500 for three
    // years, and 0 for a single year.
    EXPECT_DOUBLE_EQ(quantor::PriceRiseReserve(1000000, 5, 3), 102500);
    EXPECT_EQ(quantor::PriceRiseReserve(1000000, 5, 1), 0);
}

// ---- highway fees on a bill

class FakeVariables : public suite::TProjectVariablesModule {
public:
    // A key that is not in the maps reads as an empty text or as 0, so a test can leave out a
    // variable just by not listing it.
    std::map<std::string, std::string> Texts;
    std::map<std::string, double> Numbers;
    void GetVarText(const std::string& Key, std::string& Value) override {
        auto found = Texts.find(Key);
        Value = found == Texts.end() ? std::string() : found->second;
    }
    double GetVarNumber(const std::string& Key) override {
        auto found = Numbers.find(Key);
        return found == Numbers.end() ? 0 : found->second;
    }
};

class HighwayFees : public ::testing::Test {
protected:
    void SetUp() override {
        iodata::TBQItem a = Row(b, quantor::ikBranch, "A", "第100章至400章清单合计", 1);
        // The RefCode marks the division whose total is the base of the fees; the fee items below
        // are marked in the same way, so the command does not depend on their codes or names.
        a.RefCode = "A";
        b.AddRecord("A", "root", a);
        iodata::TBQItem bill = Row(b, quantor::ikBQ, "101-1", "保险费", 1);
        bill.DirectFlag = true;
        bill.Price = bill.Total = 3000000;
        b.AddRecord("Bill", "A", bill);
        iodata::TBQItem special = Row(b, quantor::ikBQ, "104-1", "安全生产费", 1);
        special.DirectFlag = true;
        special.Price = special.Total = 12345;
        // This is the one provisional row of the bill, so the subtotal item must come to exactly
        // its 12345.
        special.SpecialProvisional = 1;
        b.AddRecord("Special", "A", special);
        for (const char* ref : {"JSGLF", "JCYBF", "JJGZF", "JLF", "YSCSF", "JBYBF", "SCF"}) {
            iodata::TBQItem fee = Row(b, quantor::ikBQ, std::string("QT-") + ref, ref, 0);
            fee.RefCode = ref;
            b.AddRecord(ref, "root", fee);
        }
        b.AddRecord("Sub", "root", Row(b, quantor::ikBQ, "ZXZD", "已包含在清单合计中的专项暂定金额小计", 0));
        // TALLYRA_APPDIR must be set before the test runs, since a std::string cannot be made from
        // the null pointer that getenv gives for an unset name.
        const std::string conf = std::string(std::getenv("TALLYRA_APPDIR")) + "/Conf";
        std::filesystem::create_directories(conf);
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before a command reads it.
        std::ofstream(conf + "/管理费费率.ini") << "下限,上限,费率\n0,100,2\n100,500,1.5\n500,-1,1\n";
        b.Open();
        // The variables are prepared here but not yet attached; each test sets ProjectInfoModule
        // itself, which is how one of them can run without them.
        vars.Texts = {{"GLGCLB", "路线工程"}, {"GLDJ", "高速公路"}, {"DQLB", "新疆"}, {"GLSZJFNX", "3"}};
        vars.Numbers = {{"GLGL", 10}, {"GLLJXS", 1}, {"GLNZJSZL", 5}, {"JBYBFFL", 3}, {"SJWJSCFFL", 0.1}};
    }
    // Looks the item up afresh at each call, so values read after a command or an Undo are
    // current. The name has to belong to an added record, as the result is dereferenced unchecked.
    const iodata::TBQItem& Fee(const char* name) { return *b.Item(b.ID(name)); }
    TBillBuilder b;
    FakeVariables vars;
};

TEST_F(HighwayFees, FillsTheFeeItemsFromTheVariablesAndTheRateFile) {
    b.Module().TreeManEx->ProjectInfoModule = &vars;
    // Read before the command, because the expected fees are figured on it.
    const double base = Fee("A").Total;
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnHighwayFees));
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 计算工程建设其他费用");
    EXPECT_TRUE(Fee("JSGLF").DirectFlag);
    EXPECT_EQ(Fee("JSGLF").Price,
              quantor::TieredFee(quantor::ParseManagerFeeRates({"h", "0,100,2", "100,500,1.5", "500,-1,1"}),
                                 base, 1));
    // 5 % over three years: 1.05² − 1 = 0.1025 of the base.
    EXPECT_NEAR(Fee("JCYBF").Price, base * 0.1025, 1e-6);
    EXPECT_EQ(Fee("JJGZF").Price, 215000);
    EXPECT_EQ(Fee("JJGZF").Total, 215000);
    // Supervision is set as a rate and not as a price, so Price stays 0 while the route fees
    // around it get amounts.
    EXPECT_EQ(Fee("JLF").Rate, 2.0);
    EXPECT_EQ(Fee("JLF").Price, 0);
    EXPECT_EQ(Fee("YSCSF").Total, 150000);
    EXPECT_EQ(Fee("Sub").Total, 12345);
    EXPECT_EQ(b.Items().LoadItem(b.ID("JJGZF"))->Price, 215000);
    // All fee items go back in one step, and the DirectFlag set along with the price goes back
    // too.
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(Fee("JJGZF").Price, 0);
    EXPECT_FALSE(Fee("JJGZF").DirectFlag);
}

TEST_F(HighwayFees, WithoutTheVariablesOnlyTheBaseFeesAndTheSubtotal) {
    b.Module().TreeManEx->ProjectInfoModule = nullptr;
    ASSERT_TRUE(b.Module().TreeManEx->CalcHighwayOtherFees());
    // This fee needs just the base and the rate file, so it is filled even without a variables
    // module. The price-rise reserve stays 0, and the items that depend on the route are not
    // touched at all.
    EXPECT_GT(Fee("JSGLF").Price, 0);
    EXPECT_EQ(Fee("JCYBF").Price, 0);
    EXPECT_FALSE(Fee("JJGZF").DirectFlag) << "left unchanged";
    EXPECT_EQ(Fee("Sub").Total, 12345);
    // Without the module this call must return quietly and leave the rate at 0.
    b.Module().ApplyContingencyRates();
    EXPECT_EQ(Fee("JBYBF").Rate, 0);
}

// The highway template as the application folder ships it: its chapters are divisions, so a
// number typed on a chapter's bill item reaches "A" and, from there, the fees figured on "A"
// and the fees set by a rate of a calculation base.
TEST(HighwayTemplate, ANumberTypedInAChapterReachesAAndTheFees) {
    TBillBuilder b(testsupport::TBillKind::Empty);
    const std::string conf = std::string(std::getenv("TALLYRA_APPDIR")) + "/Conf";
    std::filesystem::create_directories(conf);
    // The command reads its tiers from this file, so it has to be written before the fees are
    // calculated.
    std::ofstream(conf + "/管理费费率.ini") << "下限,上限,费率\n0,100,2\n100,500,1.5\n500,-1,1\n";
    b.Open();
    iodata::TBQItemStandTree stand;
    ASSERT_TRUE(stand.LoadFromFile(std::string(QUANTOR_BIN_DIR) + "/费用文件/标准项目/公路工程.SBQ"))
        << stand.LastError();
    quantor::TBQTreeMan& man = b.Man();
    ASSERT_TRUE(man.ApplyStandTree(stand));
    // Searches depth first and returns the first row with the code, in tree order. A std::function
    // is used because a lambda cannot call itself by name.
    auto byCode = [&](const std::string& code) {
        std::function<iodata::TIoMemNode*(iodata::TIoMemNode*)> find = [&](iodata::TIoMemNode* node) {
            for (std::size_t i = 0; i < node->Count(); ++i) {
                iodata::TIoMemNode* child = node->Child(i);
                if (child->Item() && child->Item()->Code == code) return child;
                if (iodata::TIoMemNode* found = find(child)) return found;
            }
            // The cast gives this return the same type as the others; a bare nullptr would have a
            // type of its own and the lambda's return type could not be deduced.
            return static_cast<iodata::TIoMemNode*>(nullptr);
        };
        return find(man.GetRootIoNode());
    };
    iodata::TIoMemNode* bill = byCode("104-1");
    iodata::TIoMemNode* a = byCode("A");
    ASSERT_NE(bill, nullptr);
    ASSERT_NE(a, nullptr);
    iodata::TIoMemNode* chapter = bill->Parent();
    ASSERT_EQ(chapter->Parent(), a);
    EXPECT_EQ(chapter->Item()->Kind, quantor::ikBranch) << "a division, as the bill adds one";

    // Typing goes through the grid, so the totals checked next come from the incremental
    // calculation that follows an edit and not from a full one.
    ASSERT_TRUE(b.Type(b.RowOf(bill->ID()), quantor::bqcol::Quantity, "1"));
    ASSERT_TRUE(b.Type(b.RowOf(bill->ID()), quantor::bqcol::Price, "120000"));
    EXPECT_EQ(chapter->Item()->Total, 120000);
    EXPECT_EQ(a->Item()->Total, 120000) << "the chapter's total reaches A";

    FakeVariables vars;
    // No route type, grade or length is given, so the three route-dependent fees stay at 0 and the
    // sums below can be followed by hand.
    vars.Texts = {{"GLSZJFNX", "3"}};
    vars.Numbers = {{"GLLJXS", 1}, {"GLNZJSZL", 5}};
    b.Module().TreeManEx->ProjectInfoModule = &vars;
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnHighwayFees));
    // 120 000 is 12 in units of 10 000: 12 × 2 % × 10 000; and 120 000 × (1.05² − 1).
    EXPECT_EQ(byCode("QTFY-1")->Item()->Total, 2400);
    EXPECT_NEAR(byCode("QTFY-2")->Item()->Total, 12300, 1e-6);
    EXPECT_EQ(byCode("ZXZD")->Item()->Total, 120000);
    // The rates apply to their calculation bases: SCF 0.1 % of "A"; JBYBF 3 % of "A" and the
    // fees but JCYBF (no route given: JJGZF, JLF and YSCSF are 0): (120 000 + 2 400 + 120) × 3 %.
    EXPECT_NEAR(byCode("QTFY-6")->Item()->Total, 120, 1e-6);
    EXPECT_NEAR(byCode("QTFY-7")->Item()->Total, 3675.6, 1e-6);
    // The project: "A" and the other fees; the provisional subtotal is part of "A" already.
    const double root = man.GetRootIoNode()->Item()->Total;
    // The parts add up to 138 495.6. Counting the provisional subtotal as well would add another
    // 120 000.
    EXPECT_NEAR(root, 120000 + 2400 + 12300 + 3675.6 + 120, 1e-6);
    // Everything is calculated again from the ground up; totals that differ afterwards would show
    // that an edit or the fee command had missed a row on the way to the root.
    ASSERT_TRUE(man.CalcAll(false, false, false, false));
    EXPECT_EQ(a->Item()->Total, 120000) << "incremental against full";
    EXPECT_EQ(man.GetRootIoNode()->Item()->Total, root);
    b.CheckGrids("highway template");
}

TEST_F(HighwayFees, ContingencyRatesFromTheVariables) {
    b.Module().TreeManEx->ProjectInfoModule = &vars;
    b.Module().ApplyContingencyRates();
    // JBYBF takes its rate from the variable JBYBFFL and SCF from SJWJSCFFL. Both must be written
    // to the item, and the last check reads one back from the table.
    EXPECT_EQ(Fee("JBYBF").Rate, 3);
    EXPECT_EQ(Fee("SCF").Rate, 0.1);
    EXPECT_EQ(b.Items().LoadItem(b.ID("SCF"))->Rate, 0.1);
}

} // namespace
