#pragma once
// A small keyed collection that groups bill items by a code and sums per code. The additional-fee
// rebuild of a bill item uses TBqAddiRelations to collect, per fee code, the norm items below the
// bill item and the labour, material and machine parts of their fees.
#include <memory>
#include <string>
#include <vector>

namespace iodata {
class TBQItem;
}

namespace quantor {

class TBqRelations;

class TBqRelationItem {
public:
    explicit TBqRelationItem(TBqRelations* owner);

    // Empties Items, clears Code and Name, zeroes the totals and clears Used.
    void Clear();
    // False when the item is already listed; else appends it.
    bool AddItem(iodata::TBQItem* item);

    TBqRelations* Owner = nullptr;
    std::vector<iodata::TBQItem*> Items; // not owned, no duplicates
    std::string Code;
    std::string Name;
    double MachineTotal = 0;
    double LabourTotal = 0;
    double MaterialTotal = 0;
    bool Used = false;
};

class TBqRelations {
public:
    virtual ~TBqRelations() = default;

    // Index of the first relation item whose Code equals code exactly, -1 when absent.
    int IndexOf(const std::string& code) const;
    TBqRelationItem* Find(const std::string& code) const;
    // nullptr for an empty code. Otherwise the relation item of code, appended with code and name
    // when absent (an existing one keeps its first name); item, when given, is added to it.
    TBqRelationItem* Get(const std::string& code, const std::string& name, iodata::TBQItem* item);
    int GetCount() const { return static_cast<int>(List.size()); }
    // nullptr when index is outside 0 .. GetCount() - 1.
    TBqRelationItem* GetItem(int index) const;

    std::vector<std::unique_ptr<TBqRelationItem>> List;
};

class TBqAddiRelations : public TBqRelations {
public:
    // For each additional-fee record of item, in order: the relation item of the record's code
    // lists item and adds the record's labour, material and machine amounts.
    void AddItemFees(iodata::TBQItem* item);
};

} // namespace quantor
