#pragma once
// TInstBqArch: the edition of the module object that the library's factory creates.
#include "frame/InstBQ.h"

namespace quantor {

class TInstBqArch : public TInstBQ {
public:
    TInstBqArch();
    ~TInstBqArch() override;

    int ArchValue = 0; // set to 0 at creation, not otherwise used
};

} // namespace quantor
