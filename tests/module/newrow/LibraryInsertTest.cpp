// Rows from the libraries: norm items and resource rows at a given position, work contents,
// named divisions, the library's work contents of selected bill items, and the lookups the
// inserts use.
#include "frame/AppOption.h"
#include "iodata/ResSumTable.h"
#include "module/newrow/NewRowFixture.h"
#include "rtl/IniFile.h"
#include "support/UndoState.h"

#include <optional>

namespace newrowtest {
namespace {

using quantor::T_RatInfoRec;
using quantor::TRationInsertPos;
using testsupport::UndoStateIs;

// Checks inserts fed from the libraries by comparing several views of one bill: the node tree, the
// grid rows, the stored records and the undo state. Every test fills the grid first, because
// insert positions name live nodes and rows. Handlers set on the tree manager make the items or
// record the announcements, so a test steers an insert by setting or clearing them. The sequence
// number travels by reference through the single-row inserts: it goes up by one when an item is
// made and stays put when the insert is refused.
class LibraryInsert : public NewRowBill {
protected:
    // The default quantity 2, the library name and the extra text are read back from the stored
    // record in NodeRowAndRecordAgree, so changing them here means changing the expected values
    // there.
    static T_RatInfoRec Rec(const std::string& code, double quantity = 2) {
        T_RatInfoRec rec;
        rec.Code = code;
        rec.Library = "定额库";
        rec.Quantity = quantity;
        rec.Text = "附注";
        return rec;
    }
    // A position under B1's row: after the given child, or (none) last or first.
    TRationInsertPos UnderB1(const std::string& afterID, bool atStart = false,
                             const std::string& beforeID = {}) {
        TRationInsertPos pos;
        pos.ParentNode = bill.Node(b1);
        pos.ParentRow = RowOf(b1);
        // The tree neighbour is a node and the grid neighbour is a row, given separately. To land
        // in the same gap in both, a caller names the node before it and the row after it.
        pos.AfterNode = afterID.empty() ? nullptr : bill.Node(afterID);
        pos.BeforeRow = beforeID.empty() ? nullptr : RowOf(beforeID);
        pos.AtStart = atStart;
        return pos;
    }
    // R1 is B1's last child in the fresh bill, so the first item added lands at the end. Later
    // calls still name R1 as the neighbour and start again from number 20, because the raised
    // number is dropped with the local variable.
    iodata::TBQItem* AddAtEnd(const T_RatInfoRec& rec, const std::string& codeText = {}) {
        int seq = 20;
        iodata::TIoMemNode* node = man->AddRationRec(&grid, rec, UnderB1(r1), seq, codeText);
        return node ? node->Item() : nullptr;
    }
};

TEST_F(LibraryInsert, TopBranchIsTheLevelOneAncestorAndChildCodesAreLibraryCodes) {
    Fill();
    struct Case {
        std::string node;
        std::optional<std::string> top; // nullopt: no top branch
    };
    // The answer is an ancestor, not the node itself: R1, two levels below D1, gives D1, while D1
    // gives the root and the root gives null. B0 stands directly under the root, so its answer is
    // the root too.
    for (const Case& k :
         std::vector<Case>{{r1, d1}, {c1, d1}, {b1, d1}, {d1, root}, {b0, root}, {root, std::nullopt}}) {
        const iodata::TIoMemNode* top = TBQTreeMan::GetTopBranch(bill.Node(k.node));
        if (k.top)
            EXPECT_EQ(top, bill.Node(*k.top)) << k.node;
        else
            EXPECT_EQ(top, nullptr) << k.node;
    }
    EXPECT_TRUE(TBQTreeMan::ChildCodeExists("010101002", RowOf(d1)));
    EXPECT_FALSE(TBQTreeMan::ChildCodeExists("010201001", RowOf(d1))); // a code of another division
    // A null row answers false, so callers may ask without a parent row at hand.
    EXPECT_FALSE(TBQTreeMan::ChildCodeExists("010101002", nullptr));
}

// ---- one norm item at a position

struct PosCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    const char* after; // "C1", "R1" or ""
    bool atStart;
    // Names the row that should follow the new one in the grid; empty when no such row is given,
    // as for Last and First.
    const char* before;
    // Expected children of B1 after the insert, checked against both the tree and the grid. The
    // work content appears by its name, the norm items by their codes.
    std::vector<std::string> order;
};

class NormItemPosition : public LibraryInsert, public ::testing::WithParamInterface<PosCase> {
protected:
    // The parameter values are built before any fixture object exists, so they carry short names
    // that are turned into real IDs here. An unknown name gives an empty ID, which UnderB1 takes
    // as no neighbour.
    std::string Id(const std::string& name) const {
        return name == "C1" ? c1 : name == "R1" ? r1 : std::string();
    }
};

// The data node and the row stand at the same place, the record is stored with the number
// of the position, and the number is raised for the next item.
TEST_P(NormItemPosition, NodeRowAndRecordAgree) {
    const PosCase& k = GetParam();
    Fill();
    const int rationsBefore = man->RationCount;
    int seq = 7;
    iodata::TIoMemNode* node =
        man->AddRationRec(&grid, Rec("A1-9"), UnderB1(Id(k.after), k.atStart, Id(k.before)), seq, {});
    ASSERT_NE(node, nullptr);
    // The item keeps the number passed in, 7, as the checks below show, and the caller's variable
    // moves on to 8 for the next item.
    EXPECT_EQ(seq, 8);
    EXPECT_EQ(TreeChildren(b1), k.order);
    EXPECT_EQ(RowChildren(RowOf(b1)), k.order);
    // Follows the link both ways: the node points to its row and that row's data points back to
    // the same node.
    EXPECT_EQ(static_cast<TdxTreeListNode*>(node->GridRow)->Data(), node);
    EXPECT_EQ(man->RationCount, rationsBefore + 1);

    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Code, "A1-9");
    EXPECT_EQ(created[0].ParentID, b1);
    EXPECT_EQ(created[0].Seq, 7);
    EXPECT_EQ(created[0].Library, "定额库");
    EXPECT_EQ(created[0].SubType, 0);
    EXPECT_EQ(created[0].Resources, 1u); // one empty resource entry

