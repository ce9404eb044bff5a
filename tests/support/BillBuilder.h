#pragma once
// A small realistic bill, opened in the module the way a host opens it, for the tests that
// run the module's commands over a whole bill.
//
// The builder makes a temporary project (through the fault-injecting file layer, so that a
// test can fail its writes), seeds a bill of a named kind from records of the sample library
// (data/Library/sample-library.sql), loads the module through the host harness with a
// library sibling, the pricing fee calculation and a resource-usage side that makes norm
// items from the same library, then Initialize, Open and Activate. Grid checkers watch the
// bill grid and the lower list from then on.
#include "common/ScriptedDialogService.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "rtl/IniFile.h"
#include "suite/ResUsageModule.h"
#include "support/FakeSiblings.h"
#include "support/FaultVfs.h"
#include "support/GridChecker.h"
#include "support/HostHarness.h"
#include "support/TempDir.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quantor {
class TInstBQ;
class TBQTreeMan;
} // namespace quantor
namespace treelist {
class TdxTreeList;
class TdxTreeListNode;
} // namespace treelist

namespace testsupport {

// Records of the sample library the bills are made of.
struct TSampleNorm {
    std::string Code, Name, Unit, WorkContent;
    iodata::TRatCostRec Costs; // per unit: labour, material (main material included), machine
    // Main materials (resource type 4) with their consumption per unit of the norm item.
    std::vector<std::pair<iodata::TResourceRec, double>> MainMaterials;
};

struct TSampleLibrary {
    std::string BQLibrary, RationLibrary, ResLibrary;
    std::map<std::string, iodata::TBQRec> Bills;              // by code
    std::map<std::string, std::vector<std::string>> Contents; // work contents of a bill code
    std::map<std::string, TSampleNorm> Norms;                 // by code
    std::map<std::string, iodata::TResourceRec> Resources;    // by code
    std::map<std::string, iodata::TBQRecArray> ChapterPaths;  // by bill code, outermost first
    std::map<std::string, iodata::TBQRec> RationChapters;     // by norm code

    // Reads the library's SQL text into an in-memory database and the maps; false with
    // `error` set when the file is missing or does not run.
    bool Load(const std::string& sqlPath, std::string& error);
    const iodata::TBQRec& Bill(const std::string& code) const;
    const TSampleNorm& Norm(const std::string& code) const;
};

// Norm items as the resource-usage side makes them: name and unit from the library, the
// quantity handed over and the library's per-unit costs.
class TSampleUsageManager : public FakeResUsage {
public:
    const TSampleLibrary* Library = nullptr;
    void CreateRation(iodata::TBQItemTable* Table, const std::string& Code, const std::string& ParentID,
                      int Seq, double Quantity, const std::string& Library, iodata::TBQItem*& NewItem,
                      const iodata::TRatResRecArray& Resources, int Reserved, int SubType) override;
    // A norm item takes code, name, unit and per-unit costs of the library's norm item Code;
    // its quantity stays. A code the library lacks leaves Ok false and the item alone.
    void ReplaceRationResources(bool& Ok, iodata::TBQItem* Item, const std::string& Code,
                                const iodata::TRatResRecArray& Resources, double Quantity, bool KeepMainRes,
                                int Reserved) override;
    // A resource row of the record's code, name, unit, price and the quantity handed over.
    void CreateResItem(iodata::TBQItemTable* Table, const std::string& Code, iodata::TResourceRec& Rec,
                       const std::string& ParentID, int Seq, double Quantity,
                       iodata::TBQItem*& NewItem) override;
};

class TSampleUsageModule : public suite::TResUsageModule {
public:
    const TSampleLibrary* Library = nullptr;
    TSampleUsageManager* Manager = nullptr; // owned by the module object
    std::unique_ptr<suite::TResUsageManager> GetUsageManager() override;
};

// The bills a builder makes.
enum class TBillKind {
    // root only
    Empty,
    // root
    //   D1 division 0101 土石方工程
    //     B1 bill item 010101001 平整场地, 120 m2
    //       C1 work content 场地找平
    //         N1 norm item A1-1 (100m2), 1.2
    //     B2 bill item 010101002 挖一般土方, 35.5 m3
    //       N2 norm item A1-2 (100m3), 0.355
    //     X1 direct-entry bill item UBZJF000001, quantity 1, price 500
    //   D2 division 0105 混凝土及钢筋混凝土工程
    //     B3 bill item 010515001 现浇构件钢筋, 2.5 t
    //       N3 norm item A5-82 (t), 2.5
    //         M1 main-material row 01010101 钢筋, 2.55 t
    Standard,
};

class TBillBuilder {
public:
    // Makes the project and seeds the bill; Open() then loads the module.
    explicit TBillBuilder(TBillKind kind = TBillKind::Standard);
    ~TBillBuilder();
    TBillBuilder(const TBillBuilder&) = delete;
    TBillBuilder& operator=(const TBillBuilder&) = delete;

