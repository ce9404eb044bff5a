// The three commands that reorganise a whole opened bill: the chapter sort, the renumbering of
// the custom sequences and the merging of norm items, each run from its menu item.
#include "ToolsFixture.h"

#include "common/Dialogs.h"
#include "contract/AppRules.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "rtl/IniFile.h"
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using quantor::TBQMainForm;
using toolstest::Outline;
using toolstest::Popup;
using toolstest::TBillBuilder;

// Every stored record's parent is stored too (or it is the root).
void ExpectNoOrphans(TBillBuilder& b) {
    // The ids and the parent links are gathered in one pass and compared afterwards, since a child
    // may be read before its parent; a check made during the load would report such a child
    // wrongly. A ParentID of "0" marks a record without a stored parent.
    std::set<std::string> ids;
    std::vector<std::pair<std::string, std::string>> parents;
    b.Items().LoadAll([&](std::unique_ptr<iodata::TBQItem> item) {
        ids.insert(item->ID);
        parents.emplace_back(item->ID, item->ParentID);
    });
    for (const auto& [id, parent] : parents)
        if (parent != "0") {
            EXPECT_TRUE(ids.count(parent)) << "record " << id << " lost its parent " << parent;
        }
}

// Code and LibCode get the same text, as for an item taken unchanged from a library. An empty
// library gives a norm item without a source; "ZY-1" below is made that way and ends up in "其他项目".
iodata::TBQItem Norm(TBillBuilder& b, const std::string& code, const std::string& name,
                     const std::string& unit, double qty,
                     const std::string& library = "房屋建筑与装饰工程消耗量定额(示例)") {
    iodata::TBQItem n(&b.Items());
    n.Kind = quantor::ikRation;
    n.Code = n.LibCode = code;
    n.Name = name;
    n.Unit = unit;
    n.Quantity = qty;
    n.SourceLib = library;
    return n;
}

// The code and the serial live in separate fields, so two items may share a Code and differ by
// CodeSeq alone. Unit and quantity are fixed because the sort does not depend on them here.
iodata::TBQItem Bill(TBillBuilder& b, const std::string& code, int serial, const std::string& library) {
    iodata::TBQItem n(&b.Items());
    n.Kind = quantor::ikBQ;
    n.Code = n.LibCode = code;
    n.CodeSeq = serial;
    n.Name = "清单 " + code;
    n.Unit = "m2";
    n.Quantity = 10;
    n.SourceLib = library;
    return n;
}

// ---- the chapter sort

TEST(ChapterSort, BillItemsGoIntoTheirChaptersAndTheRestIntoOtherItems) {
    TBillBuilder b;
    b.Open();
    // Read before the sort, to be held against the regrouped bill. Both sides are rounded to 2
    // places below, because the same amounts added in another grouping may differ in the last bits
    // of a double.
    const double total = b.Item(b.ID("root"))->Total;
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnSortBQ, common::mrYes));
    // Each level indents by two spaces; a division shows its name, other rows their code. The line
    // of four spaces is the work content, which has no code and keeps norm item A1-1 below it:
    // what stands under a bill item travels with it. UBZJF000001 gets no chapter and lands in
    // "其他项目".
    EXPECT_EQ(Outline(b),
              (std::vector<std::string>{"土方工程", "  010101001", "    ", "      A1-1", "  010101002",
                                        "    A1-2", "钢筋工程", "  010515001", "    A5-82", "      01010101",
                                        "其他项目", "  UBZJF000001"}));
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 按规则章节排序清单");
    EXPECT_EQ(quantor::RoundTo(2, b.Item(b.ID("root"))->Total), quantor::RoundTo(2, total));
    EXPECT_EQ(b.Items().LoadItem(b.ID("D1")), nullptr) << "the old division's record stayed";
    ExpectNoOrphans(b);
    b.CheckGrids("sorted");
}

