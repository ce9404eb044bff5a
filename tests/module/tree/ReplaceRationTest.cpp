// Replacing a norm item in place by another library code, with and without its main
// materials, and the module object's operations that end in it.
#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "rtl/StringList.h"
#include "suite/ModuleHost.h"
#include "support/BillBuilder.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using quantor::TBQTreeMan;
using testsupport::TBillBuilder;
namespace col = quantor::bqcol;

// Each test opens a fresh sample bill, focuses a row with Click and then replaces or adds items,
// because calls such as ReplaceRation take a code but no target item. The results are compared
// across the live item, a freshly loaded record and the grid cell, so a change that reaches only
// one of them fails. Answers to questions and event handlers have to be in place before the call
// that uses them. Refusals are checked as well: the code stays as it was and, where the undo stack
// is looked at, no step is left on it.
class ReplaceRation : public ::testing::Test {
protected:
    void SetUp() override { b.Open(); }

    TBQTreeMan& Man() { return b.Man(); }
    iodata::TBQItem* Item(const char* name) { return b.Item(b.ID(name)); }
    // The caller owns this separately loaded copy, so comparing it with Item shows whether a
    // change reached storage. It is null when the record no longer exists.
    std::unique_ptr<iodata::TBQItem> Stored(const char* name) { return b.Items().LoadItem(b.ID(name)); }
    std::string CodeCell(const char* name) { return b.RowOf(b.ID(name))->Values(col::Code).AsString(); }
    // Only Query entries of the dialog log count, so an information message does not pass for a
    // question.
    int Queries() {
        int n = 0;
        for (const common::TDialogLogEntry& e : b.Dialogs().Log())
            n += e.Kind == common::TMsgKind::Query;
        return n;
    }
    // The kind-8 children of a norm item, by code.
    std::vector<std::string> MainRows(const char* name) {
        // Codes come in child order. FindNode's result is used unchecked, so the named item must
        // have a node in the tree.
        std::vector<std::string> codes;
        const iodata::TIoMemNode* node = Man().Tree->FindNode(b.ID(name));
        for (std::size_t i = 0; i < node->Count(); ++i)
            if (node->Child(i)->Item()->Kind == quantor::ikMainRes)
                codes.push_back(node->Child(i)->Item()->Code);
        return codes;
    }
    // N3's steel as the resource side knows it: a summary record and a usage entry, and a
    // usage side that takes a kept resource back as a new usage entry.
    void SteelUsage() {
        iodata::TResourceRec rec;
        rec.Code = "01010101";
        rec.Name = "钢筋";
        rec.Spec = "Φ10以内";
        rec.Unit = "t";
        rec.Price = 4250;
        auto* table = b.Io().GetIoTable<iodata::TResSumTable>();
        iodata::TResSum* res = table->FindCode(rec.Code);
        // A record is appended only when the code is not there yet, so the summary holds no second
        // entry for this steel.
        if (!res) res = table->AppendByRec(rec, 0);
        ASSERT_NE(res, nullptr);
        res->Flags = iodata::rfMainMaterial;
        ASSERT_TRUE(table->SaveRecord(*res));
        // The current and the original usage both get the entry, since the tests look for the kept
        // steel in each of them after a replacement.
        Item("N3")->ResUsage().Add({}, 1.02, rec.Code);
        Item("N3")->OrgResUsage().Add({}, 1.02, rec.Code);
        Man().OnAddResToRation = [this](TBQTreeMan*, iodata::TBQItem* Ration, iodata::TBQItem* Res, bool,
                                        bool& Ok) {
            added.push_back(Res->Code);
            // 99 is chosen to differ from the 1.02 entered above: the usage can read 1.02 at the
            // end only if the replacement writes the old consumption over this value.
            Ration->ResUsage().Add({}, 99, Res->Code); // a consumption the replacement corrects
            // The rows are synced once the usage entry exists, so that the kept resource can have
            // its row under the item again.
            Man().SyncMainResRows(Man().Tree->FindNode(Ration->ID), Ration);
            Ok = true;
        };
    }

