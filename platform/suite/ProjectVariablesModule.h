#pragma once
// Sibling 110: the project variables (texts and numbers by key, e.g. "WJBZMB", "DQLB").
#include <string>

#include "contract/AppConsts.h"
#include "contract/IntfUsageParent.h"
#include "suite/SiblingTypes.h"

namespace suite {

class TProjectVariablesModule : public quantor::TIntfUsageParent {
public:
    int GetModuleID() override { return quantor::ProjectVariablesModuleID; }

    /* 29 */ virtual void GetVarText(const std::string& Key, std::string& Value) { (void)Key, (void)Value; }
    /* 33 */ virtual double GetVarNumber(const std::string& Key) {
        (void)Key;
        return 0.0;
    }
};

} // namespace suite
