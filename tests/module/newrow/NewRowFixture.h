#pragma once
// A small bill bound to a tree manager with a fake library and the two item-making events
// bound as the resource-usage side binds them: OnCreateRation makes a norm item (kind 5, or
// a resource row of kind 6 for codes starting "R"), OnCreateResItem a resource row. Every
// created item is recorded with the arguments it was made from.
#include "common/ScriptedDialogService.h"
#include "iodata/BQItemTable.h"
#include "module/tree/BillFixture.h"
#include "support/FakeSiblings.h"
#include "tree/BQTreeMan.h"

#include <functional>
#include <string>
#include <vector>

namespace newrowtest {

using quantor::TBQTreeMan;
using treelist::TdxTreeListNode;
namespace c = quantor::bqcol;

// What OnCreateRation was handed.
struct CreatedRation {
    std::string Code, ParentID, Library;
    int Seq = 0;
    double Quantity = 0;
    int SubType = 0;
    std::size_t Resources = 0;
};

// root
//   D1 (1) 0101 土方工程
//     B1 (3) 010101001 挖土方, quantity 12
//       C1 (4) 挖土
//       R1 (5) A1-1
//     B2 (3) 010101002 回填, quantity 0
//   D2 (1) 0102 砌筑
//     B3 (3) 010201001 砖墙, quantity 3
//   B0 (3) 019901001 措施, directly under the root
class NewRowBill : public ::testing::Test {
public:
    NewRowBill() : grid(nullptr), detail(nullptr), dialogs(service) {
        treetest::AddBillColumns(grid, c::BillColumnCount);
        treetest::AddBillColumns(detail, c::DetailColumnCount);
        root = bill.AddRoot();
        d1 = bill.Add(root, 1, "0101", [](iodata::TBQItem& i) { i.Name = "土方工程"; });
        b1 = bill.Add(d1, 3, "010101001", [](iodata::TBQItem& i) {
            i.LibCode = "010101001";
            i.Name = "挖土方";
            i.Quantity = 12;
        });
        c1 = bill.Add(b1, 4, "", [](iodata::TBQItem& i) { i.Name = "挖土"; });
        r1 = bill.Add(b1, 5, "A1-1", [](iodata::TBQItem& i) { i.LibCode = "A1-1"; });
        b2 = bill.Add(d1, 3, "010101002", [](iodata::TBQItem& i) {
            i.LibCode = "010101002";
            i.Name = "回填";
        });
        d2 = bill.Add(root, 1, "0102", [](iodata::TBQItem& i) { i.Name = "砌筑"; });
        b3 = bill.Add(d2, 3, "010201001", [](iodata::TBQItem& i) {
            i.LibCode = "010201001";
            i.Quantity = 3;
        });
        b0 = bill.Add(root, 3, "019901001", [](iodata::TBQItem& i) { i.LibCode = "019901001"; });
    }

    // Binds the manager the way the module object does and builds the grids.
    void Fill(bool singleList = true) {
        bill.Load();
        man = std::make_unique<TBQTreeMan>(bill.tree.get(), &grid);
        man->SingleList = singleList;
        man->SetIoModule(&bill.module);
        man->SetLibraryIntf(&library);
        man->SetDetailTreeList(&detail);
        man->OnCreateRation = [this](iodata::TBQItemTable* table, const std::string& code,
                                     const std::string& parentID, int seq, double quantity,
                                     const std::string& library, std::unique_ptr<iodata::TBQItem>& item,
                                     const iodata::TRatResRecArray& resources, int, int subType) {
            created.push_back({code, parentID, library, seq, quantity, subType, resources.size()});
            if (refuseCreate || !table) return;
            item = table->NewItem();
            item->Kind = code.starts_with("R") ? quantor::ikResource : quantor::ikRation;
            item->Code = item->LibCode = code;
            item->Name = "定额 " + code;
            item->ParentID = parentID;
            item->Seq = seq;
            item->Quantity = quantity;
            item->SubType = subTypeOverride >= 0 ? subTypeOverride : subType;
            if (tweakCreated) tweakCreated(*item);
        };
        ASSERT_TRUE(man->FillTree());
        grid.FullExpand();
    }

    TdxTreeListNode* RowOf(const std::string& id) const {
        const iodata::TIoMemNode* node = bill.Node(id);
        return node ? static_cast<TdxTreeListNode*>(node->GridRow) : nullptr;
    }
    void Focus(const std::string& id) {
        TdxTreeListNode* row = RowOf(id);
        ASSERT_NE(row, nullptr) << id;
        row->SetFocused(true);
        man->FocusedRow = row;
        man->FocusedNode = bill.Node(id);
        man->FocusedItem = bill.Item(id);
    }

    // A pending row of the kind under the parent's row, before `before` (nullptr: last),
    // focused, as the insert commands leave it.
    TdxTreeListNode* OpenPending(const std::string& parentID, int kind, const std::string& beforeID = {}) {
        TdxTreeListNode* parent = RowOf(parentID);
        EXPECT_NE(parent, nullptr) << parentID;
        if (!parent) return nullptr;
        TdxTreeListNode* row = parent->InsertChild(beforeID.empty() ? nullptr : RowOf(beforeID));
        row->SetValues(c::Kind, kind);
        man->PendingRow = row;
        row->SetFocused(true);
        return row;
    }

    // Children of a node as the table stores them after a reload: "code" per child in
    // sequence order, each with its number ("code#seq").
    std::vector<std::string> StoredChildren(const std::string& parentID) {
        std::vector<std::string> out;
        iodata::TIoMemTree fresh(bill.table);
        EXPECT_TRUE(fresh.LoadFromTable());
        const iodata::TIoMemNode* node = fresh.FindNode(parentID);
        if (!node) return out;
        for (std::size_t i = 0; i < node->Count(); ++i) {
            const iodata::TBQItem* item = node->Child(i)->Item();
            out.push_back(ChildLabel(*item) + "#" + std::to_string(item->Seq));
        }
        return out;
    }
    // Children of a node in the in-memory tree, by the same label.
    std::vector<std::string> TreeChildren(const std::string& parentID) const {
        std::vector<std::string> out;
        const iodata::TIoMemNode* node = bill.Node(parentID);
        for (std::size_t i = 0; node && i < node->Count(); ++i)
            out.push_back(ChildLabel(*node->Child(i)->Item()));
        return out;
    }
    // Child rows of a row by the same label, read from the rows' items; a row without a
    // node reads "?".
    static std::vector<std::string> RowChildren(const TdxTreeListNode* row) {
        std::vector<std::string> out;
        for (int i = 0; row && i < row->Count(); ++i) {
            const auto* node = static_cast<const iodata::TIoMemNode*>(row->Items(i)->Data());
            out.push_back(node && node->Item() ? ChildLabel(*node->Item()) : "?");
        }
        return out;
    }
    static std::string ChildLabel(const iodata::TBQItem& item) {
        return item.Code.empty() ? item.Name : item.Code;
    }

    treetest::ProjectBill bill;
    treelist::TdxTreeList grid;
    treelist::TdxTreeList detail;
    common::TScriptedDialogService service;
    common::TDialogServiceGuard dialogs;
    testsupport::FakeLibrary library;
    std::unique_ptr<TBQTreeMan> man;
    std::vector<CreatedRation> created;
    bool refuseCreate = false;
    int subTypeOverride = -1;
    std::function<void(iodata::TBQItem&)> tweakCreated;
    std::string root, d1, b1, c1, r1, b2, d2, b3, b0;
};

} // namespace newrowtest
