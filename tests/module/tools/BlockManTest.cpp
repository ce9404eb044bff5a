// Block copy and paste: the checked reader of the block stream, copying a selection, pasting
// it within a project and into another one as one undo step, block files and the swap file.
#include "ToolsFixture.h"

#include "common/Dialogs.h"
#include "common/StreamUtils.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "rtl/FileIO.h"
#include "rtl/Streams.h"
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using quantor::TBlockMan;
using quantor::TBQMainForm;
using toolstest::Outline;
using toolstest::Popup;
using toolstest::TBillBuilder;

// Returns the main form's own block manager, so a test sees the same held block, last error and
// swap file that the window's copy and paste commands use.
TBlockMan& Man(TBillBuilder& b) {
    return *b.Module().MainForm()->GetBlockMan();
}

// The named rows selected in the bill grid (the first one focused), as Ctrl+click does.
void Select(TBillBuilder& b, const std::vector<std::string>& names) {
    // The click clears the way for one focused row and the loop adds to it, so names must not be
    // empty. An ASSERT here returns from this helper only; the calling test carries on and has to
    // notice the failure through its own checks.
    ASSERT_TRUE(b.Click(b.ID(names.front())));
    for (std::size_t i = 1; i < names.size(); ++i)
        b.RowOf(b.ID(names[i]))->SetSelected(true);
}

// A block of the named rows as stream bytes.
std::string BlockBytes(TBillBuilder& b, const std::vector<std::string>& names) {
    // The selection stays as it is left here, so a test that needs another target row must click
    // it after taking the bytes.
    Select(b, names);
    rtl::TMemoryStream stream;
    // A function that returns a value cannot use ASSERT, so a failed copy is recorded and whatever
    // reached the stream is returned; callers that depend on the bytes check them again.
    EXPECT_TRUE(Man(b).CopyBlockToStream(&b.Grid(), &stream)) << Man(b).LastError();
    return stream.Bytes();
}

class BlockTest : public ::testing::Test {
protected:
    // Each test gets a freshly seeded project, opened before its body runs. Records that must be
    // in the tree from the start therefore need a builder of their own, filled before Open, as the
    // tests between projects do.
    void SetUp() override { b.Open(); }
    TBillBuilder b;
};

// ---- the reader

TEST_F(BlockTest, ABadStreamIsRefusedWithItsReasonAndTheBlockHeldBeforeStays) {
    // Every refused stream below is derived from this one good block, so each differs from an
    // acceptable block in one respect and the expected reason can be tied to it.
    const std::string good = BlockBytes(b, {"B1"});
    ASSERT_GT(good.size(), 100u);
    std::string countTooBig = good;
    {
        // The resource count right after tag, header and GUID.
        rtl::TMemoryStream s(good);
        // The seven-character tag and a four-byte header put the GUID string at offset 11. Reading
        // it with StrFromStream leaves the position on the count, whatever the length of the GUID.
        s.SetPosition(11);
        common::StrFromStream(s);
        const auto at = static_cast<std::size_t>(s.Position());
        const std::int32_t huge = 0x7fffffff;
        // Exactly four bytes are overwritten, so the stream keeps its length and everything after
        // the count stays in place. The reader has to compare the count with the bytes that remain
        // instead of allocating for two billion records.
        countTooBig.replace(at, 4, reinterpret_cast<const char*>(&huge), 4);
    }
    std::string newer = good;
    // Byte 7 is the first one after the tag, so the tag still matches and only the header differs.
    newer[7] = 1;
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    };
    // Ten bytes are one short of the eleven that tag and header take, so that case ends inside the
    // header. Cutting the stream in half leaves tag and header whole and makes the reader run out
    // of data later, which gives a different message.
    const TCase cases[] = {
        {"ten bytes", good.substr(0, 10), "不完整"},
        {"another tag", "BqBlocX" + good.substr(7), "BqBlock"},
        {"truncated", good.substr(0, good.size() / 2), "损坏"},
        {"count beyond the bytes", countTooBig, "超出"},
        {"newer header", newer, "新"},
    };
    rtl::TMemoryStream first(good);
    // A good block is read first so that there is something to lose: a reader that filled its tree
    // directly while parsing would leave it emptied or half replaced after one of the refusals.
    ASSERT_TRUE(Man(b).ReadBlock(first)) << Man(b).LastError();
    const std::size_t held = Man(b).GetBlockTree()->Count();
    ASSERT_EQ(held, 3u); // B1, C1, N1
    for (const TCase& c : cases) {
        rtl::TMemoryStream s(c.Bytes);
        EXPECT_FALSE(Man(b).ReadBlock(s)) << c.Name;
        // Only a fragment of the message is looked for, so its wording may change as long as the
        // fragment that tells the reasons apart survives.
        EXPECT_NE(Man(b).LastError().find(c.Reason), std::string::npos)
            << c.Name << ": " << Man(b).LastError();
        EXPECT_EQ(Man(b).GetBlockTree()->Count(), held) << c.Name;
    }
}

