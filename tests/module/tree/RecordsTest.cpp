// Whole structures brought into an opened bill: chains of library records from the host's
// standard-project picker, standard-project templates that replace the bill, component bill
// items; and the tree searches they use.
#include "common/Dialogs.h"
#include "contract/AppRules.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "iodata/StandTree.h"
#include "rtl/FileIO.h"
#include "rtl/Streams.h"
#include "support/BillBuilder.h"
#include "support/BillOutline.h"
#include "support/TempDir.h"
#include "support/UndoState.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

namespace {

using quantor::ikBQ;
using quantor::ikBranch;
using testsupport::TBillBuilder;
using testsupport::TBillKind;

// The text of one outline line, such as "3 平整场地" for a bill item; codes and quantities are left
// out, so outlines compare structure alone.
std::string KindAndName(const iodata::TBQItem& item) {
    return std::to_string(item.Kind) + " " + item.Name;
}

// The bill as an outline: one line per data node below the root in pre-order, indented by
// level, "kind name".
std::vector<std::string> Outline(TBillBuilder& b) {
    // Reads the tree the module is working with. Compared with StoredOutline it shows whether the
    // change on screen has also reached the file.
    return testsupport::BillOutline(*b.Module().GetMemTree(), KindAndName);
}

// The outline of what a fresh load of the file gives.
std::vector<std::string> StoredOutline(TBillBuilder& b) {
    iodata::TIoMemTree tree(&b.Items());
    EXPECT_TRUE(tree.LoadFromTable());
    return testsupport::BillOutline(tree, KindAndName);
}

// Mind the order of the defaults: the third argument is the kind and the fourth the library order.
// The code comes from level and order, so Rec("章", 1) gets "R1-0".
iodata::TBQRec Rec(const std::string& name, int level, int kind = 0, int order = 0) {
    iodata::TBQRec rec;
    rec.Code = "R" + std::to_string(level) + "-" + std::to_string(order);
    rec.Name = name;
    rec.Level = level;
    rec.Kind = kind;
    rec.LibOrder = order;
    rec.Unit = "m3";
    return rec;
}

// Rounded to cents, so totals from different calculations can be compared with EXPECT_EQ.
double RootTotal(TBillBuilder& b) {
    return quantor::RoundTo(2, b.Man().GetRootItem()->Total);
}

// ---- record chains

TEST(RecordChain, ChapterSectionItemGiveTwoDivisionsAndABillItemReusedByName) {
    TBillBuilder b(TBillKind::Empty);
    b.Open();
    // The kinds 7, 2 and 5 do not come back in the bill. The place in the chain decides: the last
    // record becomes a bill item, kind 3, and those before it divisions, kind 1.
    const iodata::TBQRecArray chain = {Rec("砌筑工程", 1, 7), Rec("砖砌体", 2, 2), Rec("实心砖墙", 3, 5)};
    ASSERT_TRUE(b.Module().AddBQItems(chain, "清单库", true, 0));
    const std::vector<std::string> once = {"1 砌筑工程", "  1 砖砌体", "    3 实心砖墙"};
    EXPECT_EQ(Outline(b), once);
    EXPECT_TRUE(testsupport::UndoStateIs(b.Io(), {true, "分部分项 - 从标准项目中增加", false, ""}));

    // The same chain again reuses every row; a last record of another name is a new bill item.
    ASSERT_TRUE(b.Module().AddBQItems(chain, "清单库", true, 0));
    EXPECT_EQ(Outline(b), once);
    iodata::TBQRecArray other = chain;
    // Order -1 against the 0 of the row already there, so the new bill item must be placed before
    // it.
    other.back() = Rec("多孔砖墙", 3, 0, -1);
    ASSERT_TRUE(b.Module().AddBQItems(other, "清单库", true, 0));
    EXPECT_EQ(Outline(b),
              (std::vector<std::string>{"1 砌筑工程", "  1 砖砌体", "    3 多孔砖墙", "    3 实心砖墙"}))
        << "the lower library order goes first";
    EXPECT_EQ(StoredOutline(b), Outline(b));
    b.CheckGrids("after the chains");
    // One undo takes back the last chain alone; the rows it reused stay.
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(Outline(b), once);
}

// A record goes under the one before only when its level is higher; a lower level stays
// beside the last row (it does not climb back).
TEST(RecordChain, ALowerLevelStaysBesideTheLastRow) {
    TBillBuilder b(TBillKind::Empty);
    b.Open();
    // The levels run 1, 2, 1. 乙 goes under 甲 since 2 is above 1; 丙 is not higher than 乙, so it
    // becomes 乙's sibling below 甲 and not a second top-level row.
    ASSERT_TRUE(b.Module().AddBQItems(
        {Rec("甲", 1, ikBranch, 1), Rec("乙", 2, ikBranch, 2), Rec("丙", 1, ikBQ, 3)}, "清单库", true, 0));
    EXPECT_EQ(Outline(b), (std::vector<std::string>{"1 甲", "  1 乙", "  3 丙"}));
    EXPECT_EQ(b.Man().FocusedItem, b.Man().FindNodeByName("丙", ikBQ)->Item()) << "the last row is focused";
}

TEST(RecordChain, ABillItemWithNormItemsOnTheWayStopsTheChainAndNothingStays) {
    TBillBuilder b;
    b.Open();
    const std::vector<std::string> before = Outline(b);
    const double total = RootTotal(b);
    // The first two names match D1 and its bill item B1. B1 has a norm item, so it cannot turn
    // into a division to take the third record, and the chain ends there.
    const iodata::TBQRecArray chain = {Rec("土石方工程", 1), Rec("平整场地", 2), Rec("新清单", 3)};
    EXPECT_FALSE(b.Module().AddBQItems(chain, "清单库", true, 0));
    const auto errors = b.Dialogs().Texts(common::TMsgKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The text starts with a line break because the message lists the row that blocks the chain,
    // with code and name, on a line of its own.
    EXPECT_NE(errors[0].find("\n010101001 平整场地  节点下已经添加了定额/工程内容，将不能在添加清单！"),
              std::string::npos)
        << errors[0];
    // The open tree, the file, the total and the undo list are each compared, since a chain that
    // stops halfway could leave traces in any one of them.
    EXPECT_EQ(Outline(b), before);
    EXPECT_EQ(StoredOutline(b), before);
    EXPECT_EQ(RootTotal(b), total);
    EXPECT_FALSE(b.Io().CanUndo());
}

TEST(RecordChain, ABillItemWithoutPricingBecomesADivisionWhenSomethingFollows) {
    TBillBuilder b(TBillKind::Empty);
    b.Open();
    ASSERT_TRUE(b.Module().AddBQItems({Rec("土方", 1, 3)}, "清单库", true, 0));
    EXPECT_EQ(Outline(b), (std::vector<std::string>{"3 土方"}));
    // 土方 was the last record before and so became a bill item. Now a record follows, and with
    // nothing priced below it the row is changed into a division in place.
    ASSERT_TRUE(b.Module().AddBQItems({Rec("土方", 1), Rec("挖土", 2)}, "清单库", true, 0));
    EXPECT_EQ(Outline(b), (std::vector<std::string>{"1 土方", "  3 挖土"}));
    EXPECT_EQ(StoredOutline(b), Outline(b));
    // The manager's counters must follow the change of kind: one division and one bill item, not
    // two bill items.
    EXPECT_EQ(b.Man().BranchCount, 1);
    EXPECT_EQ(b.Man().BQCount, 1);
}

TEST(RecordChain, TheNormMethodMakesDivisionsAndBiddingRefuses) {
    {
        TBillBuilder b(TBillKind::Empty);
        b.Open();
        // In this pricing mode the last record is no exception and becomes a division like the
        // others.
        b.Module().SetPricingMode(quantor::pmRation);
        ASSERT_TRUE(b.Module().AddBQItems({Rec("章", 1), Rec("节", 2), Rec("项", 3)}, "清单库", true, 0));
        EXPECT_EQ(Outline(b), (std::vector<std::string>{"1 章", "  1 节", "    1 项"}));
    }
    TBillBuilder b(TBillKind::Empty);
    b.Open();
    // The state is set on an empty bill, so the empty outline after it shows that the refused
    // chain added nothing.
    b.Man().SetTenderState(quantor::tsBidding);
    EXPECT_FALSE(b.Module().AddBQItems({Rec("章", 1)}, "清单库", true, 0));
    EXPECT_TRUE(Outline(b).empty());
    EXPECT_FALSE(b.Module().AddBQItems({}, "清单库", true, 0));
}

// Without the "all" flag the edition adds only the last record, as a library bill item.
TEST(RecordChain, WithoutAllOnlyTheLastRecordGoesInAsALibraryBillItem) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("B2")));
    // The last record is a real one from the sample library, since this path adds it as a library
    // bill item; the chapter before it is dropped.
    iodata::TBQRecArray recs = {Rec("章", 1, ikBranch), b.Sample().Bill("010103001")};
    ASSERT_TRUE(b.Module().AddBQItems(recs, b.Sample().BQLibrary, false, 0));
    EXPECT_NE(b.Man().FindNodeByCode(nullptr, b.Sample().Bill("010103001").Code, ikBQ), nullptr);
    EXPECT_EQ(b.Man().FindNodeByName("章", ikBranch), nullptr);
}

