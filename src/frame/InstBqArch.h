#pragma once
// TInstBqArch: the edition of the module object that the library's factory creates. It
// switches on the edition's tree-manager features, the additional-fee page and the main
// material columns, and reads the project's region category after opening.
#include "frame/InstBQ.h"

namespace quantor {

class TInstBqArch : public TInstBQ {
public:
    TInstBqArch();
    ~TInstBqArch() override;

    /* 4 */ void AfterConstruction() override;
    /* 5 */ int Initialize() override;
    /* 10 */ bool Open() override;
    // All: as the inherited operation; otherwise only the last record of Items, through the
    // tree manager's AddBqRecs. False for no records.
    /* 41 */ bool AddBQItems(const iodata::TBQRecArray& Items, const std::string& Text, bool All,
                             std::intptr_t Ignored) override;
    // The inherited activation, then the region category read again from the project.
    /* 16 */ bool Activate() override;
    /* 75 */ iodata::TIoTableClass GetTableClass() override;

    // "一类地区" 1 .. "四类地区" 4 from the project variable "DQLB"; 0 for anything else and
    // without the project-variables sibling.
    int ReadRegionCategory();

    // The tree manager's changed additional fees, to the measure-items module (122).
    void ForwardAddiFees(TBQTreeMan* Sender, const iodata::TAddiFeeRecArray* Fees);
    // A norm item was added under DivisionID: the additional-fee page applies its batch.
    void ApplyAddiFeeBatch(TBQTreeMan* Sender, const std::string& DivisionID, iodata::TBQItem* NewItem);

    int ArchValue = 0; // set to 0 at creation, not otherwise used
};

} // namespace quantor
