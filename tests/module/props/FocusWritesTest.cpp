// A focus change only shows: focusing a row, and the reload of an undo or a redo that puts
// the focus back on the step's item, write nothing to the project file. A write there would
// be a change outside every undo step, which no undo takes back and a redo overwrites.
#include "PropsFixture.h"

#include "iodata/IoModule.h"
#include "tree/BQColumns.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

namespace propstest {
namespace {

namespace col = quantor::bqcol;

struct TFocusWriteCase {
    const char* Name;
    const char* Row;
    int Column;
    const char* Text;
};

class FocusWrites : public ::testing::TestWithParam<bool> {};

TEST_P(FocusWrites, FocusingAndTheReloadOfUndoAndRedoWriteNoRow) {
    const TFocusWriteCase cases[] = {
        {"bill quantity", "B1", col::Quantity, "150"},
        {"bill quantity expression", "B2", col::Quantity, "10*2+5.5"},
        {"bill name", "B3", col::Name, "钢筋制安"},
        {"norm quantity", "N2", col::Quantity, "50"},
    };
    for (const TFocusWriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBillBuilder b;
        b.Open(GetParam());
        const std::vector<std::string> stored = Image(b).File;
        ASSERT_TRUE(b.Click(b.ID(c.Row)));
        EXPECT_EQ(Image(b).File, stored) << "focusing the row changed the file";

        ASSERT_TRUE(b.Type(b.RowOf(b.ID(c.Row)), c.Column, c.Text));
        ASSERT_TRUE(b.Io().CanUndo());
        const TBillImage after = Image(b);
        ASSERT_NE(after.File, stored);

        ASSERT_TRUE(b.Io().Undo()) << b.Io().LastError();
        EXPECT_EQ(Image(b).File, stored) << "the undo did not give the file back as it was";
        ASSERT_TRUE(b.Io().Redo()) << b.Io().LastError();
        ExpectSameImage(after, Image(b), "after the redo");
        ASSERT_TRUE(b.Io().Undo()) << b.Io().LastError();
        EXPECT_EQ(Image(b).File, stored) << "the second undo";
    }
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, FocusWrites, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("TwoGrids") : std::string("OneGrid");
                         });

} // namespace
} // namespace propstest
