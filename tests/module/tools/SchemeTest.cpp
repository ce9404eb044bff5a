// Pricing schemes: a bill item's composition copied per unit (复制清单组价) and applied to other
// bill items (粘贴清单组价) in the scope the user chooses, scaled to their quantities, in both
// layouts, as one undo step.
#include "ToolsFixture.h"

#include "common/Dialogs.h"
#include "contract/AppRules.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/Convert.h"
#include "rtl/Streams.h"
#include "suite/OnlineQuoteModule.h"
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/KindSelectFrm.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace {

using quantor::TBQMainForm;
using toolstest::Popup;
using toolstest::TBillBuilder;

// "code quantity" of every norm item and resource row below the item, in order.
std::vector<std::string> Composition(TBillBuilder& b, const std::string& id) {
    std::vector<std::string> out;
    const auto walk = [&](auto& self, const iodata::TIoMemNode* node) -> void {
        for (std::size_t i = 0; i < node->Count(); ++i) {
            const iodata::TBQItem* item = node->Child(i)->Item();
            if (!item) continue;
            if (item->Kind >= quantor::ikRation)
                out.push_back(item->Code + " " + rtl::FloatToStr(item->Quantity));
            self(self, node->Child(i));
        }
    };
    walk(walk, b.Module().GetMemTree()->FindNode(id));
    return out;
}

// The named row's composition copied with 复制清单组价.
void Copy(TBillBuilder& b, const std::string& name) {
    ASSERT_TRUE(b.Click(b.ID(name)));
    ASSERT_TRUE(Popup(b, &TBQMainForm::btnCopyBQ)) << "复制清单组价 is disabled";
}

// 粘贴清单组价 with the scope dialog answered (Mode < 0: cancelled).
bool Paste(TBillBuilder& b, int mode) {
    vcl::TModalRunnerScope runner([mode](vcl::TForm& form) {
        auto* scope = dynamic_cast<quantor::TKindSelectForm*>(&form);
        if (!scope || mode < 0) {
            form.SetModalResult(vcl::mrCancel);
            return;
        }
        scope->SetMode(mode);
        scope->btnOk->Click();
    });
    return Popup(b, &TBQMainForm::btnPasteBQ);
}

class SchemeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { b.Open(GetParam()); }
    TBillBuilder b;
};

// B1 (120 m2) has A1-1 at 1.2 below its work content: per unit 0.01, so B2 (35.5 m3) gets 0.355
// and loses its own A1-2; in the two-grid layout the lower list shows the new norm item.
TEST_P(SchemeTest, ThePastedCompositionReplacesTheTargetsAndScalesByItsQuantity) {
    Copy(b, "B1");
    ASSERT_TRUE(b.Click(b.ID("B2")));
    const propstest::TBillImage before = propstest::Image(b);
    ASSERT_TRUE(Paste(b, 2));
    b.CheckGrids("after the paste");
    EXPECT_EQ(Composition(b, b.ID("B2")), std::vector<std::string>{"A1-1 0.355"});
    EXPECT_EQ(Composition(b, b.ID("B1")), std::vector<std::string>{"A1-1 1.2"});
    EXPECT_EQ(b.Man().Tree->FindNode(b.ID("N2")), nullptr);
    const double perUnit = b.Item(b.ID("B1"))->Price;
    EXPECT_NEAR(b.Item(b.ID("B2"))->Price, perUnit, 0.011);
    if (GetParam()) {
        ASSERT_TRUE(b.Click(b.ID("B2")));
        std::vector<std::string> lower;
        for (int i = 0; i < b.Detail().AbsoluteCount(); ++i)
            if (const iodata::TBQItem* item =
                    quantor::ItemOf(quantor::NodeOfRow(b.Detail().AbsoluteItems(i))))
                lower.push_back(item->Code);
        EXPECT_EQ(lower, (std::vector<std::string>{"", "A1-1"}))
            << "the lower list shows the work content and A1-1";
    }
    EXPECT_NE(b.Io().UndoCaption().find("应用清单组价"), std::string::npos) << b.Io().UndoCaption();
    ASSERT_TRUE(b.Io().Undo()) << b.Io().LastError();
    propstest::ExpectSameImage(before, propstest::Image(b), "after undo", false);
}

