#pragma once
// The bill editor as a user drives it: the real module object on a temporary project, its
// main window's bill grid and lower list, a library, the pricing fee calculation and a
// resource-usage side that makes norm items. Cells are edited through the grid's own
// editing events (focus the cell, open the editor, type, close it), keys go through the
// grid's key-down event, and commands run the way the window runs them. After each step the
// fixture checks that rows and data nodes point at each other, that the manager's focused
// and context rows agree with the grids, and that the lower list mirrors the focused row.
#include "../frame/module/ModuleFixture.h"

#include "frame/AppFuncs.h"
#include "iodata/IoMemTree.h"
#include "rtl/Convert.h"
#include "suite/ResUsageModule.h"
#include "support/FakeSiblings.h"
#include "support/GridChecker.h"
#include "support/UndoState.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace editflowtest {

namespace col = quantor::bqcol;
using iodata::TBQItem;
using iodata::TIoMemNode;
using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

// Norm items as the resource-usage side makes them: name and unit from its table, the
// quantity it is handed and the per-unit costs (CostsByCode, also through FillRatCostRec).
class FlowUsageManager : public testsupport::FakeResUsage {
public:
    struct Norm {
        std::string Name, Unit;
    };
    std::map<std::string, Norm> Norms;

    void CreateRation(iodata::TBQItemTable* Table, const std::string& Code, const std::string& ParentID,
                      int Seq, double Quantity, const std::string& Library, iodata::TBQItem*& NewItem,
                      const iodata::TRatResRecArray& Resources, int Reserved, int SubType) override {
        (void)Resources, (void)Reserved;
        Record("CreateRation " + Code + "|" + ParentID + "|" + rtl::FloatToStr(Quantity));
        if (!Table) return;
        auto found = Norms.find(Code);
        if (found == Norms.end()) return;
        std::unique_ptr<TBQItem> item = Table->NewItem();
        item->Kind = quantor::ikRation;
        item->Code = item->LibCode = Code;
        item->Name = found->second.Name;
        item->Unit = found->second.Unit;
        item->ParentID = ParentID;
        item->Seq = Seq;
        item->SubType = SubType;
        item->SourceLib = Library;
        item->Quantity = Quantity;
        // The per-unit costs come with the item, as the resource side computes them.
        if (auto cost = CostsByCode.find(Code); cost != CostsByCode.end()) {
            item->CostCalc().Labour = cost->second.Labour;
            item->CostCalc().Material = cost->second.Material;
            item->CostCalc().Machine = cost->second.Machine;
        }
        NewItem = item.release();
    }
};

// The resource-usage module: hands the module object its manager (kept here as a plain
// pointer to script it; the module object owns it).
class FlowUsageModule : public suite::TResUsageModule {
public:
    FlowUsageManager* Manager = nullptr;
    std::map<std::string, FlowUsageManager::Norm> Norms;
    std::map<std::string, iodata::TRatCostRec> Costs;
    std::unique_ptr<suite::TResUsageManager> GetUsageManager() override {
        auto manager = std::make_unique<FlowUsageManager>();
        manager->Norms = Norms;
        manager->CostsByCode = Costs;
        Manager = manager.get();
        return manager;
    }
};

