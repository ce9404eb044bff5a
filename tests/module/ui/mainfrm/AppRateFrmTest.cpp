// The preset rates dialog: reading the pages, the chosen rate, and 选择 with nothing focused.
#include "ui/AppRateFrm.h"

#include "module/frame/AppDirGuard.h"
#include "pages/NxPageControl.h"
#include "rtl/FileIO.h"
#include "support/TempDir.h"
#include "treelist/DxTreeList.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using quantor::ParseRateLines;

TEST(RateLines, PagesRowsAndTheirEdges) {
    bool active = false;
    // The line after a header is taken as a row whatever it holds. So "" after "[一]" is a blank
    // row, while the later "  " is skipped, and "[三]" after "[二]" becomes a row instead of a page.
    // That leaves three headers, 一, 二 and x, which is the limit.
    auto pages = ParseRateLines({"ignored@before@1@", "[一]", "", "甲@基@1.5@注@多余@", "  ", "乙@@@", "[二]",
                                 "[三]", "丙@基@2", "[x]", "丁@基@3@"},
                                active);
    EXPECT_TRUE(active);
    EXPECT_EQ(pages[0].Caption, "一");
    ASSERT_EQ(pages[0].Rows.size(), 3u); // the blank right after the header is a row
    EXPECT_EQ(pages[0].Rows[0], (std::array<std::string, 4>{"", "", "", ""}));
    // Only four fields are kept, so 多余 is dropped.
    EXPECT_EQ(pages[0].Rows[1], (std::array<std::string, 4>{"甲", "基", "1.5", "注"}));
    EXPECT_EQ(pages[0].Rows[2], (std::array<std::string, 4>{"乙", "", "", ""}));
    EXPECT_EQ(pages[1].Caption, "二");
    ASSERT_EQ(pages[1].Rows.size(), 2u) << "a header right after a header is a row";
    EXPECT_EQ(pages[1].Rows[0], (std::array<std::string, 4>{"", "", "", ""}));
    EXPECT_EQ(pages[1].Rows[1], (std::array<std::string, 4>{"丙", "基", "", ""}))
        << "text after the last @ goes";
    EXPECT_EQ(pages[2].Caption, "x");
    EXPECT_EQ(pages[2].Rows.size(), 1u);

    // The same flag is passed to each call and must be set anew: true before, false here, true
    // again for the empty input below. Page c keeps "3@", and "4@" is not added to it.
    pages = ParseRateLines({"[a]", "1@", "[b]", "2@", "[c]", "3@", "[d]", "4@"}, active);
    EXPECT_FALSE(active) << "a fourth header ends the reading";
    EXPECT_EQ(pages[2].Rows.size(), 1u);

    auto none = ParseRateLines({}, active);
    EXPECT_TRUE(active);
    EXPECT_TRUE(none[0].Rows.empty());
}

TEST(RateForm, ChoosingGivesTheFocusedRowsRateAndNothingFocusedDoesNothing) {
    auto form = vcl::MakeForm<quantor::TAppRateForm>();
    form->ParseRateFile({}); // no lines: three empty pages with their design captions
    EXPECT_EQ(form->pcCur->Pages(0)->Caption(), "NxTabSheet1");
    EXPECT_EQ(form->tlInfo[0]->Count(), 0);
    form->ParseRateFile({"[费率]", "甲@基@1.5@@", "乙@基@@@", "丙@基@abc@@"});
    EXPECT_EQ(form->pcCur->Pages(0)->Caption(), "费率");
    // 0 is also the rate of a row whose text is empty, so the value alone cannot tell whether
    // something is focused; Chosen() and the modal result can.
    EXPECT_EQ(form->GetSelectedRate(), 0) << "no focused row";
    form->btnSelect->Click();
    EXPECT_FALSE(form->Chosen());
    EXPECT_EQ(form->ModalResult(), vcl::mrNone) << "选择 with nothing focused does nothing";

    // "1.5" is read as a number; the empty text and "abc" both give 0 instead of an error.
    const double rates[] = {1.5, 0, 0};
    for (int i = 0; i < 3; ++i) {
        form->tlInfo[0]->Items(i)->SetFocused(true);
        EXPECT_EQ(form->GetSelectedRate(), rates[i]) << i;
    }
    // The focused row is now the last one, with "abc" and rate 0. It is still accepted, since the
    // choice depends on a focused row and not on its rate.
    form->btnSelect->Click();
    EXPECT_TRUE(form->Chosen());
    EXPECT_EQ(form->ModalResult(), vcl::mrOk);
    form->btnClose->Click();
    EXPECT_FALSE(form->Chosen());
}

} // namespace

// The rate file beside the application is GBK text, as the suite ships it.
TEST(RateForm, ReadsTheGbkFileOfTheApplicationFolder) {
    testsupport::TempDir dir;
    // The guard must be in place before RateSettingsFile() is asked for and before the form is
    // made, so that both use the temporary folder. Declared after the folder, it is also destroyed
    // before it.
    frametest::AppDirGuard appDir{dir.Path()};
    std::filesystem::create_directories(dir.File("Data"));
    // "[安装工程]\r\n名称@基础@2.5@\r\n" in GBK.
    const std::string gbk =
        "[\xB0\xB2\xD7\xB0\xB9\xA4\xB3\xCC]\r\n\xC3\xFB\xB3\xC6@\xBB\xF9\xB4\xA1@2.5@\r\n";
    rtl::WriteFileAtomic(quantor::RateSettingsFile(), gbk);
    // Creating the form is enough to read the file; ParseRateFile is not called here.
    auto form = vcl::MakeForm<quantor::TAppRateForm>();
    EXPECT_EQ(form->pcCur->Pages(0)->Caption(), "安装工程");
    ASSERT_EQ(form->tlInfo[0]->Count(), 1);
    // The fields of a rate line start at column 1 of the list, so the name is not in column 0.
    EXPECT_EQ(form->tlInfo[0]->Items(0)->Strings(1), "名称");
    EXPECT_EQ(form->tlInfo[0]->Items(0)->Strings(2), "基础");
    form->tlInfo[0]->Items(0)->SetFocused(true);
    EXPECT_EQ(form->GetSelectedRate(), 2.5);
}
