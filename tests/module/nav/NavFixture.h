#pragma once
// A bill on a temporary project with the bill grid and the lower list bound to a tree
// manager, for the grid handlers and the lower list.
#include "../tree/BillFixture.h"
#include "iodata/ResSumTable.h"
#include "suite/LibraryModule.h"
#include "tree/BQTreeMan.h"

#include <string>
#include <vector>

namespace navtest {

namespace c = quantor::bqcol;
using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

// The tree manager with the cell commit recorded instead of run.
class RecordingTreeMan : public quantor::TBQTreeMan {
public:
    using TBQTreeMan::TBQTreeMan;
    std::vector<TdxTreeListNode*> Applied;
    bool ApplyCellEdit(TdxTreeListNode* Row) override {
        Applied.push_back(Row);
        return true;
    }
};

// A resource selector that records what it was asked.
class RecordingSelector : public suite::TResSelector {
public:
    struct Show {
        int Mode;
        std::string Text;
        int A, B;
        vcl::TWinControl* Editor;
        TdxTreeListNode* Row;
        std::string Code;
    };
    std::vector<Show> Shown;
    int Closes = 0;
    void ShowFor(int Mode, const std::string& Text, int A, int B, vcl::TWinControl* Editor,
                 TdxTreeListNode* Row, const std::string& Code) override {
        Shown.push_back({Mode, Text, A, B, Editor, Row, Code});
    }
    void Close() override { ++Closes; }
};

// root
//   d1 (1) 土方工程
//     b1 (3) 挖土方, quantity 12, m3
//       k1 (4) K1 挖土
//         r1 (5) A1-1, 100m3, quantity 0.25
//           s1 (6) resource JX001
//         r2 (5) A1-2
//       k2 (4) K2 运土
//         r3 (5) A1-3
//       r4 (5) URZJF000001, direct
//       m1 (8) main material ZC0001
//     b2 (3) 回填, direct
//   d2 (1) 砌筑, direct
//     r5 (5) A3-1 (a norm item under a division)
//     b3 (3) 砖墙, price locked
//       r6 (5) A3-2, read-only
//       s2 (6) resource JX002
//       s3 (6) resource CL003
//       x1 (7) sub-norm item
//       f1 (5) ZJF-0, generated fee row
class NavFixture : public ::testing::Test {
protected:
    NavFixture() : grid(nullptr), detail(nullptr), man(bill.tree.get(), &grid) {
        treetest::AddBillColumns(grid, c::BillColumnCount);
        treetest::AddBillColumns(detail, c::DetailColumnCount);
        using iodata::TBQItem;
        root = bill.AddRoot();
        d1 = bill.Add(root, 1, "D1", [](TBQItem& i) { i.Name = "土方工程"; });
        b1 = bill.Add(d1, 3, "010101001", [](TBQItem& i) {
            i.Name = "挖土方";
            i.Unit = "m3";
            i.Quantity = 12;
        });
        k1 = bill.Add(b1, 4, "K1", [](TBQItem& i) { i.Name = "挖土"; });
        r1 = bill.Add(k1, 5, "A1-1", [](TBQItem& i) {
            i.Unit = "100m3";
            i.Quantity = 0.25;
        });
        s1 = bill.Add(r1, 6, "JX001");
        r2 = bill.Add(k1, 5, "A1-2");
        k2 = bill.Add(b1, 4, "K2", [](TBQItem& i) { i.Name = "运土"; });
        r3 = bill.Add(k2, 5, "A1-3");
        r4 = bill.Add(b1, 5, "URZJF000001", [](TBQItem& i) { i.DirectFlag = true; });
        m1 = bill.Add(b1, 8, "ZC0001", [](TBQItem& i) { i.ResType = 10; });
        b2 = bill.Add(d1, 3, "010103001", [](TBQItem& i) { i.DirectFlag = true; });
        d2 = bill.Add(root, 1, "D2", [](TBQItem& i) { i.DirectFlag = true; });
        r5 = bill.Add(d2, 5, "A3-1");
        b3 = bill.Add(d2, 3, "010401001", [](TBQItem& i) { i.SubType = iodata::stPriceLocked; });
        r6 = bill.Add(b3, 5, "A3-2", [](TBQItem& i) { i.ReadOnlyFlag = true; });
        s2 = bill.Add(b3, 6, "JX002");
        s3 = bill.Add(b3, 6, "CL003");
        x1 = bill.Add(b3, 7, "X1");
        f1 = bill.Add(b3, 5, "ZJF-0", [](TBQItem& i) { i.SubType = iodata::stAddiFee; });
        bill.Load();
        man.IoModule = &bill.module;
        man.SetDetailTreeList(&detail);
    }

    // Resource-summary entry with type flags.
    void AddResSum(const std::string& code, int flags) {
        auto* table = bill.module.GetIoTable<iodata::TResSumTable>();
        ASSERT_NE(table, nullptr);
        iodata::TResSum* rec = table->Append();
        ASSERT_NE(rec, nullptr);
        rec->Code = code;
        rec->Flags = flags;
        ASSERT_TRUE(table->SaveRecord(*rec));
    }

    // Builds the bill grid in the current layout, every row expanded.
    void Fill() {
        ASSERT_TRUE(man.FillTree());
        grid.FullExpand();
    }
    void Split() {
        man.SingleList = false;
        Fill();
    }

    // The row that shows the item (in either grid).
    TdxTreeListNode* Row(const std::string& id) const {
        auto* node = bill.Node(id);
        return node ? static_cast<TdxTreeListNode*>(node->GridRow) : nullptr;
    }
    void Focus(const std::string& id) {
        TdxTreeListNode* row = Row(id);
        ASSERT_NE(row, nullptr) << id;
        row->SetFocused(true);
    }
    static std::string IdOf(const TdxTreeListNode* row) {
        auto* node = row ? static_cast<iodata::TIoMemNode*>(row->Data()) : nullptr;
        return node ? node->ID() : std::string();
    }
    // The lower list as "level:item code" lines in pre-order.
    std::vector<std::string> DetailOutline() const {
        std::vector<std::string> out;
        for (int i = 0; i < detail.AbsoluteCount(); ++i) {
            TdxTreeListNode* row = detail.AbsoluteItems(i);
            auto* node = static_cast<iodata::TIoMemNode*>(row->Data());
            out.push_back(std::to_string(row->Level()) + ":" + (node ? node->Item()->Code : "?"));
        }
        return out;
    }

    treetest::ProjectBill bill;
    TdxTreeList grid;
    TdxTreeList detail;
    RecordingTreeMan man;
    std::string root, d1, b1, k1, r1, s1, r2, k2, r3, r4, m1, b2, d2, r5, b3, r6, s2, s3, x1, f1;
};

} // namespace navtest