// What the user sees and what the file holds, for comparing a step with its undo.
struct BillImage {
    std::vector<std::string> Records; // every stored record, whole, in table order
    std::vector<std::string> BillRows;
    std::vector<std::string> DetailRows;
    bool operator==(const BillImage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const BillImage& image) {
    out << image.Records.size() << " records; bill grid:";
    for (const std::string& row : image.BillRows)
        out << "\n  " << row;
    out << "\nlower list:";
    for (const std::string& row : image.DetailRows)
        out << "\n  " << row;
    return out;
}

class EditFlow : public moduletest::ModuleFixture {
protected:
    // root
    //   (nothing else: the user builds the bill)
    void SetUp() override {
        root = AddItem("0", 0, 0);
        library = AddSibling<testsupport::FakeLibrary>();
        library->CurrentLibrary = "清单库";
        library->RationLibraryName = "定额库";
        iodata::TBQRec wall;
        wall.Code = "010101001";
        wall.Name = "挖一般土方";
        wall.Unit = "m3";
        wall.Kind = quantor::ikBQ;
        wall.Quantity = 1;
        library->BQRecords[wall.Code] = wall;
        iodata::TBQRec fill = wall;
        fill.Code = "010103001";
        fill.Name = "回填方";
        library->BQRecords[fill.Code] = fill;

        fee = AddSibling<testsupport::PricingFeeCalc>();
        usage = AddSibling<FlowUsageModule>();
        usage->Norms["A1-1"] = {"人工挖一般土方", "m3"};
        usage->Norms["A1-2"] = {"机械挖土方", "m3"};
        // Per unit: labour 20, material 30, machine 10; the fee program adds 10 % management
        // fee and 5 % profit: 60 + 6 + 3.3 = 69.30.
        iodata::TRatCostRec cost;
        cost.Labour = 20;
        cost.Material = 30;
        cost.Machine = 10;
        usage->Costs["A1-1"] = cost;
        // 8 + 2 + 0 = 10, + 1 management fee, + 0.55 profit: 11.55.
        cost.Labour = 8;
        cost.Material = 2;
        cost.Machine = 0;
        usage->Costs["A1-2"] = cost;

        Seed();
        // Every flow opens in the classic single list; the split variants switch with Split().
        StoreWindowStyle(false);
        CreateAndOpen();
        ASSERT_NE(usage->Manager, nullptr);
        // The library's codes are looked up as typed (no "00" before a leading zero).
        Man().ZeroPrefixCodes = false;
        bill = std::make_unique<testsupport::GridChecker>(Grid());
        lower = std::make_unique<testsupport::GridChecker>(Detail());
        Grid().EnterGrid();
    }
    // Records the project file holds before the module opens it (under `root`).
    virtual void Seed() {}
    void TearDown() override {
        bill.reset();
        lower.reset();
    }

    TdxTreeList& Grid() { return *module->MainForm()->tlBQ; }
    TdxTreeList& Detail() { return *module->MainForm()->tlRation; }
    quantor::TBQTreeMan& Man() { return *module->TreeMan; }
    iodata::TIoMemTree& Tree() { return *module->GetMemTree(); }

    void Split() {
        Man().SetSingleList(false);
        Check("split");
    }
    void RationPricing() { Man().SetPricingMode(quantor::pmRation); }

    TdxTreeListNode* RowOf(const std::string& id) {
        TIoMemNode* node = Tree().FindNode(id);
        return node ? static_cast<TdxTreeListNode*>(node->GridRow) : nullptr;
    }
    static std::string IdOf(const TdxTreeListNode* row) {
        auto* node = row ? static_cast<TIoMemNode*>(row->Data()) : nullptr;
        return node ? node->ID() : std::string();
    }
    TBQItem* Item(const std::string& id) {
        TIoMemNode* node = Tree().FindNode(id);
        return node ? node->Item() : nullptr;
    }
    std::unique_ptr<TBQItem> Stored(const std::string& id) { return Items().LoadItem(id); }

    // Clicks a row: the grid that shows it gets the focus and the row the selection.
    void Click(TdxTreeListNode* row) {
        ASSERT_NE(row, nullptr);
        TdxTreeList* grid = row->Owner();
        if (grid != &Grid()) Grid().ExitGrid();
        if (grid != &Detail()) Detail().ExitGrid();
        grid->EnterGrid();
        grid->ClearSelection();
        row->SetSelected(true);
        grid->SetFocusedNode(row);
    }
    // Types into a cell as the user does: the cell is focused, the editor opens (the
    // editing permission decides), takes the text and is closed (the edited event).
    // False when the editor did not open or was read-only.
    bool Type(TdxTreeListNode* row, int column, const std::string& text) {
        EXPECT_NE(row, nullptr);
        if (!row) return false;
        TdxTreeList* grid = row->Owner();
        if (grid->FocusedNode() != row) Click(row);
        grid->SetFocusedColumnIndex(column);
        if (!grid->ShowEditor()) return false;
        const bool typed = grid->SetEditingText(text);
        grid->CloseEditor();
        return typed;
    }
    // Types into the editor the manager opened (the focused cell of the grid).
    bool TypeOpen(TdxTreeList& grid, const std::string& text) {
        if (!grid.Editing()) return false;
        const bool typed = grid.SetEditingText(text);
        grid.CloseEditor();
        return typed;
    }
    void PressEnter(TdxTreeList& grid) { grid.KeyDown(treelist::VK_RETURN, 0); }

