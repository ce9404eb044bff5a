/*
 * Passes additional fees to the measure items module and checks that they survive reopening the
 * project, that an empty list removes them, and that nothing is kept when no project is attached.
 */
#include "siblings/MeasureItems.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

namespace {

// The three shares differ, so swapped fields would show, and they add up to 100: 40 + 35.5 + 24.5.
iodata::TAddiFeeRec Fee(const char* code, const char* name, double rate) {
    iodata::TAddiFeeRec r;
    r.Code = code;
    r.Name = name;
    r.Kind = 2;
    r.Rate = rate;
    r.LabourRate = 40;
    r.MaterialRate = 35.5;
    r.MachineRate = 24.5;
    return r;
}

TEST(MeasureItems, ForwardedFeesAreKeptInTheProjectAndClearedByAnEmptyList) {
    siblingtest::TProject project;
    siblings::TMeasureItemsMod measure;
    measure.SetIoModule(project.io.get());
    EXPECT_EQ(measure.GetModuleID(), 122);

    measure.ApplyAddiFees({Fee("ZJF-0", "夜间\t施工增加费", 2.5)});
    project.Reopen();
    // The module is given the project's I/O object again after reopening, so the fees read next
    // come from what was stored.
    measure.SetIoModule(project.io.get());
    EXPECT_EQ(measure.Reload("", "", false), 1);
    ASSERT_EQ(measure.LoadedFees().size(), 1u);
    const auto& f = measure.LoadedFees()[0];
    EXPECT_EQ(f.Code, "ZJF-0");
    // The tab in the name comes back as a space.
    EXPECT_EQ(f.Name, "夜间 施工增加费");
    EXPECT_EQ(f.Kind, 2);
    EXPECT_DOUBLE_EQ(f.Rate, 2.5);
    EXPECT_DOUBLE_EQ(f.LabourRate, 40);
    EXPECT_DOUBLE_EQ(f.MaterialRate, 35.5);
    EXPECT_DOUBLE_EQ(f.MachineRate, 24.5);
    EXPECT_EQ(measure.ReloadCount(), 1);

    measure.ApplyAddiFees({});
    EXPECT_TRUE(measure.AddiFees().empty());
    // No reload is called in between, so applying an empty list must clear the loaded fees as
    // well.
    EXPECT_TRUE(measure.LoadedFees().empty());
}

TEST(MeasureItems, WithoutAProjectNothingIsKept) {
    siblings::TMeasureItemsMod measure;
    measure.ApplyAddiFees({Fee("ZJF-0", "A", 1)});
    EXPECT_TRUE(measure.AddiFees().empty());
    EXPECT_EQ(measure.Reload("", "", true), 1);
}

} // namespace