TEST(ChapterSort, ANoChangesNothingAndWithoutTheLibraryTheItemIsDisabled) {
    TBillBuilder b;
    b.Open();
    const std::vector<std::string> before = Outline(b);
    // Popup tells whether the menu item could be run, not whether the bill changed: it is true
    // here although the question is answered with no, and false further down where the item is
    // disabled.
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnSortBQ, common::mrNo));
    EXPECT_EQ(Outline(b), before);
    // A refusal must not leave an empty undo step either.
    EXPECT_FALSE(b.Io().CanUndo());
    b.Module().MainForm()->SetLibraryModule(nullptr);
    EXPECT_FALSE(Popup(b, &TBQMainForm::btnSortBQ, common::mrYes))
        << "the item is enabled without the library";
    // The tree manager has a library pointer of its own. The direct call does not pass through the
    // disabled menu item, so the command itself has to refuse, with false and an unchanged bill.
    b.Module().TreeMan->LibraryIntf = nullptr;
    EXPECT_FALSE(b.Module().TreeManEx->SortByRuleChapters());
    EXPECT_EQ(Outline(b), before);
}

// A division may hold rows that are no items to sort (a norm item, a work content): they move
// into "其他项目" with the sort instead of staying behind without their division.
TEST(ChapterSort, WhatElseARemovedDivisionHeldMovesWithTheSort) {
    TBillBuilder b;
    // One such row goes into each old division, NX into D2 and CX into D1, so that both removals
    // have something to move.
    b.AddRecord("NX", "D2", Norm(b, "A1-2", "人工挖一般土方 三类土", "100m3", 0.2));
    // The content row gets no Code, which is why the outline shows it as bare indentation, the "
    // " at the end of the expected list.
    iodata::TBQItem content(&b.Items());
    content.Kind = quantor::ikContent;
    content.Name = "零星工作";
    b.AddRecord("CX", "D1", content);
    b.Open();
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnSortBQ, common::mrYes));
    ExpectNoOrphans(b);
    const std::vector<std::string> outline = Outline(b);
    ASSERT_GE(outline.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(outline.end() - 4, outline.end()),
              (std::vector<std::string>{"其他项目", "  A1-2", "  UBZJF000001", "  "}));
    // A1-2 also stands under a bill item, so the outline text alone would not prove which row
    // moved. The ids do: NX began in D2 and X1 in D1, and now they share one parent.
    EXPECT_EQ(b.Item(b.ID("NX"))->ParentID, b.Item(b.ID("X1"))->ParentID);
}

// The groups of the library that sorts first come first, "其他项目" last; bill items of one
// code in one chapter go by serial.
TEST(ChapterSort, LibrariesThenChaptersThenCodesAndSerials) {
    TBillBuilder b(testsupport::TBillKind::Empty);
    iodata::TBQItem d(&b.Items());
    d.Kind = quantor::ikBranch;
    d.Name = "旧分部";
    b.AddRecord("D", "root", d);
    // Q1 comes before Q2 but has the greater serial, and the lib-B items come before the lib-A
    // one, so a bill left in its arrival order cannot pass.
    b.AddRecord("Q1", "D", Bill(b, "010101002", 2, "lib-B"));
    b.AddRecord("Q2", "D", Bill(b, "010101002", 1, "lib-B"));
    b.AddRecord("Q3", "D", Bill(b, "010515001", 1, "lib-A"));
    b.AddRecord("Q4", "D", Bill(b, "019999999", 1, "lib-0")); // not in the library: no chapter
    b.AddRecord("Q5", "D", Bill(b, "010101001", 1, "lib-B"));
    b.Open();
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnSortBQ, common::mrYes));
    // The library outranks the chapter: 钢筋工程 of lib-A stands before 土方工程 of lib-B. "lib-0" would
    // sort before both as a string, yet its item has no chapter and so goes last, into the
    // catch-all group.
    EXPECT_EQ(Outline(b),
              (std::vector<std::string>{"钢筋工程", "  010515001", "土方工程", "  010101001", "  010101002",
                                        "  010101002", "其他项目", "  019999999"}));
    // The outline prints the two 010101002 rows alike, since the serial is not part of Code, so
    // their order is checked by id. The children are Q5, Q2, Q1; the count is asserted first
    // because Child(1) and Child(2) depend on it.
    const iodata::TIoMemNode* chapter = b.Module().GetMemTree()->FindNode(b.ID("Q5"))->Parent();
    ASSERT_EQ(chapter->Count(), 3u);
    EXPECT_EQ(chapter->Child(1)->ID(), b.ID("Q2")) << "serial 1 before serial 2";
    EXPECT_EQ(chapter->Child(2)->ID(), b.ID("Q1"));
}

