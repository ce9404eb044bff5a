#pragma once
// TInstBQ: the module object of the bill-of-quantities module.
#include <string>

#include "contract/IntfBQ.h"

namespace quantor {

class TInstBQ : public TIntfBQ {
public:
    TInstBQ();
    ~TInstBQ() override;

    /* 12 */ bool Close() override;
    // Clears the document's key handler.
    /* 17 */ bool Deactivate() override;

    // The module ID in decimal.
    std::string GetModuleIDText() const;
};

} // namespace quantor
