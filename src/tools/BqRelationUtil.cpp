/*
 * Groups bill items by code and sums fee parts for each code. AddItemFees passes the fee records
 * of an item one by one to Get, which finds or appends the entry for the code and lists the item
 * there, and then adds the record's amounts to that entry. Lookup is a linear scan, so entries
 * stay in the order in which their codes first came up.
 */
#include "tools/BqRelationUtil.h"

#include "iodata/BQItemTable.h"

#include <algorithm>

namespace quantor {

TBqRelationItem::TBqRelationItem(TBqRelations* owner) : Owner(owner) {}

// Owner stays set, so an emptied entry still knows its collection.
void TBqRelationItem::Clear() {
    Items.clear();
    Code.clear();
    Name.clear();
    MachineTotal = LabourTotal = MaterialTotal = 0;
    Used = false;
}

bool TBqRelationItem::AddItem(iodata::TBQItem* item) {
    if (std::find(Items.begin(), Items.end(), item) != Items.end()) return false;
    Items.push_back(item);
    return true;
}

int TBqRelations::IndexOf(const std::string& code) const {
    for (std::size_t i = 0; i < List.size(); ++i)
        if (List[i]->Code == code) return static_cast<int>(i);
    return -1;
}

TBqRelationItem* TBqRelations::Find(const std::string& code) const {
    return GetItem(IndexOf(code));
}

TBqRelationItem* TBqRelations::Get(const std::string& code, const std::string& name, iodata::TBQItem* item) {
    if (code.empty()) return nullptr;
    TBqRelationItem* rel = Find(code);
    if (!rel) {
        auto fresh = std::make_unique<TBqRelationItem>(this);
        fresh->Code = code;
        fresh->Name = name;
        // The raw pointer is taken before the move, which leaves fresh null. It stays valid while
        // List grows, because the entries live on the heap.
        rel = fresh.get();
        List.push_back(std::move(fresh));
    }
    if (item) rel->AddItem(item);
    return rel;
}

TBqRelationItem* TBqRelations::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return List[static_cast<std::size_t>(index)].get();
}

void TBqAddiRelations::AddItemFees(iodata::TBQItem* item) {
    if (!item) return;
    for (const auto& fee : item->RatAddiFee().Items) {
        // Two records with one code list the item once but add both amounts: labour 10 and 5 give
        // 15.
        TBqRelationItem* rel = Get(fee.Code, fee.Name, item);
        if (!rel) continue; // a record without a code belongs to no relation
        rel->LabourTotal += fee.LabourAmount;
        rel->MaterialTotal += fee.MaterialAmount;
        rel->MachineTotal += fee.MachineAmount;
    }
}

} // namespace quantor
