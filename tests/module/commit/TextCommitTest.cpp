// Names, units and the plain cells: what each stores, how unreadable integers count, and
// resource rows whose new name or unit the resource side refuses.
#include "CommitFixture.h"
#include "rtl/Convert.h"

using namespace committest;

namespace {

// Edits text, number and flag cells and checks that the item in memory and the record in the
// project file agree afterwards. Plain cells are written directly, and unreadable input either
// falls back to a fixed value or is refused, depending on the column. Names and units of resource
// rows first pass through OnResRenamed, whose answer decides whether name, unit and code change
// together or not at all. That handler must therefore be set before the edit.
class TextCommit : public ::testing::Test, public CommitBill {};

TEST_F(TextCommit, PlainCellsStoreWhatTheyRead) {
    struct Case {
        int column;
        const char* typed;
        // Turns the field under test into text, so that one table can cover strings, numbers and
        // flags.
        std::function<std::string(const TBQItem&)> stored;
        const char* want;
    };
    // Unreadable input is treated per column. A serial or sum type falls back to 0 and a position
    // kind to -2, all replacing the old value, while a ceiling price keeps its old 9. Spaces
    // around a serial are ignored, so " 7 " is read as 7.
    const std::vector<Case> cases = {
        {col::DefSeq, "1.2", [](const TBQItem& i) { return i.DefSeq; }, "1.2"},
        {col::AttrStr, "C30 混凝土", [](const TBQItem& i) { return i.AttrText; }, "C30 混凝土"},
        {col::Remark, "见图", [](const TBQItem& i) { return i.Remark; }, "见图"},
        {col::HighestPrice, "12.5", [](const TBQItem& i) { return rtl::FloatToStr(i.HighestPrice); }, "12.5"},
        // A ceiling that is no number is refused: the old one stays.
        {col::HighestPrice, "abc", [](const TBQItem& i) { return rtl::FloatToStr(i.HighestPrice); }, "9"},
        {col::PrimaryBQ, "true", [](const TBQItem& i) { return std::string(i.PrimaryBQ ? "yes" : "no"); },
         "yes"},
        {col::PrimaryBQ, "False", [](const TBQItem& i) { return std::string(i.PrimaryBQ ? "yes" : "no"); },
         "no"},
        {col::CodeSeq, " 7 ", [](const TBQItem& i) { return std::to_string(i.CodeSeq); }, "7"},
        {col::CodeSeq, "x", [](const TBQItem& i) { return std::to_string(i.CodeSeq); }, "0"},
        {col::PosKind, "2", [](const TBQItem& i) { return std::to_string(i.PosKind); }, "2"},
        {col::PosKind, "章", [](const TBQItem& i) { return std::to_string(i.PosKind); }, "-2"},
        {col::SumType, "4", [](const TBQItem& i) { return std::to_string(i.SumType); }, "4"},
        {col::SumType, "?", [](const TBQItem& i) { return std::to_string(i.SumType); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " " + c.typed);
        CommitBill t;
        // The starting numbers differ from the results expected after a change: the serial 3, for
        // instance, must become 7 or 0. An edit that was silently dropped would show up.
        const std::string b = t.Add(t.root, 3, "B", [](TBQItem& i) {
            i.PosKind = 1;
            i.SumType = 1;
            i.CodeSeq = 3;
            i.HighestPrice = 9;
            i.PrimaryBQ = true;
        });
        t.Fill();
        t.Edit(b, c.column, c.typed);
        EXPECT_EQ(c.stored(*t.Item(b)), c.want);
        EXPECT_EQ(c.stored(*t.Stored(b)), c.want);
    }
}

TEST_F(TextCommit, CeilingAndSerialCellsShowTheStoredValue) {
    man.ShowCodeSerial = true;
    const std::string b = Add(root, 3, "B", [](TBQItem& i) { i.LibCode = "B"; });
    Fill();
    Edit(b, col::HighestPrice, "12.345");
    // The cell shows two decimals, so 12.345 appears as 12.35.
    EXPECT_EQ(Cell(b, col::HighestPrice), "12.35");
    // Editing the serial also has to refresh another cell, the code: "B" followed by 7 in three
    // digits. This depends on ShowCodeSerial and on the item having a LibCode.
    Edit(b, col::CodeSeq, "7");
    EXPECT_EQ(Cell(b, col::Code), "B007");
}

TEST_F(TextCommit, ANameOrUnitEqualToTheStoredOneChangesNothing) {
    const std::string b = Add(root, 3, "B", With(Name("m3"), Unit("m3")));
    Fill();
    Edit(b, col::Unit, "m3");
    // Has to be checked before the edits below, which do change the record and leave undo steps.
    EXPECT_FALSE(bill.module.CanUndo());
    // A unit equal to the name is a unit like any other.
    Edit(b, col::Name, "t");
    Edit(b, col::Unit, "t");
    EXPECT_EQ(Stored(b)->Name, "t");
    EXPECT_EQ(Stored(b)->Unit, "t");
}

TEST_F(TextCommit, ADivisionNameIsAnnounced) {
    const std::string d = Add(root, 1, "D", Name("土方"));
    const std::string b = Add(d, 3, "B", Name("挖土"));
    Fill();
    std::vector<TdxTreeListNode*> renamed;
    man.OnBranchRenamed = [&](quantor::TBQTreeMan*, TdxTreeListNode* row) { renamed.push_back(row); };
    // A bill item's new name is stored without an announcement, so the list must end up holding
    // the division's row alone.
    Edit(b, col::Name, "挖沟槽");
    Edit(d, col::Name, "土石方");
    EXPECT_EQ(renamed, std::vector<TdxTreeListNode*>{Row(d)});
    EXPECT_EQ(Stored(d)->Name, "土石方");
    EXPECT_EQ(Stored(b)->Name, "挖沟槽");
}

// The resource side decides whether a resource row may take a new name or unit: a refusal
// leaves the item, the cell and the project file with the old value.
TEST_F(TextCommit, AResourceRowIsRenamedOnlyWhenTheResourceSideAgrees) {
    struct Case {
        int kind;
        int column;
        const char* typed;
        bool ok;
        const char* name;
        const char* unit;
        const char* code;
    };
    // Agreement brings the new code C002 along with the new name or unit. After a refusal all
    // three fields keep their old values, including the one that was typed.
    const std::vector<Case> cases = {
        {6, col::Name, "钢筋|HRB400", true, "钢筋|HRB400", "t", "C002"},
        {6, col::Name, "钢筋|HRB400", false, "钢筋|HPB300", "t", "C001"},
        {6, col::Unit, "kg", false, "钢筋|HPB300", "t", "C001"},
        {8, col::Unit, "kg", true, "钢筋|HPB300", "kg", "C002"},
        {8, col::Name, "盘条", false, "钢筋|HPB300", "t", "C001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.typed + (c.ok ? " taken" : " refused"));
        CommitBill t;
        const std::string b = t.Add(t.root, 3, "B");
        const std::string r = t.Add(b, 5, "A1-1");
        // A main-material row, kind 8, is placed under the norm item because its rename is
        // reported with that item's ID. A kind 6 row hangs directly under the bill item and is
        // reported with its own.
        const std::string s =
            t.Add(c.kind == 8 ? r : b, c.kind, "C001", With(Name("钢筋|HPB300"), Unit("t")));
        t.Fill();
        std::vector<std::string> asked;
        t.man.OnResRenamed = [&](TBQItem* item, const std::string& code, const std::string& name,
                                 const std::string& spec, const std::string& unit, std::string& newCode,
                                 bool& ok) {
            asked.push_back(item->ID + "|" + code + "|" + name + "|" + spec + "|" + unit);
            // Filled in even when the answer is no, so the cases expecting C001 show that the new
            // code is ignored after a refusal.
            newCode = "C002";
            ok = c.ok;
        };
        t.Edit(s, c.column, c.typed);
        // Stops the test if the handler was not called exactly once, since asked[0] is read next.
        ASSERT_EQ(asked.size(), 1u);
        // A main-material row is renamed through its norm item.
        EXPECT_EQ(asked[0].substr(0, asked[0].find('|')), c.kind == 8 ? r : s);
        // Held in a named variable because the loop below works with its raw pointer.
        const std::unique_ptr<TBQItem> stored = t.Stored(s);
        for (const TBQItem* item : {t.Item(s), stored.get()}) {
            EXPECT_EQ(item->Name, c.name);
            EXPECT_EQ(item->Unit, c.unit);
            EXPECT_EQ(item->Code, c.code);
        }
        EXPECT_EQ(t.Cell(s, col::Name), c.name);
        EXPECT_EQ(t.Cell(s, col::Unit), c.unit);
        EXPECT_EQ(t.Cell(s, col::Code), c.code);
    }
}

TEST_F(TextCommit, TheNameIsSplitIntoNameAndSpecification) {
    const std::string b = Add(root, 3, "B");
    const std::string s = Add(b, 6, "C001", Name("钢筋"));
    Fill();
    std::string seen;
    man.OnResRenamed = [&](TBQItem*, const std::string&, const std::string& name, const std::string& spec,
                           const std::string&, std::string&, bool&) { seen = name + "/" + spec; };
    Edit(s, col::Name, "水泥|P.O 42.5|袋装");
    // Only the first bar separates name from specification; later bars stay in the specification.
    // A name without a bar, like the one typed next, gives an empty specification.
    EXPECT_EQ(seen, "水泥/P.O 42.5|袋装");
    Edit(s, col::Name, "砂");
    EXPECT_EQ(seen, "砂/");
}

} // namespace
