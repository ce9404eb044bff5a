#pragma once
// Sibling 122: the measure-items bill, as far as the bill module reaches it.
//
// The bill module forwards the additional fees of its norm items (slot 65 ApplyAddiFees) so
// that the measure items charge them too, and asks it to reload (slot 69). This reference
// module keeps the forwarded fees in the project file (one extra-value record "MI.AddiFees":
// one line per fee, code, name, kind and the four rates, tab-separated), so that an undo of
// the host or a reopened project shows them; an empty list clears them. Reload reads them
// again from the file and counts the reloads. Without a connected project nothing is kept.
#include "iodata/Tabletypes.h"
#include "suite/MeasureItemsModule.h"

#include <string>

namespace siblings {

class TMeasureItemsMod : public suite::TMeasureItemsModule {
public:
    bool Open() override { return true; }
    bool Close() override { return true; }

    void ApplyAddiFees(const iodata::TAddiFeeRecArray& Fees) override;
    // Reads the fees again; answers 1.
    int Reload(const std::string& FocusID, const std::string& Caption, bool FromFile) override;

    // The fees as the project file keeps them.
    iodata::TAddiFeeRecArray AddiFees();
    int ReloadCount() const { return reloads_; }
    const iodata::TAddiFeeRecArray& LoadedFees() const { return fees_; }

    static constexpr const char* kRecordID = "MI.AddiFees";

private:
    iodata::TAddiFeeRecArray fees_;
    int reloads_ = 0;
};

} // namespace siblings