    TBillBuilder b;
    // Codes handed to the OnAddResToRation handler, in call order. It stays empty when nothing is
    // kept, which is how the tests tell the two answers apart.
    std::vector<std::string> added;
};

TEST_F(ReplaceRation, ACodeTypedOverANormItemReplacesItInPlace) {
    // A copy, not a pointer: the item is changed in place, so a pointer would show the new values
    // and the comparisons below would prove nothing.
    const iodata::TBQItem before = *Item("N2");
    ASSERT_TRUE(b.Click(b.ID("N2")));
    // This goes through the cell edit instead of calling ReplaceRation, so it covers the path from
    // the grid to the replacement.
    ASSERT_TRUE(b.Type(b.RowOf(b.ID("N2")), col::Code, "A1-1"));

    const auto stored = Stored("N2");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Code, "A1-1");
    EXPECT_EQ(stored->Name, b.Sample().Norm("A1-1").Name);
    EXPECT_EQ(stored->Unit, b.Sample().Norm("A1-1").Unit);
    EXPECT_EQ(stored->ParentID, before.ParentID);
    EXPECT_EQ(stored->Seq, before.Seq);
    EXPECT_DOUBLE_EQ(stored->Quantity, before.Quantity);
    EXPECT_EQ(CodeCell("N2"), "A1-1");
    EXPECT_EQ(Queries(), 0); // nothing to keep, nothing asked
    // Priced as the new item: its labour at the same quantity.
    EXPECT_EQ(std::llround(Item("N2")->CostCalc().Labour * 100),
              std::llround(b.Sample().Norm("A1-1").Costs.Labour * 100));
    ASSERT_TRUE(b.Io().CanUndo()); // one step, the cell edit's

    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(Item("N2")->Code, "A1-2");
    EXPECT_EQ(Stored("N2")->Code, "A1-2");
    EXPECT_EQ(CodeCell("N2"), "A1-2");
    b.CheckGrids("after the undo");
}

TEST_F(ReplaceRation, OnlyNormItemsAreReplacedAndAnUnknownCodeChangesNothing) {
    struct Case {
        const char* Row;
        const char* Code;
    };
    // The first three rows are refused although A1-1 is a valid code, so the kind of row decides;
    // N2 is a norm item and fails on the code alone.
    for (const Case& c : {Case{"B1", "A1-1"}, Case{"C1", "A1-1"}, Case{"D1", "A1-1"}, Case{"N2", "NOPE-1"}}) {
        ASSERT_TRUE(b.Click(b.ID(c.Row))) << c.Row;
        const std::string code = Item(c.Row)->Code;
        EXPECT_FALSE(Man().ReplaceRation(c.Code, std::string(), false)) << c.Row;
        EXPECT_EQ(Item(c.Row)->Code, code) << c.Row;
        EXPECT_EQ(Stored(c.Row)->Code, code) << c.Row;
        // Undo is asked after every case, so a step left behind by any earlier one would show up
        // here too.
        EXPECT_FALSE(b.Io().CanUndo()) << c.Row;
    }
    // The code typed in the cell comes back as it was.
    ASSERT_TRUE(b.Type(b.RowOf(b.ID("N2")), col::Code, "NOPE-1"));
    EXPECT_EQ(CodeCell("N2"), "A1-2");
}

