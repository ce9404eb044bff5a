/*
 * Checks that named text and number variables live in the project file and not in the module
 * object. A TProjectVarsMod has to be given an io module through SetIoModule before it can store
 * anything. GetVarText leaves its output argument alone when the key is not found, so several
 * tests preload that argument with a marker text.
 */
#include "siblings/ProjectVariables.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

namespace {

using siblings::TProjectVarsMod;

TEST(ProjectVariables, StoredInTheProjectFileAndReadAfterReopening) {
    siblingtest::TProject project;
    {
        TProjectVarsMod vars;
        vars.SetIoModule(project.io.get());
        ASSERT_TRUE(vars.SetVarText("WJBZMB", "招标控制价"));
        ASSERT_TRUE(vars.SetVarText("DQLB", "一类地区"));
        ASSERT_TRUE(vars.SetVarNumber("GLFL", 12.75));
        ASSERT_TRUE(vars.SetVarText("DQLB", "二类地区")); // rewritten in place
    }
    // The writing module is already destroyed here, so the values read below cannot come from its
    // memory.
    project.Reopen();
    TProjectVarsMod vars;
    vars.SetIoModule(project.io.get());
    std::string text = "unchanged";
    vars.GetVarText("DQLB", text);
    EXPECT_EQ(text, "二类地区");
    vars.GetVarText("WJBZMB", text);
    EXPECT_EQ(text, "招标控制价");
    EXPECT_DOUBLE_EQ(vars.GetVarNumber("GLFL"), 12.75);
    EXPECT_TRUE(vars.HasVar("GLFL"));
    EXPECT_FALSE(vars.HasVar("glfl")); // keys keep their case
}

TEST(ProjectVariables, AbsentAndNonNumericVariables) {
    siblingtest::TProject project;
    TProjectVarsMod vars;
    vars.SetIoModule(project.io.get());
    ASSERT_TRUE(vars.SetVarText("BZZT", "编制中"));
    ASSERT_TRUE(vars.SetVarText("N", " 3.5 "));
    struct Case {
        const char* key;
        double number;
    };
    // Numbers are converted from the stored text: " 3.5 " gives 3.5 despite its blanks. Other
    // text, a missing key and an empty key all give 0, so a caller needs HasVar to tell a real 0
    // from an absent variable.
    for (const Case& c : {Case{"BZZT", 0}, Case{"N", 3.5}, Case{"MISSING", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.key);
        EXPECT_DOUBLE_EQ(vars.GetVarNumber(c.key), c.number);
    }
    std::string text = "kept";
    vars.GetVarText("MISSING", text);
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(vars.SetVarText("", "x"));

    ASSERT_TRUE(vars.DeleteVar("BZZT"));
    EXPECT_FALSE(vars.HasVar("BZZT"));
    // Deleting a key that is already gone still reports success.
    EXPECT_TRUE(vars.DeleteVar("BZZT"));
}

TEST(ProjectVariables, WithoutAProjectNothingIsStored) {
    TProjectVarsMod vars;
    EXPECT_FALSE(vars.SetVarText("DQLB", "x"));
    std::string text = "kept";
    vars.GetVarText("DQLB", text);
    EXPECT_EQ(text, "kept");
    EXPECT_DOUBLE_EQ(vars.GetVarNumber("DQLB"), 0);
    iodata::TIoModule closed;
    vars.SetIoModule(&closed);
    EXPECT_FALSE(vars.SetVarText("DQLB", "x"));
}

TEST(ProjectVariables, VariablesAreReadFromTheFileEachTime) {
    siblingtest::TProject project;
    TProjectVarsMod a, b;
    a.SetIoModule(project.io.get());
    b.SetIoModule(project.io.get());
    ASSERT_TRUE(a.SetVarText("WJJJYJZY", "v1"));
    std::string text;
    b.GetVarText("WJJJYJZY", text);
    EXPECT_EQ(text, "v1");
    // b overwrites what a wrote; a value remembered by a from its own write would still be v1.
    ASSERT_TRUE(b.SetVarText("WJJJYJZY", "v2"));
    a.GetVarText("WJJJYJZY", text);
    EXPECT_EQ(text, "v2");
}

} // namespace
