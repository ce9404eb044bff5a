// The bill tree manager's state: modes and permissions, number formats and rounding,
// options, the root and the lookups.
#include "BillFixture.h"
#include "frame/AppOption.h"
#include "rtl/IniFile.h"
#include "support/FakeSiblings.h"
#include "tree/BQTreeMan.h"

using namespace quantor;
using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

namespace {

// Bundles the four permission flags into one value, so a case states them together and a single
// EXPECT_EQ checks them. The defaulted comparison covers every field, so a flag added here is
// compared without further edits.
struct Permissions {
    bool branches, bqs, rations, underBranch;
    bool operator==(const Permissions&) const = default;
};
// Lets gtest print a mismatch as named flags. It has to stay in the namespace of Permissions,
// because gtest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Permissions& p) {
    return os << "branches " << p.branches << " bqs " << p.bqs << " rations " << p.rations << " underBranch "
              << p.underBranch;
}
Permissions PermissionsOf(const TBQTreeMan& m) {
    return {m.CanEditBranches, m.CanEditBQs, m.CanEditRations, m.RationUnderBranch};
}

// Each case replays its setter calls in order on a fresh manager. The order matters because the
// two setters write the same flags.
TEST(BQTreeManModesTest, ModeSettersDecideThePermissions) {
    struct Step {
        char setter; // 'p' pricing mode, 't' tender state
        int value;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Permissions expected;
    };
    // Pricing mode 0 alone opens branches, items and rations, but after tender state 2 it gives
    // {false, false, true, false}: setting the pricing mode applies the stored tender state again.
    // Tender state 0 in turn leaves the norm method's locks in place, as the row with {'p', 1},
    // {'t', 0} shows.
    const Case cases[] = {
        {"fresh", {}, {true, true, true, false}},
        {"norm method", {{'p', 1}}, {true, false, true, true}},
        {"bill method, no tender", {{'p', 0}}, {true, true, true, false}},
        {"inviting", {{'t', 1}}, {true, true, false, false}},
        {"bidding", {{'t', 2}}, {false, false, true, false}},
        {"bill method keeps the bidding locks", {{'t', 2}, {'p', 0}}, {false, false, true, false}},
        {"norm method then tender 0", {{'p', 1}, {'t', 0}}, {true, false, true, true}},
        {"norm method then bill method", {{'p', 1}, {'p', 0}}, {true, true, true, false}},
        {"unknown tender state keeps permissions", {{'t', 2}, {'t', 7}}, {false, false, true, false}},
        {"unknown pricing mode reapplies the tender state", {{'t', 1}, {'p', 4}}, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        TBQTreeMan m(nullptr, nullptr);
        for (const Step& s : c.steps) {
            // The casts let the table feed in numbers such as 4 and 7, which the cases treat as
            // unknown modes.
            if (s.setter == 'p')
                m.SetPricingMode(static_cast<TPricingMode>(s.value));
            else
                m.SetTenderState(static_cast<TTenderState>(s.value));
        }
        EXPECT_EQ(PermissionsOf(m), c.expected) << c.what;
    }
}

TEST(BQTreeManModesTest, InvitingCollapsesTheDivisionsButNotTheRoot) {
    treetest::ProjectBill bill;
    const std::string root = bill.AddRoot();
    const std::string d1 = bill.Add(root, 1, "D1");
    const std::string b1 = bill.Add(d1, 3, "B1");
    bill.Add(b1, 5, "R1");
    const std::string d2 = bill.Add(root, 1, "D2");
    bill.Add(d2, 3, "B2");
    bill.Load();
    TdxTreeList grid(nullptr);
    treetest::AddBillColumns(grid, quantor::bqcol::BillColumnCount);
    TBQTreeMan m(bill.tree.get(), &grid);
    ASSERT_TRUE(m.FillTree());
    // Everything is opened first. Otherwise a row that had simply never been expanded would pass
    // the check below without the tender state doing anything.
    grid.FullExpand();

    m.SetTenderState(1);
    TdxTreeListNode* rootRow = grid.Items(0);
    EXPECT_TRUE(rootRow->Expanded());
    // The absolute index runs through rows at every depth, so items and rations are checked along
    // with the divisions. The root is skipped because it has to stay open.
    for (int i = 0; i < grid.AbsoluteCount(); ++i) {
        TdxTreeListNode* row = grid.AbsoluteItems(i);
        if (row == rootRow) continue;
        EXPECT_FALSE(row->Expanded()) << row->Strings(quantor::bqcol::Code);
    }
}

TEST(BQTreeManFormatTest, FreshManagerFormatsRatesOnlyAfterRateDigitsAreSet) {
    TBQTreeMan m(nullptr, nullptr);
    EXPECT_EQ(m.FormatRate(12.5), "");
    // The digits are already 0 on a fresh manager, so this call returns without building a format
    // and rates still come out as empty text.
    m.SetRateDigits(0);
    EXPECT_EQ(m.FormatRate(12.5), "") << "setting 0 again changes nothing";
    m.SetRateDigits(1);
    EXPECT_EQ(m.FormatRate(12.54), "12.5");
    // Going back to 0 from 1 is a real change, so a format without decimals now exists and 12.6
    // becomes "13".
    m.SetRateDigits(0);
    EXPECT_EQ(m.FormatRate(12.6), "13");
}

TEST(BQTreeManFormatTest, NumbersThroughTheFormatsOfTheirKind) {
    TBQTreeMan m(nullptr, nullptr);
    // Rates have no format until their digits change, so the 'r' rows need this call. The other
    // kinds are used with the digits a fresh manager has.
    m.SetRateDigits(2);
    struct Case {
        char kind; // p price, t total, q quantity, r rate
        double x;
        const char* text;
    };
    // Exact zero gives empty text, and -0.0 counts as zero because it compares equal to it. A tiny
    // value such as 1e-9 is not zero, so it goes through the format and shows as "0.00".
    const Case cases[] = {
        {'p', 0, ""},
        {'t', 0, ""},
        {'q', 0, ""},
        {'r', 0, ""},
        {'p', -0.0, ""},
        {'p', 3.14159, "3.14"},
        {'t', 1234.5, "1234.50"},
        {'q', 2.0004, "2.000"},
        {'q', 0.0005, "0.001"},
        {'r', 3.5, "3.50"},
        {'p', -2.345, "-2.35"},
        {'t', 1e-9, "0.00"},
    };
    for (const Case& c : cases) {
        const std::string text = c.kind == 'p'   ? m.FormatPrice(c.x)
                                 : c.kind == 't' ? m.FormatTotal(c.x)
                                 : c.kind == 'q' ? m.FormatQty(c.x)
                                                 : m.FormatRate(c.x);
        EXPECT_EQ(text, c.text) << c.kind << " " << c.x;
    }
    // Setting the digits rewrites the format string itself: 4 digits give "%.4f", and 1.23456 then
    // prints as "1.2346".
    m.SetPriceDigits(4);
    m.SetQtyDigits(0);
    EXPECT_EQ(m.PriceFormat, "%.4f");
    EXPECT_EQ(m.FormatPrice(1.23456), "1.2346");
    EXPECT_EQ(m.FormatQty(2.7), "3");
}

// The formats are public strings that can be assigned directly, so they may hold something that
// does not fit one floating-point number. FormatPrice absorbs the failure and answers "0", while
// FormatTotal lets the exception through to the caller.
TEST(BQTreeManFormatTest, BrokenFormatGivesZeroForPricesOnly) {
    TBQTreeMan m(nullptr, nullptr);
    for (const char* format : {"%s", "%d", "%.f", "%.99f", "abc"}) {
        m.PriceFormat = format;
        m.TotalFormat = format;
        EXPECT_EQ(m.FormatPrice(1.5), "0") << format;
        EXPECT_THROW(m.FormatTotal(1.5), std::exception) << format;
    }
}

TEST(BQTreeManFormatTest, RoundingByKindAndWithoutRounding) {
    TBQTreeMan m(nullptr, nullptr);
    m.SetRateDigits(1);
    // The double nearest to 1.005 lies slightly below it, so scaling by 100 and rounding naively
    // could give 1.00. The expected 1.01 pins down rounding by the decimal value as written.
    EXPECT_DOUBLE_EQ(m.RoundPrice(1.005), 1.01);
    EXPECT_DOUBLE_EQ(m.RoundTotal(2.344), 2.34);
    EXPECT_DOUBLE_EQ(m.RoundQty(1.23456), 1.235);
    EXPECT_DOUBLE_EQ(m.RoundRate(4.26), 4.3);
    // RoundTotalTo delivers its result through the first argument, so the variable starts at 0 to
    // show that it was written.
    double out = 0;
    m.RoundTotalTo(out, 7.777);
    EXPECT_DOUBLE_EQ(out, 7.78);
    // With this flag set the rounding calls return their argument unchanged, whatever digits are
    // configured.
    m.NoRounding = true;
    EXPECT_DOUBLE_EQ(m.RoundPrice(1.005), 1.005);
    EXPECT_DOUBLE_EQ(m.RoundQty(1.23456), 1.23456);
}

TEST(BQTreeManFormatTest, DerivePriceByUnitPriceMode) {
    struct Case {
        int mode;
        double quantity, value, price;
    };
    // Mode 0 takes the value itself as the price and ignores the quantity. Mode 1 divides and
    // rounds to the price digits, so 10 / 3 gives 3.33, and a zero or negative quantity gives 0
    // instead of a division. Mode 2 gives 0.
    const Case cases[] = {
        {0, 3, 10, 10}, {0, 0, 10, 10}, {1, 3, 10, 3.33}, {1, 0, 10, 0}, {1, -2, 10, 0}, {2, 3, 10, 0},
    };
    for (const Case& c : cases) {
        TBQTreeMan m(nullptr, nullptr);
        m.UnitPriceMode = c.mode;
        EXPECT_DOUBLE_EQ(m.DerivePrice(c.quantity, c.value), c.price) << c.mode << " " << c.quantity;
    }
}

TEST(BQTreeManBindingTest, OptionsAndSiblingsAreStored) {
    TBQTreeMan m(nullptr, nullptr);
    testsupport::FakeFeeCalc fee;
    testsupport::FakeLibrary library;
    testsupport::FakeResSum resSum;
    m.SetFeeIntf(&fee);
    m.SetLibraryIntf(&library);
    m.SetResSumModule(&resSum);
    EXPECT_EQ(m.FeeIntf, &fee);
    EXPECT_EQ(m.LibraryIntf, &library);
    EXPECT_EQ(m.ResSumModule, &resSum);
    // The fakes log the calls made on them, so empty logs prove that the setters store the
    // pointers without using the siblings.
    EXPECT_TRUE(fee.Calls.empty() && library.Calls.empty() && resSum.Calls.empty());

    // Without options both main-resource flags are on, the opposite of what an empty store yields
    // below.
    m.SetOptions(nullptr);
    EXPECT_TRUE(m.MainResAsChild);
    EXPECT_TRUE(m.MainResAsXHL);
    // The store is declared before the options because they keep working on it: the key written
    // further down is seen through the same options object.
    rtl::TMemIniFile store;
    TProjectOptions options(&store);
    m.SetOptions(&options);
    EXPECT_EQ(m.Options, &options);
    EXPECT_FALSE(m.MainResAsChild) << "a store without the keys gives the options' defaults";
    EXPECT_FALSE(m.MainResAsXHL);
    store.WriteInteger("MainRes", "AsChild", 1);
    // Passing the same pointer again is not skipped. The flags are read anew, which is how the
    // written key reaches MainResAsChild.
    m.SetOptions(&options);
    EXPECT_TRUE(m.MainResAsChild);
    EXPECT_FALSE(m.MainResAsXHL);
}

// Overriding GetVarValue shows that the calculation-base parser is wired to the virtual method of
// the manager. The name arrives in upper case, and with the answer 4 the expression gives 4 * 2 +
// 1 = 9.
TEST(BQTreeManBindingTest, CalculationBaseParserAsksTheManagerForNames) {
    class Man : public TBQTreeMan {
    public:
        using TBQTreeMan::TBQTreeMan;
        std::vector<std::string> Names;
        void GetVarValue(double& value, bool&, const std::string& name) override {
            Names.push_back(name);
            value = 4;
        }
    };
    Man m(nullptr, nullptr);
    double value = 0;
    EXPECT_TRUE(m.Parser->Calc("rgf*2+1", value));
    EXPECT_DOUBLE_EQ(value, 9);
    EXPECT_EQ(m.Names, std::vector<std::string>{"RGF"});
    // Here the name counts as 0, so the result is 0 * 2 + 1 = 1, and the unchanged size of Names
    // confirms that the manager was not asked.
    EXPECT_TRUE(m.QtyParser->Calc("rgf*2+1", value)) << "the quantity parser has no variable event";
    EXPECT_DOUBLE_EQ(value, 1);
    EXPECT_EQ(m.Names.size(), 1u);
    EXPECT_EQ(m.NewResourceCode(true), "") << "no resource-summary table";
}

TEST(BQTreeManBindingTest, FilledManagerTakesItsTablesAndDrawsResourceCodesFromTheSummary) {
    treetest::ProjectBill bill;
    bill.AddRoot();
    bill.Load();
    TdxTreeList grid(nullptr);
    treetest::AddBillColumns(grid, quantor::bqcol::BillColumnCount);
    TBQTreeMan m(bill.tree.get(), &grid);
    // The module is handed over before FillTree, and the tables are checked after it.
    m.SetIoModule(&bill.module);
    ASSERT_TRUE(m.FillTree());
    EXPECT_EQ(m.ItemTable, bill.table);
    ASSERT_NE(m.ResSumTable, nullptr);
    const std::string equipment = m.NewResourceCode(true);
    const std::string material = m.NewResourceCode(false);
    // Searching with rfind from position 0 can match only at the start, so this is a prefix test.
    // The rest of the code is left open.
    EXPECT_EQ(equipment.rfind("SB", 0), 0u) << equipment;
    EXPECT_EQ(material.rfind("ZC", 0), 0u) << material;
}

// root
//   D1 (1)
//     B1 (3)
//       C1 (4)
//         R1 (5)
//       R2 (5)
//   D2 (1)
//     S2 (2)
//       B2 (3)
class BQTreeManLookupTest : public ::testing::Test {
protected:
    // The order of the steps counts: columns before rows, parents before children because each Add
    // needs the parent's ID, and all items saved before Load reads the table. FillTree comes last
    // and creates the rows that Row() looks up.
    BQTreeManLookupTest() : grid(nullptr), man(bill.tree.get(), &grid) {
        treetest::AddBillColumns(grid, quantor::bqcol::BillColumnCount);
        root = bill.AddRoot();
        d1 = bill.Add(root, 1, "D1");
        b1 = bill.Add(d1, 3, "B1");
        c1 = bill.Add(b1, 4, "C1");
        r1 = bill.Add(c1, 5, "R1");
        r2 = bill.Add(b1, 5, "R2");
        d2 = bill.Add(root, 1, "D2");
        s2 = bill.Add(d2, 2, "S2");
        b2 = bill.Add(s2, 3, "B2");
        bill.Load();
        EXPECT_TRUE(man.FillTree());
    }
    // Follows the link from the bill node to its grid row. The ID must belong to a loaded item,
    // since the node is dereferenced directly.
    TdxTreeListNode* Row(const std::string& id) {
        return static_cast<TdxTreeListNode*>(bill.Node(id)->GridRow);
    }
    // The manager is built from pointers to the tree and the grid, so both are declared before it.
    // Members are destroyed in reverse order, so the manager also goes first.
    treetest::ProjectBill bill;
    TdxTreeList grid;
    TBQTreeMan man;
    std::string root, d1, b1, c1, r1, r2, d2, s2, b2;
};

TEST_F(BQTreeManLookupTest, RootIsFoundByItsParentKey) {
    EXPECT_EQ(man.RootNode, bill.Node(root));
    EXPECT_EQ(man.RootRow.Get(), grid.Items(0));
    EXPECT_EQ(man.RootItem, bill.Item(root));
    // The remembered root is wiped so that the getters have to search for it again.
    man.RootNode = nullptr;
    man.RootRow.Reset();
    man.RootItem = nullptr;
    EXPECT_EQ(man.GetRootItem(), bill.Item(root)) << "located lazily";
    EXPECT_EQ(man.GetRootIoNode(), bill.Node(root));
    EXPECT_EQ(man.GetRootDxNode(), grid.Items(0));
}

TEST_F(BQTreeManLookupTest, NoRootWhenNoTopRowHoldsIt) {
    TdxTreeList other(nullptr);
    treetest::AddBillColumns(other, quantor::bqcol::BillColumnCount);
    // The bill tree is loaded and has a root, but this manager's grid has no rows. The lookup goes
    // through the top rows, so the root item is not found either.
    TBQTreeMan m(bill.tree.get(), &other);
    EXPECT_EQ(m.GetRootDxNode(), nullptr) << "the grid is not built";
    EXPECT_EQ(m.GetRootItem(), nullptr);
}

TEST_F(BQTreeManLookupTest, FindAncestorOfKind) {
    struct Case {
        std::string from;
        int kind;
        std::string found; // empty: none
    };
    // The search begins at the node itself, so R1 with kind 5 finds R1. It goes upward only: R2
    // with kind 4 finds nothing, because C1 is its sibling. A missing level is not replaced by a
    // nearby one, so B1 under D1 has no ancestor of kind 2.
    const Case cases[] = {
        {r1, 3, b1}, {r1, 4, c1}, {r1, 5, r1}, {r1, 1, d1}, {r1, 0, root}, {r2, 4, ""},
        {b2, 2, s2}, {b2, 1, d2}, {s2, 3, ""}, {d1, 2, ""}, {b1, 2, ""},
    };
    for (const Case& c : cases) {
        iodata::TIoMemNode* found = TBQTreeMan::FindAncestorOfKind(bill.Node(c.from), c.kind);
        EXPECT_EQ(found, c.found.empty() ? nullptr : bill.Node(c.found))
            << bill.Item(c.from)->Code << " kind " << c.kind;
    }
    EXPECT_EQ(TBQTreeMan::FindAncestorOfKind(nullptr, 1), nullptr);
}

TEST_F(BQTreeManLookupTest, SelectedRowsWithTheirDescendantsOnce) {
    // R2 is selected before its parent B1, so it is reached twice: by its own selection and as a
    // descendant of B1. It keeps its first place in the list and is not added again.
    Row(r2)->SetSelected(true);
    Row(b1)->SetSelected(true);
    Row(d2)->SetSelected(true);
    // The list starts with the root row in it. The row is absent from the expected result, so the
    // call replaces old contents.
    std::vector<TdxTreeListNode*> list{grid.Items(0)};
    TBQTreeMan::CollectSelectedWithChildren(&grid, list);
    std::vector<std::string> codes;
    for (auto* row : list)
        codes.push_back(row->Strings(quantor::bqcol::Code));
    EXPECT_EQ(codes, (std::vector<std::string>{"R2", "B1", "C1", "R1", "D2", "S2", "B2"}));
}

TEST_F(BQTreeManLookupTest, FocusedKindOfTheItemOrOfThePendingRow) {
    EXPECT_EQ(man.GetFocusedKind(), -1);
    man.FocusedRow = Row(b1);
    man.FocusedItem = bill.Item(b1);
    EXPECT_EQ(man.GetFocusedKind(), 3);
    // A pending row has no item behind it yet, so its kind can come only from the Kind cell. This
    // is why FocusedItem is cleared below.
    TdxTreeListNode* pending = Row(b1)->AddChild();
    pending->SetValues(quantor::bqcol::Kind, 5);
    man.PendingRow = pending;
    man.FocusedRow = pending;
    man.FocusedItem = nullptr;
    EXPECT_EQ(man.GetFocusedKind(), 5);
}

TEST_F(BQTreeManLookupTest, SwitchingToSingleListClearsTheLowerList) {
    TdxTreeList detail(nullptr);
    treetest::AddBillColumns(detail, quantor::bqcol::DetailColumnCount);
    man.SetDetailTreeList(&detail);
    // The field is set directly to reach the two-list state, so that the first SetSingleList call
    // finds its value already in place.
    man.SingleList = false;
    TdxTreeListNode* row = detail.Add();
    row->SetData(bill.Node(r2));
    // The node's row link is pointed at the lower list, so that clearing the list has a link to
    // undo.
    bill.Node(r2)->GridRow = row;
    TdxTreeListNode* pending = detail.Add();
    man.PendingRow = pending;

    man.SetSingleList(false);
    EXPECT_EQ(detail.Count(), 2) << "no change, nothing done";
    man.SetSingleList(true);
    EXPECT_TRUE(man.SingleList);
    EXPECT_EQ(detail.Count(), 0);
    // Unlinked from the lower list (the bill grid may show the node again).
    auto* shown = static_cast<TdxTreeListNode*>(bill.Node(r2)->GridRow);
    EXPECT_TRUE(shown == nullptr || shown->Owner() != &detail);
    // The pending row lived in the lower list, so its reference has to be dropped together with
    // the rows.
    EXPECT_TRUE(man.PendingRow.Empty());
}

} // namespace
