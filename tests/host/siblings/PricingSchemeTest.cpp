/*
 * Checks the store of pricing schemes, which keeps opaque scheme bytes with their code,
 * characteristics and prices in a database under the data folder. Saved schemes are listed by bill
 * code or by division name, and a picked one is handed to the current bill module. A recording
 * bill module and scripted dialogs stand in for the rest of the program, so the tests can compare
 * exactly what was applied and which messages appeared.
 */
#include "siblings/PricingScheme.h"

#include "common/ScriptedDialogService.h"
#include "contract/IntfBQ.h"
#include "rtl/Streams.h"
#include "support/TempDir.h"
#include "vcl/CheckLst.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using siblings::TPricingSchemeMod;

// A bill module that records the schemes applied to it.
class TRecordingBQ : public quantor::TIntfBQ {
public:
    // Flattens a call to "bytes|scope|kind|mode", so one string comparison covers the stream and
    // all its arguments.
    bool ApplySchemeStream(rtl::TStream* Stream, int Scope, int Kind, std::uint8_t Mode) override {
        auto* memory = dynamic_cast<rtl::TMemoryStream*>(Stream);
        applied.push_back((memory ? memory->Bytes() : std::string("?")) + "|" + std::to_string(Scope) + "|" +
                          std::to_string(Kind) + "|" + std::to_string(Mode));
        return true;
    }
    std::vector<std::string> applied;
};

class PricingSchemeTest : public ::testing::Test {
protected:
    // The data folder is only named here, not created, so saving has to create what it needs.
    void SetUp() override { schemes.DataFolder = dir.File("data"); }

    // Derives the total from the unit price at a fixed quantity of 10: a price of 400 is saved
    // with a total of 4000.
    bool Save(const std::string& code, const std::string& bytes, const std::string& attrs, double price,
              int division = 0, const std::string& name = "砖基础") {
        rtl::TMemoryStream stream(bytes);
        stream.SetPosition(stream.Size()); // the scheme is read from its start whatever the position
        return schemes.SaveScheme(division, code, &stream, price * 10, 10, price, "m3", "砌砖", attrs, name);
    }
    std::vector<std::string> Streams(const std::vector<siblings::TSchemeRec>& list) {
        std::vector<std::string> s;
        for (const auto& r : list)
            s.push_back(r.Stream);
        return s;
    }

    testsupport::TempDir dir;
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard{dialogs};
    TPricingSchemeMod schemes;
};

TEST_F(PricingSchemeTest, SavedSchemesAreListedByLibraryCodeAndKeptInTheUsersFile) {
    ASSERT_TRUE(Save("010401001001", "A", "M5", 400));
    ASSERT_TRUE(Save("010401001002", "B", "M7.5", 410));
    // The explicit length keeps the zero byte inside the string; without it the literal would end
    // after "C". It shows that scheme bytes are stored whole and not as zero-terminated text.
    ASSERT_TRUE(Save("010401001003", std::string("C\0D", 3), "M5", 420));
    ASSERT_TRUE(Save("010402001001", "other", "M5", 1));
    // A code with a quote and SQL words must be stored as plain data. If it were pasted into the
    // statement, the insert would break or the table would be lost, and the listings below would
    // fail.
    ASSERT_TRUE(Save("x'); DROP TABLE scheme; --", "odd", "", 1));
    EXPECT_TRUE(std::ifstream(dir.File("data/PricingSchemes.db")).good());

    // Matching characteristics first, then the newest.
    const auto m5 = schemes.ListSchemes(false, "010401001009", "", "M5");
    // The code ends in 009, which was never saved, so the match is on the first nine digits;
    // 010402001001 stays out. With M5, C and A match and C is newer, then B follows as the one
    // that does not match.
    EXPECT_EQ(Streams(m5), (std::vector<std::string>{std::string("C\0D", 3), "A", "B"}));
    ASSERT_EQ(m5.size(), 3u);
    EXPECT_EQ(m5[1].Code, "010401001001");
    EXPECT_EQ(m5[1].Unit, "m3");
    EXPECT_EQ(m5[1].WorkContents, "砌砖");
    EXPECT_DOUBLE_EQ(m5[1].Total, 4000);
    EXPECT_DOUBLE_EQ(m5[1].Quantity, 10);
    EXPECT_DOUBLE_EQ(m5[1].Price, 400);
    EXPECT_EQ(Streams(schemes.ListSchemes(false, "010401001009", "", "M7.5")).front(), "B");
    EXPECT_EQ(Streams(schemes.ListSchemes(false, "x'); DROP TABLE scheme; --", "")),
              (std::vector<std::string>{"odd"}));

    // Another module object on the same folder (another project) sees them.
    TPricingSchemeMod again;
    // Only the folder is shared between the two objects, so the three schemes must come from the
    // file.
    again.DataFolder = schemes.DataFolder;
    EXPECT_EQ(again.ListSchemes(false, "010401001001", "").size(), 3u);
    EXPECT_TRUE(dialogs.Log().empty());
}