TEST_F(BlockTest, WrittenBlockReadsBackTheSameItems) {
    const std::string bytes = BlockBytes(b, {"B3"});
    rtl::TMemoryStream s(bytes);
    ASSERT_TRUE(Man(b).ReadBlock(s)) << Man(b).LastError();
    std::vector<iodata::TIoMemNode*> nodes;
    // The list holds parents before their children, here B3, its norm item N3 and the row below
    // that, which is why the indexes can be matched with fixed names.
    Man(b).GetBlockTree()->ToList(nodes);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_TRUE(nodes[0]->Item()->SameData(*b.Item(b.ID("B3"))));
    EXPECT_TRUE(nodes[1]->Item()->SameData(*b.Item(b.ID("N3"))));
    // The block carries the GUID of the project it was copied from.
    EXPECT_EQ(Man(b).SourceGUID, b.Io().ProjectGUID());
}

// ---- copying

TEST_F(BlockTest, ARowWhoseParentIsSelectedGoesWithItsParentOnce) {
    // D1 is an ancestor of B1. Were both taken as roots, B1 would be in the block twice, once
    // below D1 and once on its own; a single top node with D1's ID shows that the inner selection
    // was absorbed.
    const std::string bytes = BlockBytes(b, {"B1", "D1"});
    rtl::TMemoryStream s(bytes);
    ASSERT_TRUE(Man(b).ReadBlock(s));
    ASSERT_EQ(Man(b).GetBlockTree()->TopCount(), 1u);
    EXPECT_EQ(Man(b).GetBlockTree()->Top(0)->Item()->ID, b.ID("D1"));
}

TEST_F(BlockTest, ResourceRowsWithOtherRowsAreRefusedWithTheMessage) {
    Select(b, {"M1", "B1"});
    rtl::TMemoryStream s;
    EXPECT_FALSE(Man(b).CopyBlockToStream(&b.Grid(), &s));
    // The refusal comes before the first byte is written, so the caller's stream is still empty
    // and cannot be mistaken for a block.
    EXPECT_EQ(s.Size(), 0);
    ASSERT_FALSE(b.Dialogs().Log().empty());
    EXPECT_NE(b.Dialogs().Log().back().Text.find("当单独复制主材或材料时"), std::string::npos);
}

TEST_F(BlockTest, PerUnitWriteReducesQuantitiesToOneUnitOfTheBillItem) {
    quantor::TBlockManForPrice price(0);
    price.SetTreeMan(&b.Man());
    // The tree is built by hand so that the numbers are known exactly and the result does not
    // depend on how the seeded bill is priced.
    iodata::TIoMemTreeExList tree;
    iodata::TIoMemNode* bill = tree.AddTop(nullptr, "1");
    auto bq = std::make_unique<iodata::TBQItem>();
    // The bill item's quantity of 20 is the divisor for the whole block: it becomes 20 / 20 = 1
    // and its total 1 * 7 = 7, while the norm item becomes 40 / 20 = 2 with a total of 2 * 3 = 6.
    // Prices stay as they are.
    bq->ID = "1", bq->Kind = quantor::ikBQ, bq->Quantity = 20, bq->Price = 7;
    bill->SetItem(std::move(bq));
    auto norm = std::make_unique<iodata::TBQItem>();
    norm->ID = "2", norm->Kind = quantor::ikRation, norm->Quantity = 40, norm->Price = 3;
    bill->Add(nullptr, "2")->SetItem(std::move(norm));
    quantor::TResSumList none;
    rtl::TMemoryStream s;
    ASSERT_TRUE(price.WriteBlock(&s, &tree, &none));
    // Writing leaves the position at the end of the stream, so it has to be rewound before the
    // same stream is read.
    s.SetPosition(0);
    ASSERT_TRUE(price.ReadBlock(s)) << price.LastError();
    const iodata::TIoMemNode* read = price.GetBlockTree()->Top(0);
    EXPECT_EQ(read->Item()->Quantity, 1);
    EXPECT_EQ(read->Item()->Total, 7);
    EXPECT_EQ(read->Child(0)->Item()->Quantity, 2);
    EXPECT_EQ(read->Child(0)->Item()->Total, 6);
}

