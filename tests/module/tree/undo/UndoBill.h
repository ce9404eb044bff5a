#pragma once
// A small bill bound to a tree manager whose undo owner is a fake module object: its Reload
// rebuilds the tree and the grid from the table and focuses the item, as the module object
// does; the fake document records which module it was asked to bring to the front.
#include "contract/IntfBQ.h"
#include "iodata/IoModule.h"
#include "module/tree/BillFixture.h"
#include "suite/ProjectDocument.h"
#include "tree/BQTreeMan.h"

#include <string>
#include <vector>

namespace undotest {

using quantor::TBQTreeMan;
using treelist::TdxTreeListNode;

// Calls of the fakes in the order they happened.
using TCallList = std::vector<std::string>;

class FakeDocument : public suite::TProjectDocument {
public:
    TCallList* Log = nullptr;
    bool IsModuleEnabled(int ID) override {
        if (Log) Log->push_back("Activate " + std::to_string(ID));
        return false;
    }
};

class FakeBillModule : public quantor::TIntfBQ {
public:
    TCallList* Log = nullptr;
    std::function<void(const std::string&)> OnReload;
    int Reload(const std::string& FocusID, const std::string& Caption, bool FromFile) override {
        if (Log) Log->push_back("Reload " + FocusID + "|" + Caption + "|" + (FromFile ? "file" : "table"));
        if (OnReload) OnReload(FocusID);
        return 1;
    }
};

// root
//   D1 (1) 土方工程
//     B1 (3) 挖土方
//       R1 (5) 人工挖土方
//     B2 (3) 回填
//   D2 (1) 砌筑
//     B3 (3) 砖墙
class UndoBill : public ::testing::Test {
protected:
    UndoBill() : grid(nullptr), man(bill.tree.get(), &grid) {
        treetest::AddBillColumns(grid, quantor::bqcol::BillColumnCount);
        root = bill.AddRoot();
        d1 = bill.Add(root, 1, "D1", [](iodata::TBQItem& i) { i.Name = "土方工程"; });
        b1 = bill.Add(d1, 3, "B1", [](iodata::TBQItem& i) {
            i.Name = "挖土方";
            i.Quantity = 10;
        });
        r1 = bill.Add(b1, 5, "R1", [](iodata::TBQItem& i) { i.Name = "人工挖土方"; });
        b2 = bill.Add(d1, 3, "B2", [](iodata::TBQItem& i) {
            i.Name = "回填";
            i.Quantity = 5;
        });
        d2 = bill.Add(root, 1, "D2", [](iodata::TBQItem& i) { i.Name = "砌筑"; });
        b3 = bill.Add(d2, 3, "B3", [](iodata::TBQItem& i) { i.Name = "砖墙"; });
        bill.Load();

        man.SetIoModule(&bill.module);
        owner.ModuleID = quantor::BQModuleID;
        owner.Document = &doc;
        owner.Log = &calls;
        owner.OnReload = [this](const std::string& id) { ReloadAndFocus(id); };
        doc.Log = &calls;
        man.UndoOwner = &owner;
        Refill();
    }

    // What the module object's reload does with the tree manager.
    void ReloadAndFocus(const std::string& id) {
        grid.Clear();
        ASSERT_TRUE(bill.tree->LoadFromTable());
        Refill();
        man.LocateNode(id);
    }
    void Refill() {
        grid.Clear();
        man.Filled = false;
        man.FillTree();
        grid.FullExpand();
    }

    TdxTreeListNode* RowOf(const std::string& id) {
        for (TdxTreeListNode* row = grid.TopNode(); row; row = row->GetNext())
            if (row->Data() == bill.Node(id)) return row;
        return nullptr;
    }
    void Focus(const std::string& id) {
        TdxTreeListNode* row = RowOf(id);
        ASSERT_NE(row, nullptr) << id;
        row->SetFocused(true);
    }
    std::string FocusedID() const {
        std::string id;
        TBQTreeMan::GetFocusedID(&grid, id);
        return id;
    }
    void Rename(const std::string& id, const std::string& name) {
        iodata::TBQItem* item = bill.Item(id);
        ASSERT_NE(item, nullptr) << id;
        item->Name = name;
        ASSERT_TRUE(item->Save()) << bill.module.LastError();
    }
    std::string NameOf(const std::string& id) {
        auto stored = bill.table->LoadItem(id);
        return stored ? stored->Name : "<gone>";
    }

    treetest::ProjectBill bill;
    treelist::TdxTreeList grid;
    TBQTreeMan man;
    FakeDocument doc;
    FakeBillModule owner;
    TCallList calls;
    std::string root, d1, b1, r1, b2, d2, b3;
};

} // namespace undotest
