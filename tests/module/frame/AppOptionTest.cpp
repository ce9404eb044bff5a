/*
 * Exercises the accessors that read typed project and user settings out of INI stores held in
 * memory, and the savers that change them. An options object is bound to a store through a
 * pointer, so a test can write to the store afterwards and read the change through the same
 * object. A null object, an object without a store and a store without the key must give the same
 * default. The tests using a temporary folder look at the file behind the store, because savers
 * are expected to reach it at once while SetQtyInputMode is not.
 */
#include "frame/AppOption.h"

#include "AppDirGuard.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

using namespace quantor;

namespace {

using Value = std::variant<bool, int, double, std::string>;

// One accessor with its default and one stored sample. Two variants compare equal only if they
// hold the same alternative, so def and want must have the accessor's own return type: true would
// not match 1. Pick a stored value whose answer differs from def, otherwise the row passes even
// when the key is never read.
struct ProjectCase {
    const char* name;
    const char* section;
    const char* key;
    std::function<Value(const TProjectOptions*)> read;
    Value def;
    const char* stored; // a value written into the store
    Value want;         // what the accessor then answers
};

// Section and key are the exact texts the accessors look up, so LgnoreBranchLevel must stay
// spelled as it is here. With other letters the 3 would land where GetIgnoreBranchLevel does not
// look, and the answer would stay 0.
std::vector<ProjectCase> ProjectCases() {
    // P hands the options straight to an accessor; G below goes through PrecisionOf for accessors
    // that take the precision group. PrecisionOf(nullptr) is null, so the null read of each case
    // also reaches the G accessors as null.
    const auto P = [](auto f) { return [f](const TProjectOptions* o) { return Value(f(o)); }; };
    const auto G = [](auto f) { return [f](const TProjectOptions* o) { return Value(f(PrecisionOf(o))); }; };
    return {
        {"TotalPrecision", "Precision", "Total", G(GetTotalPrecision), 3, "2", 2},
        {"QtyPrecision", "Precision", "Qty", G(GetQtyPrecision), 3, "4", 4},
        {"PricePrecision", "Precision", "Price", G(GetPricePrecision), 3, "1", 1},
        {"RatePrecision", "Precision", "Rate", G(GetRatePrecision), 2, "3", 3},
        {"ResQtyPrecision", "Precision", "ResQty", G(GetResQtyPrecision), 4, "5", 5},
        {"FloatMode", "Precision", "FloatMode", G(GetFloatMode), false, "1", true},
        {"MainResAsXHL", "MainRes", "AsXHL", G(GetMainResAsXHL), false, "1", true},
        {"PopupHalf", "PopupHalf", "Value", P(GetPopupHalf), true, "0", false},
        {"OutputContent", "OutputContent", "Value", P(GetOutputContent), true, "0", false},
        {"JDZZKind", "JDZZKind", "Value", P(GetJDZZKind), 0, "2", 2},
        {"QtySync", "QtySync", "Value", P(GetQtySync), true, "0", false},
        {"BeginSeq", "BeginSeq", "Value", P(GetBeginSeq), std::string("0"), "7", std::string("7")},
        {"BQPrefix", "BQPrefix", "Value", P(GetBQPrefix), std::string(), "Q-", std::string("Q-")},
        {"BQSeqByBranch", "BQSeqByBranch", "Value", P(GetBQSeqByBranch), false, "1", true},
        {"BQSeq", "BQSeq", "Value", P(GetBQSeq), false, "1", true},
        {"BQSeqNum", "BQSeqNum", "Value", P(GetBQSeqNum), 1, "3", 3},
        {"BranchPrefix", "BranchPrefix", "Value", P(GetBranchPrefix), std::string(), "第", std::string("第")},
        {"BranchSeqNum", "BranchSeqNum", "Value", P(GetBranchSeqNum), 0, "2", 2},
        {"BranchSort", "BranchSort", "Value", P(GetBranchSort), false, "1", true},
        {"DispBranchSeq", "DispBranchSeq", "Value", P(GetDispBranchSeq), false, "1", true},
        {"IgnoreBranchLevel", "LgnoreBranchLevel", "Value", P(GetIgnoreBranchLevel), 0, "3", 3},
        {"SeqSeparator", "SEQSeparator", "Value", P(GetSeqSeparator), std::string(), "-", std::string("-")},
        {"IgnoreLevel", "IgnoreLevel", "Value", P(GetIgnoreLevel), false, "1", true},
        {"MainResAsChild", "MainRes", "AsChild", P(GetMainResAsChild), false, "1", true},
        {"PriceCalcTotal", "PriceCalc", "Total", P(GetPriceCalcTotal), 0, "1", 1},
        {"PriceCalcUnit", "PriceCalc", "Unit", P(GetPriceCalcUnit), 0, "1", 1},
        {"ResUsageIncHalf", "ResUsage", "IncHalf", P(GetResUsageIncHalf), 1, "0", 0},
        {"ResSumHalfPrice", "ResSum", "HalfPrice", P(GetResSumHalfPrice), 0, "1", 1},
        {"ResSumMachPrice", "ResSum", "MachPrice", P(GetResSumMachPrice), 0, "1", 1},
        {"BlockUseResPrice", "Block", "UseResPrice", P(GetBlockUseResPrice), 0, "2", 2},
        {"QtyInputMode", "BQ", "QtyInputMode", P(GetQtyInputMode), 0, "1", 1},
    };
}

} // namespace

