#pragma once
// TBQAttrForm: the characteristics and work-content pane docked at the right of the main window.
// It shows the characteristic text of the bill item that owns the focused row, stores it as
// typed when the text is left, and fills characteristic texts from the norm items' names.
#include "iodata/IoDataFwd.h"
#include "rtl/Event.h"
#include "vcl/Forms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {
class TMemo;
}
namespace tbx {
class TTBXToolbar;
class TTBXItem;
class TTBXSubmenuItem;
} // namespace tbx

namespace quantor {

class TBQTreeMan;

class TBQAttrForm : public vcl::TForm {
public:
    TBQAttrForm();

    TBQTreeMan* TreeMan() const { return treeMan_; }
    void SetTreeMan(TBQTreeMan* treeMan) {
        treeMan_ = treeMan;
        UpdateItems();
    }
    std::uint8_t PricingMode() const { return pricingMode_; }
    void SetPricingMode(std::uint8_t mode);
    std::uint8_t TenderState() const { return tenderState_; }
    void SetTenderState(std::uint8_t state);
    // The font size of the pane's texts.
    int FontSize() const { return Font().Size(); }
    void SetFontSize(int size) { Font().SetSize(size); }

    // The item whose characteristics and work contents the pane shows (nullptr: none).
    void LoadItem(iodata::TBQItem* Item);
    iodata::TBQItem* Item() const { return item_; }
    // The library's guide for the item: the hint text and the rule text.
    void SetHintAndRule(const std::string& Hint, const std::string& Rule) {
        hint_ = Hint;
        rule_ = Rule;
    }
    const std::string& Hint() const { return hint_; }
    const std::string& Rule() const { return rule_; }
    // The characteristic cases the pricing schemes offer for the item; nullptr: none.
    void SetAttrCases(const std::vector<std::string>* Cases) {
        cases_ = Cases ? *Cases : std::vector<std::string>();
        hasCases_ = Cases != nullptr;
    }
    bool HasAttrCases() const { return hasCases_; }
    const std::vector<std::string>& AttrCases() const { return cases_; }
    // Shows the texts of the item again and reports the characteristic text changed.
    void RefreshTexts();
    // Stores the characteristic text being typed (before a pricing scheme is saved). True.
    bool CommitAttrText();

    tbx::TTBXToolbar* tbAttr = nullptr;
    tbx::TTBXItem* btnRatRefAttrs = nullptr;       // this bill item from its norm items
    tbx::TTBXSubmenuItem* smDistillAttr = nullptr; // every bill item from its norm items:
    tbx::TTBXItem* btnDistillAttrSeq = nullptr;    //   numbered
    tbx::TTBXItem* BtnDistillAttr = nullptr;       //   plain
    vcl::TMemo* memAtrrCon = nullptr;              // the characteristic text

    iodata::TIoMemNode* Node = nullptr;         // the node of the item shown; not owned
    iodata::TIoModule* ProjectModule = nullptr; // not owned
    // The characteristic text of an item was changed here.
    rtl::TEvent<iodata::TBQItem*> OnAttrChanged;

private:
    void ApplyReadOnly();
    void ShowAttrText();
    void memAtrrConExit(vcl::TComponent* Sender);
    void btnRatRefAttrsClick(vcl::TComponent* Sender);
    void btnDistillAttrSeqClick(vcl::TComponent* Sender);
    void BtnDistillAttrClick(vcl::TComponent* Sender);
    void DistillAttrs(bool Numbered);
    void UpdateItems();

    TBQTreeMan* treeMan_ = nullptr;
    std::uint8_t pricingMode_ = 0;
    std::uint8_t tenderState_ = 0;
    iodata::TBQItem* item_ = nullptr;
    std::string hint_, rule_;
    std::vector<std::string> cases_;
    bool hasCases_ = false;
};

} // namespace quantor
