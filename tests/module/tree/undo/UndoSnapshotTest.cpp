// Undo against snapshot: a script of bill edits, each run as one command; undoing each in
// turn gives back the whole bill (table, in-memory tree and grid) as it was before the
// command, and redoing gives back the bill as it was after.
#include "UndoBill.h"
#include "support/UndoState.h"

#include <functional>

using namespace undotest;
using quantor::TBQCommandScope;
using testsupport::UndoState;
using testsupport::UndoStateIs;

namespace {

const std::string kPrefix = "分部分项 - ";

struct BillSnapshot {
    std::vector<std::string> Table; // every stored record, whole
    std::vector<std::string> Tree;  // level|ID|parent|record, depth first
    std::vector<std::string> Grid;  // level:name of every row
    bool operator==(const BillSnapshot&) const = default;
};

class UndoSnapshotTest : public UndoBill {
protected:
    BillSnapshot Snap() {
        BillSnapshot s;
        bill.table->LoadAll(
            [&](std::unique_ptr<iodata::TBQItem> item) { s.Table.push_back(item->ToBytes()); });
        std::vector<iodata::TIoMemNode*> nodes;
        bill.tree->ToList(nodes);
        for (iodata::TIoMemNode* n : nodes)
            s.Tree.push_back(std::to_string(n->Level()) + "|" + n->ID() + "|" +
                             (n->Parent() ? n->Parent()->ID() : "") + "|" +
                             (n->Item() ? n->Item()->ToBytes() : ""));
        s.Grid = treetest::RowOutline(grid, quantor::bqcol::Name);
        return s;
    }

    // Adds a bill item as last child of the parent, in the table and in the tree.
    void AddBill(const std::string& parentID, const std::string& code, const std::string& name) {
        auto item = bill.table->NewItem();
        item->ParentID = parentID;
        item->Kind = 3;
        item->Code = code;
        item->Name = name;
        item->Seq = 100;
        ASSERT_TRUE(bill.table->SaveItem(*item)) << bill.module.LastError();
        iodata::TIoMemNode* node = bill.Node(parentID)->Add(nullptr, item->ID);
        node->SetItem(std::move(item));
    }
    // Deletes the item with its subtree from the table, the tree and the grid.
    void DeleteItem(const std::string& id) {
        grid.Clear();
        ASSERT_TRUE(bill.table->DeleteChildren(id));
        ASSERT_TRUE(bill.table->Delete(*bill.Item(id)));
        ASSERT_TRUE(bill.tree->DeleteNode(bill.Node(id)));
    }
    void SetQuantity(const std::string& id, double quantity, double price) {
        iodata::TBQItem* item = bill.Item(id);
        item->Quantity = quantity;
        item->Price = price;
        item->Total = quantity * price;
        ASSERT_TRUE(item->Save());
    }
};

TEST_F(UndoSnapshotTest, EveryCommandUndoesToTheBillBeforeAndRedoesToTheBillAfter) {
    struct Command {
        std::string caption;
        std::string focus; // focused row when the command starts
        std::function<void()> run;
    };
    const std::vector<Command> script = {
        {"修改名称", b1, [&] { Rename(b1, "挖沟槽土方"); }},
        {"修改工程量", b2, [&] { SetQuantity(b2, 7.5, 3); }},
        {"新增清单", b3, [&] { AddBill(d2, "B4", "隔墙"); }},
        {"删除清单", b1, [&] { DeleteItem(b1); }},
        {"批量修改", d1,
         [&] {
             Rename(d1, "土石方工程");
             TBQCommandScope inner(man, "单项修改");
             Rename(d2, "砌筑工程");
             SetQuantity(b3, 2, 100);
             EXPECT_TRUE(inner.Commit());
         }},
        {"新增后修改", d2,
         [&] {
             AddBill(d1, "B5", "余方弃置");
             Rename(b2, "回填方");
         }},
    };

    // Every row focused once before the snapshots (a focus writes nothing, so the snapshots
    // hold only what the commands change).
    for (const Command& c : script)
        Focus(c.focus);

    std::vector<BillSnapshot> before, after;
    std::vector<std::string> focusAfter;
    for (const Command& c : script) {
        Focus(c.focus);
        before.push_back(Snap());
        {
            TBQCommandScope undo(man, c.caption);
            ASSERT_TRUE(undo.Opened()) << c.caption;
            c.run();
            ASSERT_TRUE(undo.Commit()) << c.caption;
        }
        focusAfter.push_back(FocusedID());
        Refill(); // the window's refresh after the command
        after.push_back(Snap());
        ASSERT_NE(before.back(), after.back()) << c.caption << " changed nothing";
        EXPECT_TRUE(UndoStateIs(bill.module, {true, kPrefix + c.caption, false, ""})) << c.caption;
    }

    for (std::size_t i = script.size(); i-- > 0;) {
        ASSERT_TRUE(bill.module.Undo()) << script[i].caption << ": " << bill.module.LastError();
        EXPECT_TRUE(Snap() == before[i]) << "undo of " << script[i].caption;
        EXPECT_EQ(FocusedID(), script[i].focus) << "undo of " << script[i].caption;
        const UndoState want{i > 0, i > 0 ? kPrefix + script[i - 1].caption : "", true,
                             kPrefix + script[i].caption};
        EXPECT_TRUE(UndoStateIs(bill.module, want)) << "undo of " << script[i].caption;
    }
    for (std::size_t i = 0; i < script.size(); ++i) {
        ASSERT_TRUE(bill.module.Redo()) << script[i].caption << ": " << bill.module.LastError();
        EXPECT_TRUE(Snap() == after[i]) << "redo of " << script[i].caption;
        if (!focusAfter[i].empty()) {
            EXPECT_EQ(FocusedID(), focusAfter[i]) << "redo of " << script[i].caption;
        }
        const bool more = i + 1 < script.size();
        const UndoState want{true, kPrefix + script[i].caption, more,
                             more ? kPrefix + script[i + 1].caption : ""};
        EXPECT_TRUE(UndoStateIs(bill.module, want)) << "redo of " << script[i].caption;
    }
}

} // namespace