    // Loads the record from the table instead of reading the node's item, so values that were set
    // but not saved would be noticed.
    auto stored = bill.table->LoadItem(node->ID());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Seq, 7);
    EXPECT_EQ(stored->SourceLib, "定额库");
    EXPECT_EQ(stored->ExtraText, "附注");
    // The record's quantity ends up as a single quantity expression whose calculated value is 2.
    ASSERT_EQ(stored->Express().GetCount(), 1u);
    EXPECT_DOUBLE_EQ(stored->Express().GetCalcValue(), 2);
}

// Between gives C1 as the node before and R1 as the row after, two descriptions of one gap. First
// has no neighbour and relies on the start flag, since an empty neighbour without that flag means
// last.
INSTANTIATE_TEST_SUITE_P(Positions, NormItemPosition,
                         ::testing::Values(PosCase{"Last", "R1", false, "", {"挖土", "A1-1", "A1-9"}},
                                           PosCase{"First", "", true, "", {"A1-9", "挖土", "A1-1"}},
                                           PosCase{"Between", "C1", false, "R1", {"挖土", "A1-9", "A1-1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryInsert, NormItemIsNotAddedWhenRefusedOrNotMade) {
    struct Case {
        const char* name;
        std::function<void(LibraryInsert&, TRationInsertPos&)> setUp;
    };
    // The cases share one bill and run in this order. The last one clears the create handler and
    // nothing puts it back, so a case added after it would be refused for that reason instead of
    // its own.
    const std::vector<Case> cases{
        {"parent without item", [](LibraryInsert&, TRationInsertPos& pos) { pos.ParentNode = nullptr; }},
        {"add refused",
         [](LibraryInsert& t, TRationInsertPos&) {
             // Refuses only query kind 1 and lets other kinds through, so the null result comes
             // from that one question.
             t.man->OnQueryAllowAdd = [](int what, bool& allow, const std::string&) { allow = what != 1; };
         }},
        {"handler makes nothing", [](LibraryInsert& t, TRationInsertPos&) { t.refuseCreate = true; }},
        {"no handler", [](LibraryInsert& t, TRationInsertPos&) { t.man->OnCreateRation.Clear(); }},
    };
    Fill();
    const std::vector<std::string> before = RowChildren(RowOf(b1));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TRationInsertPos pos = UnderB1(r1);
        k.setUp(*this, pos);
        int seq = 7;
        EXPECT_EQ(man->AddRationRec(&grid, Rec("A1-9"), pos, seq, {}), nullptr);
        // A refused insert must not use up a number; otherwise the caller's next item would leave
        // a gap.
        EXPECT_EQ(seq, 7);
        EXPECT_EQ(TreeChildren(b1), before);
        EXPECT_EQ(RowChildren(RowOf(b1)), before);
        // Undoes the refusals of this case so they don't decide the next one.
        man->OnQueryAllowAdd.Clear();
        refuseCreate = false;
    }
}

TEST_F(LibraryInsert, NormItemSwitchesTheLibrarySiblingToItsLibrary) {
    Fill();
    library.CurrentLibrary = "清单库";
    library.RationLibraryName = "其他定额库";
    ASSERT_NE(AddAtEnd(Rec("A1-9")), nullptr);
    // The first part is the bill library that was already current, the second the norm library
    // taken from the record: only the norm side is switched.
    EXPECT_EQ(library.LastOf("SetCurrentLibrary"), "SetCurrentLibrary 清单库|定额库");

    library.ClearCalls();
    // With the sibling already on the record's library, no switch call is expected. The call log
    // is emptied first, or the switch above would be counted.
    library.RationLibraryName = "定额库";
    ASSERT_NE(AddAtEnd(Rec("A1-8")), nullptr);
    EXPECT_EQ(library.CountOf("SetCurrentLibrary"), 0);
}

// A related norm item of a pouring item is made with its sub-type, hands its ID to the
// produced material's usage entry and is announced in one mode only; a pouring item is not
// announced and keeps a copy of its usage.
TEST_F(LibraryInsert, CodeAppliedAnnouncementsFollowTheItemsRole) {
    Fill();
    std::vector<std::string> applied;
    man->OnRationCodeApplied = [&](iodata::TBQItem* item, TdxTreeListNode* row, int mode,
                                   const std::string& code, treelist::TdxTreeListColumn* column) {
        // Each entry reads item code, mode, code text, for example "A1-9:1:A1-9*2". A missing row
        // or a column other than the code column adds a suffix, so comparing the strings checks
        // those arguments as well.
        applied.push_back(item->Code + ":" + std::to_string(mode) + ":" + code + (row ? "" : ":norow") +
                          (column && column->Index() == c::Code ? "" : ":nocolumn"));
    };

    // The text as typed, "A1-9*2", goes to the handler while the item itself keeps the plain code
    // "A1-9". An ordinary item is announced in mode 1 first, then in mode 0.
    ASSERT_NE(AddAtEnd(Rec("A1-9"), "A1-9*2"), nullptr);
    EXPECT_EQ(applied, (std::vector<std::string>{"A1-9:1:A1-9*2", "A1-9:0:A1-9*2"}));

    applied.clear();
    std::string linkID;
    T_RatInfoRec related = Rec("A1-8");
    related.IsRelated = true;
    // The new item's ID is written through this pointer during the insert, so the string has to
    // outlive the call.
    related.RelatedTarget = &linkID;
    iodata::TBQItem* item = AddAtEnd(related);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(created.back().SubType, iodata::stJDZZRelated);
    EXPECT_EQ(item->SubType, iodata::stJDZZRelated);
    EXPECT_EQ(linkID, item->ID);
    // Only mode 0 remains for a related item. The last part is empty because AddAtEnd was called
    // without a code text.
    EXPECT_EQ(applied, (std::vector<std::string>{"A1-8:0:"}));

    applied.clear();
    // Makes the next item a pouring item with one usage entry of 1.5, so that there is a usage to
    // copy.
    subTypeOverride = iodata::stJDZZ;
    tweakCreated = [](iodata::TBQItem& i) { i.ResUsage().Add("77", 1.5, "C0001"); };
    item = AddAtEnd(Rec("A1-7"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(applied.empty());
    ASSERT_EQ(item->OrgResUsage().GetCount(), 1u);
    EXPECT_EQ(item->OrgResUsage().Items[0].Code, "C0001");
    EXPECT_DOUBLE_EQ(item->OrgResUsage().Items[0].Usage, 1.5);
    // The copied usage must be in the saved record too, not just in the item in memory.
    auto stored = bill.table->LoadItem(item->ID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->OrgResUsage().GetCount(), 1u);
}

// The pouring-kind option decides which announcements a norm item gets.
TEST_F(LibraryInsert, PouringKindOptionSelectsTheAnnouncements) {
    struct Case {
        int jdzzKind;
        bool related;
        std::vector<std::string> applied;
        int jdzzApplied;
    };
    // Kind 0 announces an unrelated item in modes 1 and 0. Kind 1 splits them: mode 1 for an
    // unrelated item, mode 0 for a related one. Kind 2 announces both modes and also raises the
    // separate pouring event once.
    const Case cases[] = {
        {0, false, {"1", "0"}, 0},
        {1, false, {"1"}, 0},
        {1, true, {"0"}, 0},
        {2, false, {"1", "0"}, 1},
    };
    Fill();
    // The options work on this store through a pointer, so it is declared first and destroyed
    // after them.
    rtl::TMemIniFile store;
    quantor::TProjectOptions options(&store);
    man->SetOptions(&options);
    std::vector<std::string> applied;
    int jdzzApplied = 0;
    man->OnRationCodeApplied = [&](iodata::TBQItem*, TdxTreeListNode*, int mode, const std::string&,
                                   treelist::TdxTreeListColumn*) { applied.push_back(std::to_string(mode)); };
    man->OnJDZZRationApplied = [&](iodata::TBQItem*, TdxTreeListNode* row,
                                   treelist::TdxTreeListColumn* column) {
        EXPECT_NE(row, nullptr);
        EXPECT_EQ(column->Index(), c::Code);
        ++jdzzApplied;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.jdzzKind) + (k.related ? " related" : ""));
        // The value changes after the options were handed to the manager, so each insert has to
        // see the current value; one remembered from SetOptions would fail from the second case
        // on.
        store.WriteInteger("JDZZKind", "Value", k.jdzzKind);
        applied.clear();
        jdzzApplied = 0;
        T_RatInfoRec rec = Rec("A1-9");
        rec.IsRelated = k.related;
        ASSERT_NE(AddAtEnd(rec), nullptr);
        EXPECT_EQ(applied, k.applied);
        EXPECT_EQ(jdzzApplied, k.jdzzApplied);
    }
}

TEST_F(LibraryInsert, NormItemTakesTheParentsFeeMethodWhenInherited) {
    Fill();
    // Set on the item in memory and not saved, so the new row has to take the fee method from the
    // live parent rather than from its stored record.
    bill.Item(b1)->CostSysID = 5;
    man->InheritCostSys = true;
    iodata::TBQItem* item = AddAtEnd(Rec("A1-9"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->CostSysID, 5);
    // The cost calculation holds its own fee method number, which has to agree with the item's
    // field.
    EXPECT_EQ(item->CostCalc().GetCostSysID(), 5);

    man->InheritCostSys = false;
    item = AddAtEnd(Rec("A1-8"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->CostSysID, 0);
}

TEST_F(LibraryInsert, ResourceRowNameCarriesTheSummaryLabel) {
    // Labels are found through the summary entry with the same code, so both entries are saved
    // before any row is added.
    auto* sums = bill.module.GetIoTable<iodata::TResSumTable>();
    ASSERT_NE(sums, nullptr);
    ASSERT_TRUE(sums->Open());
    iodata::TResSum* labelled = sums->Append();
    ASSERT_NE(labelled, nullptr);
    labelled->Code = "R001";
    labelled->Label = "甲供";
    ASSERT_TRUE(sums->SaveRecord(*labelled));
    iodata::TResSum* plain = sums->Append();
    plain->Code = "R002";
    ASSERT_TRUE(sums->SaveRecord(*plain));
    Fill();

    // Goes through AddRationRec, not AddResByRec, so the label is expected on this path as well.
    // It follows the name after a bar; the entry without a label, R002, adds no bar.
    iodata::TBQItem* item = AddAtEnd(Rec("R001"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name, "定额 R001|甲供");
    item = AddAtEnd(Rec("R002"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name, "定额 R002");
    item = AddAtEnd(Rec("A1-9")); // a norm item never carries a label
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name, "定额 A1-9");
}

// With generated fee rows kept last, the fee page hears of every norm item with the top
// division that holds it (none for norm items outside a division).
TEST_F(LibraryInsert, RationAddedNamesTheTopDivision) {
    Fill();
    man->KeepAddiFeeLast = true;
    man->RationUnderBranch = true;
    std::vector<std::string> heard;
    man->OnRationAdded = [&](TBQTreeMan*, const std::string& division, iodata::TBQItem* item) {
        heard.push_back(division + "|" + item->Code);
    };
    struct Case {
        std::string parent;
        std::string division;
    };
    // B1 and C1 both lie in D1 and report it. For B0 the division is empty, although GetTopBranch
    // answers the root for it: the root doesn't count as a division here.
    for (const Case& k : std::vector<Case>{{b1, d1}, {c1, d1}, {b0, ""}, {root, ""}}) {
        heard.clear();
        TRationInsertPos pos;
        pos.ParentNode = bill.Node(k.parent);
        pos.ParentRow = RowOf(k.parent);
        int seq = 30;
        ASSERT_NE(man->AddRationRec(&grid, Rec("A1-9"), pos, seq, {}), nullptr) << k.parent;
        // Comparing the whole list also proves that the handler was called exactly once for the
        // insert.
        EXPECT_EQ(heard, std::vector<std::string>{k.division + "|A1-9"}) << k.parent;
    }
    // The handler stays set, so silence here comes from the switched-off option alone.
    man->KeepAddiFeeLast = false;
    heard.clear();
    ASSERT_NE(AddAtEnd(Rec("A1-8")), nullptr);
    EXPECT_TRUE(heard.empty());
}

TEST_F(LibraryInsert, RebuildRelatedRationsAnswersTheHandlersNode) {
    Fill();
    int seq = 3;
    std::string text = "x";
    // Without a handler the call answers null and, as the later checks on number and text rely on,
    // has not touched either: the number is still 3 when the handler gets it.
    EXPECT_EQ(man->RebuildRelatedRations(&grid, Rec("A1-9"), UnderB1(r1), seq, text), nullptr);
    // Number, text and node are references, so what the handler writes reaches the caller: 3
    // becomes 4 and "x" becomes empty. The node is just an existing one, enough to show that the
    // answer is passed through.
    man->OnRebuildRelatedRations = [&](treelist::TdxTreeList*, const T_RatInfoRec&, const TRationInsertPos&,
                                       int& s, std::string& t, iodata::TIoMemNode*& node) {
        ++s;
        t.clear();
        node = bill.Node(r1);
    };
    EXPECT_EQ(man->RebuildRelatedRations(&grid, Rec("A1-9"), UnderB1(r1), seq, text), bill.Node(r1));
    EXPECT_EQ(seq, 4);
    EXPECT_EQ(text, "");
}

// ---- resource rows

TEST_F(LibraryInsert, ResourceRowIsMadeByTheResourceSideAtThePosition) {
    Fill();
    iodata::TResourceRec rec;
    rec.Code = "C0001";
    rec.Quantity = 4;
    int seq = 9;
    // R1 is the row to stand before and C1 the node to stand after, which is the same gap between
    // them in the grid and in the tree.
    EXPECT_EQ(man->AddResByRec(&grid, RowOf(b1), RowOf(r1), bill.Node(b1), bill.Node(c1), nullptr, seq, rec,
                               "资源库"),
              nullptr); // no handler
    EXPECT_EQ(seq, 9);

    std::string madeFrom;
    // The handler makes the item from the table and hands over ownership through the unique
    // pointer. It leaves the source library unset, so the library found in the stored record below
    // must come from AddResByRec itself.
    man->OnCreateResItem = [&](iodata::TBQItemTable* table, const std::string& code, iodata::TResourceRec&,
                               const std::string& parentID, int s, double quantity,
                               std::unique_ptr<iodata::TBQItem>& item) {
        madeFrom = code + "|" + parentID + "|" + std::to_string(s) + "|" +
                   std::to_string(static_cast<int>(quantity));
        item = table->NewItem();
        item->Kind = quantor::ikResource;
        item->Code = code;
        item->ParentID = parentID;
        item->Seq = s;
    };
    iodata::TBQItem* item = man->AddResByRec(&grid, RowOf(b1), RowOf(r1), bill.Node(b1), bill.Node(c1),
                                             nullptr, seq, rec, "资源库");
    ASSERT_NE(item, nullptr);
    // The handler got number 9 and quantity 4 from the call; only afterwards does the caller's
    // number move to 10.
    EXPECT_EQ(madeFrom, "C0001|" + b1 + "|9|4");
    EXPECT_EQ(seq, 10);
    const std::vector<std::string> order{"挖土", "C0001", "A1-1"};
    EXPECT_EQ(TreeChildren(b1), order);
    EXPECT_EQ(RowChildren(RowOf(b1)), order);
    auto stored = bill.table->LoadItem(item->ID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->SourceLib, "资源库");

    // Neither a parent row nor a grid: the node without a row.
    item = man->AddResByRec(nullptr, nullptr, nullptr, bill.Node(b1), nullptr, nullptr, seq, rec, "资源库");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(bill.Node(item->ID)->GridRow, nullptr);
    EXPECT_EQ(TreeChildren(b1).back(), "C0001");
}

// ---- work contents

TEST_F(LibraryInsert, WorkContentsGoAfterEveryChildOfTheBillItem) {
    Fill();
    const int before = man->ContentCount;
    // B1 already holds a content followed by a norm item. The new contents go behind the norm item
    // and are not grouped with the existing content, and they keep the order of the given names.
    ASSERT_TRUE(man->AddWorkContents(bill.table, RowOf(b1), {"装车", "运输"}, false));
    const std::vector<std::string> order{"挖土", "A1-1", "装车", "运输"};
    EXPECT_EQ(TreeChildren(b1), order);
    EXPECT_EQ(RowChildren(RowOf(b1)), order);
    EXPECT_EQ(man->ContentCount, before + 2);
    const std::vector<std::string> stored = StoredChildren(b1);
    ASSERT_EQ(stored.size(), 4u);
    // Stored entries carry a suffix after the "#", so only the name in front of it is compared.
    EXPECT_TRUE(stored[2].starts_with("装车#")) << stored[2];
    EXPECT_TRUE(stored[3].starts_with("运输#")) << stored[3];
    const iodata::TIoMemNode* last = bill.Node(b1)->LastChild();
    EXPECT_EQ(last->Item()->Kind, quantor::ikContent);
    EXPECT_EQ(last->Item()->ParentID, b1);
}

TEST_F(LibraryInsert, WorkContentsNeedABillRowAndNames) {
    Fill();
    // Five separate reasons to refuse: no row, no names, a division row, a norm item row and no
    // table. The child lists afterwards show that none of them left anything behind.
    EXPECT_FALSE(man->AddWorkContents(bill.table, nullptr, {"装车"}, false));
    EXPECT_FALSE(man->AddWorkContents(bill.table, RowOf(b1), {}, false));
    EXPECT_FALSE(man->AddWorkContents(bill.table, RowOf(d1), {"装车"}, false));
    EXPECT_FALSE(man->AddWorkContents(bill.table, RowOf(r1), {"装车"}, false));
    EXPECT_FALSE(man->AddWorkContents(nullptr, RowOf(b1), {"装车"}, false));
    EXPECT_EQ(TreeChildren(b1), (std::vector<std::string>{"挖土", "A1-1"}));
    EXPECT_EQ(TreeChildren(d1).size(), 2u);
}

// In split mode the bill grid holds no contents: they appear in the lower list only when
// asked to.
TEST_F(LibraryInsert, WorkContentsInSplitModeShowOnlyInTheLowerList) {
    Fill(false);
    ASSERT_TRUE(man->AddWorkContents(bill.table, RowOf(b3), {"砌砖"}, false));
    EXPECT_EQ(detail.Count(), 0);
    EXPECT_EQ(RowOf(b3)->Count(), 0);
    ASSERT_TRUE(man->AddWorkContents(bill.table, RowOf(b3), {"勾缝"}, true));
    // The flag shows only the content just added: the one from the first call is in the tree but
    // still not in the lower list, so the list is not rebuilt.
    ASSERT_EQ(detail.Count(), 1);
    EXPECT_EQ(detail.Items(0)->Data(), bill.Node(b3)->LastChild());
    EXPECT_EQ(RowOf(b3)->Count(), 0);
    EXPECT_EQ(TreeChildren(b3), (std::vector<std::string>{"砌砖", "勾缝"}));
}

// The library's contents of each selected bill item once, a selected content standing for
// its bill item.
TEST_F(LibraryInsert, SystemContentsGoToEachSelectedBillItemOnce) {
    Fill();
    library.BQRecords["010101001"].Code = "010101001";
    library.BQRecords["010101001"].WorkContents = {"挖土", "运输"};
    library.BQRecords["010201001"].Code = "010201001";
    library.BQRecords["010201001"].WorkContents = {"砌砖"};
    int changed = 0;
    man->OnTreeChanged = [&](TBQTreeMan*) { ++changed; };
    // Drops whatever selection is there, so exactly the three rows below decide which bill items
    // are served.
    grid.ClearSelection();
    RowOf(c1)->SetSelected(true);
    RowOf(b1)->SetSelected(true);
    RowOf(b3)->SetSelected(true);
    ASSERT_TRUE(man->AddSysBqContents());
    // Contents already there are added again.
    EXPECT_EQ(TreeChildren(b1), (std::vector<std::string>{"挖土", "A1-1", "挖土", "运输"}));
    EXPECT_EQ(TreeChildren(b3), (std::vector<std::string>{"砌砖"}));
    // Three selected rows stand for two bill items, since C1 and B1 both mean B1. The change event
    // comes once for each bill item, not once for each row or content.
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(UndoStateIs(bill.module, {true, "分部分项 - 插入系统工程内容", false, ""}));
}

TEST_F(LibraryInsert, SystemContentsNeedASelectionAndNoPendingRow) {
    Fill();
    library.BQRecords["010101001"].Code = "010101001";
    library.BQRecords["010101001"].WorkContents = {"运输"};
    grid.ClearSelection();
    EXPECT_FALSE(man->AddSysBqContents());
    RowOf(b1)->SetSelected(true);
    OpenPending(b2, quantor::ikRation);
    // Selected again after the pending row has opened, so the refusal can't be put down to a lost
    // selection.
    RowOf(b1)->SetSelected(true);
    EXPECT_FALSE(man->AddSysBqContents());
    EXPECT_EQ(TreeChildren(b1).size(), 2u);
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", false, ""}));
}

// ---- divisions

struct BranchCase {
    const char* name;
    const char* focus;
    const char* parent;
    std::vector<std::string> order; // the parent's children afterwards
};

class NamedDivision : public LibraryInsert, public ::testing::WithParamInterface<BranchCase> {
protected:
    // The two arrays run in parallel and the loop bound is their length, so a new key needs an
    // entry in both and a higher bound.
    std::string Id(const std::string& key) const {
        static const char* const keys[] = {"root", "D1", "B1", "C1", "R1", "B0"};
        const std::string ids[] = {root, d1, b1, c1, r1, b0};
        for (int i = 0; i < 6; ++i)
            if (key == keys[i]) return ids[i];
        return {};
    }
};

// The new division's place follows the focused row's kind; the tree, the grid and the
// stored numbers agree on it.
TEST_P(NamedDivision, StandsBesideTheFocusedRowsDivision) {
    const BranchCase& k = GetParam();
    Fill();
    int topAdded = 0;
    man->OnTopBranchAdded = [&](TBQTreeMan*) { ++topAdded; };
    Focus(Id(k.focus));
    ASSERT_TRUE(man->AddBranchNamed("新分部"));
    const std::string parent = Id(k.parent);
    EXPECT_EQ(TreeChildren(parent), k.order);
    EXPECT_EQ(RowChildren(RowOf(parent)), k.order);
    std::vector<std::string> stored;
    // Cuts each stored entry at its "#" so that it can be compared with the expected labels.
    for (const std::string& s : StoredChildren(parent))
        stored.push_back(s.substr(0, s.find('#')));
    EXPECT_EQ(stored, k.order);
    EXPECT_EQ(topAdded, 1); // every case adds at the top level
    // The new division takes the focus, which is how the test finds it.
    const auto* added = static_cast<const iodata::TIoMemNode*>(grid.FocusedNode()->Data());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Item()->Name, "新分部");
    EXPECT_EQ(added->Item()->Kind, quantor::ikBranch);
    EXPECT_EQ(added->Item()->OutputType, 2);
    EXPECT_TRUE(UndoStateIs(bill.module, {true, "分部分项 - 增加分部 : 新分部", false, ""}));
}

// With B1 focused, the nearest division is 0101, so the new one stands between 0101 and 0102. B0
// has no division above it, so the new one goes to the end, as with the root focused. It is listed
// by its name because it has no code.
INSTANTIATE_TEST_SUITE_P(
    Focus, NamedDivision,
    ::testing::Values(BranchCase{"Root", "root", "root", {"0101", "0102", "019901001", "新分部"}},
                      BranchCase{"Division", "D1", "root", {"0101", "新分部", "0102", "019901001"}},
                      BranchCase{"BillInDivision", "B1", "root", {"0101", "新分部", "0102", "019901001"}},
                      BranchCase{"ContentInDivision", "C1", "root", {"0101", "新分部", "0102", "019901001"}},
                      BranchCase{"NormInDivision", "R1", "root", {"0101", "新分部", "0102", "019901001"}},
                      BranchCase{"BillUnderRoot", "B0", "root", {"0101", "0102", "019901001", "新分部"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryInsert, NamedDivisionIsRefusedWithoutNameOrInBidding) {
    Fill();
    Focus(d1);
    EXPECT_FALSE(man->AddBranchNamed(""));
    man->SetTenderState(quantor::tsBidding);
    EXPECT_FALSE(man->AddBranchNamed("新分部"));
    // Leaves the bidding state first, so the next refusal is due to the pending row only.
    man->SetTenderState(quantor::tsNone);
    OpenPending(b1, quantor::ikRation);
    EXPECT_FALSE(man->AddBranchNamed("新分部"));
    EXPECT_EQ(TreeChildren(root).size(), 3u);
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", false, ""}));
}

TEST_F(LibraryInsert, ReplaceBranchNameRenamesOnlyADivision) {
    Fill();
    // B1 lies inside a division, but the rename doesn't climb to it: the focused row itself must
    // be the division.
    Focus(b1);
    EXPECT_FALSE(man->ReplaceBranchName("新名"));
    Focus(d1);
    ASSERT_TRUE(man->ReplaceBranchName("新名"));
    // The new name has to reach both the visible cell and the saved record.
    EXPECT_EQ(RowOf(d1)->Strings(c::Name), "新名");
    EXPECT_EQ(bill.table->LoadItem(d1)->Name, "新名");
    EXPECT_TRUE(UndoStateIs(bill.module, {true, "分部分项 - 替换分部", false, ""}));
}

// A division record first: only a division of its name is added, whatever follows.
TEST_F(LibraryInsert, LibraryDivisionRecordAddsOnlyADivision) {
    Fill();
    Focus(b1);
    iodata::TBQRecArray recs(2);
    recs[0].Kind = quantor::ikBranch;
    recs[0].Code = "01";
    recs[0].Name = "章一";
    recs[1].Kind = quantor::ikBQ;
    recs[1].Code = "010101003";
    recs[1].Name = "挖沟槽";
    // Succeeds even though the second record is dropped. The division goes beside 0101, the
    // division of the focused B1, and the bill items of D1 stay as they were.
    ASSERT_TRUE(man->AddBqRecs(recs, "清单库"));
    EXPECT_EQ(TreeChildren(root), (std::vector<std::string>{"0101", "章一", "0102", "019901001"}));
    EXPECT_EQ(TreeChildren(d1), (std::vector<std::string>{"010101001", "010101002"}));
}

TEST_F(LibraryInsert, NormRecordsAreRefusedInTheInvitingState) {
    Fill();
    Focus(b1);
    man->SetTenderState(quantor::tsInviting);
    EXPECT_FALSE(man->AddRationRecs({{"A1-9", "", ""}}, "定额库"));
    // The refusal comes before the create handler is asked, so no item is made and no undo step is
    // left.
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", false, ""}));
}

} // namespace
} // namespace newrowtest