TEST(ProjectOptions, DefaultsKeysAndStoredValues) {
    for (const ProjectCase& c : ProjectCases()) {
        EXPECT_EQ(c.read(nullptr), c.def) << c.name << " without options";
        const TProjectOptions noStore;
        EXPECT_EQ(c.read(&noStore), c.def) << c.name << " without a store";

        rtl::TMemIniFile store;
        TProjectOptions options(&store);
        EXPECT_EQ(c.read(&options), c.def) << c.name << " in an empty store";
        // Written after the options object was built and already read once, so an accessor that
        // kept its first answer would still return the default and fail on the next line.
        store.WriteString(c.section, c.key, c.stored);
        EXPECT_EQ(c.read(&options), c.want) << c.name << " from [" << c.section << "] " << c.key;
    }
}

// The group is fetched again after SetStore and must then read the second store: 1 from the first,
// 5 from the second. A group still tied to the first store would answer 1 twice.
TEST(ProjectOptions, PrecisionGroupFollowsARebind) {
    rtl::TMemIniFile first, second;
    first.WriteInteger("Precision", "Total", 1);
    second.WriteInteger("Precision", "Total", 5);
    TProjectOptions options(&first);
    EXPECT_EQ(GetTotalPrecision(&options.Precision()), 1);
    options.SetStore(&second);
    EXPECT_EQ(GetTotalPrecision(&options.Precision()), 5);
    EXPECT_EQ(PrecisionOf(nullptr), nullptr);
}

// A number switches the option on only if it equals 1, so 2 and -1 are off although they are
// nonzero. Text that is no number counts as missing and gives the default: "True" leaves Mate and
// Mach off but QtySync on. Blanks around the number do no harm.
TEST(Options, IntegerSwitchesAreOnOnlyAtOne) {
    struct Case {
        const char* stored; // nullptr: missing
        bool mate;          // also Mach
        bool qtySync;
    };
    const Case cases[] = {{nullptr, false, true}, {"1", true, true},    {"0", false, false},
                          {"2", false, false},    {"-1", false, false}, {"True", false, true},
                          {" 1 ", true, true}};
    for (const Case& c : cases) {
        rtl::TMemIniFile user, project;
        // The null row leaves both stores empty, which makes it the check of the defaults: off for
        // Mate and Mach, on for QtySync.
        if (c.stored) {
            user.WriteString("Decomp", "Mate", c.stored);
            user.WriteString("Decomp", "Mach", c.stored);
            project.WriteString("QtySync", "Value", c.stored);
        }
        const TUserOptions u(&user);
        const TProjectOptions p(&project);
        const char* shown = c.stored ? c.stored : "(missing)";
        EXPECT_EQ(GetDecompMate(&u), c.mate) << shown;
        EXPECT_EQ(GetDecompMach(&u), c.mate) << shown;
        EXPECT_EQ(GetQtySync(&p), c.qtySync) << shown;
    }
}

// The option names the section and the module id is the key, so id 122 reads key "122".
// Neighbouring ids hold different captions to show that they are kept apart, and id 140, which has
// no key, gives an empty caption.
TEST(UserOptions, PerModuleKeysUseTheModuleIdInDecimal) {
    rtl::TMemIniFile store;
    store.WriteString("RootCaption", "120", "单位工程");
    store.WriteString("RootCaption", "122", "措施项目");
    store.WriteString("GUIStyle", "122", "0");
    const TUserOptions options(&store);
    EXPECT_EQ(GetRootCaption(&options, 120), "单位工程");
    EXPECT_EQ(GetRootCaption(&options, 122), "措施项目");
    EXPECT_EQ(GetRootCaption(&options, 140), "");
    EXPECT_FALSE(GetGUIStyle(&options, 122));
    EXPECT_TRUE(GetGUIStyle(&options, 120)); // missing: the new style
}

