// Division and bill-item records built from library records, the rows NewBqNode makes of
// them, and direct-entry rows.
#include "module/insert/InsertFixture.h"
#include "support/UndoState.h"

#include <map>

namespace inserttest {
namespace {

// root
//   D1 (1, fee method 5)
//     B1 (3, library code 010101001, serial 2)
//       R1 (5)
//     B2 (3)
class LibraryBill : public InsertBill {
protected:
    // Parents are added before their children, because each call needs the ID that Add returned
    // for the row above. The tests call Fill afterwards, so the grid is filled from a bill that
    // already holds all five records.
    void Build() {
        root = Add("0", 0, "");
        d1 = Add(root, 1, "D1", 0, 0, [](iodata::TBQItem& i) { i.CostSysID = 5; });
        // B1 carries the same library code as Record() below and serial 2, which makes 3 the next
        // serial for that code.
        b1 = Add(d1, 3, "010101001", 0, 0, [](iodata::TBQItem& i) {
            i.LibCode = "010101001";
            i.CodeSeq = 2;
        });
        r1 = Add(b1, 5, "A1-1");
        b2 = Add(d1, 3, "B2");
    }
    // One record serves divisions and bill items alike; only the kind differs. ShowCode stays
    // unset, so a test that needs a shown code different from "010101001" must set it itself.
    static iodata::TBQRec Record(int kind) {
        iodata::TBQRec rec;
        rec.Code = "010101001";
        rec.Name = "平整场地";
        rec.Unit = "m2";
        rec.Kind = kind;
        rec.PosKind = 2;
        rec.LibOrder = 17;
        rec.WorkContents = {"土方挖填", "场地找平"};
        rec.Attrs = {"土壤类别", "弃土运距"};
        rec.Quantity = 12.5;
        rec.HighestPrice = 30;
        rec.DefSeq = "一.1";
        rec.Rate = 3;
        rec.CalcBase = "RGF";
        rec.RefCode = "Q1";
        rec.Remark = "备注";
        rec.DirectFlag = true;
        return rec;
    }
    std::string root, d1, b1, r1, b2;
};

TEST_F(LibraryBill, DivisionRecordCopiesTheLibraryFields) {
    Build();
    Fill();
    iodata::TBQRec rec = Record(1);
    // Differs from the library code so that the checks can tell Code ("A.1") from LibCode
    // ("010101001").
    rec.ShowCode = "A.1";
    man->InheritCostSys = true;
    auto item = man->NewBranchItem(bill.table, bill.Item(d1), rec, "GB2013");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Kind, 1);
    EXPECT_EQ(item->LibCode, "010101001");
    EXPECT_EQ(item->Code, "A.1");
    EXPECT_EQ(item->Name, "平整场地");
    EXPECT_EQ(item->Unit, "m2");
    EXPECT_EQ(item->PosKind, 2);
    EXPECT_EQ(item->LibOrder, 17);
    EXPECT_EQ(item->CalcBase, "RGF");
    EXPECT_EQ(item->RefCode, "Q1");
    EXPECT_EQ(item->Remark, "备注");
    EXPECT_EQ(item->Rate, 3);
    EXPECT_TRUE(item->DirectFlag);
    EXPECT_EQ(item->SourceLib, "GB2013");
    EXPECT_EQ(item->CostSysID, 5);
    EXPECT_EQ(item->CostCalc().GetCostSysID(), 5);
    EXPECT_EQ(bill.table->LoadItem(item->ID), nullptr) << "not saved";

