#pragma once
// The module loaded the way the host loads it (HostHarness), opened on a temporary project
// with recording siblings, and a host whose recalculation object recalculates the bill
// through its contract, as a host's project recalculation does.
#include "../AppDirGuard.h"
#include "frame/AppOption.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/IniFile.h"
#include "suite/FeeCalcModule.h"
#include "suite/ModuleHost.h"
#include "suite/PricingSchemeModule.h"
#include "suite/ProjectVariablesModule.h"
#include "suite/ResUsageModule.h"
#include "support/FakeSiblings.h"
#include "support/HostHarness.h"
#include "support/TempDir.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace commandstest {

class Vars : public suite::TProjectVariablesModule {
public:
    std::map<std::string, std::string> Values;
    // An unknown key sets the text to empty, so nothing the caller had in Value survives.
    void GetVarText(const std::string& Key, std::string& Value) override {
        auto it = Values.find(Key);
        Value = it == Values.end() ? std::string() : it->second;
    }
};

class Schemes : public suite::TPricingSchemeModule {
public:
    // One entry for each notice, so a repeated notice shows as a second entry.
    std::vector<quantor::TIntfMod*> Changed;
    void BQModuleChanged(quantor::TIntfMod* Module) override { Changed.push_back(Module); }
};

// A view of the resource-usage sibling that records what the bill module tells it.
class UsageView : public suite::TResUsageView {
public:
    // -1 means the module has not set these digits yet.
    int ResQtyDecimals = -1, PriceDecimals = -1, TotalDecimals = -1;
    std::vector<std::string> Shown; // item IDs, "-" for none
    void SetResQtyDecimals(int Digits) override { ResQtyDecimals = Digits; }
    void SetPriceDecimals(int Digits) override { PriceDecimals = Digits; }
    void SetTotalDecimals(int Digits) override { TotalDecimals = Digits; }
    void ShowItem(iodata::TBQItem* Item, iodata::TIoMemNode*) override {
        Shown.push_back(Item ? Item->ID : "-");
    }
};

class Usage : public suite::TResUsageModule {
public:
    std::vector<UsageView*> Views; // owned by the bill module
    // The raw pointer is noted before ownership passes to the caller, and each call makes a
    // separate view. A pointer in Views is good only while the module keeps that view.
    std::unique_ptr<suite::TResUsageView> CreateUsageForm(int) override {
        auto view = std::make_unique<UsageView>();
        Views.push_back(view.get());
        return view;
    }
};

class FeeView : public suite::TFeeView {
public:
    std::vector<std::string> Items; // IDs, "-" for none
    void SetFeeItem(iodata::TBQItem* Item) override { Items.push_back(Item ? Item->ID : "-"); }
};

// Records the host's interaction switch and recalculation requests; a request for all
// modules or for the bill recalculates the bill through its contract.
class HostRecalc : public suite::TRecalculation {
public:
    explicit HostRecalc(std::vector<std::string>& Log) : log_(Log) {}
    // While this is null, requests are logged but nothing is recalculated.
    quantor::TIntfBQ* Bill = nullptr;
    void Recalculate(int ModuleID) override {
        log_.push_back("recalculate " + std::to_string(ModuleID));
        // -1 stands for all modules; a request for another module's ID is only logged.
        if (Bill && (ModuleID == -1 || ModuleID == Bill->ModuleID)) Bill->Recalculate(false, false, false);
    }

private:
    std::vector<std::string>& log_;
};

// Writes to the same log as HostRecalc, so one vector shows whether a recalculation fell between
// switching interaction off and on.
class HostInteraction : public suite::TInteraction {
public:
    explicit HostInteraction(std::vector<std::string>& Log) : log_(Log) {}
    void SetInteractive(bool Enabled) override {
        log_.push_back(Enabled ? "interactive on" : "interactive off");
    }

private:
    std::vector<std::string>& log_;
};

class HostCallsFixture : public ::testing::Test {
protected:
    // The project is created here, before any SetUp runs, so that derived fixtures can store items
    // ahead of Open.
    HostCallsFixture() : appDir(tmp.Path()) {
        std::filesystem::create_directories(tmp.File("proj"));
        EXPECT_TRUE(io.CreateProject(tmp.File("proj/test.qdb"))) << io.LastError();
    }
    // Runs before any member is destroyed, so the module goes while the siblings, options and
    // project it holds pointers to still exist.
    ~HostCallsFixture() override { harness.FreeModule(); }

