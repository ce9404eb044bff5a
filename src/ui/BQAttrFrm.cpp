#include "ui/BQAttrFrm.h"

#include "common/Dialogs.h"
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "tbx/TBX.h"
#include "tree/AttrTexts.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

constexpr const char* kDistillQuery = "是否清除已输入的信息！";

template <typename T>
T* ToolItem(tbx::TTBCustomItem& Parent, vcl::TComponent* Owner, const char* Name, const char* Caption,
            const char* Hint) {
    T* item = vcl::Make<T>(Owner);
    item->Name = Name;
    item->SetCaption(Caption);
    item->SetHint(Hint);
    Parent.Add(item);
    return item;
}

} // namespace

TBQAttrForm::TBQAttrForm() {
    Name = "BQAttrForm";
    SetCaption("特征描述");
    SetBorderStyle(vcl::bsNone);
    SetBounds(0, 0, 260, 212);

    tbAttr = vcl::Make<tbx::TTBXToolbar>(this);
    tbAttr->Name = "tbAttr";
    tbAttr->SetCaption("项目特征");
    tbAttr->SetAlign(vcl::alTop);
    tbAttr->SetBounds(0, 0, 260, 24);
    tbAttr->SetParent(this);
    btnRatRefAttrs = ToolItem<tbx::TTBXItem>(tbAttr->Items(), this, "btnRatRefAttrs", "刷新特征",
                                             "根据定额名称刷新项目特征");
    smDistillAttr = ToolItem<tbx::TTBXSubmenuItem>(tbAttr->Items(), this, "smDistillAttr", "刷新全部特征",
                                                   "根据定额名称刷新所有清单项目特征");
    btnDistillAttrSeq = ToolItem<tbx::TTBXItem>(*smDistillAttr, this, "btnDistillAttrSeq", "有序号",
                                                "根据定额名称刷新所有清单项目特征");
    BtnDistillAttr = ToolItem<tbx::TTBXItem>(*smDistillAttr, this, "BtnDistillAttr", "没序号",
                                             "根据定额名称刷新所有清单项目特征");
    btnRatRefAttrs->OnClick.Bind(this, &TBQAttrForm::btnRatRefAttrsClick);
    btnDistillAttrSeq->OnClick.Bind(this, &TBQAttrForm::btnDistillAttrSeqClick);
    BtnDistillAttr->OnClick.Bind(this, &TBQAttrForm::BtnDistillAttrClick);

    memAtrrCon = vcl::Make<vcl::TMemo>(this);
    memAtrrCon->Name = "memAtrrCon";
    memAtrrCon->SetAlign(vcl::alClient);
    memAtrrCon->SetBounds(0, 24, 260, 188);
    memAtrrCon->SetScrollBars(vcl::ssVertical);
    memAtrrCon->SetParent(this);
    memAtrrCon->OnExit.Bind(this, &TBQAttrForm::memAtrrConExit);
    ApplyReadOnly();
    UpdateItems();
}

void TBQAttrForm::SetPricingMode(std::uint8_t mode) {
    pricingMode_ = mode;
    ApplyReadOnly();
}

void TBQAttrForm::SetTenderState(std::uint8_t state) {
    tenderState_ = state;
    ApplyReadOnly();
    UpdateItems();
}

void TBQAttrForm::LoadItem(iodata::TBQItem* Item) {
    item_ = Item;
    ShowAttrText();
    ApplyReadOnly();
    UpdateItems();
}

void TBQAttrForm::ApplyReadOnly() {
    if (!memAtrrCon) return;
    // Without an item there is nothing to store the text in.
    bool readOnly = !item_;
    if (pricingMode_ == 1) readOnly = true;
    if (pricingMode_ == 0 && item_)
        readOnly = item_->Kind > iodata::ikContent || tenderState_ == 2 || item_->Kind == iodata::ikRoot;
    memAtrrCon->SetReadOnly(readOnly);
}

void TBQAttrForm::UpdateItems() {
    if (!btnRatRefAttrs) return;
    const bool can = treeMan_ && item_ && tenderState_ != 2;
    btnRatRefAttrs->SetEnabled(can);
    smDistillAttr->SetEnabled(can);
    btnDistillAttrSeq->SetEnabled(can);
    BtnDistillAttr->SetEnabled(can);
}

void TBQAttrForm::ShowAttrText() {
    memAtrrCon->SetText(item_ ? JoinLines(item_->AttrText, false) : std::string());
    memAtrrCon->SetModified(false);
}

void TBQAttrForm::RefreshTexts() {
    ShowAttrText();
    if (item_) OnAttrChanged(item_);
}

bool TBQAttrForm::CommitAttrText() {
    memAtrrConExit(memAtrrCon);
    return true;
}

void TBQAttrForm::memAtrrConExit(vcl::TComponent*) {
    // Only a text the user changed is stored: it is compared with the text as shown (blank
    // lines dropped), and a read-only text (bid state, the root, norm items) is never written.
    if (!item_ || !treeMan_ || !ProjectModule || !ProjectModule->Connected()) return;
    if (memAtrrCon->ReadOnly()) return;
    const std::string typed = memAtrrCon->Text();
    if (typed == JoinLines(item_->AttrText, false)) return;
    iodata::TBQItem* item = item_;
    bool stored = false;
    GuardedCall([&] { stored = treeMan_->StoreAttrText(item, typed); });
    if (item_ == item) ShowAttrText();
    if (stored) OnAttrChanged(item);
}

void TBQAttrForm::btnRatRefAttrsClick(vcl::TComponent*) {
    if (!item_ || !Node || !treeMan_ || treeMan_->TenderState == 2) return;
    iodata::TBQItem* changed = nullptr;
    GuardedCall([&] { changed = treeMan_->RefreshAttrTextFromRations(Node); });
    ShowAttrText();
    if (changed) OnAttrChanged(changed);
}

void TBQAttrForm::btnDistillAttrSeqClick(vcl::TComponent*) {
    DistillAttrs(true);
}

void TBQAttrForm::BtnDistillAttrClick(vcl::TComponent*) {
    DistillAttrs(false);
}

void TBQAttrForm::DistillAttrs(bool Numbered) {
    if (!treeMan_ || treeMan_->TenderState == 2 || !item_ || !Node) return;
    const int answer = common::ShowQueryMsg(kDistillQuery, true);
    if (answer == common::mrCancel) return;
    GuardedCall([&] { treeMan_->FillAttrTextsFromRations(Numbered, answer == common::mrYes); });
    // The pane's own text may have been filled: shown again, so that leaving it does not
    // write the old text back.
    ShowAttrText();
}

} // namespace quantor
