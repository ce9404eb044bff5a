// The reference library's guide "项目指引": chapters and entries of the library the mode names,
// opened at the code handed over (a project's bill code found by its library code).
#include "siblings/Library.h"
#include "siblings/LibraryGuide.h"

#include "common/ScriptedDialogService.h"
#include "treelist/DxTreeList.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

namespace {

class LibraryGuide : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.OpenLibrary(siblingtest::CopySampleLibrary(dir))) << lib.LastError();
    }
    // ShowGuide as the module calls it; what the form showed.
    struct TShown {
        std::string caption, library, focused, parent;
        int tops = 0;
    };
    TShown Show(int Mode, const std::string& Code) {
        TShown shown;
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            auto* guide = dynamic_cast<siblings::TLibraryGuideForm*>(&form);
            ASSERT_NE(guide, nullptr);
            shown.caption = form.Caption();
            shown.library = guide->lbLibrary->Caption();
            shown.focused = guide->FocusedCode();
            treelist::TdxTreeListNode* row = guide->tlGuide->FocusedNode();
            if (row && row->Parent()) shown.parent = row->Parent()->Strings(1);
            for (auto* top = guide->tlGuide->TopNode(); top; top = top->GetNextSibling())
                ++shown.tops;
            form.SetModalResult(vcl::mrCancel);
        });
        lib.ShowGuide(Mode, {}, Code, 0, 1);
        return shown;
    }
    testsupport::TempDir dir;
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard{dialogs};
    siblings::TLibraryMod lib;
};

TEST_F(LibraryGuide, OpensAtTheEntryOfTheCodeInItsChapter) {
    struct Case {
        int mode;
        const char* code;
        const char* focused;
        const char* parent; // the chapter of the focused line
        const char* library;
    } cases[] = {
        {0, "010101002001", "010101002", "土方工程", "清单库: "}, // the project's code with its serial
        {0, "00010101002", "010101002", "土方工程", "清单库: "},  // marked by the building edition
        {0, "010101002", "010101002", "土方工程", "清单库: "},
        {1, "A1-1", "A1-1", "", "定额库: "},
        {0, "", "0101", "", "清单库: "}, // no code: the first line, the first chapter
        {0, "999999999", "0101", "", "清单库: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const TShown shown = Show(c.mode, c.code);
        EXPECT_EQ(shown.caption, "项目指引");
        EXPECT_EQ(shown.focused, c.focused);
        if (*c.parent) {
            EXPECT_EQ(shown.parent, c.parent);
        }
        EXPECT_EQ(shown.library.rfind(c.library, 0), 0u) << shown.library;
        EXPECT_GT(shown.tops, 0);
    }
    // The resources: a flat list by code.
    const TShown res = Show(2, "");
    EXPECT_EQ(res.library.rfind("工料机库: ", 0), 0u);
    EXPECT_GT(res.tops, 10);
    EXPECT_TRUE(dialogs.Texts(common::TMsgKind::Information).empty());
}

TEST_F(LibraryGuide, WithoutALibraryTheUserIsTold) {
    siblings::TLibraryMod none;
    bool shown = false;
    vcl::TModalRunnerScope runner([&](vcl::TForm&) { shown = true; });
    none.ShowGuide(0, {}, "010101001", 0, 1);
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialogs.Texts(common::TMsgKind::Information),
              std::vector<std::string>{"没有打开的库，不能显示项目指引。"});
}

} // namespace
