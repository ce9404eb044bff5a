#pragma once
// Sibling 10105: pricing schemes of bill items and divisions.
#include <string>
#include <vector>

#include "contract/AppConsts.h"
#include "contract/IntfUsageParent.h"
#include "suite/SiblingTypes.h"

namespace suite {

class TPricingSchemeModule : public quantor::TIntfUsageParent {
public:
    int GetModuleID() override { return quantor::PricingSchemeModuleID; }

    // Stores the scheme of one item (Scheme: its block stream).
    /* 30 */ virtual bool SaveScheme(int IsDivision, const std::string& Code, rtl::TStream* Scheme,
                                     double Total, double Quantity, double Price, const std::string& Unit,
                                     const std::string& WorkContents, const std::string& Characteristics,
                                     const std::string& Name) {
        (void)IsDivision, (void)Code, (void)Scheme, (void)Total, (void)Quantity, (void)Price, (void)Unit;
        (void)WorkContents, (void)Characteristics, (void)Name;
        return false;
    }
    // Shows the schemes that fit an item; the choice comes back through the bill module's slots.
    /* 31 */ virtual void ShowSchemes(bool IsDivision, const std::string& Code, const std::string& Name,
                                      const std::string& Characteristics) {
        (void)IsDivision, (void)Code, (void)Name, (void)Characteristics;
    }
    /* 34 */ virtual bool GetAttrCases(bool IsDivision, const std::string& Code, const std::string& Name,
                                       std::string& Text, std::vector<std::string>& Cases) {
        (void)IsDivision, (void)Code, (void)Name, (void)Text, (void)Cases;
        return false;
    }
    // A bill module became current or changed its tender state.
    /* 35 */ virtual void BQModuleChanged(quantor::TIntfMod* Module) { (void)Module; }
};

} // namespace suite