// Scopes: the selected rows (a selected division brings its bill items); the whole bill only
// for the codes of the selected bill items; nothing selected under 全部 reaches nothing.
TEST_P(SchemeTest, TheScopeDecidesWhichBillItemsTakeTheComposition) {
    Copy(b, "B2");
    ASSERT_TRUE(b.Click(b.ID("B1")));
    b.RowOf(b.ID("D2"))->SetSelected(true);
    ASSERT_TRUE(Paste(b, 3));
    EXPECT_EQ(Composition(b, b.ID("B1")), std::vector<std::string>{"A1-2 1.2"});
    EXPECT_EQ(Composition(b, b.ID("B3")), std::vector<std::string>{"A1-2 0.025"});
    EXPECT_EQ(Composition(b, b.ID("B2")), std::vector<std::string>{"A1-2 0.355"});

    Copy(b, "B2");
    ASSERT_TRUE(b.Click(b.ID("B3")));
    b.Grid().ClearSelection();
    ASSERT_TRUE(Paste(b, 0));
    EXPECT_EQ(Composition(b, b.ID("B3")), std::vector<std::string>{"A1-2 0.025"}) << "nothing was selected";
}

// A cancelled scope dialog changes nothing and leaves no step.
TEST_P(SchemeTest, ACancelledScopeLeavesNoStep) {
    Copy(b, "B1");
    ASSERT_TRUE(b.Click(b.ID("B2")));
    const std::string caption = b.Io().UndoCaption();
    const propstest::TBillImage before = propstest::Image(b);
    ASSERT_TRUE(Paste(b, -1));
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    propstest::ExpectSameImage(before, propstest::Image(b), "after the cancelled dialog");
}

// The direct-entry flag follows the scheme's root onto the bill items that take it, and onto
// nothing else: a selected division stays as it was.
TEST_P(SchemeTest, OnlyTheTargetsTakeTheSchemesDirectEntryFlag) {
    Copy(b, "X1"); // a direct-entry bill item priced 500
    ASSERT_TRUE(b.Click(b.ID("D2")));
    ASSERT_TRUE(Paste(b, 3));
    EXPECT_FALSE(b.Item(b.ID("D2"))->DirectFlag);
    EXPECT_TRUE(b.Item(b.ID("B3"))->DirectFlag);
    EXPECT_EQ(b.Item(b.ID("B3"))->Price, 500);
    EXPECT_TRUE(Composition(b, b.ID("B3")).empty());

    Copy(b, "B2");
    ASSERT_TRUE(b.Click(b.ID("X1")));
    ASSERT_TRUE(Paste(b, 2));
    EXPECT_FALSE(b.Item(b.ID("X1"))->DirectFlag);
    EXPECT_EQ(Composition(b, b.ID("X1")), std::vector<std::string>{"A1-2 0.01"});
    EXPECT_GT(b.Item(b.ID("X1"))->Price, 0);
    EXPECT_NE(b.Item(b.ID("X1"))->Price, 500);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SchemeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TwoGrid" : "Classic"; });

// The case of the per-unit form: a bill item of quantity 20 with a norm item of 40 is written
// as 1 and 2, and applied to a bill item of 5 gives 10.
TEST(SchemePerUnit, ABillItemOf20WithANormItemOf40IsWrittenAs1And2AndScaledOnApply) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(b.Type(b.RowOf(b.ID("B2")), quantor::bqcol::Quantity, "20"));
    ASSERT_TRUE(b.Click(b.ID("N2")));
    ASSERT_TRUE(b.Type(b.RowOf(b.ID("N2")), quantor::bqcol::Quantity, "4000")); // 40 × 100m3
    ASSERT_TRUE(b.Click(b.ID("B2")));
    quantor::TBlockManForPrice& man = *b.Module().MainForm()->GetPriceCopyMan();
    ASSERT_TRUE(man.CopyScheme(&b.Grid())) << man.LastError();
    rtl::TMemoryStream stream;
    stream.LoadFromFile(man.PriceSwapFile());
    ASSERT_TRUE(man.ReadBlock(stream)) << man.LastError();
    const iodata::TIoMemNode* root = man.GetBlockTree()->Top(0);
    EXPECT_EQ(root->Item()->Quantity, 1);
    ASSERT_EQ(root->Count(), 1u);
    EXPECT_EQ(root->Child(0)->Item()->Quantity, 2);
    man.ClearBlock();
    ASSERT_TRUE(b.Type(b.RowOf(b.ID("B1")), quantor::bqcol::Quantity, "5"));
    ASSERT_TRUE(b.Click(b.ID("B1")));
    ASSERT_TRUE(b.Module().MainForm()->PastePriceScheme(2));
    EXPECT_EQ(Composition(b, b.ID("B1")), std::vector<std::string>{"A1-2 10"});
}

} // namespace