TEST(UserOptions, DefaultsAndStoredValues) {
    const TUserOptions none;
    EXPECT_TRUE(GetGUIStyle(&none, 120));
    EXPECT_EQ(GetRootCaption(&none, 120), "");
    EXPECT_DOUBLE_EQ(GetLaborPrice(&none), 58.0);
    EXPECT_EQ(GetLaborSelected(&none), 0);
    EXPECT_DOUBLE_EQ(GetLaborPrice(nullptr), 58.0);

    rtl::TMemIniFile store;
    store.WriteString("LABOR", "PRICE", "72.5");
    store.WriteString("LABOR", "SELECTED", "1");
    store.WriteString("PATH", "USERFILE", "/data/projects");
    const TUserOptions options(&store);
    EXPECT_DOUBLE_EQ(GetLaborPrice(&options), 72.5);
    EXPECT_EQ(GetLaborSelected(&options), 1);
    EXPECT_EQ(GetUserFilePath(&options), "/data/projects");
}

// With the application in suite/bin the default is a sibling of bin, suite/我的工程, not a folder
// inside it. The guard has to stay alive through all the reads, since the fallback is worked out
// from the application folder.
TEST(UserOptions, UserFilePathFallsBackToTheFolderAboveTheApplication) {
    testsupport::TempDir dir;
    const std::string app = dir.File("suite/bin");
    frametest::AppDirGuard guard(app);
    const std::string want = dir.File("suite/我的工程");
    EXPECT_EQ(DefaultUserFilePath(), want);

    rtl::TMemIniFile store; // no PATH section
    const TUserOptions options(&store);
    EXPECT_EQ(GetUserFilePath(&options), want);
    // A key that is present but empty counts as not set; otherwise callers would get an empty path
    // instead of the default folder.
    store.WriteString("PATH", "USERFILE", "");
    EXPECT_EQ(GetUserFilePath(&options), want);
    EXPECT_EQ(GetUserFilePath(nullptr), want);
}

TEST(UserOptions, SaversWriteBackAtOnce) {
    testsupport::TempDir dir;
    const std::string path = dir.File("user.ini");
    rtl::TMemIniFile store(path);
    TUserOptions options(&store);
    EXPECT_TRUE(SaveGUIStyle(&options, 120, false));
    EXPECT_TRUE(SaveFontSize(&options, 122, 11));

    // A second store opened on the same path sees only what is in the file. The test never asks
    // the first store to save, so the values found here were written by the savers themselves.
    const rtl::TMemIniFile back(path);
    EXPECT_FALSE(back.ReadBool("GUIStyle", "120", true));
    EXPECT_EQ(back.ReadInteger("FontSize", "122", 0), 11);
    // Saving the font size of module 122 must not create an entry for module 120.
    EXPECT_FALSE(back.ValueExists("FontSize", "120"));
}

TEST(UserOptions, SaversReportAMissingStoreOrAFailedWriteBack) {
    TUserOptions none;
    EXPECT_FALSE(SaveGUIStyle(&none, 120, true));
    EXPECT_FALSE(SaveFontSize(nullptr, 120, 9));

    testsupport::TempDir dir;
    // The parent folder does not exist, so the value can be set in memory but the write to disk
    // fails, and the saver reports that with false.
    rtl::TMemIniFile store(dir.File("missing-folder/user.ini"));
    TUserOptions options(&store);
    EXPECT_FALSE(SaveGUIStyle(&options, 120, false));
    EXPECT_FALSE(GetGUIStyle(&options, 120)); // kept in memory all the same
}

// The new mode is visible through the options at once, while the file keeps its old bytes. The
// whole file is compared, so a rewrite with the same value but another layout would fail too.
TEST(ProjectOptions, SetQtyInputModeDoesNotWriteBack) {
    testsupport::TempDir dir;
    const std::string path = dir.File("project.ini");
    rtl::WriteFileAtomic(path, "[BQ]\nQtyInputMode=0\n");
    rtl::TMemIniFile store(path);
    TProjectOptions options(&store);
    SetQtyInputMode(&options, 1);
    EXPECT_EQ(GetQtyInputMode(&options), 1);
    EXPECT_EQ(rtl::ReadFileBytes(path), "[BQ]\nQtyInputMode=0\n");

    TProjectOptions none;
    SetQtyInputMode(&none, 1); // nothing to write into
    SetQtyInputMode(nullptr, 1);
    // The two calls before had no store to change, so the accessor still answers its default of 0.
    EXPECT_EQ(GetQtyInputMode(&none), 0);
}