    // The fee method comes from the parent only while divisions inherit it.
    man->InheritCostSys = false;
    EXPECT_EQ(man->NewBranchItem(bill.table, bill.Item(d1), rec, "")->CostSysID, 0);
    man->InheritCostSys = true;
    // Inheriting is switched on again here, so the 0 comes from the missing parent and not from
    // the setting.
    EXPECT_EQ(man->NewBranchItem(bill.table, nullptr, rec, "")->CostSysID, 0);
}

// A name of two blanks counts as no name. The last call also passes a null parent and succeeds,
// which shows that the null results before it come from the name and the table.
TEST_F(LibraryBill, DivisionRecordNeedsANameAndATable) {
    Build();
    Fill();
    iodata::TBQRec rec = Record(1);
    rec.Name = "  ";
    EXPECT_EQ(man->NewBranchItem(bill.table, nullptr, rec, ""), nullptr);
    EXPECT_EQ(man->NewBranchItem(nullptr, nullptr, Record(1), ""), nullptr);
    // The shown code falls back to the library code.
    EXPECT_EQ(man->NewBranchItem(bill.table, nullptr, Record(1), "")->Code, "010101001");
}

TEST_F(LibraryBill, BillItemRecordCarriesQuantityCharacteristicsAndContents) {
    Build();
    Fill();
    // A serial is given only when this setting and the last argument of NewBqItem are both true;
    // the two calls at the end switch off one each and expect 0.
    man->ShowCodeSerial = true;
    auto item = man->NewBqItem(bill.table, bill.Item(d1), Record(3), "GB2013", true);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Kind, 3);
    EXPECT_EQ(item->Code, "010101001");
    EXPECT_EQ(item->Quantity, 12.5);
    ASSERT_EQ(item->Express().GetCount(), 1u);
    EXPECT_EQ(item->Express().GetCalcValue(), 12.5);
    EXPECT_EQ(item->PosKind, 2);
    EXPECT_EQ(item->DefSeq, "一.1");
    EXPECT_EQ(item->HighestPrice, 30);
    EXPECT_EQ(item->SourceLib, "GB2013");
    EXPECT_EQ(item->CostSysID, 0);
    // One above the largest serial of the same library code in the bill.
    EXPECT_EQ(item->CodeSeq, 3);
    ASSERT_EQ(item->Attrs().GetCount(), 2u);
    EXPECT_EQ(item->Attrs().GetItem(1)->Name, "弃土运距");
    EXPECT_EQ(item->Contents().Items, (std::vector<std::string>{"土方挖填", "场地找平"}));
    EXPECT_EQ(bill.table->LoadItem(item->ID), nullptr) << "not saved";

    EXPECT_EQ(man->NewBqItem(bill.table, nullptr, Record(3), "", false)->CodeSeq, 0);
    man->ShowCodeSerial = false;
    EXPECT_EQ(man->NewBqItem(bill.table, nullptr, Record(3), "", true)->CodeSeq, 0);
}

TEST_F(LibraryBill, NewBqNodeAddsAStoredLinkedRowAtThePosition) {
    Build();
    Fill();
    const int bqCount = man->BQCount;
    // The position is given twice: the row to go before (B2) for the grid and the node to follow
    // (B1) for the tree. Both must name the same gap, or the rows and the nodes would end up in
    // different orders.
    TdxTreeListNode* row = man->NewBqNode(RowOf(d1), RowOf(b2), bill.Node(d1), bill.Node(b1), bill.table,
                                          Record(3), "GB2013", false);
    ASSERT_NE(row, nullptr);
    const std::string id = IDOf(row);
    EXPECT_EQ(RowIDs(RowOf(d1)), (std::vector<std::string>{b1, id, b2}));
    EXPECT_EQ(ChildIDs(d1), (std::vector<std::string>{b1, id, b2}));
    EXPECT_EQ(bill.Node(id)->GridRow, row);
    EXPECT_EQ(row->Strings(c::Name), "平整场地");
    auto stored = bill.table->LoadItem(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->ParentID, d1);
    EXPECT_EQ(man->BQCount, bqCount + 1);
    EXPECT_EQ(grid.UpdateDepth(), 0);

    // Without a sibling to follow but a row to precede: first among the siblings.
    TdxTreeListNode* first =
        man->NewBqNode(RowOf(d1), RowOf(b1), bill.Node(d1), nullptr, bill.table, Record(3), "", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ChildIDs(d1).front(), IDOf(first));
    EXPECT_EQ(RowIDs(RowOf(d1)).front(), IDOf(first));
}

