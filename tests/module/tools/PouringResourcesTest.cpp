// Pouring norm items, the resource side: the text the library is asked by, the name texts of
// the conversion list, a production that yields its material under another code (kind 0:
// the usage moves over in the resource summary; kind 1: through the resource usage), and the
// links of the base usage.
#include "PouringFixture.h"

#include "iodata/BQItemTable.h"
#include "rtl/StringList.h"
#include "tools/BQ_JDZZMan.h"
#include "tree/BQTreeMan.h"

#include <gtest/gtest.h>

namespace {

using pouringtest::kConcrete;
using pouringtest::Pouring;

constexpr const char* kReadyMixed = "80212009";

class PouringResources : public Pouring {
protected:
    // The production of the concrete yields kReadyMixed, which the library knows.
    void YieldReadyMixed() {
        b.Library().Productions[kConcrete].ResCode = kReadyMixed;
        iodata::TResourceRec res;
        res.Code = kReadyMixed;
        res.Name = "商品混凝土";
        res.Unit = "m3";
        res.Price = 350;
        b.Library().Resources[kReadyMixed] = res;
    }
    iodata::TResSumTable& Sum() { return *b.Io().GetIoTable<iodata::TResSumTable>(); }
    std::vector<iodata::TBQItem*> RelatedItems() {
        std::vector<iodata::TIoMemNode*> nodes;
        b.Module().GetMemTree()->ToList(nodes);
        std::vector<iodata::TBQItem*> out;
        for (iodata::TIoMemNode* n : nodes)
            if (n->Item() && n->Item()->SubType == iodata::stJDZZRelated) out.push_back(n->Item());
        return out;
    }
    void UndoAll() {
        while (b.Io().CanUndo())
            ASSERT_TRUE(b.Io().Undo());
    }
};

// The library is asked by "[code] name": the code is the pouring item's unless the material
// is not in its base usage and a conversion added a norm item that has it (the last one).
struct TDescriptionCase {
    const char* what;
    bool inBase;
    std::vector<std::string> added; // norm items a conversion of type 3 added
    const char* expected;
};

class PouringDescription : public PouringResources, public ::testing::WithParamInterface<TDescriptionCase> {};

TEST_P(PouringDescription, TheLibraryIsAskedByTheNormItemTheMaterialCameWith) {
    const TDescriptionCase& c = GetParam();
    Build(1, 0, [&](iodata::TBQItem& p) {
        if (!c.inBase) p.OrgResUsage().Items.clear();
        iodata::TBQConvItem other{"H1", "换算", 1.2, "", 0, {"A5-300"}};
        iodata::TBQConvItem adds{"H2", "加浇捣", 1, "", iodata::ctAddRations, c.added};
        p.ConvList().Items = {other, adds};
    });
    b.Library().RationResources["A5-200"] = {{kConcrete, 1, 0}};
    b.Library().RationResources["A5-300"] = {{"00010001", 1, 0}, {kConcrete, 1, 0}};
    b.Library().ClearCalls();
    Rebuild();
    EXPECT_EQ(b.Library().LastOf("GetJDZZRec"), std::string("GetJDZZRec ") + kConcrete + "|" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PouringDescription,
    ::testing::Values(TDescriptionCase{"in the base usage", true, {"A5-200"}, "[A5-94] 现场搅拌混凝土"},
                      TDescriptionCase{"added by a conversion", false, {"A5-200"}, "[A5-200] 现场搅拌混凝土"},
                      TDescriptionCase{"the last added norm item that has it",
                                       false,
                                       {"A5-200", "A5-300", "A5-201"},
                                       "[A5-300] 现场搅拌混凝土"},
                      TDescriptionCase{
                          "no added norm item has it", false, {"A5-201"}, "[A5-94] 现场搅拌混凝土"}),
    [](const ::testing::TestParamInfo<TDescriptionCase>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST_F(PouringResources, FoldingInNamesTheConversionListOnce) {
    Build(0, 0, [](iodata::TBQItem& p) { p.ConvList().NameText2 = "(换)"; });
    Rebuild();
    EXPECT_EQ(P().ConvList().NameText, "构造柱 浇捣(现场搅拌混凝土)");
    EXPECT_EQ(P().ConvList().NameText2, "(换)(现场搅拌混凝土)");
    EXPECT_EQ(b.Items().LoadItem(b.ID("P"))->ConvList().NameText2, "(换)(现场搅拌混凝土)");
    UndoAll();
    EXPECT_TRUE(P().ConvList().NameText.empty());
    EXPECT_EQ(P().ConvList().NameText2, "(换)");
}

TEST_F(PouringResources, ANameThatHasTheProductionLeavesTheNameTextsAlone) {
    Build(0, 0, [](iodata::TBQItem& p) { p.Name = "构造柱 现场搅拌混凝土 浇捣"; });
    Rebuild();
    EXPECT_EQ(P().Name, "构造柱 现场搅拌混凝土 浇捣");
    EXPECT_TRUE(P().ConvList().NameText.empty());
    EXPECT_TRUE(P().ConvList().NameText2.empty());
}

// Kind 0, a production that yields another resource: P's usage of the concrete moves to it,
// and so does its amount (9.86 × 0.5) in the resource summary; one undo takes it all back.
TEST_F(PouringResources, FoldingInMovesTheUsageToTheResourceTheProductionYields) {
    Build(0);
    YieldReadyMixed();
    b.Io().ClearUndo();
    Rebuild();
    ASSERT_EQ(P().ResUsage().FindCode(kConcrete), -1);
    const int at = P().ResUsage().FindCode(kReadyMixed);
    ASSERT_GE(at, 0);
    const iodata::TBQResUsageItem& usage = P().ResUsage().Items[static_cast<std::size_t>(at)];
    iodata::TResSum* now = Sum().FindCode(kReadyMixed);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(usage.ResID, now->ID);
    EXPECT_EQ(usage.ProductionCode, "A5-97");
    EXPECT_NEAR(now->Quantity(0), 4.93, 1e-9);
    EXPECT_EQ(now->Name, "商品混凝土");
    EXPECT_NEAR(Sum().FindCode(kConcrete)->Quantity(0), 0, 1e-9);
    EXPECT_EQ(b.Items().LoadItem(b.ID("P"))->ResUsage().Items[static_cast<std::size_t>(at)].Code,
              kReadyMixed);
    b.CheckGrids("moved");

    ASSERT_TRUE(b.Io().CanUndo());
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_FALSE(b.Io().CanUndo()) << "more than one step";
    EXPECT_GE(P().ResUsage().FindCode(kConcrete), 0);
    EXPECT_EQ(P().ResUsage().FindCode(kReadyMixed), -1);
    EXPECT_NEAR(Sum().FindCode(kConcrete)->Quantity(0), 4.93, 1e-9);
    EXPECT_EQ(Sum().FindCode(kReadyMixed), nullptr);
}

// The moved usage prices the pouring item: its cost record is filled again after the move.
TEST_F(PouringResources, ThePouringItemIsPricedWithTheResourceItNowUses) {
    Build(0);
    YieldReadyMixed();
    std::vector<std::string> priced;
    b.Man().OnFillRatCostRec = [&](iodata::TBQItem* Item, iodata::TRatCostRec& Rec) {
        if (Item != &P()) return;
        priced.push_back(Item->ResUsage().FindCode(kReadyMixed) >= 0 ? "moved" : "before");
        Rec.Material = 9.86 * 350;
    };
    Rebuild();
    ASSERT_FALSE(priced.empty());
    EXPECT_EQ(priced.back(), "moved");
    EXPECT_DOUBLE_EQ(P().CostCalc().Material, 9.86 * 350);
}

// P already uses the yielded resource: the two usages become one, their consumptions added.
TEST_F(PouringResources, AUsageOfTheYieldedResourceMergesWithTheMovedOne) {
    Build(0, 0, [](iodata::TBQItem& p) { p.ResUsage().Add(std::string(), 1.5, kReadyMixed); });
    YieldReadyMixed();
    Rebuild();
    int count = 0;
    for (const iodata::TBQResUsageItem& u : P().ResUsage().Items)
        if (u.Code == kReadyMixed) {
            ++count;
            EXPECT_NEAR(u.Usage, 9.86 + 1.5, 1e-9);
            EXPECT_EQ(u.ProductionCode, "A5-97");
        }
    EXPECT_EQ(count, 1);
    EXPECT_EQ(P().ResUsage().FindCode(kConcrete), -1);
}

// A production the library yields under the same code changes no usage.
TEST_F(PouringResources, AProductionYieldingTheSameMaterialMovesNothing) {
    Build(0);
    YieldReadyMixed();
    b.Library().Productions[kConcrete].ResCode = kConcrete;
    b.Library().Resources[kConcrete] = b.Library().Resources[kReadyMixed];
    b.Library().Resources[kConcrete].Code = kConcrete;
    Rebuild();
    EXPECT_GE(P().ResUsage().FindCode(kConcrete), 0);
    EXPECT_EQ(Sum().FindCode(kReadyMixed), nullptr);
    EXPECT_NEAR(Sum().FindCode(kConcrete)->Quantity(0), 4.93, 1e-9);
}

// Kind 1, a production that yields another resource: the resource usage replaces it
// (OnResCodeEntered, once), and the usage now holding it links to the related norm item; a
// second run only updates the related item.
TEST_F(PouringResources, TheRelatedNormItemLinksToTheUsageOfTheYieldedResource) {
    Build(1);
    YieldReadyMixed();
    std::vector<std::string> entered;
    b.Man().OnResCodeEntered = [&](quantor::TBQTreeMan*, iodata::TBQItem* Item, const std::string& Code,
                                   const iodata::TResourceRec& Res, bool& Ok) {
        entered.push_back(Code + ">" + Res.Code);
        const int at = Item->ResUsage().FindCode(Code);
        ASSERT_GE(at, 0);
        Item->ResUsage().Items[static_cast<std::size_t>(at)].Code = Res.Code;
        Item->ResUsage().Items[static_cast<std::size_t>(at)].LinkID.clear(); // what a sibling may do
        Ok = true;
    };
    Rebuild();
    ASSERT_EQ(RelatedItems().size(), 1u);
    const std::string relatedID = RelatedItems()[0]->ID;
    EXPECT_EQ(entered, (std::vector<std::string>{std::string(kConcrete) + ">" + kReadyMixed}));
    const int at = P().ResUsage().FindCode(kReadyMixed);
    ASSERT_GE(at, 0);
    EXPECT_EQ(P().ResUsage().Items[static_cast<std::size_t>(at)].LinkID, relatedID);
    EXPECT_EQ(P().OrgResUsage().Items.front().LinkID, relatedID) << "the base usage mirrors the link";
    EXPECT_EQ(b.Items().LoadItem(b.ID("P"))->ResUsage().Items[static_cast<std::size_t>(at)].LinkID,
              relatedID);
    EXPECT_EQ(RelatedItems()[0]->ConvList().NameText, RelatedItems()[0]->Name);

    // Linked: the usage is no candidate any more; the related item follows the pouring one.
    Rebuild();
    EXPECT_EQ(RelatedItems().size(), 1u);
    EXPECT_EQ(entered.size(), 1u);
    quantor::TNodeList list;
    b.Module().JDZZMan->UpdateRelatedRations(Node("P"), list);
    EXPECT_EQ(list.size(), 1u);
    UndoAll();
    EXPECT_TRUE(RelatedItems().empty());
    EXPECT_GE(P().ResUsage().FindCode(kConcrete), 0);
    EXPECT_TRUE(P().OrgResUsage().Items.front().LinkID.empty());
}

// Without the resource usage nothing replaces the material; the link is set all the same.
TEST_F(PouringResources, WithoutTheResourceUsageTheMaterialStaysAndIsLinked) {
    Build(1);
    YieldReadyMixed();
    b.Man().OnResCodeEntered.Clear();
    Rebuild();
    ASSERT_EQ(RelatedItems().size(), 1u);
    EXPECT_EQ(Link(), RelatedItems()[0]->ID);
    EXPECT_EQ(P().ResUsage().FindCode(kReadyMixed), -1);
}

// A related item that is gone: the next update drops the link from the usage and from the
// base usage, and stores it.
TEST_F(PouringResources, ALinkToADeletedRelatedItemIsDroppedFromBothUsages) {
    Build(1);
    Rebuild();
    ASSERT_EQ(RelatedItems().size(), 1u);
    const std::string relatedID = RelatedItems()[0]->ID;
    ASSERT_EQ(P().OrgResUsage().Items.front().LinkID, relatedID);
    rtl::TStringList ids;
    ids.Add(relatedID);
    b.Module().DeleteRelatedRationsByIds(&ids);
    ASSERT_EQ(b.Item(relatedID), nullptr);
    quantor::TNodeList list;
    {
        quantor::TBQCommandScope cmd(b.Man(), "更新关联定额");
        b.Module().JDZZMan->UpdateRelatedRations(Node("P"), list);
        ASSERT_TRUE(cmd.Commit());
    }
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(Link().empty());
    EXPECT_TRUE(P().OrgResUsage().Items.front().LinkID.empty());
    auto stored = b.Items().LoadItem(b.ID("P"));
    EXPECT_TRUE(stored->ResUsage().Items.front().LinkID.empty());
    EXPECT_TRUE(stored->OrgResUsage().Items.front().LinkID.empty());
}

} // namespace