    // The bill table of the project.
    iodata::TBQItemTable& Items() { return *io.GetIoTable<iodata::TBQItemTable>(); }
    // The tweak runs before the save, so its fields are stored with the item. The returned ID
    // serves as the parent of the next level.
    std::string Add(const std::string& parent, int kind, int seq,
                    const std::function<void(iodata::TBQItem&)>& tweak = {}) {
        auto item = Items().NewItem();
        item->ParentID = parent;
        item->Kind = kind;
        item->Seq = seq;
        if (tweak) tweak(*item);
        EXPECT_TRUE(item->Save());
        return item->ID;
    }
    // Sets no total: Direct(2, 10) gives 20 only once a recalculation has run. The numbers are
    // captured by value because the tweak runs after this function has returned.
    static std::function<void(iodata::TBQItem&)> Direct(double quantity, double price) {
        return [quantity, price](iodata::TBQItem& i) {
            i.DirectFlag = true;
            i.Quantity = quantity;
            i.Price = price;
        };
    }
    static std::function<void(iodata::TBQItem&)> Quantity(double quantity) {
        return [quantity](iodata::TBQItem& i) { i.Quantity = quantity; };
    }

    // Writes the contract fields, registers the siblings, then Initialize and Open as a host does.
    void Open() {
        ASSERT_TRUE(harness.Loaded()) << harness.Error();
        bill = dynamic_cast<quantor::TInstBQ*>(harness.Module());
        ASSERT_NE(bill, nullptr);
        for (quantor::TIntfMod* sibling :
             std::initializer_list<quantor::TIntfMod*>{&vars, &schemes, &usage, &fee}) {
            sibling->AfterConstruction(); // the module ID, as a host's creation gives it
            harness.Document().Modules.push_back(sibling);
        }
        fee.MakeFeeForm = [this] {
            // The module owns the view; feeView keeps a plain pointer to the latest one made.
            auto view = std::make_unique<FeeView>();
            feeView = view.get();
            return std::unique_ptr<suite::TFeeView>(std::move(view));
        };
        auto recalc = std::make_unique<HostRecalc>(hostLog);
        // Set before the host gets the object, so that a request for -1 reaches the bill.
        recalc->Bill = bill;
        harness.Host().Recalculation = std::move(recalc);
        harness.Host().Interaction = std::make_unique<HostInteraction>(hostLog);
        bill->ProjectOptions = &options;
        bill->UserOptions = &userOptions;
        bill->SetIoModule(&io);
        ASSERT_EQ(bill->Initialize(), 1);
        ASSERT_TRUE(bill->Open());
        Grid().FullExpand();
    }

    // This and the accessors that go through bill need Open first, since bill is null until then.
    quantor::TBQTreeMan& Man() { return *bill->TreeMan; }
    treelist::TdxTreeList& Grid() { return *bill->MainForm()->tlBQ; }
    // Null when the tree has no such item, which is how a test sees a deletion.
    iodata::TBQItem* Item(const std::string& id) {
        iodata::TIoMemNode* node = bill->GetMemTree()->FindNode(id);
        return node ? node->Item() : nullptr;
    }
    // Loads a separate object from the table, owned by the caller, so it shows what was saved and
    // not what the tree holds. Null if the record is gone.
    std::unique_ptr<iodata::TBQItem> Stored(const std::string& id) { return Items().LoadItem(id); }
    // Walks all rows from the top, collapsed ones included, and skips rows without a tree node.
    // Null when the item has no row in the grid, even if it is in the tree.
    treelist::TdxTreeListNode* RowOf(const std::string& id) {
        for (treelist::TdxTreeListNode* row = Grid().TopNode(); row; row = row->GetNext())
            if (auto* node = static_cast<iodata::TIoMemNode*>(row->Data()); node && node->ID() == id)
                return row;
        return nullptr;
    }
    // Focuses the row and makes its item the tree manager's focused item, as the grid's
    // navigation does.
    void FocusItem(const std::string& id) {
        treelist::TdxTreeListNode* row = RowOf(id);
        ASSERT_NE(row, nullptr) << id;
        row->SetFocused(true);
        // FocusedItem is taken from FocusedNode, so the node has to be set first.
        Man().FocusedNode = bill->GetMemTree()->FindNode(id);
        Man().FocusedItem = Man().FocusedNode->Item();
        Man().FocusedRow = treelist::TNodeRef(row);
    }
    // Asks the grid and not the tree manager's focus fields, so it shows where the focused row
    // really is.
    std::string FocusedID() {
        std::string id;
        quantor::TBQTreeMan::GetFocusedID(&Grid(), id);
        return id;
    }

    // Members are built in this order and destroyed in reverse: tmp must exist before appDir takes
    // its path, and the two stores before the options that point at them.
    testsupport::TempDir tmp;
    frametest::AppDirGuard appDir;
    iodata::TIoModule io;
    rtl::TMemIniFile projectStore, userStore;
    quantor::TProjectOptions options{&projectStore};
    quantor::TUserOptions userOptions{&userStore};
    Vars vars;
    Schemes schemes;
    Usage usage;
    testsupport::FakeFeeCalc fee;
    FeeView* feeView = nullptr;
    std::vector<std::string> hostLog;
    testsupport::HostHarness harness;
    quantor::TInstBQ* bill = nullptr;
};

} // namespace commandstest