TEST(TreeSearch, ByNameAndCodeFindTheFirstOfTheKindAndDoNotEnterLargerKinds) {
    TBillBuilder b;
    b.Open();
    quantor::TBQTreeMan& man = b.Man();
    EXPECT_EQ(man.FindNodeByName("平整场地", ikBQ)->ID(), b.ID("B1"));
    EXPECT_EQ(man.FindNodeByName("混凝土及钢筋混凝土工程", ikBranch)->ID(), b.ID("D2"));
    // The search goes below a row only while its kind number is smaller than the one sought. B1,
    // kind 3, has the right name but is neither a division nor entered.
    EXPECT_EQ(man.FindNodeByName("平整场地", ikBranch), nullptr)
        << "a bill item is not entered for divisions";
    // A null start node means the whole tree; with a node given, the search stays within its
    // subtree.
    EXPECT_EQ(man.FindNodeByCode(nullptr, "A1-2", quantor::ikRation)->ID(), b.ID("N2"));
    EXPECT_EQ(man.FindNodeByCode(b.Module().GetMemTree()->FindNode(b.ID("D2")), "A1-2", quantor::ikRation),
              nullptr)
        << "from D2 only its subtree is searched";
    EXPECT_EQ(man.FindNodeByCode(nullptr, "nope", ikBQ), nullptr);
}