TEST_F(LibraryBill, NewBqNodeDivisionsUnderTheRootAreChapters) {
    Build();
    Fill();
    int topAdded = 0;
    man->OnTopBranchAdded = [&](TBQTreeMan*) { ++topAdded; };
    // With no row to precede, the node to follow is the parent's last child, here D1, the root's
    // only division. The record's PosKind of 2 is replaced by 0 because the parent is the root.
    TdxTreeListNode* row = man->NewBqNode(RowOf(root), nullptr, bill.Node(root), bill.Node(d1), bill.table,
                                          Record(1), "", false);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(bill.table->LoadItem(IDOf(row))->PosKind, 0);
    EXPECT_EQ(topAdded, 1);

    // Inside a division the record keeps its chapter kind, and nothing is announced.
    row = man->NewBqNode(RowOf(d1), nullptr, bill.Node(d1), bill.Node(b2), bill.table, Record(1), "", false);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(bill.table->LoadItem(IDOf(row))->PosKind, 2);
    EXPECT_EQ(topAdded, 1);
}

TEST_F(LibraryBill, NewBqNodeMakesDivisionsInTheNormMethodAndRefusesOtherKinds) {
    Build();
    Fill();
    // Counted before both refusals; an equal count afterwards shows that neither left a record
    // behind.
    const int records = bill.table->RecordCount();
    EXPECT_EQ(man->NewBqNode(RowOf(d1), nullptr, bill.Node(d1), nullptr, bill.table, Record(5), "", false),
              nullptr);
    iodata::TBQRec unnamed = Record(1);
    unnamed.Name = "";
    EXPECT_EQ(man->NewBqNode(RowOf(d1), nullptr, bill.Node(d1), nullptr, bill.table, unnamed, "", false),
              nullptr);
    EXPECT_EQ(bill.table->RecordCount(), records);

    // The switch comes after the refusals, so those are checked in the mode the fixture starts
    // with. Here the record's kind 3 is turned into a division of kind 1.
    man->SetPricingMode(quantor::pmRation);
    TdxTreeListNode* row =
        man->NewBqNode(RowOf(d1), nullptr, bill.Node(d1), bill.Node(b2), bill.table, Record(3), "", false);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(bill.table->LoadItem(IDOf(row))->Kind, 1);
}

// ---------------------------------------------------------------------------------------
// Direct-entry rows

TEST_F(LibraryBill, DirectEntryRowFollowsTheFocusedRow) {
    Build();
    Fill();
    // Every case expects the new row right behind the focused one, with the same parent and the
    // same kind. Names stand in for IDs, which exist only after Build.
    struct Case {
        std::string focus;
        int kind;
        std::string code;
        std::string parent, prev;
    };
    // Added in turn, so every code counts the ones before it.
    const Case cases[] = {
        {"B1", 3, "UBZJF000001", "D1", "B1"},
        {"D1", 1, "", "root", "D1"},
        {"R1", 5, "URZJF000001", "B1", "R1"},
        {"B2", 3, "UBZJF000002", "D1", "B2"},
    };
    const std::map<std::string, std::string> ids{
        {"root", root}, {"D1", d1}, {"B1", b1}, {"R1", r1}, {"B2", b2}};
    // The cases share one bill. B1 yields UBZJF000001, the division takes no code, R1 starts a
    // count of its own at URZJF000001, and B2 then gets UBZJF000002 because the first new bill
    // item is counted. Swapping B1 and B2 would swap their codes.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.focus);
        SetCurrent(ids.at(k.focus));
        ASSERT_TRUE(man->InsertDirect(&grid));
        TdxTreeListNode* row = grid.FocusedNode();
        ASSERT_NE(row, nullptr);
        iodata::TIoMemNode* node = bill.Node(IDOf(row));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Parent()->ID(), ids.at(k.parent));
        EXPECT_EQ(node->PrevSibling()->ID(), ids.at(k.prev));
        EXPECT_EQ(IDOf(row->GetPrevSibling()), ids.at(k.prev));
        auto stored = bill.table->LoadItem(node->ID());
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->Kind, k.kind);
        EXPECT_EQ(stored->Code, k.code);
        EXPECT_EQ(stored->LibCode, k.code);
        EXPECT_TRUE(stored->DirectFlag);
        EXPECT_EQ(stored->Quantity, 1);
        EXPECT_EQ(stored->PosKind, -2);
        EXPECT_EQ(stored->LibOrder, -1);
        EXPECT_EQ(row->Strings(c::DirectFlag), c::CheckedText);
        // Sequence numbers in the table must match those of the tree, and the loop below demands
        // that they rise strictly, so a row added between B1 and B2 may not share a number with
        // either.
        EXPECT_EQ(StoredSeqs(node->Parent()->ID()), ChildSeqs(node->Parent()->ID()));
        const std::vector<int> seqs = ChildSeqs(node->Parent()->ID());
        for (std::size_t i = 1; i < seqs.size(); ++i)
            EXPECT_LT(seqs[i - 1], seqs[i]);
        EXPECT_TRUE(testsupport::UndoStateIs(bill.module, {true, "分部分项 - 增加清单", false, ""}));
    }
}