// ---- pasting

TEST_F(BlockTest, ABillItemPastedAfterAnotherIsOneUndoStepWithNewIDs) {
    // This test goes through the popup items instead of calling the manager, so it also covers
    // whether copy and paste are enabled for the current row.
    Select(b, {"B1"});
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnBlockCopy));
    ASSERT_TRUE(b.Click(b.ID("B2")));
    // The image is taken after the target row is clicked and right before the paste, so the
    // comparison after the undo covers the paste alone.
    const propstest::TBillImage before = propstest::Image(b);
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnBlockPaste)) << "the paste item is disabled";
    b.CheckGrids("after the paste");
    // B1's block is three rows, the bill item, its work content and its norm item, so the outline
    // grows from eleven rows to fourteen. A work content has no code and shows as a blank line.
    const std::vector<std::string> want = {"土石方工程",
                                           "  010101001001",
                                           "    ",
                                           "      A1-1",
                                           "  010101002001",
                                           "    A1-2",
                                           "  010101001001",
                                           "    ",
                                           "      A1-1",
                                           "  UBZJF000001",
                                           "混凝土及钢筋混凝土工程",
                                           "  010515001001",
                                           "    A5-82",
                                           "      01010101"};
    const std::vector<std::string> got = Outline(b);
    ASSERT_EQ(got.size(), want.size());
    // The pasted bill item is a new record with its own ID, and it is priced like the first.
    iodata::TIoMemNode* pasted = b.Module().GetMemTree()->FindNode(b.ID("B2"))->NextSibling();
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted->Item()->ID, b.ID("B1"));
    EXPECT_EQ(pasted->Item()->Total, b.Item(b.ID("B1"))->Total);
    // Seq orders siblings, so the copy needs a higher value than B2 to stay behind it when the
    // project is loaded again.
    EXPECT_GT(pasted->Item()->Seq, b.Item(b.ID("B2"))->Seq);
    EXPECT_EQ(b.Io().UndoCaption().find("块粘贴") != std::string::npos, true) << b.Io().UndoCaption();
    ASSERT_TRUE(b.Io().Undo()) << b.Io().LastError();
    propstest::ExpectSameImage(before, propstest::Image(b), "after undo", false);
}

// A division cannot go below a bill item, so the search climbs from B2 to its division D1 and
// places the copy beside it, between D1 and D2.
TEST_F(BlockTest, ADivisionPastedAtABillItemGoesAfterItsDivision) {
    Select(b, {"D2"});
    ASSERT_TRUE(Man(b).CopyBlockToSwap(&b.Grid())) << Man(b).LastError();
    ASSERT_TRUE(b.Click(b.ID("B2")));
    // No file name is passed, so the block comes from the swap file that the copy just wrote.
    ASSERT_TRUE(b.Module().MainForm()->PasteBlock(&b.Grid(), {}));
    const std::vector<iodata::TIoMemNode*> divisions = [&] {
        std::vector<iodata::TIoMemNode*> out;
        iodata::TIoMemNode* root = b.Module().GetMemTree()->FindNode(b.ID("root"));
        for (std::size_t i = 0; i < root->Count(); ++i)
            out.push_back(root->Child(i));
        return out;
    }();
    ASSERT_EQ(divisions.size(), 3u);
    EXPECT_EQ(divisions[0]->ID(), b.ID("D1"));
    // The copy gets a new ID, so it is recognised by its name and by not being D2 itself.
    EXPECT_EQ(divisions[1]->Item()->Name, "混凝土及钢筋混凝土工程");
    EXPECT_NE(divisions[1]->ID(), b.ID("D2"));
    EXPECT_EQ(divisions[2]->ID(), b.ID("D2"));
    // The following sibling was renumbered after the pasted one.
    EXPECT_GT(divisions[2]->Item()->Seq, divisions[1]->Item()->Seq);
}