// In the norm method the norm items themselves are sorted: into the norm chapters, in natural
// order of their codes.
TEST(ChapterSort, TheNormMethodSortsNormItemsNaturally) {
    TBillBuilder b(testsupport::TBillKind::Empty);
    iodata::TBQItem d(&b.Items());
    d.Kind = quantor::ikBranch;
    d.Name = "旧分部";
    b.AddRecord("D", "root", d);
    b.AddRecord("R1", "D", Norm(b, "A5-82", "现浇构件钢筋", "t", 1));
    // A1-10 arrives before A1-9 and a plain string comparison would keep it there, '1' being less
    // than '9'. Reading the part after the dash as a number puts 9 first.
    b.AddRecord("R2", "D", Norm(b, "A1-10", "人工挖沟槽土方", "100m3", 1));
    b.AddRecord("R3", "D", Norm(b, "ZY-1", "自编", "m3", 1, ""));
    b.AddRecord("R4", "D", Norm(b, "A1-9", "人工挖沟槽土方", "100m3", 1));
    b.AddRecord("R5", "D", Norm(b, "A1-1", "人工平整场地", "100m2", 1));
    b.Open();
    // The pricing method decides what the command sorts, so it is set before the menu item is run;
    // the same button then carries the caption for norm items.
    b.Module().SetPricingMode(quantor::pmRation);
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnSortBQ, common::mrYes));
    EXPECT_EQ(b.Module().MainForm()->btnSortBQ->Caption(), "按规则章节排序定额");
    // These are the chapters of the norms, not of the bill items: the first group is 土石方工程 here,
    // but 土方工程 when bill items are sorted.
    EXPECT_EQ(Outline(b),
              (std::vector<std::string>{"土石方工程", "  A1-1", "  A1-9", "  A1-10", "混凝土及钢筋混凝土工程",
                                        "  A5-82", "其他项目", "  ZY-1"}));
}

// ---- renumbering

void SetOption(TBillBuilder& b, const std::string& section, const std::string& value) {
    // Writes straight into the option store. Nothing is renumbered by this alone: the tests run
    // the command or call OptionsChanged afterwards.
    b.Module().ProjectOptions->Store()->WriteString(section, "Value", value);
}

TEST(Renumbering, DivisionsAndBillItemsTakeTheirNumbersAndTheGridShowsThem) {
    for (bool twoGrid : {false, true}) {
        SCOPED_TRACE(twoGrid ? "two grids" : "classic");
        TBillBuilder b;
        b.Open(twoGrid);
        SetOption(b, "BranchSort", "1");
        SetOption(b, "DispBranchSeq", "1");
        SetOption(b, "BranchSeqNum", "2");
        SetOption(b, "BranchPrefix", "T");
        SetOption(b, "BQSeqByBranch", "1");
        SetOption(b, "BQSeqNum", "1");
        // A norm item takes no custom number, so a leftover one has to be cleared. It is saved
        // before the command runs, which makes "stale" the value that Undo must bring back.
        b.Item(b.ID("N2"))->DefSeq = "stale";
        ASSERT_TRUE(b.Items().SaveItem(*b.Item(b.ID("N2"))));
        ASSERT_TRUE(Popup(b, &TBQMainForm::btnAdjustDefSeq));
        // D1 is the prefix T and 1 padded to two digits. The items under it count 1 to 3 after a
        // dot, used because no separator is set, and the count starts again under D2, giving
        // T02.1. The norm item N2 and the work content C1 end up empty.
        const std::vector<std::pair<std::string, std::string>> want = {
            {"D1", "T01"}, {"B1", "T01.1"}, {"B2", "T01.2"}, {"X1", "T01.3"},
            {"D2", "T02"}, {"B3", "T02.1"}, {"N2", ""},      {"C1", ""}};
        for (const auto& [name, seq] : want) {
            // The record is read back from the table, so a number set in memory but not saved
            // would fail. For an item without a grid row the stored value alone is checked.
            EXPECT_EQ(b.Items().LoadItem(b.ID(name))->DefSeq, seq) << name;
            if (treelist::TdxTreeListNode* row = b.RowOf(b.ID(name))) {
                EXPECT_EQ(row->Strings(quantor::bqcol::DefSeq), seq) << name;
            }
        }
        EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 调整序号");
        // One Undo takes back the numbers of the whole bill, the cleared one included.
        ASSERT_TRUE(b.Io().Undo());
        EXPECT_EQ(b.Items().LoadItem(b.ID("D1"))->DefSeq, "");
        EXPECT_EQ(b.Items().LoadItem(b.ID("N2"))->DefSeq, "stale");
    }
}