// ---- scheme conditions, row flags, host slots, quotations

namespace {

class SchemeSlotsTest : public ::testing::Test {
protected:
    void SetUp() override { b.Open(); }
    // The stored record of the item, read back from the project file.
    std::unique_ptr<iodata::TBQItem> Stored(const std::string& name) {
        return b.Items().LoadItem(b.ID(name));
    }
    TBillBuilder b;
};

// The conditions reach only the bill items of the scheme's code among the selected ones; in bid
// state the name and characteristics stay; a division's scheme is refused on a bill item.
TEST_F(SchemeSlotsTest, SchemeConditionsFollowCodeScopeAndTenderState) {
    const std::string code = b.Item(b.ID("B1"))->Code;
    ASSERT_TRUE(b.Click(b.ID("B1")));
    b.RowOf(b.ID("B2"))->SetSelected(true);
    ASSERT_EQ(b.Module().ApplySchemeRecord(code, "场地平整", "三类土", "找平", "m2", "备注", 0, 0, 0, 0), 1);
    EXPECT_EQ(Stored("B1")->Name, "场地平整");
    EXPECT_EQ(Stored("B1")->AttrText, "三类土");
    EXPECT_EQ(Stored("B1")->Remark, "备注");
    EXPECT_NE(Stored("B2")->Name, "场地平整") << "another code";

    b.Man().TenderState = 2;
    ASSERT_TRUE(b.Man().ApplySchemeConditions(code, "别名", "四类土", "找平", "m2", "新备注", 0, 0, 0, 2));
    EXPECT_EQ(Stored("B1")->Name, "场地平整");
    EXPECT_EQ(Stored("B1")->AttrText, "三类土");
    EXPECT_EQ(Stored("B1")->Remark, "新备注");
    EXPECT_EQ(b.Module().ApplySchemeRecord(code, "x", "", "", "", "", 0, 0, 0, 2), 0)
        << "refused while bidding";

    b.Man().TenderState = 0;
    const std::string caption = b.Io().UndoCaption();
    ASSERT_TRUE(b.Man().ApplySchemeConditions("", "土石方工程", "", "", "", "", 0, 0, 1, 2));
    ASSERT_FALSE(b.Dialogs().Log().empty());
    EXPECT_EQ(b.Dialogs().Log().back().Text, "标准项目(分部)的清单组价方案不能应用在清单上!");
    EXPECT_EQ(b.Io().UndoCaption(), caption) << "nothing changed, no step";
}

// The flags are stored: read-only, not collected (the division's sums leave the row at once),
// special provisional, and the direct-entry price of slot 61. The same value again writes
// nothing and leaves no step.
TEST_F(SchemeSlotsTest, RowFlagsAndTheDirectPriceAreStored) {
    ASSERT_TRUE(b.Man().SetReadOnlyFlag(b.RowOf(b.ID("B1")), true));
    EXPECT_TRUE(Stored("B1")->ReadOnlyFlag);
    ASSERT_TRUE(b.Man().SetSpecialProvisional(b.RowOf(b.ID("B3")), true));
    EXPECT_EQ(Stored("B3")->SpecialProvisional, 1);
    const double division = b.Item(b.ID("D1"))->Total;
    const double bill = b.Item(b.ID("B2"))->Total;
    ASSERT_TRUE(b.Man().SetNotCollectFlag(b.RowOf(b.ID("B2")), true));
    EXPECT_TRUE(Stored("B2")->NotCollect);
    EXPECT_NEAR(b.Item(b.ID("D1"))->Total, division - bill, 0.011);
    const std::string caption = b.Io().UndoCaption();
    ASSERT_TRUE(b.Man().SetNotCollectFlag(b.RowOf(b.ID("B2")), true));
    EXPECT_EQ(b.Io().UndoCaption(), caption);

    ASSERT_TRUE(b.Click(b.ID("B2")));
    b.Module().SetFocusedBQPrice(88.5);
    EXPECT_TRUE(Stored("B2")->DirectFlag);
    EXPECT_EQ(Stored("B2")->Price, 88.5);
    EXPECT_EQ(b.Man().Tree->FindNode(b.ID("N2")), nullptr) << "a direct-entry bill item has no norm items";
}

// Slot 57: a focused norm item exports its bill item's scheme and leaves that row focused and
// selected; a work content exports nothing and the selection stays. Slot 58 with a division's
// scope on a bill item answers false and leaves no step; slot 60 reads the scheme back.
TEST_F(SchemeSlotsTest, SchemeStreamsFromAndToTheHost) {
    ASSERT_TRUE(b.Click(b.ID("N2")));
    rtl::TMemoryStream stream;
    ASSERT_TRUE(b.Module().ExportSchemeStream(&stream, 0));
    EXPECT_EQ(b.Grid().FocusedNode(), b.RowOf(b.ID("B2")));
    EXPECT_TRUE(b.RowOf(b.ID("B2"))->Selected());
    iodata::TIoMemTreeExList* tree = nullptr;
    quantor::TResSumList* sums = nullptr;
    ASSERT_EQ(b.Module().ReadSchemeStream(0, &stream, tree, sums), 1);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Top(0)->Item()->Quantity, 1);

