#pragma once
// A bill on a temporary project, a tree manager over it with both grids, and helpers that
// put the current row where a test wants it the way the grid handlers do: the focused row
// of its grid becomes the focused triple, and a row of a kind below work content also the
// context triple.
#include "module/tree/BillFixture.h"
#include "support/GridChecker.h"
#include "tree/BQTreeMan.h"

#include <memory>
#include <string>
#include <vector>

namespace inserttest {

using quantor::TBQTreeMan;
using treelist::TdxTreeList;
using treelist::TdxTreeListNode;
namespace c = quantor::bqcol;

// Records the focus changes the manager is told of: the grid's own events and the calls the
// manager makes itself for a row that gets no focus change of its own.
class TestTreeMan : public TBQTreeMan {
public:
    using TBQTreeMan::TBQTreeMan;
    struct Change {
        TdxTreeList* Grid;
        TdxTreeListNode* Old;
        TdxTreeListNode* Row;
    };
    std::vector<Change> Changes;
    void TreeChangeNode(TdxTreeList* Sender, TdxTreeListNode* OldNode, TdxTreeListNode* Node) override {
        Changes.push_back({Sender, OldNode, Node});
    }
    // Calls that came with no previous row.
    int FreshChanges(const TdxTreeListNode* row) const {
        int n = 0;
        for (const Change& c : Changes)
            n += c.Old == nullptr && c.Row == row;
        return n;
    }
};

class InsertBill : public ::testing::Test {
protected:
    InsertBill() : grid(nullptr), detail(nullptr) {
        treetest::AddBillColumns(grid, c::BillColumnCount);
        treetest::AddBillColumns(detail, c::DetailColumnCount);
    }

    // A saved item; Seq 0 keeps the bill's running number.
    std::string Add(const std::string& parentID, int kind, const std::string& code, int seq = 0,
                    int subType = 0, const std::function<void(iodata::TBQItem&)>& tweak = {}) {
        return bill.Add(parentID, kind, code, [&](iodata::TBQItem& i) {
            if (seq) i.Seq = seq;
            i.SubType = subType;
            if (tweak) tweak(i);
        });
    }

    // Loads the tree and builds the bill grid; split mode keeps only root, divisions and
    // bill items there.
    void Fill(bool singleList = true) {
        bill.Load();
        man = std::make_unique<TestTreeMan>(bill.tree.get(), &grid);
        man->SingleList = singleList;
        man->DetailList = &detail;
        man->SetIoModule(&bill.module);
        ASSERT_TRUE(man->FillTree());
        grid.FullExpand();
    }

    // Split mode: the lower list shows the children of the bill item (what the lower-list
    // fill does).
    void ShowDetail(const std::string& bqID) {
        detail.Clear();
        iodata::TIoMemNode* node = bill.Node(bqID);
        ASSERT_NE(node, nullptr);
        for (std::size_t i = 0; i < node->Count(); ++i)
            AddDetailRows(nullptr, node->Child(i));
        detail.FullExpand();
    }

    TdxTreeListNode* RowOf(const std::string& id) const {
        for (const TdxTreeList* g : {&grid, &detail})
            for (TdxTreeListNode* row = g->TopNode(); row; row = row->GetNext())
                if (row->Data() == bill.Node(id)) return row;
        return nullptr;
    }
    static std::string IDOf(const TdxTreeListNode* row) {
        std::string id;
        TBQTreeMan::GetNodeID(row, id);
        return id;
    }
    static std::string IDOf(const iodata::TIoMemNode* node) { return node ? node->ID() : std::string(); }

    // Focuses the row in its grid and makes it the current row.
    void SetCurrent(const std::string& id) {
        TdxTreeListNode* row = RowOf(id);
        ASSERT_NE(row, nullptr) << id;
        row->SetFocused(true);
        iodata::TIoMemNode* node = bill.Node(id);
        man->FocusedRow = row;
        man->FocusedNode = node;
        man->FocusedItem = node->Item();
        if (node->Item()->Kind < quantor::ikContent) {
            man->ContextRow = row;
            man->ContextNode = node;
            man->ContextItem = node->Item();
        }
    }

    // Sequence numbers of the node's children in child order.
    std::vector<int> ChildSeqs(const std::string& id) const {
        std::vector<int> seqs;
        iodata::TIoMemNode* node = bill.Node(id);
        for (std::size_t i = 0; node && i < node->Count(); ++i)
            seqs.push_back(node->Child(i)->Item()->Seq);
        return seqs;
    }
    std::vector<int> StoredSeqs(const std::string& id) {
        std::vector<int> seqs;
        iodata::TIoMemNode* node = bill.Node(id);
        for (std::size_t i = 0; node && i < node->Count(); ++i) {
            auto stored = bill.table->LoadItem(node->Child(i)->ID());
            seqs.push_back(stored ? stored->Seq : -1);
        }
        return seqs;
    }
    // Child IDs of a node in child order, and the code cells of a row's children.
    std::vector<std::string> ChildIDs(const std::string& id) const {
        std::vector<std::string> ids;
        iodata::TIoMemNode* node = bill.Node(id);
        for (std::size_t i = 0; node && i < node->Count(); ++i)
            ids.push_back(node->Child(i)->ID());
        return ids;
    }
    static std::vector<std::string> RowIDs(const TdxTreeListNode* parent, const TdxTreeList* top = nullptr) {
        std::vector<std::string> ids;
        if (parent)
            for (TdxTreeListNode* r = parent->GetFirstChild(); r; r = r->GetNextSibling())
                ids.push_back(r->Data() ? IDOf(r) : std::string("<new>"));
        else if (top)
            for (int i = 0; i < top->Count(); ++i)
                ids.push_back(top->Items(i)->Data() ? IDOf(top->Items(i)) : std::string("<new>"));
        return ids;
    }

    treetest::ProjectBill bill;
    TdxTreeList grid;
    TdxTreeList detail;
    std::unique_ptr<TestTreeMan> man;

private:
    void AddDetailRows(TdxTreeListNode* parent, iodata::TIoMemNode* node) {
        TdxTreeListNode* row = parent ? parent->AddChild() : detail.Add();
        man->DoSyncGuiNode(row, node);
        for (std::size_t i = 0; i < node->Count(); ++i)
            AddDetailRows(row, node->Child(i));
    }
};

} // namespace inserttest