TEST_F(LibraryBill, DirectNormItemFromTheLowerListInTheNormMethod) {
    // This bill replaces Build(): the norm item hangs directly under a division. The highest
    // counted number is 7, so the new code ends in 000008; counting B1 would have led to 000010.
    root = Add("0", 0, "");
    d1 = Add(root, 1, "D1");
    r1 = Add(d1, 5, "URZJF000007", 0, 0, [](iodata::TBQItem& i) { i.DirectFlag = true; });
    b1 = Add(root, 3, "URZJF000009X"); // another kind and no number: not counted
    Fill(false);
    man->SetPricingMode(quantor::pmRation);
    ShowDetail(d1);
    SetCurrent(d1);
    SetCurrent(r1);
    // The lower list is passed this time, so the new row must belong to it and sit beside R1 at
    // its top level.
    ASSERT_TRUE(man->InsertDirect(&detail));
    TdxTreeListNode* row = detail.FocusedNode();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Owner(), &detail);
    EXPECT_EQ(RowIDs(nullptr, &detail), (std::vector<std::string>{r1, IDOf(row)}));
    auto stored = bill.table->LoadItem(IDOf(row));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Kind, 5);
    EXPECT_EQ(stored->Code, "URZJF000008");
    EXPECT_EQ(stored->ParentID, d1);
}

TEST_F(LibraryBill, DirectBillItemInSplitLayoutStaysInTheBillGrid) {
    Build();
    Fill(false);
    ShowDetail(b1);
    SetCurrent(b1);
    // Passing the bill grid with B1 current gives a bill item behind B1, not a norm item in the
    // lower list. That list keeps only R1, hence the count of 1 below.
    ASSERT_TRUE(man->InsertDirect(&grid));
    TdxTreeListNode* row = grid.FocusedNode();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(bill.table->LoadItem(IDOf(row))->Kind, 3);
    EXPECT_EQ(RowIDs(RowOf(d1)), (std::vector<std::string>{b1, IDOf(row), b2}));
    EXPECT_EQ(detail.AbsoluteCount(), 1);
}

TEST_F(LibraryBill, DirectEntryRefusedWhileARowWaitsOrWithoutAPosition) {
    Build();
    Fill();
    SetCurrent(b1);
    ASSERT_TRUE(man->AddNode(3, "", false));
    EXPECT_FALSE(man->InsertDirect(&grid));
    man->PendingRow.Reset();

    // A norm item under a direct-entry bill item has nowhere to go.
    const int records = bill.table->RecordCount();
    // The flag is set on the loaded item after Fill. The new norm item would have to follow R1
    // under B1, which now counts as direct entry.
    bill.Item(b1)->DirectFlag = true;
    SetCurrent(r1);
    EXPECT_FALSE(man->InsertDirect(&grid));
    EXPECT_EQ(bill.table->RecordCount(), records);
    // Neither the waiting row nor the two refusals leave an undo step.
    EXPECT_TRUE(testsupport::UndoStateIs(bill.module, {false, "", false, ""}));
}

} // namespace
} // namespace inserttest