TEST_F(PricingSchemeTest, DivisionsAreKeyedByNameAndRefusalsStoreNothing) {
    ASSERT_TRUE(Save("", "D", "", 0, 1, "砌筑工程"));
    // The code "A.4" was not saved with the division, so divisions are matched by name alone.
    EXPECT_EQ(schemes.ListSchemes(true, "A.4", "砌筑工程").size(), 1u);
    // The same name asked for as a bill item finds nothing, so the two kinds are kept apart.
    EXPECT_TRUE(schemes.ListSchemes(false, "", "砌筑工程").empty());
    EXPECT_FALSE(schemes.SaveScheme(0, "010401001001", nullptr, 1, 1, 1, "", "", "", ""));
    EXPECT_FALSE(Save("", "E", "", 1));        // a bill item without code
    EXPECT_FALSE(Save("", "F", "", 1, 1, "")); // a division without name
    EXPECT_TRUE(schemes.ListSchemes(false, "010401001001", "").empty());
}

TEST_F(PricingSchemeTest, ShowSchemesAppliesThePickedSchemeToTheCurrentBill) {
    ASSERT_TRUE(Save("010401001001", "A", "M5", 400));
    ASSERT_TRUE(Save("010401001002", "B", "M7.5", 410));
    ASSERT_TRUE(Save("", "D", "", 0, 1, "砌筑工程"));
    auto bq = quantor::CreateModule<TRecordingBQ>();
    // Schemes go to whichever bill module was announced last.
    schemes.BQModuleChanged(bq.get());

    struct Case {
        const char* what;
        bool division;
        const char* code;
        const char* name;
        // A negative value leaves the form's own selection as it is, which tests the preselected
        // row.
        int pick;
        int result;
        std::vector<std::string> applied;
    } cases[] = {
        {"first row is preselected", false, "010401001005", "", -2, vcl::mrOk, {"B|0|1|0"}},
        {"second row", false, "010401001005", "", 1, vcl::mrOk, {"A|0|1|0"}},
        {"cancelled", false, "010401001005", "", 0, vcl::mrCancel, {}},
        {"division", true, "", "砌筑工程", 0, vcl::mrOk, {"D|1|1|0"}},
    };
    // The characteristics M7.5 put B in row 0 and A in row 1, so the untouched selection applies B
    // and picking row 1 applies A. In the applied text, the first number is 0 for a bill item and
    // 1 for a division.
    for (const auto& c : cases) {
        bq->applied.clear();
        std::vector<std::string> shown;
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            EXPECT_EQ(form.Caption(), "选择组价方案");
            auto* list = form.Find<vcl::TCheckListBox>("lstSchemes");
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->Count(); ++i)
                shown.push_back(list->Item(i));
            if (c.pick >= 0) list->SetItemIndex(c.pick);
            form.SetModalResult(c.result);
        });
        // The form opens and closes within this call, so the record can be compared straight
        // afterwards.
        schemes.ShowSchemes(c.division, c.code, c.name, "M7.5");
        EXPECT_EQ(bq->applied, c.applied) << c.what;
        EXPECT_FALSE(shown.empty()) << c.what;
    }

    // No schemes: a message and no form; no current bill: nothing applied.
    bool ran = false;
    vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
        ran = true;
        form.SetModalResult(vcl::mrOk);
    });
    schemes.ShowSchemes(false, "999999999001", "", "");
    // The flag shows that no form came up; the message alone would not prove it.
    EXPECT_FALSE(ran);
    EXPECT_EQ(dialogs.Texts(common::TMsgKind::Information),
              (std::vector<std::string>{"没有可用的组价方案。"}));
    schemes.BQModuleChanged(nullptr);
    bq->applied.clear();
    schemes.ShowSchemes(false, "010401001001", "", "");
    // Without a current bill the form still opens, and confirming it applies nothing.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(bq->applied.empty());
}

TEST_F(PricingSchemeTest, AttrCasesAreTheDistinctCharacteristicsOfTheCode) {
    std::string text = "untouched";
    std::vector<std::string> cases{"untouched"};
    // With nothing saved, the call returns false and leaves both outputs as they were.
    EXPECT_FALSE(schemes.GetAttrCases(false, "010401001001", "", text, cases));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(cases, std::vector<std::string>{"untouched"});
    ASSERT_TRUE(Save("010401001001", "A", "M5", 400, 0, "砖基础"));
    ASSERT_TRUE(Save("010401001002", "B", "M7.5", 410, 0, "砖基础 M7.5"));
    ASSERT_TRUE(Save("010401001003", "C", "M5", 420, 0, "砖基础 M5"));
    ASSERT_TRUE(schemes.GetAttrCases(false, "010401001001", "", text, cases));
    // The text is the name of the scheme saved last.
    EXPECT_EQ(text, "砖基础 M5");
    // Three schemes give two cases, because M5 occurs twice.
    EXPECT_EQ(cases, (std::vector<std::string>{"M5", "M7.5"}));
}

TEST_F(PricingSchemeTest, AFileThatCannotBeOpenedGivesOneMessage) {
    std::ofstream(dir.File("blocker")) << "not a folder";
    // The data folder is now a plain file, so no database can be created inside it.
    schemes.DataFolder = dir.File("blocker");
    EXPECT_FALSE(Save("010401001001", "A", "M5", 400));
    const auto errors = dialogs.Texts(common::TMsgKind::Error);
    // Exactly one message is expected, even if more than one step of the save fails.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("组价方案库"), std::string::npos) << errors[0];
    EXPECT_FALSE(schemes.LastError().empty());
}

} // namespace