// ---- standard projects

class StandProject : public ::testing::Test {
protected:
    void SetUp() override {
        b.Open();
        // The template: the standard bill's divisions, bill items and work contents.
        templateFile = dir.File("标准.sbq");
        // Saved before a test changes the bill, so the template holds the original structure.
        ASSERT_TRUE(b.Man().SaveStandTree(templateFile));
        // What the template gives back: divisions, bill items and the work content 场地找平, kind 4.
        // Norm items are not among them.
        templateOutline = {"1 土石方工程",    "  3 平整场地", "    4 场地找平",
                           "  3 挖一般土方",  "  3 其他项目", "1 混凝土及钢筋混凝土工程",
                           "  3 现浇构件钢筋"};
        // Both handlers write into one list, so a test can check their order as well as their
        // number.
        b.Man().OnBeforeApplyTemplate = [this](quantor::TBQTreeMan*) { events.push_back("before"); };
        b.Man().OnTemplateApplied = [this](quantor::TBQTreeMan*) { events.push_back("applied"); };
    }
    bool Load(const std::string& file, int answer = common::mrYes) {
        // LoadTemplate asks first and then opens the file dialog; both replies are queued before
        // it runs because it does not return in between. After a No the queued file is left over.
        b.Dialogs().QueueAnswer(answer);
        b.Dialogs().QueueFile(file);
        return b.Man().LoadTemplate();
    }
    void WriteBytes(const std::string& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }

    TBillBuilder b;
    testsupport::TempDir dir;
    std::string templateFile;
    std::vector<std::string> templateOutline;
    std::vector<std::string> events;
};

