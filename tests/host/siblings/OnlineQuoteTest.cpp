/*
 * Checks the quotation module, which looks up a bill code in an INI file and turns the quotation's
 * norm items, completed from the sample library, into a scheme stream. A helper reads such a
 * stream back field by field. The tests cover that stream, settings and their session overrides,
 * damaged or missing files, and the control that shows a quotation and passes the stream on
 * through its events.
 */
#include "siblings/OnlineQuote.h"
#include "siblings/Library.h"

#include "SiblingFixture.h"
#include "common/StreamUtils.h"
#include "iodata/BQItemTable.h"
#include "rtl/Streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

using siblings::TOnlineQuoteMod;

// A BqBlock stream read back: its root and the root's children.
struct TReadBlock {
    iodata::TBQItem root;
    std::vector<iodata::TBQItem> children;
};

// Reads in exactly the order the fields were written, with no resynchronising: one field more or
// less shifts everything after it. It consumes the stream, so it can be called once per stream
// position.
TReadBlock ReadBlock(rtl::TStream& s) {
    TReadBlock block;
    std::string tag(7, '\0');
    // The tag is seven raw bytes without a length in front, unlike the string read by
    // StrFromStream below.
    EXPECT_EQ(s.Read(tag.data(), 7), 7u);
    EXPECT_EQ(tag, "BqBlock");
    EXPECT_EQ(common::IntFromStream(s), 0);
    EXPECT_EQ(common::StrFromStream(s), "");
    EXPECT_EQ(common::IntFromStream(s), 0); // resource-summary records
    EXPECT_EQ(common::IntFromStream(s), 1); // roots
    block.root.LoadFromStream(s);
    const int children = common::IntFromStream(s);
    for (int i = 0; i < children; ++i) {
        block.children.emplace_back();
        block.children.back().LoadFromStream(s);
        // The count that follows the root gives its children; the same place after each child must
        // hold 0, so the tree has two levels.
        EXPECT_EQ(common::IntFromStream(s), 0);
    }
    // Leftover bytes would mean the writer put out something this reader does not know.
    EXPECT_EQ(s.Remaining(), 0);
    return block;
}

class OnlineQuoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.OpenLibrary(siblingtest::CopySampleLibrary(dir))) << lib.LastError();
        // The module holds a plain pointer to the library, so lib is declared before quotes and
        // outlives it.
        quotes.Library = &lib;
        quotes.QuoteFile = std::string(QUANTOR_SOURCE_DIR) + "/data/Data/Quote/OnlineQuote.ini";
    }
    testsupport::TempDir dir;
    siblings::TLibraryMod lib;
    TOnlineQuoteMod quotes;
};

TEST_F(OnlineQuoteTest, AQuotationIsAPerUnitSchemeStreamOfItsNormItems) {
    auto stream = quotes.GetQuoteStream("010401001002", true);
    ASSERT_NE(stream, nullptr);
    const auto block = ReadBlock(*stream);
    EXPECT_EQ(block.root.Kind, 3);
    EXPECT_EQ(block.root.Code, "010401001002");
    EXPECT_EQ(block.root.Name, "砖基础");
    EXPECT_EQ(block.root.Unit, "m3");
    // The root always stands for one unit of the bill item, so the children's quantities are
    // amounts per unit.
    EXPECT_DOUBLE_EQ(block.root.Quantity, 1);
    ASSERT_EQ(block.children.size(), 1u);
    const auto& ration = block.children[0];
    EXPECT_EQ(ration.Kind, 5);
    EXPECT_EQ(ration.ParentID, block.root.ID);
    EXPECT_EQ(ration.Code, "A4-1");
    EXPECT_EQ(ration.Name, "砖基础 水泥砂浆M5");
    EXPECT_EQ(ration.Unit, "10m3");
    // The norm is measured in 10m3 and the bill item in m3, so one unit of the bill takes 1 / 10 =
    // 0.1 of the norm.
    EXPECT_DOUBLE_EQ(ration.Quantity, 0.1);
    ASSERT_EQ(ration.ResUsage().GetCount(), 5u);
    EXPECT_EQ(ration.ResUsage().Items[0].Code, "00010101");
    EXPECT_DOUBLE_EQ(ration.ResUsage().Items[0].Usage, 11.8);
    // Usage and base price stay per norm unit and are not scaled by the quantity: 1416 is for
    // 10m3, which comes to 141.6 per m3 of the bill item.
    EXPECT_DOUBLE_EQ(ration.BasePrice().Labour, 1416);

    EXPECT_EQ(quotes.GetQuoteStream("010409001001", true), nullptr);
    EXPECT_EQ(quotes.GetQuoteStream("", true), nullptr);
}

