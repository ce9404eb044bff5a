#pragma once
// A bill in a temporary project, shown in a headless bill grid and bound to a tree manager
// with the pricing fee calculation, the resource-usage fake, a fake library, the project
// options and a scripted dialog service. Cells are edited as the grid hands them over: the
// cell gets the typed text, its row and column are focused, and ApplyCellEdit commits it.
#include "common/ScriptedDialogService.h"
#include "frame/AppOption.h"
#include "module/tree/BillFixture.h"
#include "module/tree/undo/UndoBill.h"
#include "rtl/IniFile.h"
#include "support/FakeSiblings.h"
#include "tree/BQTreeMan.h"

#include <functional>
#include <string>
#include <vector>

namespace committest {

namespace col = quantor::bqcol;
using iodata::TBQItem;
using treelist::TdxTreeListNode;

// The tree manager with the norm-item replacement recorded and answered as scripted.
class RecordingTreeMan : public quantor::TBQTreeMan {
public:
    using quantor::TBQTreeMan::TBQTreeMan;
    std::vector<std::string> Replaced; // "code|library"
    bool ReplaceAnswer = false;
    bool ReplaceRation(const std::string& Code, const std::string& Library, bool KeepMainRes) override {
        Replaced.push_back(Code + "|" + Library + (KeepMainRes ? "|keep" : ""));
        return ReplaceAnswer;
    }
};

using TTweak = std::function<void(TBQItem&)>;

inline TTweak With(TTweak a, TTweak b) {
    return [a, b](TBQItem& i) {
        if (a) a(i);
        if (b) b(i);
    };
}
inline TTweak Qty(double q) {
    return [q](TBQItem& i) { i.Quantity = q; };
}
inline TTweak Unit(std::string u) {
    return [u](TBQItem& i) { i.Unit = u; };
}
inline TTweak Name(std::string n) {
    return [n](TBQItem& i) { i.Name = n; };
}
inline TTweak Direct() {
    return [](TBQItem& i) { i.DirectFlag = true; };
}

// One bill per test (or per case of a table): build it with Add, then Fill.
class CommitBill {
public:
    CommitBill() : grid(nullptr), man(bill.tree.get(), &grid), guard(dialogs), options(&store) {
        treetest::AddBillColumns(grid, col::BillColumnCount);
        root = bill.AddRoot();
    }

    std::string Add(const std::string& parent, int kind, const std::string& code, TTweak tweak = {}) {
        return bill.Add(parent, kind, code, tweak);
    }

    // Loads the tree, fills the grid and binds siblings, options, undo owner and handlers.
    void Fill() {
        bill.Load();
        ASSERT_TRUE(man.FillTree());
        grid.FullExpand();
        man.SetIoModule(&bill.module);
        man.SetFeeIntf(&fee);
        man.SetLibraryIntf(&library);
        man.SetOptions(&options);
        man.OnFillRatCostRec.Bind(&usage, &testsupport::FakeResUsage::FillRatCostRec);
        man.OnSetRationQuantity.Bind(&usage, &testsupport::FakeResUsage::SetRationQuantity);
        owner.ModuleID = quantor::BQModuleID;
        owner.Document = &doc;
        owner.OnReload = [this](const std::string& id) { Reload(id); };
        man.UndoOwner = &owner;
    }
    // What the module object's reload does after an undo or redo.
    void Reload(const std::string& id) {
        grid.Clear();
        ASSERT_TRUE(bill.tree->LoadFromTable());
        man.Filled = false;
        man.FillTree();
        grid.FullExpand();
        man.LocateNode(id);
    }

    TdxTreeListNode* Row(const std::string& id) const {
        auto* node = bill.Node(id);
        return node ? static_cast<TdxTreeListNode*>(node->GridRow) : nullptr;
    }
    TBQItem* Item(const std::string& id) const { return bill.Item(id); }
    // The record as the project file holds it.
    std::unique_ptr<TBQItem> Stored(const std::string& id) const { return bill.table->LoadItem(id); }
    std::string Cell(const std::string& id, int column) const {
        TdxTreeListNode* row = Row(id);
        return row ? row->Strings(column) : std::string("<no row>");
    }

    // Types the text into the row's cell and commits it as the grid's edited event does.
    bool Edit(const std::string& id, int column, const std::string& text) {
        TdxTreeListNode* row = Row(id);
        EXPECT_NE(row, nullptr) << id;
        if (!row) return false;
        row->SetFocused(true);
        grid.SetFocusedColumnIndex(column);
        row->SetValues(column, text);
        return man.ApplyCellEdit(row);
    }

    void SetOption(const std::string& section, const std::string& value) {
        store.WriteString(section, "Value", value);
    }

    // Every stored record, whole, in table order.
    std::vector<std::string> TableImage() const {
        std::vector<std::string> out;
        bill.table->LoadAll([&](std::unique_ptr<TBQItem> item) { out.push_back(item->ToBytes()); });
        return out;
    }

    treetest::ProjectBill bill;
    treelist::TdxTreeList grid;
    RecordingTreeMan man;
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard;
    rtl::TMemIniFile store;
    quantor::TProjectOptions options;
    testsupport::PricingFeeCalc fee;
    testsupport::FakeResUsage usage;
    testsupport::FakeLibrary library;
    undotest::FakeDocument doc;
    undotest::FakeBillModule owner;
    std::string root;
};

} // namespace committest