TEST_F(ReplaceRation, KeptMainMaterialsComeBackWithTheirConsumption) {
    SteelUsage();
    ASSERT_TRUE(b.Click(b.ID("N3")));
    ASSERT_EQ(MainRows("N3"), std::vector<std::string>{"01010101"});
    // The question is raised inside ReplaceRation, so its answer has to be queued beforehand.
    b.Dialogs().QueueAnswer(common::mrYes); // "是否保留原主材设备？"
    ASSERT_TRUE(Man().ReplaceRation("A1-1", std::string(), false));

    EXPECT_EQ(Queries(), 1);
    EXPECT_EQ(added, std::vector<std::string>{"01010101"});
    iodata::TBQItem* n3 = Item("N3");
    EXPECT_EQ(n3->Code, "A1-1");
    const int used = n3->ResUsage().FindCode("01010101");
    // FindCode gives an index, negative when the code is absent. The check must stop the test
    // here, as a negative index cast to size_t would read far outside the list.
    ASSERT_GE(used, 0);
    EXPECT_DOUBLE_EQ(n3->ResUsage().Items[static_cast<std::size_t>(used)].Usage, 1.02);
    // The handler adds to ResUsage only, so this entry cannot have come from it.
    EXPECT_GE(n3->OrgResUsage().FindCode("01010101"), 0);
    const auto stored = Stored("N3");
    ASSERT_GE(stored->ResUsage().FindCode("01010101"), 0);
    EXPECT_EQ(MainRows("N3"), std::vector<std::string>{"01010101"});
    b.CheckGrids("after keeping");

    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(Item("N3")->Code, "A5-82");
    EXPECT_EQ(MainRows("N3"), std::vector<std::string>{"01010101"});
}

TEST_F(ReplaceRation, NotKeepingDropsTheOldMainMaterialRows) {
    SteelUsage();
    ASSERT_TRUE(b.Click(b.ID("N3")));
    b.Dialogs().QueueAnswer(common::mrNo);
    ASSERT_TRUE(Man().ReplaceRation("A1-1", std::string(), false));
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(MainRows("N3").empty());
    EXPECT_LT(Item("N3")->ResUsage().FindCode("01010101"), 0);
    // The material's own record must leave storage, not just its row the tree.
    EXPECT_EQ(b.Items().LoadItem(b.ID("M1")), nullptr);
    b.CheckGrids("after dropping");
}

TEST_F(ReplaceRation, TheHostsLibraryRuleCanRefuseIt) {
    ASSERT_NE(b.Module().Host, nullptr);
    // The rule refuses every library. The same code replaces N2 when no such rule is set, so the
    // refusal comes from here.
    b.Module().Host->LibraryRule = [](const suite::TLibraryIDs&) { return false; };
    ASSERT_TRUE(b.Click(b.ID("N2")));
    EXPECT_FALSE(Man().ReplaceRation("A1-1", std::string(), false));
    EXPECT_EQ(Item("N2")->Code, "A1-2");
    EXPECT_FALSE(b.Io().CanUndo());
}

// ---- the module object's operations

TEST_F(ReplaceRation, AddOrReplaceReplacesByTheFirstRecordOnly) {
    ASSERT_TRUE(b.Click(b.ID("N2")));
    iodata::TRatInfoRecArray recs(2);
    recs[0].Code = "A1-1";
    recs[1].Code = "A1-6";
    // Counted beforehand, so that a second record inserted as a new item would show as a changed
    // count.
    const std::size_t children = Man().Tree->FindNode(b.ID("B2"))->Count();
    EXPECT_TRUE(b.Module().AddOrReplaceRations(recs, b.Sample().RationLibrary, true));
    EXPECT_EQ(Item("N2")->Code, "A1-1");
    EXPECT_EQ(Item("N2")->SourceLib, b.Sample().RationLibrary);
    EXPECT_EQ(Man().Tree->FindNode(b.ID("B2"))->Count(), children);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 替换定额 : A1-1");
    // Without a first record there is nothing to replace by, so an empty list reports false.
    EXPECT_FALSE(b.Module().AddOrReplaceRations({}, std::string(), true));
}

TEST_F(ReplaceRation, AProvisionalMaterialRefusesEveryResource) {
    ASSERT_TRUE(b.Click(b.ID("N2")));
    iodata::TResourceRecArray resources(3);
    for (iodata::TResourceRec& r : resources) {
        r.Code = "01010101";
        r.Name = "钢筋";
    }
    // The middle record differs from the others only in its cleared name, yet the whole batch is
    // refused, including the complete records on either side, with a single message.
    resources[1].Name.clear();
    EXPECT_FALSE(b.Module().AddOrReplaceResources(resources, std::string(), true));
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Information),
              std::vector<std::string>{"此处不能插入暂估价材料！"});
    EXPECT_EQ(Item("N2")->Code, "A1-2");
    EXPECT_FALSE(b.Io().CanUndo());
}