    // A command of the window's toolbar: AddNode in the command's own undo group.
    bool AddCommand(int kind) {
        quantor::TBQCommandScope undo(Man(), "增加节点");
        return Man().AddNode(kind, {}, false) && undo.Commit();
    }

    BillImage Image() {
        BillImage image;
        Items().LoadAll([&](std::unique_ptr<TBQItem> item) { image.Records.push_back(item->ToBytes()); });
        image.BillRows = Rows(Grid());
        image.DetailRows = Rows(Detail());
        return image;
    }
    static std::vector<std::string> Rows(const TdxTreeList& grid) {
        std::vector<std::string> out;
        for (int i = 0; i < grid.AbsoluteCount(); ++i) {
            const TdxTreeListNode* row = grid.AbsoluteItems(i);
            std::string line = std::to_string(row->Level()) + ":" + row->Strings(col::Kind);
            for (int c : {col::Code, col::Name, col::Unit, col::Quantity, col::Price, col::Total})
                if (c < grid.ColumnCount()) line += "|" + row->Strings(c);
            line += row->Data() ? "" : " (no node)";
            out.push_back(line);
        }
        return out;
    }
    std::string Cell(const std::string& id, int column) {
        TdxTreeListNode* row = RowOf(id);
        return row ? row->Strings(column) : std::string("<no row>");
    }

    // Undo restores the image before the step, redo the one after it; each ends checked.
    // `refocus` runs after the redo, before the comparison (for a step whose after-ID the
    // reload cannot focus).
    void ExpectUndoRedo(const BillImage& before, const std::string& caption,
                        const std::function<void()>& refocus = {}) {
        const BillImage after = Image();
        const std::string full = "分部分项 - " + caption;
        EXPECT_TRUE(testsupport::UndoStateIs(io, {true, full, false, ""}));
        ASSERT_TRUE(io.Undo()) << io.LastError();
        EXPECT_EQ(Image(), before) << "after undoing " << caption;
        Check("undo " + caption);
        ASSERT_TRUE(io.Redo()) << io.LastError();
        if (refocus) refocus();
        EXPECT_EQ(Image(), after) << "after redoing " << caption;
        Check("redo " + caption);
        EXPECT_TRUE(testsupport::UndoStateIs(io, {true, full, false, ""}));
    }