TEST_F(BlockTest, ABlockThatFitsNowhereThereIsRefusedAndLeavesNoStep) {
    Select(b, {"N2"});
    ASSERT_TRUE(Man(b).CopyBlockToSwap(&b.Grid()));
    ASSERT_TRUE(b.Click(b.ID("D1"))); // a norm item at a division, in the bill method
    const propstest::TBillImage before = propstest::Image(b);
    // The caption names the newest undo step, so an unchanged caption together with an unchanged
    // image shows that the refused paste neither changed rows nor left an empty step behind.
    const std::string caption = b.Io().UndoCaption();
    EXPECT_FALSE(b.Module().MainForm()->PasteBlock(&b.Grid(), {}));
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    propstest::ExpectSameImage(before, propstest::Image(b), "after the refused paste");
}

TEST_F(BlockTest, ANormItemTheLibraryRefusesKeepsTheWholeBlockOut) {
    Select(b, {"B1"});
    ASSERT_TRUE(Man(b).CopyBlockToSwap(&b.Grid()));
    std::vector<std::string> asked;
    // The handler answers through the Allowed reference and leaves it untouched for bill items, so
    // they keep the manager's default. It records each call, which makes the order of the
    // questions testable.
    Man(b).OnCheckItems.Set([&](bool IsRation, bool& Allowed, const std::string& Code) {
        asked.push_back((IsRation ? "norm " : "bill ") + Code);
        if (IsRation) Allowed = false;
    });
    ASSERT_TRUE(b.Click(b.ID("B2")));
    const propstest::TBillImage before = propstest::Image(b);
    EXPECT_FALSE(b.Module().MainForm()->PasteBlock(&b.Grid(), {}));
    propstest::ExpectSameImage(before, propstest::Image(b), "after the refused paste");
    // Bill items are asked about by their nine-digit code without the serial, and the work content
    // between the two is not asked about. One refused norm item is enough to keep its bill item
    // out as well, because the check comes before any row is inserted.
    EXPECT_EQ(asked, (std::vector<std::string>{"bill 010101001", "norm A1-1"}));
    EXPECT_EQ(Man(b).GetBlockTree()->Count(), 0u) << "a paste empties the block";
}

TEST_F(BlockTest, TheSerialQuestionIsAskedOnlyWhenSerialsAreShownAndYesRenumbers) {
    Select(b, {"B1"});
    ASSERT_TRUE(Man(b).CopyBlockToSwap(&b.Grid()));
    // The log keeps growing through the test, so the counts are totals since its start: 0 after
    // the first paste and 1 after the second.
    const auto questions = [&] {
        int n = 0;
        for (const auto& entry : b.Dialogs().Log())
            if (entry.Text == "是否重排清单流水编号？") ++n;
        return n;
    };
    b.Man().ShowCodeSerial = false;
    ASSERT_TRUE(b.Click(b.ID("B2")));
    ASSERT_TRUE(b.Module().MainForm()->PasteBlock(&b.Grid(), {}));
    EXPECT_EQ(questions(), 0);
    b.Man().ShowCodeSerial = true;
    // The answer must be queued before the paste, since the question is asked and answered while
    // PasteBlock runs.
    b.Dialogs().QueueAnswer(common::mrYes);
    ASSERT_TRUE(b.Click(b.ID("B2")));
    // The swap file is still there after the first paste, so the same block can be pasted again
    // without another copy.
    ASSERT_TRUE(b.Module().MainForm()->PasteBlock(&b.Grid(), {}));
    EXPECT_EQ(questions(), 1);
    // Each paste lands directly behind B2 and pushes the earlier copy down, so the next sibling is
    // the copy from the second paste, the one that was renumbered.
    const iodata::TBQItem* renumbered = b.Module().GetMemTree()->FindNode(b.ID("B2"))->NextSibling()->Item();
    // Renumbering touches only the serial: the nine digits that identify the bill item in its
    // library stay, and the serial must differ from that of B1, which has the same nine digits.
    EXPECT_EQ(renumbered->Code.substr(0, 9), "010101001");
    EXPECT_NE(renumbered->CodeSeq, b.Item(b.ID("B1"))->CodeSeq);
}

