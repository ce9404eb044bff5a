#pragma once
// TBlockMan: block copy and paste of bill rows; TBlockManForPrice: the same manager for
// pricing schemes (quantities per unit of their bill item, scaled on paste).
//
// This unit holds the settings the main window hands the managers; copying, the block stream
// and pasting come with the managers' own operations.
#include "iodata/IoDataFwd.h"
#include "rtl/Event.h"

#include <cstdint>

namespace rtl {
class TStringList;
}
namespace suite {
class TResSumModule;
}

namespace quantor {

class TBQTreeMan;
class TUserOptions;

class TBlockMan {
public:
    // The argument has no effect; callers pass 0.
    explicit TBlockMan(int Reserved = 0);
    virtual ~TBlockMan();
    TBlockMan(const TBlockMan&) = delete;
    TBlockMan& operator=(const TBlockMan&) = delete;

    int ModuleID() const { return moduleID_; }
    void SetModuleID(int ID) { moduleID_ = ID; }
    suite::TResSumModule* ResSumModule() const { return resSumModule_; }
    void SetResSumModule(suite::TResSumModule* Module) { resSumModule_ = Module; }
    TBQTreeMan* TreeMan() const { return treeMan_; }
    void SetTreeMan(TBQTreeMan* TreeMan) { treeMan_ = TreeMan; }

    // A block waits in the swap file; a bill-price block waits in its swap file.
    virtual bool HasBlock() const { return false; }
    virtual bool HasPriceBlock() const { return false; }

    bool ScaleQuantities() const { return scaleQuantities_; }
    bool WritePerUnit() const { return writePerUnit_; }

    std::uint8_t PricingMode = 0;
    std::uint8_t TenderState = 0;
    TUserOptions* UserOptions = nullptr;        // not owned
    iodata::TIoModule* ProjectModule = nullptr; // not owned
    // (IDs of pasted norm items that came with child rows, extra: always 0)
    rtl::TEvent<const rtl::TStringList&, int> OnRationsPasted;

protected:
    bool scaleQuantities_ = false;
    bool writePerUnit_ = false;

private:
    int moduleID_ = 0;
    suite::TResSumModule* resSumModule_ = nullptr;
    TBQTreeMan* treeMan_ = nullptr;
};

class TBlockManForPrice : public TBlockMan {
public:
    explicit TBlockManForPrice(int Reserved = 0);
};

} // namespace quantor
