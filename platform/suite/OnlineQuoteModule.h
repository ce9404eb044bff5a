#pragma once
// Sibling 10112: online quotation, and the control it supplies to the main window.
#include <memory>
#include <string>
#include <vector>

#include "contract/AppConsts.h"
#include "contract/IntfBaseMod.h"
#include "rtl/Event.h"
#include "rtl/Streams.h"
#include "suite/SiblingTypes.h"
#include "vcl/Controls.h"

namespace suite {

// The online-quotation control docked into the main window (which owns and frees it).
class TOnlineQuoteControl : public vcl::TWinControl {
public:
    TOnlineQuoteControl() : vcl::TWinControl(nullptr) {}
    /* 62 */ virtual void SetBillItem(const std::string& Code, const std::string& ID) {
        (void)Code, (void)ID;
    }
    // Percent done; -1 when finished.
    /* 63 */ virtual void SetProgress(int Percent) { (void)Percent; }
    /* 65 */ virtual void SetQuoteEnabled(bool Enabled) { (void)Enabled; }

    rtl::TEvent<vcl::TComponent*, rtl::TStream*> OnApplyQuote; // apply one quotation stream
    rtl::TEvent<vcl::TComponent*, bool> OnApplyToAll;          // Apply: true applies, false only sends codes
    rtl::TEvent<vcl::TComponent*> OnCancel;
};

class TOnlineQuoteModule : public quantor::TIntfBaseMod {
public:
    int GetModuleID() override { return quantor::OnlineQuoteModuleID; }

    /* 25 */ virtual void BindControl(TOnlineQuoteControl* Control) { (void)Control; }
    /* 27 */ virtual std::unique_ptr<TOnlineQuoteControl> CreateQuoteForm() { return nullptr; }
    /* 28 */ virtual void SendCodes(const std::vector<std::string>& Codes) { (void)Codes; }
    // The quotation of a bill code as a scheme stream; nullptr when there is none.
    /* 30 */ virtual std::unique_ptr<rtl::TStream> GetQuoteStream(const std::string& Code, bool Wait) {
        (void)Code, (void)Wait;
        return nullptr;
    }
    // Settings such as "RandomPercent" and "ResCollectKind".
    /* 34 */ virtual void GetSetting(const std::string& Key, std::string& Value) { (void)Key, (void)Value; }
};

} // namespace suite
