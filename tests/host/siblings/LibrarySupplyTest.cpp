// The reference library's additions (补充清单, 补充定额): the form shows the item handed over,
// an accepted entry is kept in the user's supplement and found by the lookups from then on, also
// by a library module opened later; codes the library or the supplement has are refused.
#include "siblings/Library.h"

#include "common/ScriptedDialogService.h"
#include "iodata/BQItemKind.h"
#include "rtl/FileIO.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

class LibrarySupply : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.OpenLibrary(siblingtest::CopySampleLibrary(dir))) << lib.LastError();
        lib.Supplement().SetPath(SupplementPath());
    }
    std::string SupplementPath() const { return dir.File("data/Library/supplement.db"); }
    // Runs AddToLibrary; Fill sees the form's edits (code, name, unit) and answers its result.
    std::vector<std::string>
    Supply(siblings::TLibraryMod& to, int Target, iodata::TBQItem* Item,
           std::function<int(vcl::TForm&, vcl::TEdit*, vcl::TEdit*, vcl::TEdit*)> Fill) {
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            caption = form.Caption();
            form.SetModalResult(Fill(form, form.Find<vcl::TEdit>("edtCode"), form.Find<vcl::TEdit>("edtName"),
                                     form.Find<vcl::TEdit>("edtUnit")));
        });
        const std::size_t before = Messages().size();
        to.AddToLibrary(Target, Item);
        const std::vector<std::string> all = Messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> all = dialogs.Texts(common::TMsgKind::Information);
        for (const std::string& e : dialogs.Texts(common::TMsgKind::Error))
            all.push_back(e);
        return all;
    }

    siblingtest::TProject project;
    testsupport::TempDir dir;
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard{dialogs};
    siblings::TLibraryMod lib;
    std::string caption;
};

TEST_F(LibrarySupply, ABillItemOfTheUsersOwnIsKeptAndFoundLater) {
    iodata::TBQItem item(project.Items());
    item.Kind = iodata::ikBQ;
    item.Code = "010199001001"; // the project's code: the library code and a serial
    item.Name = "场地围挡";
    item.Unit = "项";
    std::string shown;
    EXPECT_EQ(Supply(lib, 1, &item,
                     [&](vcl::TForm&, vcl::TEdit* code, vcl::TEdit* name, vcl::TEdit* unit) {
                         shown = code->Text() + "|" + name->Text() + "|" + unit->Text();
                         return vcl::mrOk;
                     }),
              std::vector<std::string>{"已将清单 010199001 补充到清单库。"});
    EXPECT_EQ(caption, "补充清单");
    EXPECT_EQ(shown, "010199001|场地围挡|项");
    iodata::TBQRec rec;
    lib.GetBQRecord("010199001", rec);
    EXPECT_EQ(rec.Name, "场地围挡");
    EXPECT_EQ(rec.Unit, "项");

    // Another module over the same user folder finds it too; the bundled library is unchanged.
    siblings::TLibraryMod later;
    ASSERT_TRUE(later.OpenLibrary(siblingtest::CopySampleLibrary(dir)));
    later.Supplement().SetPath(SupplementPath());
    iodata::TBQRec again;
    later.GetBQRecord("010199001", again);
    EXPECT_EQ(again.Name, "场地围挡");
    iodata::TBQRec bundled;
    ASSERT_TRUE(later.Database().FindBQItem("010101001", bundled));
    EXPECT_FALSE(later.Database().FindBQItem("010199001", bundled));
}

TEST_F(LibrarySupply, RefusedAndCancelledEntriesChangeNothing) {
    auto typed = [](const char* c, const char* n, int result) {
        return [=](vcl::TForm&, vcl::TEdit* code, vcl::TEdit* name, vcl::TEdit*) {
            code->SetText(c);
            name->SetText(n);
            return result;
        };
    };
    struct Case {
        int target;
        const char* code;
        int result;
        std::vector<std::string> messages;
    } cases[] = {
        {1, "010101001", vcl::mrOk, {"清单库中已有编码 010101001，没有补充。"}}, // in the bundled library
        {2, "A1-1", vcl::mrOk, {"定额库中已有编码 A1-1，没有补充。"}},
        {1, "  ", vcl::mrOk, {"编码为空，没有补充清单。"}},
        {1, "010199002", vcl::mrCancel, {}},
        {0, "010199003", vcl::mrOk, {}}, // no library of that number: no form either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Supply(lib, c.target, nullptr, typed(c.code, "x", c.result)), c.messages);
    }
    EXPECT_FALSE(std::filesystem::exists(SupplementPath())) << "nothing was written";

    // A norm item of the user's own, then the same code again.
    EXPECT_EQ(Supply(lib, 2, nullptr, typed("B1-1", "人工挖淤泥", vcl::mrOk)),
              std::vector<std::string>{"已将定额 B1-1 补充到定额库。"});
    EXPECT_EQ(caption, "补充定额");
    iodata::TRationRec norm;
    lib.GetRationRec("B1-1", norm);
    EXPECT_EQ(norm.Name, "人工挖淤泥");
    EXPECT_EQ(norm.Labour + norm.Material + norm.Machine, 0) << "no resources";
    EXPECT_EQ(Supply(lib, 2, nullptr, typed("B1-1", "again", vcl::mrOk)),
              std::vector<std::string>{"定额库中已有编码 B1-1，没有补充。"});
}

TEST_F(LibrarySupply, AFolderThatCannotBeWrittenIsReported) {
    const std::string blocker = dir.File("blocked");
    rtl::WriteFileAtomic(blocker, "a file where the folder should be");
    lib.Supplement().SetPath(blocker + "/Library/supplement.db");
    const auto messages =
        Supply(lib, 1, nullptr, [](vcl::TForm&, vcl::TEdit* code, vcl::TEdit*, vcl::TEdit*) {
            code->SetText("010199009");
            return vcl::mrOk;
        });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("不能补充清单：", 0), 0u) << messages[0];
    iodata::TBQRec rec;
    lib.GetBQRecord("010199009", rec);
    EXPECT_TRUE(rec.Code.empty());
}

} // namespace