    // Rows and data nodes point at each other; the manager's focused triple is the focused
    // row of one of the grids, its context a row of kind below work content; in split mode
    // the lower list shows exactly the levels below the bill grid's focused row.
    void Check(const std::string& where) {
        SCOPED_TRACE(where);
        bill->ExpectIdle(where);
        lower->ExpectIdle(where);
        std::set<const TdxTreeListNode*> live;
        for (TdxTreeList* grid : {&Grid(), &Detail()})
            for (int i = 0; i < grid->AbsoluteCount(); ++i)
                live.insert(grid->AbsoluteItems(i));
        std::set<const TIoMemNode*> nodes;
        auto walk = [&](auto& self, TIoMemNode* node) -> void {
            nodes.insert(node);
            if (node->GridRow) {
                // Looked up, not followed: a row that went while its node kept it must not be read.
                EXPECT_TRUE(live.count(static_cast<const TdxTreeListNode*>(node->GridRow)))
                    << "node " << node->ID() << " keeps a row that is gone";
            }
            for (std::size_t i = 0; i < node->Count(); ++i)
                self(self, node->Child(i));
        };
        for (std::size_t i = 0; i < Tree().TopCount(); ++i)
            walk(walk, Tree().Top(i));
        for (const TdxTreeListNode* row : live) {
            auto* node = static_cast<TIoMemNode*>(row->Data());
            if (!node) {
                EXPECT_EQ(row, Man().PendingRow.Get()) << "a row without node that is not the pending row";
                continue;
            }
            EXPECT_TRUE(nodes.count(node)) << "a row outlives its data node";
            if (nodes.count(node)) {
                EXPECT_EQ(node->GridRow, row) << "node " << node->ID() << " points at another row";
            }
        }

        quantor::TBQTreeMan& man = Man();
        TdxTreeListNode* focused = man.FocusedRow.Get();
        if (focused) {
            EXPECT_TRUE(focused == Grid().FocusedNode() || focused == Detail().FocusedNode())
                << "the manager's focused row is focused in neither grid";
            EXPECT_EQ(man.FocusedNode, static_cast<TIoMemNode*>(focused->Data()));
            EXPECT_EQ(man.FocusedItem, man.FocusedNode ? man.FocusedNode->Item() : nullptr);
        }
        if (TdxTreeListNode* context = man.ContextRow.Get()) {
            EXPECT_EQ(man.ContextNode, static_cast<TIoMemNode*>(context->Data()));
            if (!man.SingleList) {
                EXPECT_EQ(context->Owner(), &Grid());
            }
        }
        if (!man.SingleList && man.CanEditRations) {
            TdxTreeListNode* billRow = Grid().FocusedNode();
            std::vector<std::string> want;
            auto* node = billRow ? static_cast<TIoMemNode*>(billRow->Data()) : nullptr;
            const int kind = node && node->Item() ? node->Item()->Kind : -1;
            const bool shows = kind == quantor::ikBQ || (man.RationUnderBranch && kind >= 0 && kind <= 2);
            auto below = [&](auto& self, TIoMemNode* n, int level) -> void {
                for (std::size_t i = 0; i < n->Count(); ++i) {
                    TIoMemNode* child = n->Child(i);
                    if (child->Item()->Kind <= quantor::ikBQ) continue;
                    want.push_back(std::to_string(level) + ":" + child->ID());
                    self(self, child, level + 1);
                }
            };
            if (shows) below(below, node, 0);
            std::vector<std::string> got;
            for (int i = 0; i < Detail().AbsoluteCount(); ++i) {
                const TdxTreeListNode* row = Detail().AbsoluteItems(i);
                if (row == man.PendingRow.Get()) continue;
                got.push_back(std::to_string(row->Level()) + ":" + IdOf(row));
            }
            EXPECT_EQ(got, want) << "the lower list does not mirror the focused bill row";
        }
    }

    // Children of a node in the data tree and in the project file, by ID, with numbers.
    std::vector<std::string> TreeChildren(const std::string& id) {
        std::vector<std::string> out;
        TIoMemNode* node = Tree().FindNode(id);
        for (std::size_t i = 0; node && i < node->Count(); ++i)
            out.push_back(node->Child(i)->ID() + "#" + std::to_string(node->Child(i)->Item()->Seq));
        return out;
    }
    std::vector<std::string> StoredChildren(const std::string& id) {
        iodata::TIoMemTree fresh(&Items());
        EXPECT_TRUE(fresh.LoadFromTable());
        std::vector<std::string> out;
        TIoMemNode* node = fresh.FindNode(id);
        for (std::size_t i = 0; node && i < node->Count(); ++i)
            out.push_back(node->Child(i)->ID() + "#" + std::to_string(node->Child(i)->Item()->Seq));
        return out;
    }

    std::string root;
    testsupport::FakeLibrary* library = nullptr;
    testsupport::PricingFeeCalc* fee = nullptr;
    FlowUsageModule* usage = nullptr;
    std::unique_ptr<testsupport::GridChecker> bill, lower;
};

} // namespace editflowtest