TEST_F(BlockTest, ACorruptSwapFilePastesNothingAndSaysWhy) {
    Select(b, {"B1"});
    ASSERT_TRUE(Man(b).CopyBlockToSwap(&b.Grid()));
    const std::string bytes = rtl::ReadFileBytes(Man(b).SwapFile());
    // Nine bytes are cut from the end, so the tag, the header and most of the content are still
    // good and the damage only shows late in the reading. Nothing may have been inserted by then.
    rtl::WriteFileAtomic(Man(b).SwapFile(), bytes.substr(0, bytes.size() - 9));
    ASSERT_TRUE(b.Click(b.ID("B2")));
    const propstest::TBillImage before = propstest::Image(b);
    EXPECT_FALSE(b.Module().MainForm()->PasteBlock(&b.Grid(), {}));
    propstest::ExpectSameImage(before, propstest::Image(b), "after the corrupt block");
    ASSERT_FALSE(b.Dialogs().Log().empty());
    // The user learns the reason from a dialog, so the log is checked here and not only the
    // manager's last error.
    EXPECT_NE(b.Dialogs().Log().back().Text.find("损坏"), std::string::npos) << b.Dialogs().Log().back().Text;
}

// ---- placement

TEST_F(BlockTest, EachRootGoesWhereItsKindAndTheTargetsKindSay) {
    // Placement is tested without pasting: FindPastePlace only fills in a place, so all cases can
    // share one project and its tree is the same for each of them.
    TBlockMan& man = Man(b);
    auto node = [&](const std::string& name) { return b.Module().GetMemTree()->FindNode(b.ID(name)); };
    struct TCase {
        const char* Name;
        int Root;
        const char* Target;
        int Mode;            // pricing mode
        bool MainResAsChild; // the tree manager's switch
        const char* Parent;  // nullptr: refused
        const char* After;   // nullptr: appended
    };
    // N1 sits in C1 in B1 in D1, so a division aimed at it has to climb three levels before it
    // finds a sibling. The norm item at D1 appears twice because the pricing mode decides: refused
    // in mode 0, where norm items belong to bill items, and appended in mode 1.
    const TCase cases[] = {
        {"division at a bill item in a division", quantor::ikBranch, "B2", 0, true, "root", "D1"},
        {"division at a norm item in a work content", quantor::ikBranch, "N1", 0, true, "root", "D1"},
        {"division at a division", quantor::ikBranch, "D1", 0, true, "root", "D1"},
        {"bill item at a division", quantor::ikBQ, "D2", 0, true, "D2", nullptr},
        {"bill item at a work content", quantor::ikBQ, "C1", 0, true, "D1", "B1"},
        {"bill item at a norm item", quantor::ikBQ, "N2", 0, true, "D1", "B2"},
        {"norm item at a division, bill method", quantor::ikRation, "D1", 0, true, nullptr, nullptr},
        {"norm item at a division, norm method", quantor::ikRation, "D1", 1, true, "D1", nullptr},
        {"norm item at a norm item", quantor::ikRation, "N2", 0, true, "B2", "N2"},
        {"main material at a norm item, as its child", quantor::ikMainRes, "N2", 0, true, "N2", nullptr},
        {"main material at a norm item, beside it", quantor::ikMainRes, "N2", 0, false, "B2", "N2"},
        {"work content at a division", quantor::ikContent, "D1", 0, true, nullptr, nullptr},
        {"anything at the project root's kind", quantor::ikRoot, "B1", 0, true, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both switches are set anew for every case, since the manager and the tree manager keep
        // them from one case to the next.
        man.PricingMode = static_cast<std::uint8_t>(c.Mode);
        b.Man().MainResAsChild = c.MainResAsChild;
        iodata::TIoMemNode* target = node(c.Target);
        quantor::TPastePlace place;
        const bool placed = man.FindPastePlace(&b.Grid(), c.Root, target->Item()->Kind,
                                               quantor::RowOfNode(target), target, place);
        // A case without a parent is expected to be refused. The place is not looked at then,
        // because its content has no meaning after a refusal.
        ASSERT_EQ(placed, c.Parent != nullptr);
        if (!placed) continue;
        EXPECT_EQ(place.ParentNode, node(c.Parent));
        // A null PrevNode means the root is appended as the last child of the parent, and that is
        // what the cases without After expect.
        EXPECT_EQ(place.PrevNode, c.After ? node(c.After) : nullptr);
        if (c.After) {
            // The new row takes the number right behind its predecessor, which is why a paste has
            // to renumber the siblings that follow.
            EXPECT_EQ(place.Seq, node(c.After)->Item()->Seq + 1);
        }
    }
}

// ---- the swap file

TEST(BlockSwapFile, OnlyTheManagerThatWroteTheSwapFileDeletesIt) {
    TBillBuilder b;
    b.Open();
    Select(b, {"B1"});
    const std::string path = Man(b).SwapFile();
    {
        // The second manager serves the same project and so has the same swap path. It writes
        // first and the window overwrites it, so when this scope ends the file on disk is no
        // longer the second manager's, and its destructor has to leave it alone.
        auto other = std::make_unique<TBlockMan>(0);
        other->SetTreeMan(&b.Man());
        other->ProjectModule = &b.Io();
        EXPECT_TRUE(other->CopyBlockToSwap(&b.Grid()));
        ASSERT_TRUE(Man(b).CopyBlockToSwap(&b.Grid())); // the window copies after it
        EXPECT_EQ(other->SwapFile(), path);
    }
    EXPECT_TRUE(rtl::FileExists(path)) << "another manager deleted the window's block";
    // The host's block-writing operation (slot 56) works through a temporary manager.
    iodata::TIoMemTreeExList tree;
    quantor::TResSumList sums;
    rtl::TMemoryStream written;
    EXPECT_TRUE(b.Module().WriteBlock(&written, &tree, &sums));
    // Even an empty block has its seven-byte tag and four-byte header, which makes eleven bytes
    // the least that a successful write can produce.
    EXPECT_GE(written.Size(), 11);
    EXPECT_TRUE(rtl::FileExists(path)) << "the host's block writing deleted the window's block";
}

TEST(BlockSwapFile, TwoWritersAtOnceNeverLeaveAHalfWrittenBlockForTheReader) {
    TBillBuilder b;
    b.Open();
    const std::string one = BlockBytes(b, {"B1"}), other = BlockBytes(b, {"D2"});
    // Blocks of different length are needed for the test to mean something: a write in place would
    // then leave a short file or the tail of the longer block, and the reader would refuse it.
    ASSERT_NE(one.size(), other.size());
    const std::string path = Man(b).SwapFile();
    // The file must exist before the reader's first pass, which may come before either thread has
    // written anything.
    rtl::WriteFileAtomic(path, one);
    std::atomic<bool> stop{false};
    auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 200 && !stop; ++i)
            rtl::WriteFileAtomic(path, bytes);
    };
    // std::thread copies the string for each writer. From here to the joins only EXPECT may be
    // used: an early return would destroy joinable threads, which ends the whole process.
    std::thread first(writer, one), second(writer, other);
    TBlockMan reader(0);
    // The reader only looks at bytes handed to it, so it must not delete the swap file when it
    // goes out of scope.
    reader.DeleteSwapFiles = false;
    int reads = 0, refused = 0;
    while (reads < 300) {
        rtl::TMemoryStream s(rtl::ReadFileBytes(path));
        if (!reader.ReadBlock(s)) ++refused;
        ++reads;
    }
    // Raised before the joins so that a writer still in its loop ends after the current write and
    // does not run through all 200 rounds.
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(refused, 0) << reader.LastError();
}