TEST_F(OnlineQuoteTest, SettingsComeFromTheFileUnlessSetForTheSession) {
    std::string percent = "x", kind = "x", other = "untouched";
    quotes.GetSetting("RandomPercent", percent);
    quotes.GetSetting("ResCollectKind", kind);
    // An unknown key leaves the caller's string alone, so a default can be put there beforehand.
    quotes.GetSetting("NoSuchKey", other);
    EXPECT_EQ(percent, "0");
    EXPECT_EQ(kind, "0");
    EXPECT_EQ(other, "untouched");
    quotes.SetSetting("RandomPercent", "5");
    quotes.GetSetting("RandomPercent", percent);
    EXPECT_EQ(percent, "5");
}

TEST_F(OnlineQuoteTest, BadOrMissingFilesServeWhatParses) {
    const std::string file = dir.File("quotes.ini");
    // The first section has one good and one unreadable quantity, the second has no norm items,
    // and the third has stray spaces and a closing semicolon.
    std::ofstream(file) << "[010101001]\nName=A\nRations=A4-1*0.1;A4-5*x\n"
                           "[010101002]\nName=B\nRations=\n"
                           "[010101003]\nName=C\nRations= A4-5 *0.2;\n";
    quotes.QuoteFile = file;
    siblings::TQuote q;
    // One bad entry rejects the whole quotation, although A4-1*0.1 could be read; a partial
    // quotation would give too low a price.
    EXPECT_FALSE(quotes.FindQuote("010101001", q));
    EXPECT_FALSE(quotes.FindQuote("010101002", q));
    // The twelve-digit code finds the section named by its first nine digits.
    ASSERT_TRUE(quotes.FindQuote("010101003001", q));
    ASSERT_EQ(q.Rations.size(), 1u);
    EXPECT_EQ(q.Rations[0].Code, "A4-5");
    EXPECT_DOUBLE_EQ(q.Rations[0].Quantity, 0.2);
    // The good section is served, yet the error about the bad one is still reported.
    EXPECT_FALSE(quotes.LastError().empty());

    quotes.QuoteFile = dir.File("none.ini");
    // By now the earlier file has been read, so the new path is followed by a reload.
    quotes.Reload();
    EXPECT_FALSE(quotes.FindQuote("010101003", q));
    EXPECT_EQ(quotes.GetQuoteStream("010101003", true), nullptr);
}

TEST_F(OnlineQuoteTest, TheControlShowsTheItemAndFiresItsEvents) {
    auto made = quotes.CreateQuoteForm();
    auto* control = dynamic_cast<siblings::TOnlineQuoteControlImpl*>(made.get());
    ASSERT_NE(control, nullptr);
    quotes.BindControl(control);
    std::vector<std::string> events;
    // The stream is read inside the handler, while the control is still lending it.
    control->OnApplyQuote = [&](vcl::TComponent* sender, rtl::TStream* s) {
        EXPECT_EQ(sender, control);
        events.push_back("quote " + ReadBlock(*s).root.Code);
    };
    control->OnApplyToAll = [&](vcl::TComponent*, bool apply) { events.push_back(apply ? "all" : "send"); };
    control->OnCancel = [&](vcl::TComponent*) { events.push_back("cancel"); };

    control->SetBillItem("010401003001", "12");
    EXPECT_EQ(control->BillID(), "12");
    EXPECT_EQ(control->QuoteLabel()->Caption(), "010401003001 实心砖墙 报价 512.30");
    control->ApplyButton()->Click();
    control->ApplyAllButton()->Click();
    control->CancelButton()->Click();
    control->SetBillItem("010409001001", "13");
    EXPECT_EQ(control->QuoteLabel()->Caption(), "010409001001 无报价");
    // The click must add no event, which the exact list below confirms.
    control->ApplyButton()->Click(); // no quotation: nothing
    EXPECT_EQ(events, (std::vector<std::string>{"quote 010401003001", "all", "cancel"}));

    control->SetProgress(40);
    EXPECT_EQ(control->ProgressLabel()->Caption(), "40%");
    // A negative progress value clears the label.
    control->SetProgress(-1);
    EXPECT_EQ(control->ProgressLabel()->Caption(), "");
    control->SetQuoteEnabled(false);
    // Disabling quotations blocks applying but leaves cancelling available.
    EXPECT_FALSE(control->ApplyButton()->Enabled());
    EXPECT_TRUE(control->CancelButton()->Enabled());

    quotes.SendCodes({"010401001001", "010409001001"});
    EXPECT_EQ(quotes.Requested(), (std::vector<std::string>{"010401001001", "010409001001"}));
    // Both codes are recorded as requested, but only 010401001001 has a quotation, hence 2 sent
    // and 1 quoted.
    EXPECT_EQ(control->ProgressLabel()->Caption(), "已发送 2 条，有报价 1 条");
}

} // namespace
