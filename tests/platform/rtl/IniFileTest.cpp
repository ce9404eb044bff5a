/*
 * Checks the INI store, which keeps sections and keys in memory and touches the disk only when
 * built from a path and when UpdateFile runs. Reads take a default that is returned for a missing
 * or unparsable value, so a read does not fail on bad text.
 */
#include "rtl/IniFile.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using rtl::TMemIniFile;

TEST(IniFile, RoundTripKeepsOrderAndValues) {
    testsupport::TempDir dir;
    const std::string path = dir.File("opt.ini");
    {
        // The inner scope ends this object, so the values read below can only come from the file.
        TMemIniFile ini(path);
        ini.WriteString("GUIStyle", "120", "1");
        ini.WriteInteger("Precision", "Total", 2);
        ini.WriteFloat("LABOR", "PRICE", 58.5);
        ini.WriteBool("Decomp", "Mate", true);
        ini.WriteString("RootCaption", "120", "单位工程");
        ini.UpdateFile();
    }
    TMemIniFile back(path);
    EXPECT_EQ(back.ReadSections(),
              (std::vector<std::string>{"GUIStyle", "Precision", "LABOR", "Decomp", "RootCaption"}));
    // The defaults in these reads differ from the written values, so a failed read cannot pass
    // unnoticed.
    EXPECT_EQ(back.ReadInteger("Precision", "Total", 3), 2);
    EXPECT_DOUBLE_EQ(back.ReadFloat("LABOR", "PRICE", 0), 58.5);
    EXPECT_TRUE(back.ReadBool("Decomp", "Mate", false));
    EXPECT_EQ(back.ReadString("RootCaption", "120", ""), "单位工程");
}

TEST(IniFile, SectionsAndKeysIgnoreCase) {
    TMemIniFile ini;
    ini.SetText("[Precision]\nTotal=4\n");
    EXPECT_EQ(ini.ReadInteger("PRECISION", "total", 3), 4);
    ini.WriteInteger("precision", "TOTAL", 5);
    // One key means the write replaced Total and did not add TOTAL beside it.
    EXPECT_EQ(ini.ReadSection("Precision").size(), 1u);
    EXPECT_EQ(ini.ReadInteger("Precision", "Total", 3), 5);
}

TEST(IniFile, DefaultsForMissingOrUnreadableValues) {
    struct Case {
        const char* text;
        int wantInt;
        double wantFloat;
        bool wantBool;
    };
    const Case cases[] = {
        {"[S]\n", 7, 1.5, true},         // missing keys
        {"[S]\nK=abc\n", 7, 1.5, true},  // not a number
        {"[S]\nK=12\n", 12, 12.0, true}, // plain integer
        {"[S]\nK=0\n", 0, 0.0, false},   // zero is False
        {"[S]\nK=2.5\n", 7, 2.5, true},  // a float is no integer
        {"[S]\nK=1,5\n", 7, 1.5, true},  // a locale comma does not parse
    };
    // The defaults 7, 1.5 and true apply per type: K=2.5 gives the default 7 as an integer but 2.5
    // as a float.
    for (const auto& c : cases) {
        TMemIniFile ini;
        ini.SetText(c.text);
        EXPECT_EQ(ini.ReadInteger("S", "K", 7), c.wantInt) << c.text;
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "K", 1.5), c.wantFloat) << c.text;
        EXPECT_EQ(ini.ReadBool("S", "K", true), c.wantBool) << c.text;
    }
}

TEST(IniFile, ReadsGb18030FileAsUtf8) {
    testsupport::TempDir dir;
    const std::string path = dir.File("gb.ini");
    const std::string utf8 = "[120]\n名称=分部分项模块\n";
    rtl::WriteFileAtomic(path, rtl::Utf8ToGb18030(utf8));
    // Makes sure the file really is not UTF-8; otherwise the read below would prove nothing about
    // the conversion.
    ASSERT_FALSE(rtl::IsValidUtf8(rtl::ReadFileBytes(path)));
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("120", "名称", ""), "分部分项模块");
    // Writes the file in UTF-8 although no value was changed, so the original encoding is not
    // kept.
    ini.UpdateFile();
    EXPECT_TRUE(rtl::IsValidUtf8(rtl::ReadFileBytes(path)));
}

TEST(IniFile, MissingFileGivesEmptyStoreBoundToPath) {
    testsupport::TempDir dir;
    // A missing file is no error; the path is remembered, and UpdateFile creates the file there.
    TMemIniFile ini(dir.File("none.ini"));
    EXPECT_FALSE(ini.SectionExists("120"));
    ini.WriteInteger("120", "open", 3);
    ini.UpdateFile();
    // A second object reads the file back, so the 3 cannot come from the memory of the first.
    EXPECT_EQ(TMemIniFile(dir.File("none.ini")).ReadInteger("120", "open", 0), 3);
}