// ---- into another project

TEST(BlockBetweenProjects, ADivisionOfAThousandRowsPastedIntoAnotherProjectUndoesByteForByte) {
    // The process ID in the name keeps test programs that run at the same time from writing to
    // each other's file.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("quantor-block-" + std::to_string(::getpid()) + ".blc"))
            .string();
    {
        // The source project lives only in this scope and is gone before the paste, so everything
        // that arrives in the target must have come from the file.
        TBillBuilder source;
        iodata::TBQItem d(&source.Items());
        d.Kind = quantor::ikBranch;
        d.Name = "大分部";
        source.AddRecord("BIG", "root", d);
        for (int i = 0; i < 500; ++i) {
            iodata::TBQItem bill(&source.Items());
            bill.Kind = quantor::ikBQ;
            // Adding 100 keeps the serial at three digits for all 500 rows, from 100 to 599, so
            // every code has the full twelve digits.
            bill.Code = "010101001" + std::to_string(100 + i);
            bill.Name = "平整场地";
            bill.Unit = "m2";
            bill.Quantity = 10 + i;
            const std::string id = source.AddRecord("BQ" + std::to_string(i), "BIG", bill);
            (void)id;
            iodata::TBQItem norm(&source.Items());
            norm.Kind = quantor::ikRation;
            norm.Code = norm.LibCode = "A1-1";
            norm.Name = "人工平整场地";
            norm.Unit = "100m2";
            // The norm item counts in units of 100 m2, so the first bill item's 10 m2 become 0.1
            // here.
            norm.Quantity = (10 + i) / 100.0;
            source.AddRecord("NM" + std::to_string(i), "BQ" + std::to_string(i), norm);
        }
        // Opened only after the records are added, so that the tree is built with them in it.
        source.Open();
        Select(source, {"BIG"});
        ASSERT_TRUE(Man(source).SaveBlockFile(&source.Grid(), file)) << Man(source).LastError();
    }
    TBillBuilder target;
    target.Open();
    ASSERT_TRUE(target.Click(target.ID("D1")));
    // This image is of the stored project and not of the grid, so after the undo it also shows
    // leftovers that no row would display.
    const std::vector<std::string> before = propstest::FileImage(target.Io());
    const std::size_t nodes = target.Module().GetMemTree()->Count();
    ASSERT_TRUE(target.Module().MainForm()->PasteBlock(&target.Grid(), file));
    // One division, 500 bill items and 500 norm items make 1001 new nodes.
    EXPECT_EQ(target.Module().GetMemTree()->Count(), nodes + 1001);
    target.CheckGrids("after the paste");
    ASSERT_TRUE(target.Io().Undo()) << target.Io().LastError();
    EXPECT_EQ(propstest::FileImage(target.Io()), before);
    EXPECT_EQ(target.Module().GetMemTree()->Count(), nodes);
    std::filesystem::remove(file);
}

