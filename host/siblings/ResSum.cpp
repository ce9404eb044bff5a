/*
 * Turns resource codes into records of the project's summary table and recomputes the quantities
 * kept there from the stored bill. Registration, summing and pasting reach the table through
 * Table() and match resources by code. A paste has two phases that share pendingPrices_:
 * RegisterPastedResources binds each new item and notes differing block prices, then
 * SumImportedResources writes those prices and sums the slot. Because summing reads stored items,
 * an item must be saved before its consumption counts.
 */
#include "siblings/ResSum.h"

#include "contract/AppConsts.h"
#include "contract/AppRules.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"

#include "siblings/LibraryDatabase.h"
#include "siblings/ResUsage.h"

#include <unordered_map>

namespace siblings {

namespace {

// The summary's type and flag bits of a library resource type.
void SetTypeOf(iodata::TResourceRec& rec) {
    // Machine keeps its type and gets no flag. A type without a case of its own becomes plain
    // material, so an unknown library type is not carried into the table.
    switch (rec.ResType) {
    case rtLabour:
        rec.Flag |= iodata::rfLabour;
        break;
    case rtMainMaterial:
        rec.ResType = 10;
        rec.Flag |= iodata::rfMainMaterial;
        break;
    case rtEquipment:
        rec.ResType = 34;
        rec.Flag |= iodata::rfEquipment;
        break;
    case rtMachine:
        break;
    default:
        rec.ResType = rtMaterial;
        break;
    }
}

// Only these two prices count as a difference, and they are compared exactly, without a tolerance.
bool SamePrice(const iodata::TResPriceInfo& a, const iodata::TResPriceInfo& b) {
    return a.MarketPrice == b.MarketPrice && a.BudgetPrice == b.BudgetPrice;
}

// The kinds are tested as a range, so this depends on the order of the ik constants: a kind placed
// between ikRation and ikMainRes would be summed too.
bool Collected(const iodata::TBQItem& item) {
    return item.Kind >= iodata::ikRation && item.Kind <= iodata::ikMainRes && item.SubType < iodata::stAddiFee && !item.NotCollect;
}

// Keeps first-seen order and lists a record once, even when several pasted items use it.
void AddOnce(suite::TResSumRefs& list, iodata::TResSum* rec) {
    for (auto* r : list)
        if (r == rec) return;
    list.push_back(rec);
}

} // namespace

TResSumMod::TResSumMod() = default;
TResSumMod::~TResSumMod() = default;

// Looked up afresh on each call instead of being cached, so a changed or disconnected IoModule
// takes effect at once; callers must test for nullptr.
iodata::TResSumTable* TResSumMod::Table() const {
    if (!IoModule || !IoModule->Connected()) return nullptr;
    auto* table = IoModule->GetIoTable<iodata::TResSumTable>();
    if (!table || !table->Open()) return nullptr;
    return table;
}

bool TResSumMod::Open() {
    // The prices are keyed by record ID, and in another project the same ID may name another
    // resource.
    pendingPrices_.clear();
    return Table() != nullptr;
}

bool TResSumMod::Close() {
    pendingPrices_.clear();
    return true;
}

suite::TLibraryModule* TResSumMod::FindLibrary() {
    if (Library) return Library;
    return dynamic_cast<suite::TLibraryModule*>(FindModule(quantor::LibraryModuleID));
}

iodata::TResSum* TResSumMod::RegisterResource(const std::string& Code) {
    auto* table = Table();
    if (!table || Code.empty()) return nullptr;
    // A known record is returned as it stands; its type and prices are not refreshed from the
    // library.
    if (auto* known = table->FindCode(Code)) return known;
    iodata::TResourceRec rec;
    if (auto* lib = FindLibrary()) lib->GetResourceRec(Code, 0, rec);
    // A code still empty after the lookup means the library lacks the resource. The record is
    // reset as a whole so that nothing half filled gets stored.
    if (rec.Code.empty()) {
        rec = iodata::TResourceRec{};
        rec.Code = Code;
        rec.Name = Code;
        rec.ResType = rtMaterial;
    }
    rec.Quantity = 0;
    rec.RatResRecs.clear();
    SetTypeOf(rec);
    return table->AppendByRec(rec, 0);
}

bool TResSumMod::RegisterItemResources(iodata::TBQItem& Item) {
    if (!Table()) return false;
    bool ok = true;
    for (auto& u : Item.ResUsage().Items) {
        if (u.Code.empty()) continue;
        iodata::TResSum* rec = RegisterResource(u.Code);
        // One failure makes the answer false, but the remaining entries are still bound.
        if (!rec) {
            ok = false;
            continue;
        }
        u.ResID = rec->ID;
        u.ResObject = rec;
    }
    // Original entries are only looked up, not registered: a resource found only here gets no
    // record and the entry keeps its old ID.
    for (auto& u : Item.OrgResUsage().Items)
        if (auto* rec = u.Code.empty() ? nullptr : Table()->FindCode(u.Code)) u.ResID = rec->ID;
    return ok;
}

bool TResSumMod::Summarize(int Slot) {
    return SummarizeSlot(Slot, nullptr);
}

bool TResSumMod::SummarizeSlot(int Slot, const std::set<const iodata::TResSum*>* Only) {
    // With Only null, missing codes are registered and unused records drop to 0. With Only set,
    // nothing is registered and records outside the set stay untouched.
    auto* table = Table();
    auto* items = IoModule ? IoModule->GetIoTable<iodata::TBQItemTable>() : nullptr;
    if (!table || !items || Slot < 0 || Slot >= iodata::kResQtySlots) return false;

    // Quantities by resource code, read from the stored bill.
    std::unordered_map<std::string, double> sums;
    std::vector<std::string> order; // codes in first-seen order, for registration
    auto add = [&](const std::string& code, double qty) {
        if (code.empty()) return;
        auto [it, fresh] = sums.try_emplace(code, 0.0);
        if (fresh) order.push_back(code);
        // Example: an item of quantity 10 with consumption 0.5 adds 5, another of quantity 4 with
        // 0.25 adds 1, so the code ends at 6.
        it->second += qty;
    };
    items->LoadAll([&](std::unique_ptr<iodata::TBQItem> item) {
        if (!Collected(*item)) return;
        const auto& usage = item->ResUsage().Items;
        // A row with usage takes the loop below instead, so its quantity is not counted twice.
        if (usage.empty() && (item->Kind == iodata::ikResource || item->Kind == iodata::ikMainRes)) {
            add(item->Code, item->Quantity);
            return;
        }
        for (const auto& u : usage) {
            // The entry's record when it names one of this summary, else its code.
            const iodata::TResSum* rec = u.ResID.empty() ? nullptr : table->FindID(u.ResID);
            add(rec ? rec->Code : u.Code, item->Quantity * u.Usage);
        }
    });

    bool ok = true;
    // Record pointers are held here while RegisterResource may append further records, so the
    // table must keep its records at fixed addresses.
    std::unordered_map<const iodata::TResSum*, double> wanted;
    for (const auto& code : order) {
        iodata::TResSum* rec = Only ? table->FindCode(code) : RegisterResource(code);
        if (!rec) {
            // With Only set, a code without a record is expected and is no failure.
            ok = ok && Only;
            continue;
        }
        wanted[rec] = sums[code];
    }
    table->ForEach([&](iodata::TResSum& rec) {
        if (Only && !Only->count(&rec)) return;
        auto it = wanted.find(&rec);
        const double q = it == wanted.end() ? 0.0 : it->second;
        double& slot = rec.Quantities[static_cast<std::size_t>(Slot)];
        if (slot == q) return;
        // A refused save puts the old quantity back, so memory agrees with the stored row, and the
        // loop goes on with the other records.
        const double before = slot;
        slot = q;
        if (!table->SaveRecord(rec)) {
            slot = before;
            ok = false;
        }
    });
    return ok;
}

// ---- pasted items ------------------------------------------------------------------

iodata::TResSum* TResSumMod::ImportBlockRecord(const iodata::TResSum& Block, bool UseResPrice,
                                               suite::TResSumRefs& Imported, suite::TCodeMap& CodeMap,
                                               bool& ImportedAny) {
    auto* table = Table();
    if (!table) return nullptr;
    std::string code = Block.Code;
    // A code decided for an earlier item of the same paste is used again here.
    if (auto it = CodeMap.find(Block.Code); it != CodeMap.end()) code = it->second;
    if (code.empty()) return nullptr;
    if (iodata::TResSum* own = table->FindCode(code)) {
        if (UseResPrice && !SamePrice(own->PriceInfo, Block.PriceInfo)) {
            // The price is only noted; the record keeps its own until SumImportedResources applies
            // this one.
            pendingPrices_[own->ID] = Block.PriceInfo;
            AddOnce(Imported, own);
            ImportedAny = true;
        }
        CodeMap[Block.Code] = own->Code;
        return own;
    }
    iodata::TResSum* fresh = table->Append();
    if (!fresh) return nullptr;
    // Kept before the copy is made, because the block's record brings its own ID and would
    // otherwise not be saved over the appended row.
    const std::string id = fresh->ID;
    iodata::TResSum copy = Block;
    copy.Attach(table);
    copy.ID = id;
    copy.Code = code;
    copy.ClearQuantity(0);
    copy.RelaBQs.Items.clear();
    copy.Components.Items.clear(); // the block's component IDs mean nothing here
    if (!table->SaveRecord(copy)) {
        if (!table->Delete(id)) {
            // The empty record stays; the command it belongs to rolls back with it.
        }
        return nullptr;
    }
    // The save went through a local copy, so the table's own record is fetched again for the
    // caller.
    iodata::TResSum* listed = table->FindID(id);
    CodeMap[Block.Code] = code;
    AddOnce(Imported, listed);
    ImportedAny = true;
    return listed;
}

void TResSumMod::RegisterPastedResources(int ModuleID, const quantor::TResSumList* BlockResSums,
                                         suite::TResSumRefs& Imported, suite::TCodeMap& CodeMap,
                                         suite::TCodeMap& IDMap, iodata::TBQItem* NewItem, bool& UseResPrice,
                                         bool& Flag, bool& ImportedAny) {
    (void)ModuleID, (void)Flag;
    auto* table = Table();
    if (!NewItem || !table) return;
    auto blockRecord = [&](const std::string& id, const std::string& code) -> const iodata::TResSum* {
        if (!BlockResSums) return nullptr;
        // The whole list is searched by ID before any code is compared, so an ID match further
        // down wins over an earlier code match.
        for (const auto& r : *BlockResSums)
            if (r && !id.empty() && r->ID == id) return r.get();
        for (const auto& r : *BlockResSums)
            if (r && !code.empty() && r->Code == code) return r.get();
        return nullptr;
    };
    // Block record ID → project record, decided once per paste.
    auto bind = [&](const std::string& id, const std::string& code) -> iodata::TResSum* {
        if (!id.empty())
            if (auto it = IDMap.find(id); it != IDMap.end())
                if (auto* known = table->FindID(it->second)) return known;
        const iodata::TResSum* block = blockRecord(id, code);
        iodata::TResSum* own = block ? ImportBlockRecord(*block, UseResPrice, Imported, CodeMap, ImportedAny)
                                     : RegisterResource(code);
        // Stored under the block record's own ID, also when the entry was matched by code.
        if (own && block) IDMap[block->ID] = own->ID;
        return own;
    };
    for (auto& u : NewItem->ResUsage().Items) {
        iodata::TResSum* own = bind(u.ResID, u.Code);
        if (!own) continue;
        u.ResID = own->ID;
        u.Code = own->Code;
        u.ResObject = own;
    }
    // The original usage takes the same binding, so that both lists name a resource by the same
    // code.
    for (auto& u : NewItem->OrgResUsage().Items) {
        iodata::TResSum* own = bind(u.ResID, u.Code);
        if (!own) continue;
        u.ResID = own->ID;
        u.Code = own->Code;
    }
}

bool TResSumMod::ApplyPrice(iodata::TResSum& Rec, const iodata::TResPriceInfo& Price) {
    auto* table = Table();
    if (!table) return false;
    // A copy is saved so that a refused write leaves Rec at its old price.
    iodata::TResSum copy = Rec;
    copy.PriceInfo = Price;
    if (!table->SaveRecord(copy)) return false;
    if (auto* usage = dynamic_cast<TResUsageMod*>(FindModule(quantor::ResUsageModuleID)))
        return usage->SetResPrice(copy.Code, Price.MarketPrice);
    return true;
}

bool TResSumMod::SumImportedResources(const suite::TResSumRefs& Imported, bool UseResPrice, bool& RecalcAll,
                                      int QuantitySlot) {
    auto* table = Table();
    if (!table) return false;
    bool ok = true;
    if (UseResPrice) {
        for (iodata::TResSum* rec : Imported) {
            if (!rec || rec->SumTable() != table) continue;
            auto it = pendingPrices_.find(rec->ID);
            if (it == pendingPrices_.end()) continue;
            // The record may have reached this price already; then no recalculation is asked for.
            if (SamePrice(rec->PriceInfo, it->second)) continue;
            if (ApplyPrice(*rec, it->second))
                RecalcAll = true;
            else
                ok = false;
        }
    }
    // Also dropped when UseResPrice is off or a write failed, so that they cannot leak into the
    // next paste.
    pendingPrices_.clear();
    // The sum stands left of && so that it runs even after a failed price.
    return SummarizeSlot(QuantitySlot, nullptr) && ok;
}

void TResSumMod::TemplateApplied(bool Flag) {
    (void)Flag;
    ++templatesApplied_;
    SummarizeSlot(quantor::ModuleResIndex(quantor::BQModuleID), nullptr);
}

void TResSumMod::RefreshResources(const suite::TResSumRefs& ResSums) {
    std::set<const iodata::TResSum*> only;
    for (auto* r : ResSums)
        if (r) only.insert(r);
    // An empty set would read the whole bill and write nothing.
    if (!only.empty()) SummarizeSlot(quantor::ModuleResIndex(quantor::BQModuleID), &only);
}

} // namespace siblings
