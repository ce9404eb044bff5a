#pragma once
// Fixtures of the tree-manager tests: a temporary project database with a bill table, the
// in-memory bill tree over it, and headless grids laid out like the bill grid (39 columns)
// and the lower norm-item list (35 columns).
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "support/TempDir.h"
#include "tree/BQColumns.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace treetest {

// Columns of the kinds the window layout gives them; the report-type column has its list.
inline void AddBillColumns(treelist::TdxTreeList& grid, int count) {
    using namespace treelist;
    namespace c = quantor::bqcol;
    for (int i = 0; i < count; ++i) {
        switch (i) {
        case c::DecFlag:
        case c::PrimaryBQ:
        case c::DirectFlag:
        case c::ReadOnly:
        case c::NotCollect:
        case c::OutPutRoad:
        case c::LockPrice:
            grid.CreateColumn<TdxTreeListCheckColumn>();
            break;
        case c::Name:
        case c::AttrStr:
        case c::Remark:
            grid.CreateColumn<TdxTreeListMemoColumn>();
            break;
        case c::CostCalcID:
        case c::PosKind:
        case c::SumType:
            grid.CreateColumn<TdxTreeListImageColumn>();
            break;
        case c::OutPut: {
            auto* pick = grid.CreateColumn<TdxTreeListPickColumn>();
            pick->Items.Add("不输出");
            pick->Items.Add("格式一");
            pick->Items.Add("格式二");
            break;
        }
        default:
            grid.CreateColumn<TdxTreeListColumn>();
            break;
        }
    }
}

// A project database with a bill table; items are added through the table and saved.
class ProjectBill {
public:
    ProjectBill() {
        EXPECT_TRUE(module.CreateProject(dir.File("project.db"))) << module.LastError();
        table = module.GetIoTable<iodata::TBQItemTable>();
        EXPECT_NE(table, nullptr);
        tree = std::make_unique<iodata::TIoMemTreeEx>(table);
    }

    // A saved item under the parent; answers its ID.
    std::string Add(const std::string& parentID, int kind, const std::string& code,
                    const std::function<void(iodata::TBQItem&)>& tweak = {}) {
        auto item = table->NewItem();
        item->ParentID = parentID;
        item->Kind = kind;
        item->Code = code;
        item->Seq = ++seq_;
        if (tweak) tweak(*item);
        EXPECT_TRUE(table->SaveItem(*item)) << module.LastError();
        return item->ID;
    }
    std::string AddRoot() { return Add("0", 0, ""); }

    void Load() { ASSERT_TRUE(tree->LoadFromTable()) << module.LastError(); }
    iodata::TIoMemNode* Node(const std::string& id) const { return tree->FindNode(id); }
    iodata::TBQItem* Item(const std::string& id) const {
        auto* n = Node(id);
        return n ? n->Item() : nullptr;
    }

    testsupport::TempDir dir;
    iodata::TIoModule module;
    iodata::TBQItemTable* table = nullptr;
    std::unique_ptr<iodata::TIoMemTreeEx> tree;

private:
    int seq_ = 0;
};

// A detached in-memory tree built from plain items (no database), for the pure rules.
struct ItemSpec {
    ItemSpec(std::string id, std::string parentID, int kind, std::string code, std::string libCode = {},
             int codeSeq = 0)
        : ID(std::move(id)), ParentID(std::move(parentID)), Kind(kind), Code(std::move(code)),
          LibCode(std::move(libCode)), CodeSeq(codeSeq) {}
    std::string ID, ParentID;
    int Kind = 0;
    std::string Code, LibCode;
    int CodeSeq = 0;
};

inline std::unique_ptr<iodata::TIoMemTree> TreeOf(const std::vector<ItemSpec>& specs) {
    std::vector<std::unique_ptr<iodata::TBQItem>> items;
    int seq = 0;
    for (const ItemSpec& s : specs) {
        auto item = std::make_unique<iodata::TBQItem>();
        item->ID = s.ID;
        item->ParentID = s.ParentID;
        item->Kind = s.Kind;
        item->Code = s.Code;
        item->LibCode = s.LibCode;
        item->CodeSeq = s.CodeSeq;
        item->Seq = ++seq;
        items.push_back(std::move(item));
    }
    auto tree = std::make_unique<iodata::TIoMemTree>(nullptr);
    tree->LoadFromItems(std::move(items));
    return tree;
}

// The grid rows in pre-order with their levels, as "level:code-cell" lines.
inline std::vector<std::string> RowOutline(const treelist::TdxTreeList& grid,
                                           int column = quantor::bqcol::Code) {
    std::vector<std::string> out;
    for (int i = 0; i < grid.AbsoluteCount(); ++i) {
        auto* row = grid.AbsoluteItems(i);
        out.push_back(std::to_string(row->Level()) + ":" + row->Strings(column));
    }
    return out;
}

} // namespace treetest