TEST(Renumbering, HiddenNumbersAreStoredButNotShown) {
    TBillBuilder b;
    b.Open();
    SetOption(b, "BranchSort", "1");
    SetOption(b, "BQSeqNum", "0");
    ASSERT_TRUE(b.Module().TreeManEx->RenumberSequences());
    // With no prefix and no width set, the first division is a plain 1. The item holds its number
    // while the column stays blank, so code that needs the number must read DefSeq and not the
    // grid text.
    EXPECT_EQ(b.Item(b.ID("D1"))->DefSeq, "1");
    EXPECT_EQ(b.RowOf(b.ID("D1"))->Strings(quantor::bqcol::DefSeq), "") << "DispBranchSeq is off";
    EXPECT_EQ(b.Item(b.ID("B2"))->DefSeq, "2");
    EXPECT_EQ(b.RowOf(b.ID("B2"))->Strings(quantor::bqcol::DefSeq), "") << "BQSeqNum is 0";
}

// Changing a numbering option renumbers; changing another option does not.
TEST(Renumbering, ANumberingOptionChangeRenumbers) {
    TBillBuilder b;
    b.Open();
    // This copy keeps the options as they were before the writes below. `old` is built on its
    // address, so `before` has to outlive it.
    rtl::TMemIniFile before = *b.Module().ProjectOptions->Store();
    quantor::TProjectOptions old(&before);
    // A changed remark has no part in the numbering, so after both OptionsChanged calls B1 must
    // still be without a number.
    SetOption(b, "Remark", "x");
    b.Module().OptionsChanged(0, &old);
    b.Module().OptionsChanged(1, &old);
    EXPECT_EQ(b.Item(b.ID("B1"))->DefSeq, "");
    // `old` still holds the first snapshot, so the current options now differ from it in the
    // remark and in the prefix; the prefix is what sets off the renumbering, and B1 becomes Q1.
    SetOption(b, "BQPrefix", "Q");
    b.Module().OptionsChanged(0, &old);
    b.Module().OptionsChanged(1, &old);
    EXPECT_EQ(b.Item(b.ID("B1"))->DefSeq, "Q1");
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 调整序号");
}

// ---- merging norm items

TEST(MergeRations, ByCodeTheFirstTakesTheSumAndTheOthersGo) {
    for (bool twoGrid : {false, true}) {
        SCOPED_TRACE(twoGrid ? "two grids" : "classic");
        TBillBuilder b;
        // NA has the code of N2 but stands under B1, ahead of N2 under B2, so it is the first one
        // and survives. The merge thus reaches across bill items: 0.5 and the 0.355 of N2 give
        // 0.855.
        b.AddRecord("NA", "B1", Norm(b, "A1-2", "人工挖一般土方 三类土", "100m3", 0.5));
        b.Open(twoGrid);
        EXPECT_FALSE(Popup(b, &TBQMainForm::btnUniteByCode)) << "the merge is offered in the bill method";
        b.Module().SetPricingMode(quantor::pmRation);
        ASSERT_TRUE(Popup(b, &TBQMainForm::btnUniteByCode));
        EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 定额合并");
        ASSERT_NE(b.Item(b.ID("NA")), nullptr);
        EXPECT_EQ(b.Item(b.ID("NA"))->Quantity, 0.855);
        EXPECT_EQ(b.Item(b.ID("N2")), nullptr);
        EXPECT_EQ(b.Items().LoadItem(b.ID("N2")), nullptr);
        EXPECT_EQ(b.Items().LoadItem(b.ID("NA"))->Quantity, 0.855);
        b.CheckGrids("merged");
    }
}