TEST_F(ReplaceRation, TheNormAdjustmentViewsRequestReplacesTheFocusedItem) {
    ASSERT_TRUE(b.Click(b.ID("N1")));
    bool ok = false;
    b.Module().ReplaceRationRequest("A1-6", false, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Stored("N1")->Code, "A1-6");
    // ok is still true from the first call, so reading false afterwards proves that the request
    // writes it on failure too.
    b.Module().ReplaceRationRequest("NOPE-1", false, ok);
    EXPECT_FALSE(ok);
}

TEST_F(ReplaceRation, TheEditionAddsOnlyTheLastBillRecordUnlessAllAreAsked) {
    ASSERT_TRUE(b.Click(b.ID("B2")));
    iodata::TBQRecArray recs{b.Sample().Bill("010103001"), b.Sample().Bill("010401001"),
                             b.Sample().Bill("010103002")};
    const std::size_t before = Man().Tree->FindNode(b.ID("D1"))->Count();
    EXPECT_TRUE(b.Module().AddBQItems(recs, b.Sample().BQLibrary, false, 0));
    const iodata::TIoMemNode* d1 = Man().Tree->FindNode(b.ID("D1"));
    ASSERT_EQ(d1->Count(), before + 1);
    bool third = false;
    for (std::size_t i = 0; i < d1->Count(); ++i) {
        // All children are searched, so the test does not depend on where the new item lands, and
        // a substring match lets LibCode hold more than the bare code.
        const std::string code = d1->Child(i)->Item()->LibCode;
        EXPECT_EQ(code.find("010103001"), std::string::npos) << code;
        EXPECT_EQ(code.find("010401001"), std::string::npos) << code;
        third = third || code.rfind("010103002") != std::string::npos;
    }
    EXPECT_TRUE(third);
    EXPECT_FALSE(b.Module().AddBQItems({}, b.Sample().BQLibrary, false, 0));
}

// A changed resource price reprices the listed norm items, unless an option change is
// pending (its own recalculation follows).
TEST_F(ReplaceRation, ChangedPricesRepriceTheListedNormItems) {
    // The module holds the manager by a base type; the cast reaches the sample's cost table, where
    // the test can change a price.
    auto* usage = dynamic_cast<testsupport::TSampleUsageManager*>(b.Module().ResUsageManager.get());
    ASSERT_NE(usage, nullptr);
    usage->CostsByCode["A1-2"].Labour += 100;
    const double total = Item("N2")->Total;
    rtl::TStringList ids;
    ids.Add(b.ID("N2"));
    b.Module().CalcOptionsChanged = true;
    b.Module().ResourcePricesChanged(&ids);
    // Exact equality is right here: with the option change pending the item must not be
    // recalculated at all.
    EXPECT_EQ(Item("N2")->Total, total);
    b.Module().CalcOptionsChanged = false;
    b.Module().ResourcePricesChanged(&ids);
    EXPECT_GT(Item("N2")->Total, total);
    // More than 500 IDs: the whole bill.
    usage->CostsByCode["A1-1"].Labour += 100;
    const double n1 = Item("N1")->Total;
    rtl::TStringList many;
    // 501 is the first count above the limit. The IDs x0 to x500 are made up, so N1 can only rise
    // if the list is ignored and the whole bill is repriced.
    for (int i = 0; i < 501; ++i)
        many.Add("x" + std::to_string(i));
    b.Module().ResourcePricesChanged(&many);
    EXPECT_GT(Item("N1")->Total, n1);
}