// The resources a copied norm item uses travel with it: the target project gets the record
// of a code it lacked (quantities its own, the price the block's), and the pasted norm item
// refers to it.
TEST(BlockBetweenProjects, ResourcesTravelIntoTheTargetsResourceSummary) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("quantor-block-res-" + std::to_string(::getpid()) + ".blc"))
                                 .string();
    {
        TBillBuilder source;
        auto* sums = source.Io().GetIoTable<iodata::TResSumTable>();
        // The summary table has to be open before a record can be appended to it; the norm item's
        // usage below then needs the ID that Append has assigned.
        ASSERT_TRUE(sums->Open());
        iodata::TResSum* cement = sums->Append();
        ASSERT_NE(cement, nullptr);
        cement->Code = "TR0001";
        cement->Name = "水泥 P.O42.5";
        cement->Unit = "t";
        cement->ResType = 2;
        cement->PriceInfo.BudgetPrice = 400;
        cement->PriceInfo.MarketPrice = 460;
        ASSERT_TRUE(sums->SaveRecord(*cement));
        // LoadItem hands over a separate copy, so the added usage counts only once SaveItem has
        // stored it, and the project is opened after that.
        std::unique_ptr<iodata::TBQItem> norm = source.Items().LoadItem(source.ID("N1"));
        norm->ResUsage().Add(cement->ID, 0.25, "TR0001");
        ASSERT_TRUE(source.Items().SaveItem(*norm));
        source.Open();
        Select(source, {"B1"});
        ASSERT_TRUE(Man(source).SaveBlockFile(&source.Grid(), file)) << Man(source).LastError();
    }
    TBillBuilder target;
    target.Open();
    auto* sums = target.Io().GetIoTable<iodata::TResSumTable>();
    // If the target already had this code, the paste would have no record to bring along and the
    // checks below would prove nothing.
    ASSERT_EQ(sums->FindCode("TR0001"), nullptr);
    ASSERT_TRUE(target.Click(target.ID("B3")));
    ASSERT_TRUE(target.Module().MainForm()->PasteBlock(&target.Grid(), file));
    const iodata::TResSum* cement = sums->FindCode("TR0001");
    ASSERT_NE(cement, nullptr);
    EXPECT_EQ(cement->Name, "水泥 P.O42.5");
    EXPECT_EQ(cement->PriceInfo.BudgetPrice, 400);
    const iodata::TIoMemNode* pasted = target.Module().GetMemTree()->FindNode(target.ID("B3"))->NextSibling();
    ASSERT_NE(pasted, nullptr);
    std::vector<iodata::TIoMemNode*> below;
    // AscLevelToList is not const, hence the cast; the nodes are only read afterwards.
    const_cast<iodata::TIoMemNode*>(pasted)->AscLevelToList(below, false);
    const iodata::TBQItem* norm = nullptr;
    for (const iodata::TIoMemNode* n : below)
        if (n->Item() && n->Item()->Kind == quantor::ikRation) norm = n->Item();
    ASSERT_NE(norm, nullptr);
    ASSERT_EQ(norm->ResUsage().Items.size(), 1u);
    // Record IDs belong to one project. The pasted usage must name the ID of the target's own
    // record, found there by code, and not the one it had in the source.
    EXPECT_EQ(norm->ResUsage().Items[0].ResID, cement->ID);
    // Undone, the record goes with the paste.
    ASSERT_TRUE(target.Io().Undo());
    // The undo restores the stored table, so the records held in memory are read again before the
    // code is looked up.
    sums->Reload();
    EXPECT_EQ(sums->FindCode("TR0001"), nullptr);
    std::filesystem::remove(file);
}