// By name only norm items of the same unit merge; the first keeps its code.
TEST(MergeRations, ByNameOnlyNormItemsOfOneUnitMerge) {
    TBillBuilder b;
    // The code differs from that of N1 while name and unit agree, so only a comparison by name can
    // join them: 1.2 and 0.3 give 1.5 on N1.
    b.AddRecord("SameUnit", "B2", Norm(b, "A1-1X", "人工平整场地", "100m2", 0.3));
    b.AddRecord("OtherUnit", "B2", Norm(b, "A1-1Y", "人工平整场地", "m2", 40));
    b.Open();
    b.Module().SetPricingMode(quantor::pmRation);
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnUniteByName));
    EXPECT_EQ(b.Item(b.ID("SameUnit")), nullptr);
    ASSERT_NE(b.Item(b.ID("OtherUnit")), nullptr) << "a norm item of another unit was merged";
    EXPECT_EQ(b.Item(b.ID("OtherUnit"))->Quantity, 40);
    EXPECT_EQ(b.Item(b.ID("N1"))->Code, "A1-1");
    EXPECT_EQ(b.Item(b.ID("N1"))->Quantity, 1.5);
}

TEST(MergeRations, ZeroQuantitiesStillLoseTheirDuplicatesAndNothingToMergeSaysSo) {
    TBillBuilder b;
    // A quantity of 0 adds nothing to the 1.2 of N1, so the vanished row is the one sign that the
    // merge took place.
    b.AddRecord("Zero", "B2", Norm(b, "A1-1", "人工平整场地", "100m2", 0));
    // Fee1 and Fee2 share code, name and unit and would be merged if the code alone decided; their
    // SubType keeps them apart.
    iodata::TBQItem fee = Norm(b, "ZJF-1", "子目添加费", "项", 1);
    fee.SubType = iodata::stAddiFee;
    b.AddRecord("Fee1", "B1", fee);
    b.AddRecord("Fee2", "B2", fee);
    // The fees the two rows sum, on N1 and N2.
    for (const char* norm : {"N1", "N2"}) {
        // The loaded record is a separate object, changed and saved back before the bill is
        // opened, so that opening it reads the fees.
        std::unique_ptr<iodata::TBQItem> n = b.Items().LoadItem(b.ID(norm));
        iodata::TBQRatAddiFeeItem& f = n->RatAddiFee().Add();
        f.Code = "ZJF-1";
        f.Name = "子目添加费";
        f.Rate = 10;
        f.LabourRate = 100;
        ASSERT_TRUE(b.Items().SaveItem(*n));
    }
    b.Open();
    b.Module().SetPricingMode(quantor::pmRation);
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnUniteByCode));
    EXPECT_EQ(b.Item(b.ID("Zero")), nullptr);
    EXPECT_EQ(b.Item(b.ID("N1"))->Quantity, 1.2);
    EXPECT_NE(b.Item(b.ID("Fee1")), nullptr) << "generated rows are not merged";
    EXPECT_NE(b.Item(b.ID("Fee2")), nullptr);
    const std::string caption = b.Io().UndoCaption();
    // Drops the messages of the first run, so that the text checked below can come from the second
    // run alone.
    b.Dialogs().Clear();
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnUniteByCode));
    EXPECT_EQ(b.Io().UndoCaption(), caption) << "a merge of nothing left a step";
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Information),
              (std::vector<std::string>{"没有可以合并的定额"}));
}

// The duplicates go only once the first norm item holds their quantity: when the
// resource-usage side keeps the quantity, the merge fails whole and says so.
TEST(MergeRations, AQuantityTheUsageSideKeepsFailsTheMerge) {
    TBillBuilder b;
    b.AddRecord("NA", "B1", Norm(b, "A1-2", "人工挖一般土方 三类土", "100m3", 0.5));
    b.Open();
    b.Module().SetPricingMode(quantor::pmRation);
    // The module holds the usage side through a base type; the cast reaches the fake's own switch
    // and gives null if another implementation is in place.
    auto* usage = dynamic_cast<testsupport::FakeResUsage*>(b.Module().ResUsageManager.get());
    ASSERT_NE(usage, nullptr);
    usage->RefuseQuantity = true;
    // Taken after opening and after the change of method, so any difference found later comes from
    // the merge itself.
    const std::vector<std::string> file = propstest::FileImage(b.Io());
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnUniteByCode));
    EXPECT_EQ(propstest::FileImage(b.Io()), file);
    EXPECT_FALSE(b.Io().CanUndo());
    EXPECT_NE(b.Item(b.ID("N2")), nullptr);
    EXPECT_EQ(b.Item(b.ID("NA"))->Quantity, 0.5);
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Error).size(), 1u);
}

} // namespace