    ASSERT_TRUE(b.Click(b.ID("C1")));
    const std::vector<treelist::TdxTreeListNode*> selected = b.Grid().SelectedNodes();
    rtl::TMemoryStream none;
    EXPECT_FALSE(b.Module().ExportSchemeStream(&none, 0));
    EXPECT_EQ(none.Size(), 0);
    EXPECT_EQ(b.Grid().SelectedNodes(), selected) << "a failed export keeps the selection";

    ASSERT_TRUE(b.Click(b.ID("B1")));
    const std::string caption = b.Io().UndoCaption();
    EXPECT_FALSE(b.Module().ApplySchemeStream(&stream, 1, 1, 2));
    EXPECT_FALSE(b.Module().ApplySchemeStream(&stream, 0, 3, 2)) << "kind 3 is refused";
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    ASSERT_TRUE(b.Module().ApplySchemeStream(&stream, 0, 1, 2));
    EXPECT_EQ(Composition(b, b.ID("B1")), std::vector<std::string>{"A1-2 1.2"});
}

// A scheme whose norm item comes from a library the host does not allow is refused whole.
TEST_F(SchemeSlotsTest, ASchemeOfALibraryTheHostRefusesIsNotApplied) {
    ASSERT_TRUE(b.Click(b.ID("B2")));
    rtl::TMemoryStream stream;
    ASSERT_TRUE(b.Module().ExportSchemeStream(&stream, 0));
    b.Man().OnQueryAllowAdd.Set([](int What, bool& Allowed, const std::string&) { Allowed = What != 1; });
    ASSERT_TRUE(b.Click(b.ID("B1")));
    const propstest::TBillImage before = propstest::Image(b);
    EXPECT_FALSE(b.Module().ApplySchemeStream(&stream, 0, 1, 2));
    propstest::ExpectSameImage(before, propstest::Image(b), "after the refused scheme");
}