// The norm-adjustment side hears of every norm item shown after an add or a replace, and a
// norm item of sub-type 2 opens its resource popup.
TEST_F(ReplaceRation, AddedAndReplacedNormItemsAreAnnounced) {
    std::vector<std::string> shown, popups;
    Man().OnRationRowShown = [&](iodata::TBQItem* Item, treelist::TdxTreeListNode* Row,
                                 treelist::TdxTreeListColumn* Column) {
        EXPECT_EQ(Row, b.RowOf(Item->ID));
        EXPECT_NE(Column, nullptr);
        shown.push_back(Item->Code);
    };
    Man().OnProcessRationRes = [&](iodata::TIoMemNode* Node, treelist::TdxTreeListNode*,
                                   treelist::TdxTreeListColumn*, const std::string&,
                                   int) { popups.push_back(Node->Item()->Code); };
    ASSERT_TRUE(b.Click(b.ID("B2")));
    iodata::TRatInfoRecArray recs(1);
    recs[0].Code = "A1-6";
    ASSERT_TRUE(Man().AddRationRecs(recs, b.Sample().RationLibrary));
    ASSERT_TRUE(b.Click(b.ID("N2")));
    // Set on N2 only, before the replacement. The popup list must then hold A1-1 alone: the added
    // A1-6 opens none, and the replaced item is reported under its new code.
    Item("N2")->SubType = iodata::stResPopup;
    ASSERT_TRUE(Man().ReplaceRation("A1-1", std::string(), false));
    EXPECT_EQ(shown, (std::vector<std::string>{"A1-6", "A1-1"}));
    EXPECT_EQ(popups, std::vector<std::string>{"A1-1"});
}

// A pouring/production item: the pouring side hears of the replacement first, then rebuilds
// its related norm items; with JDZZKind 2 it is told the item was applied. A refused
// replacement keeps the item's saved usage copy.
TEST_F(ReplaceRation, APouringItemIsHandedToThePouringSide) {
    // One list shared by the three handlers, so the final comparison checks their order as well as
    // their arguments.
    std::vector<std::string> calls;
    Man().OnBeforeReplaceJDZZ = [&](iodata::TBQItem* Item) { calls.push_back("before " + Item->Code); };
    Man().OnRebuildRelatedRations = [&](treelist::TdxTreeList*, const quantor::T_RatInfoRec& Rec,
                                        const quantor::TRationInsertPos& Pos, int& Seq, std::string&,
                                        iodata::TIoMemNode*& Node) {
        // By now the item carries its new code, while the "before" handler still sees the old one.
        // Seq arrives as the item's own plus one: an item at 4 gives "rebuild A1-1 5".
        calls.push_back("rebuild " + Rec.JDZZItem->Code + " " + std::to_string(Seq));
        EXPECT_EQ(Pos.AfterNode, Rec.JDZZNode);
        Node = nullptr;
    };
    Man().OnJDZZRationApplied = [&](iodata::TBQItem* Item, treelist::TdxTreeListNode*,
                                    treelist::TdxTreeListColumn*) {
        calls.push_back("applied " + Item->Code);
    };
    b.Module().ProjectOptions->Store()->WriteString("JDZZKind", "Value", "2");
    iodata::TBQItem* n2 = Item("N2");
    n2->SubType = iodata::stJDZZ;
    n2->OrgResUsage().Add({}, 1, "80212001");
    // Saved before the replacement, so that the stored record starts out with the same sub-type
    // and usage as the live item.
    ASSERT_TRUE(n2->Save());
    const int seq = n2->Seq;
    ASSERT_TRUE(b.Click(b.ID("N2")));

    EXPECT_FALSE(Man().ReplaceRation("NOPE-1", std::string(), false));
    // Index 0 means that the entry is still the first in the list, so the refused attempt did not
    // clear it.
    EXPECT_EQ(Item("N2")->OrgResUsage().FindCode("80212001"), 0);
    // Drops whatever the refused attempt recorded, leaving only the calls of the successful one to
    // compare.
    calls.clear();

    ASSERT_TRUE(Man().ReplaceRation("A1-1", std::string(), false));
    EXPECT_EQ(calls, (std::vector<std::string>{"before A1-2", "rebuild A1-1 " + std::to_string(seq + 1),
                                               "applied A1-1"}));
    EXPECT_EQ(Stored("N2")->OrgResUsage(), Item("N2")->OrgResUsage());
}

} // namespace