// A pouring norm item keeps its link to a norm item pasted with it, now to the copy; pasted
// without it, the link is cleared rather than left pointing into the source project.
TEST_F(BlockTest, APouringNormItemsLinkFollowsThePastedCopyOrIsCleared) {
    // LoadItem returns a copy of the record, so the change is saved to the table and then assigned
    // to the tree's item too; otherwise the copy command and the table would see different links.
    std::unique_ptr<iodata::TBQItem> pouring = b.Items().LoadItem(b.ID("N1"));
    pouring->SubType = 9;
    pouring->ResUsage().Add("", 1, "P001").LinkID = b.ID("N2");
    ASSERT_TRUE(b.Items().SaveItem(*pouring));
    *b.Item(b.ID("N1")) = *pouring;
    // Pastes the given rows after B3 and returns the link of the new pouring item, a bar and its
    // bill item's code, or "none" when no such item is found. The fixed return type is needed
    // because the two returns differ in type, and it is also why only EXPECT is used inside.
    const auto pastedPouring = [&](const std::vector<std::string>& rows) -> std::string {
        Select(b, rows);
        EXPECT_TRUE(Man(b).CopyBlockToSwap(&b.Grid()));
        EXPECT_TRUE(b.Click(b.ID("B3")));
        EXPECT_TRUE(b.Module().MainForm()->PasteBlock(&b.Grid(), {})) << Man(b).LastError();
        std::vector<iodata::TIoMemNode*> all;
        b.Module().GetMemTree()->ToList(all);
        // A pouring item other than N1 can only be a pasted one. This holds as long as a single
        // paste is in the project, so an earlier one must be undone before the next call.
        for (const iodata::TIoMemNode* n : all)
            if (n->Item() && n->Item()->SubType == 9 && n->ID() != b.ID("N1"))
                return n->Item()->ResUsage().Items.at(0).LinkID + "|" + n->Parent()->Parent()->Item()->Code;
        return "none";
    };
    // Both bill items: the link goes to the pasted copy of N2.
    const std::string both = pastedPouring({"B1", "B2"});
    ASSERT_NE(both, "none");
    // The link ends at the bar. Had nothing been found, the text would have no bar and would fail
    // as a whole.
    const std::string link = both.substr(0, both.find('|'));
    EXPECT_NE(link, b.ID("N2"));
    const iodata::TIoMemNode* linked = b.Module().GetMemTree()->FindNode(link);
    ASSERT_NE(linked, nullptr);
    // A new ID alone could point to anything, so the linked node must exist in the target tree and
    // carry N2's code.
    EXPECT_EQ(linked->Item()->Code, "A1-2");
    // Takes the first copy away; otherwise the search in the next call would stop at it and report
    // its link again.
    ASSERT_TRUE(b.Io().Undo());
    // Alone: cleared.
    const std::string alone = pastedPouring({"B1"});
    // With the link cleared the result starts with the bar, so the part before it is empty. The
    // result "none" would come through whole and fail here, so a missing copy is not taken for a
    // cleared link.
    EXPECT_EQ(alone.substr(0, alone.find('|')), "");
}

} // namespace