// The quotation sibling as the tests need it: B1's code has a quotation (B2's composition),
// B2's code a damaged one, the others none.
class FakeQuotes : public suite::TOnlineQuoteModule {
public:
    std::string Good, GoodCode, BadCode, Percent = "0";
    std::unique_ptr<rtl::TStream> GetQuoteStream(const std::string& Code, bool) override {
        if (Code == GoodCode) return std::make_unique<rtl::TMemoryStream>(Good);
        if (Code == BadCode) return std::make_unique<rtl::TMemoryStream>(std::string("BqBlock\x05", 8));
        return nullptr;
    }
    void GetSetting(const std::string& Key, std::string& Value) override {
        if (Key == "RandomPercent") Value = Percent;
    }
};

TEST_F(SchemeSlotsTest, QuotationsForAllBillItemsReportTheOnesThatFailed) {
    FakeQuotes quotes;
    ASSERT_TRUE(b.Click(b.ID("B2")));
    rtl::TMemoryStream stream;
    ASSERT_TRUE(b.Module().ExportSchemeStream(&stream, 0));
    quotes.Good = stream.Bytes();
    quotes.GoodCode =
        quantor::DisplayCode(*b.Item(b.ID("B1")), b.Man().ShowCodeSerial, b.Man().ZeroPrefixCodes);
    quotes.BadCode =
        quantor::DisplayCode(*b.Item(b.ID("B3")), b.Man().ShowCodeSerial, b.Man().ZeroPrefixCodes);
    TBQMainForm& form = *b.Module().MainForm();
    form.SetOnlineQuoteModule(&quotes);
    for (const auto& [text, held] : std::vector<std::pair<std::string, int>>{
             {"150", 99}, {"-5", 0}, {"abc", 0}, {"30", 30}, {"99", 99}}) {
        quotes.Percent = text;
        EXPECT_EQ(form.QuoteRandomPercent(), held) << text;
    }
    quotes.Percent = "0";
    EXPECT_EQ(form.ApplyQuotesToAll(true, true), 1);
    EXPECT_EQ(Composition(b, b.ID("B1")), std::vector<std::string>{"A1-2 1.2"});
    ASSERT_FALSE(b.Dialogs().Log().empty());
    const std::string message = b.Dialogs().Log().back().Text;
    EXPECT_NE(message.find(quotes.BadCode), std::string::npos) << message;
    EXPECT_EQ(message.find(quotes.GoodCode), std::string::npos) << message;
    EXPECT_NE(b.Io().UndoCaption().find("应用在线报价"), std::string::npos);
    form.SetOnlineQuoteModule(nullptr);
}

} // namespace

namespace {

// The fee module's expression editor answers a base for the focused direct-entry row; it is
// stored as a typed base is, one undo step. A row that is not a direct-entry row takes none.
TEST(SchemeCellHelpers, TheChosenCalculationBaseIsStoredOnADirectEntryRow) {
    TBillBuilder b;
    b.Open();
    b.Fee().ChooseCalcBase = true;
    b.Fee().ChosenCalcBase = "12*3";
    ASSERT_TRUE(b.Click(b.ID("X1")));
    b.Man().EditCalcBase(false);
    EXPECT_EQ(b.Items().LoadItem(b.ID("X1"))->CalcBase, "12*3");
    EXPECT_NE(b.Io().UndoCaption().find("修改计算基数"), std::string::npos) << b.Io().UndoCaption();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    const std::string caption = b.Io().UndoCaption();
    b.Man().EditCalcBase(false);
    EXPECT_TRUE(b.Items().LoadItem(b.ID("B1"))->CalcBase.empty());
    EXPECT_EQ(b.Io().UndoCaption(), caption);
}

} // namespace