    // Loads, initializes, opens and activates the module, prices the whole bill (the
    // host's recalculation, which leaves no undo step); with `twoGrid` the layout is then
    // switched to the two-grid style by the layout key (F5) as a user does. Fails the test
    // (fatally) when something does not come up.
    void Open(bool twoGrid = false);
    // A key stroke as the host passes it on from its document window (Shift: vcl::ss...).
    void PressHostKey(std::uint16_t key, std::uint16_t shift = 0);
    // The layout key (F5).
    void PressLayoutKey();
    // The host document whose key event carries the host keys (after Open).
    suite::TProjectDocument& Document() { return harness_->Document(); }
    bool TwoGrid() const;

    // One more record before Open: the fields under the named parent, last among its
    // children (by sequence); answers its ID, known by `name` from then on.
    std::string AddRecord(const std::string& name, const std::string& parent, const iodata::TBQItem& fields) {
        return Add(name, ID(parent), fields);
    }
    // The seeded records by name ("root", "D1", "B1", "C1", "N1", ...); empty when unknown.
    std::string ID(const std::string& name) const;
    const std::map<std::string, std::string>& Names() const { return ids_; }

    quantor::TInstBQ& Module() const { return *bill_; }
    quantor::TBQTreeMan& Man() const;
    treelist::TdxTreeList& Grid() const;
    treelist::TdxTreeList& Detail() const;
    iodata::TIoModule& Io() { return io_; }
    iodata::TBQItemTable& Items() { return *io_.GetIoTable<iodata::TBQItemTable>(); }
    iodata::TBQItem* Item(const std::string& id) const;
    // The grid row that shows the item (in either grid); nullptr when it has none.
    treelist::TdxTreeListNode* RowOf(const std::string& id) const;
    // Makes the item's row the current one the way a click does: the grid that shows it
    // gets the focus, the row the selection and the focus. In the two-grid layout a row of
    // the lower list is reached through its bill item first.
    bool Click(const std::string& id);
    // Types into a cell as the user does: the cell is focused, the editor opens (the
    // editing permission decides), takes the text and is closed. False when the editor did
    // not open.
    bool Type(treelist::TdxTreeListNode* row, int column, const std::string& text);

    // Both grids checked (links, updates ended); reports failures naming `where`.
    void CheckGrids(const std::string& where);

    TFaultVfs& Vfs() { return *vfs_; }
    common::TScriptedDialogService& Dialogs() { return dialogs_; }
    FakeLibrary& Library() { return library_; }
    // The resource-usage side's manager (after Open; nullptr before).
    TSampleUsageManager* UsageManager() { return usage_.Manager; }
    const TSampleLibrary& Sample() const { return sample_; }
    PricingFeeCalc& Fee() { return fee_; }

private:
    void Seed(TBillKind kind);
    std::string Add(const std::string& name, const std::string& parent, const iodata::TBQItem& fields);

    TSampleLibrary sample_;
    std::unique_ptr<TFaultVfs> vfs_;
    TempDir tmp_;
    std::optional<std::string> oldAppDir_, oldDataDir_;
    iodata::TIoModule io_;
    rtl::TMemIniFile projectStore_, userStore_;
    quantor::TProjectOptions options_{&projectStore_};
    quantor::TUserOptions userOptions_{&userStore_};
    common::TScriptedDialogService dialogs_;
    std::unique_ptr<common::TDialogServiceGuard> dialogGuard_;
    FakeLibrary library_;
    PricingFeeCalc fee_;
    TSampleUsageModule usage_;
    std::unique_ptr<HostHarness> harness_;
    quantor::TInstBQ* bill_ = nullptr;
    std::unique_ptr<GridChecker> billCheck_, lowerCheck_;
    std::map<std::string, std::string> ids_;
    int seq_ = 0;
};

} // namespace testsupport