TEST_F(StandProject, ApplyingReplacesTheBillInOneUndoStepAndReportsTwice) {
    // The bill changes; the template brings back the saved structure without norm items.
    ASSERT_TRUE(b.Man().AddFromStandProject({Rec("桩基工程", 1)}, "清单库"));
    const std::vector<std::string> before = Outline(b);
    ASSERT_TRUE(Load(templateFile));
    EXPECT_EQ(Outline(b), templateOutline);
    EXPECT_EQ(StoredOutline(b), templateOutline);
    // The applied event is expected twice for one load, so a handler attached to it must bear
    // being called again.
    EXPECT_EQ(events, (std::vector<std::string>{"before", "applied", "applied"}));
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 套用标准项目");
    // Four bill items: three in the first division and one in the second. The counters must be set
    // anew after the bill is replaced.
    EXPECT_EQ(b.Man().BQCount, 4);
    b.CheckGrids("applied");
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(Outline(b), before);
    EXPECT_EQ(StoredOutline(b), before);
    // After the undo the step made before the template is on top again, so applying took exactly
    // one step.
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 从标准项目中增加");
}

TEST_F(StandProject, ABadFileIsRefusedWithAMessageAndNothingChanges) {
    iodata::TBQItemStandTree good;
    ASSERT_TRUE(good.LoadFromFile(templateFile));
    const std::string bytes = good.ToBytes();
    std::string newer = bytes;
    // The byte at offset 4 holds the format version. One above the current version must be refused
    // even though the rest of the file is intact.
    newer[4] = static_cast<char>(iodata::TBQItemStandTree::kFormatVersion + 1);
    struct Case {
        std::string name, bytes;
    };
    for (const Case& c : std::vector<Case>{{"truncated", bytes.substr(0, bytes.size() / 2)},
                                           {"newer", newer},
                                           {"not a standard project", "PK\3\4 a zip file"},
                                           {"empty", ""}}) {
        SCOPED_TRACE(c.name);
        // Removes the messages and leftover replies of the case before; otherwise the count of one
        // error would be wrong from the second case on.
        b.Dialogs().Clear();
        const std::vector<std::string> before = Outline(b);
        const std::string file = dir.File(c.name + ".sbq");
        WriteBytes(file, c.bytes);
        EXPECT_FALSE(Load(file));
        ASSERT_EQ(b.Dialogs().Texts(common::TMsgKind::Error).size(), 1u);
        EXPECT_NE(b.Dialogs().Texts(common::TMsgKind::Error)[0].find("不能套用标准项目"), std::string::npos);
        EXPECT_EQ(Outline(b), before);
        EXPECT_FALSE(b.Io().CanUndo());
        // Not even the first event may fire: the file is checked before the bill is touched.
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(StandProject, ANoOrACancelledDialogChangesNothing) {
    const std::vector<std::string> before = Outline(b);
    EXPECT_FALSE(Load(templateFile, common::mrNo));
    // The No left the file name in the queue; it has to go, or the next dialog would take it in
    // place of the cancel.
    b.Dialogs().Clear();
    b.Dialogs().QueueAnswer(common::mrYes);
    b.Dialogs().QueueFileCancel();
    EXPECT_FALSE(b.Man().LoadTemplate());
    EXPECT_FALSE(Load(dir.File("missing.sbq")));
    EXPECT_EQ(Outline(b), before);
    EXPECT_TRUE(events.empty());
}

// ---- component items

iodata::TEMRec Component(TBillBuilder& b, const std::string& content) {
    iodata::TEMRec rec;
    rec.Key = "EM-7";
    rec.Name = "组件 A";
    rec.ContentName = content;
    for (const auto& [code, res] : b.Sample().Resources) {
        // A copy, because the sample's records are shared and the quantity is changed here.
        iodata::TResourceRec r = res;
        r.Quantity = 3;
        rec.Resources.push_back(r);
        if (rec.Resources.size() == 2) break;
    }
    return rec;
}

class ComponentBill : public ::testing::TestWithParam<bool> {};

// Runs once for each layout. Resource rows have a row in the bill grid in the classic layout,
// while the two-grid layout shows them in the lower list, so GridRow is set in one and null in the
// other.
TEST_P(ComponentBill, OneStepRecalculatedToTheRootRowsWhereTheLayoutShowsThem) {
    const bool twoGrid = GetParam();
    TBillBuilder b;
    b.Open(twoGrid);
    quantor::TBQTreeMan& man = b.Man();
    // Resource rows as the resource-usage side makes them.
    man.OnCreateResItem = [](iodata::TBQItemTable* table, const std::string& code, iodata::TResourceRec& rec,
                             const std::string& parentID, int seq, double quantity,
                             std::unique_ptr<iodata::TBQItem>& item) {
        item = table->NewItem();
        item->Kind = quantor::ikResource;
        item->Code = item->LibCode = code;
        item->Name = rec.Name;
        item->Unit = rec.Unit;
        item->ParentID = parentID;
        item->Seq = seq;
        item->Quantity = quantity;
    };
    // The usage side prices a resource row at 10 a unit.
    man.OnFillRatCostRec = [fill = man.OnFillRatCostRec](iodata::TBQItem* item, iodata::TRatCostRec& rec) {
        if (fill) fill(item, rec);
        if (item->Kind == quantor::ikResource) rec.Material = 10;
    };
    const double before = RootTotal(b);
    ASSERT_FALSE(b.Io().CanUndo());
    ASSERT_TRUE(b.Module().AddComponentBQ(Component(b, "")));
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 增加组件清单");
    iodata::TIoMemNode* bill = man.FindNodeByName("组件 A", ikBQ);
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->Item()->Code, "组件清单");
    EXPECT_EQ(bill->Parent(), man.GetRootIoNode());
    ASSERT_EQ(bill->Count(), 2u);
    for (std::size_t i = 0; i < bill->Count(); ++i) {
        EXPECT_EQ(bill->Child(i)->Item()->ComponentKey, "EM-7");
        EXPECT_EQ(bill->Child(i)->GridRow != nullptr, !twoGrid) << "a resource row in the bill grid";
    }
    // A bill item without quantity prices nothing; with one the component's rows count.
    ASSERT_TRUE(b.Type(b.RowOf(bill->ID()), quantor::bqcol::Quantity, "2"));
    const double priced = RootTotal(b);
    if (twoGrid) {
        // The lower list shows the rows of the bill item chosen above, so the bill item must be
        // current before rows are added to it.
        ASSERT_TRUE(b.Click(bill->ID()));
    }
    ASSERT_TRUE(b.Module().AddComponentBQ(Component(b, "")));
    const double added = RootTotal(b);
    EXPECT_GT(added, priced) << "the root was not recalculated";
    // A full recalculation must give the total that the incremental one reached, so no level
    // between the new rows and the root was missed.
    ASSERT_TRUE(man.CalcAll(false, false, false, false));
    EXPECT_EQ(RootTotal(b), added) << "incremental against full";
    if (twoGrid) {
        // Two rows from the first call and two from the second.
        EXPECT_EQ(b.Detail().AbsoluteCount(), 4) << "the lower list shows the component's new rows";
    }
    b.CheckGrids("component");

    // The same component again: its rows join the bill item; a work content each time.
    ASSERT_TRUE(b.Module().AddComponentBQ(Component(b, "安装")));
    ASSERT_TRUE(b.Module().AddComponentBQ(Component(b, "安装")));
    // Four resource rows from the calls without a content name, then one work content for each of
    // the two calls with 安装; work contents of the same name are not merged.
    ASSERT_EQ(bill->Count(), 6u);
    EXPECT_EQ(bill->Child(4)->Item()->Kind, quantor::ikContent);
    EXPECT_EQ(bill->Child(4)->Count(), 2u);
    EXPECT_EQ(bill->Child(4)->Item()->ComponentKey, "EM-7");
    EXPECT_EQ(bill->Child(5)->Item()->Kind, quantor::ikContent);
    EXPECT_EQ(StoredOutline(b), Outline(b)) << "the file holds the component where it shows";
    b.CheckGrids("components");
    // Five steps: four components and the typed quantity. The full recalculation left none, since
    // nothing remains to be undone afterwards.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(b.Io().Undo()) << i;
    EXPECT_EQ(man.FindNodeByName("组件 A", ikBQ), nullptr);
    EXPECT_EQ(RootTotal(b), before);
    EXPECT_FALSE(b.Io().CanUndo()) << "each component was one step";
}

// The names replace the index in the test's name, so a failure shows at once which layout broke.
INSTANTIATE_TEST_SUITE_P(Layouts, ComponentBill, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "twoGrid" : "classic"; });

} // namespace
