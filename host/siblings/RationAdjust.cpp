/*
 * Adjusts the resource usage of norm items by factors and shows the adjustments of the current
 * item. Each adjustment is an entry of the item's ConvList with its factors as text. Adding or
 * removing one changes that list, and Reapply then recomputes ResUsage from OrgResUsage with all
 * remaining factors, so nothing has to be divided back out. ApplyAdjust and CancelAdjust change
 * and save the item; ApplyByUser and CancelByUser wrap them in undo and change events. Views reach
 * the module through a shared link that its destructor clears.
 */
#include "siblings/RationAdjust.h"

#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/StringList.h"
#include "siblings/LibraryDatabase.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

#include <algorithm>

namespace siblings {

// ---- the module -----------------------------------------------------------------------

TRationAdjustMod::TRationAdjustMod() : link_(std::make_shared<TRationAdjustLink>()) {
    link_->Module = this;
}

TRationAdjustMod::~TRationAdjustMod() {
    link_->Module = nullptr; // views that outlive the module stop asking it
}

std::unique_ptr<suite::TRationAdjustView> TRationAdjustMod::CreateUsageForm() {
    return std::make_unique<TRationAdjustViewImpl>(link_);
}

// A Library set by hand wins. Otherwise the module is looked up on every call, and the result is
// null when none of the right type is found.
suite::TLibraryModule* TRationAdjustMod::FindLibrary() {
    if (Library) return Library;
    return dynamic_cast<suite::TLibraryModule*>(FindModule(quantor::LibraryModuleID));
}

std::string TRationAdjustMod::FactorText(const suite::TAdjustFactors& Factors) {
    std::string text;
    for (double v : Factors.Values) {
        if (!text.empty()) text += ';';
        text += rtl::FloatToStr(v);
    }
    return text;
}

// Accepts exactly ten numbers and writes Factors only when all of them parse, so a failure leaves
// the caller's values alone.
bool TRationAdjustMod::ParseFactorText(const std::string& Text, suite::TAdjustFactors& Factors) {
    suite::TAdjustFactors parsed;
    std::size_t start = 0;
    for (int i = 0; i < 10; ++i) {
        const std::size_t end = Text.find(';', start);
        // The separator may be missing only after the tenth value. Nine values fail at i = 8,
        // where none is found; eleven fail at i = 9, where one still is.
        if ((end == std::string::npos) != (i == 9)) return false;
        const auto v = rtl::TryStrToFloat(std::string_view(Text).substr(start, end - start));
        if (!v) return false;
        parsed.Values[i] = *v;
        start = end + 1;
    }
    Factors = parsed;
    return true;
}

// Values are read in pairs: the even one switches the part on, the odd one is its factor. For part
// 0, pairs (1, 1.1) and (1, 1.2) combine to 1.32, while a pair (0, 5) changes nothing. Parts no
// entry touches stay at 1.
std::array<double, apCount> TRationAdjustMod::CombinedFactors(const iodata::TBQItem& Item) {
    std::array<double, apCount> combined;
    combined.fill(1.0);
    for (const auto& conv : Item.ConvList().Items) {
        suite::TAdjustFactors f;
        if (!ParseFactorText(conv.Text, f)) continue; // not an adjustment of this module
        for (int part = 0; part < apCount; ++part)
            if (f.Values[2 * part] != 0) combined[part] *= f.Values[2 * part + 1];
    }
    return combined;
}

// ---- the view -------------------------------------------------------------------------

namespace {

// A control owned by Form and shown in it.
template <class T> T* AddControl(vcl::TForm& Form, const char* Name, vcl::TAlign Align) {
    T* raw = vcl::Make<T>(&Form);
    raw->Name = Name;
    raw->SetParent(&Form);
    raw->SetAlign(Align);
    return raw;
}

} // namespace

TRationAdjustViewImpl::TRationAdjustViewImpl(std::shared_ptr<TRationAdjustLink> Link)
    : link_(std::move(Link)) {
    Name = "RationAdjustForm";
    SetCaption("定额调整");
    label_ = AddControl<vcl::TLabel>(*this, "lblItem", vcl::alTop);
    list_ = AddControl<vcl::TCheckListBox>(*this, "lstAdjust", vcl::alClient);
}

// Without a module or library rec.Code stays empty, and the resource then counts as material, as
// does any type not named below.
int TRationAdjustViewImpl::ResourcePart(const std::string& Code) const {
    iodata::TResourceRec rec;
    if (TRationAdjustMod* module = link_ ? link_->Module : nullptr)
        if (suite::TLibraryModule* lib = module->FindLibrary()) lib->GetResourceRec(Code, 0, rec);
    switch (rec.Code.empty() ? rtMaterial : rec.ResType) {
    case rtLabour:
        return apLabour;
    case rtMachine:
        return apMachine;
    case rtMainMaterial:
        return apMainMaterial;
    case rtEquipment:
        return apEquipment;
    default:
        return apMaterial;
    }
}

// Lists every entry of ConvList, including those whose text is not a factor list and which Reapply
// therefore ignores.
void TRationAdjustViewImpl::Fill() {
    list_->Clear();
    if (!item_) {
        label_->SetCaption("");
        return;
    }
    label_->SetCaption(item_->Code + " " + item_->Name);
    for (const auto& conv : item_->ConvList().Items) {
        const int row = list_->Add(conv.Code + " " + conv.Name);
        list_->SetChecked(row, true);
    }
}

// The view keeps the bare pointer and uses it in later calls, so the item must outlive its display
// or be replaced here, with null if need be.
void TRationAdjustViewImpl::SetItem(iodata::TBQItem* Item) {
    item_ = Item;
    relays_ = 0;
    Fill();
}

// Without Force a different item is ignored; with it the view switches to that item.
void TRationAdjustViewImpl::RefreshItem(iodata::TBQItem* Item, bool Force) {
    if (Force || Item == item_) SetItem(Item);
}

void TRationAdjustViewImpl::RefreshBeforeBatch(iodata::TBQItem* Item) {
    SetItem(Item);
}

// The resource-usage views changed the shown item's resources: list it again.
void TRationAdjustViewImpl::RelayUsageA(suite::TSiblingArg, suite::TSiblingArg, suite::TSiblingArg,
                                        suite::TSiblingArg) {
    ++relays_;
    Fill();
}
void TRationAdjustViewImpl::RelayUsageC(suite::TSiblingArg, suite::TSiblingArg, suite::TSiblingArg) {
    ++relays_;
    Fill();
}
void TRationAdjustViewImpl::RelayUsageB(suite::TSiblingArg, suite::TSiblingArg, suite::TSiblingArg) {
    ++relays_;
    Fill();
}
void TRationAdjustViewImpl::RelayUsageResource(suite::TSiblingArg, suite::TSiblingArg,
                                               const iodata::TResourceRec&) {
    ++relays_;
    Fill();
}

// Works in memory only; saving is the caller's task. Since it starts from the original usage,
// repeating it does not compound: an original 2 with a combined factor 1.1 gives 2.2 every time.
bool TRationAdjustViewImpl::Reapply(iodata::TBQItem& Item) {
    if (Item.Kind != 5) return false;
    // The factors in force before the change were folded into the usage; the bases are the
    // unadjusted usage where the library gave one.
    const auto& org = Item.OrgResUsage();
    auto& usage = Item.ResUsage();
    const auto combined = TRationAdjustMod::CombinedFactors(Item);
    for (auto& u : usage.Items) {
        const int at = org.FindCode(u.Code);
        if (at < 0) continue; // a resource the user added keeps its consumption
        u.Usage = org.Items[static_cast<std::size_t>(at)].Usage * combined[ResourcePart(u.Code)];
    }
    return true;
}

// An ID already in the list has its factors replaced, not multiplied by the new ones. An item
// without a table is changed in memory only.
void TRationAdjustViewImpl::ApplyAdjust(const std::string& ID, const suite::TAdjustFactors& Factors) {
    if (!item_ || item_->Kind != 5 || ID.empty()) return;
    // The whole item is copied because both the entry list and the usage change before the save
    // can fail.
    const iodata::TBQItem before = *item_;
    auto& list = item_->ConvList().Items;
    iodata::TBQConvItem* entry = nullptr;
    for (auto& conv : list)
        if (conv.Code == ID) entry = &conv;
    if (!entry) {
        list.push_back({});
        entry = &list.back();
        entry->Code = ID;
    }
    entry->Name = "调整";
    entry->Factor = 1;
    entry->Text = TRationAdjustMod::FactorText(Factors);
    Reapply(*item_);
    if (item_->ItemTable() && !item_->Save(iodata::saWriteItem)) {
        *item_ = before; // the file refused: memory stays as the file has it
        return;
    }
    Fill();
}

// Removes every entry with this ID. If there was none it returns before Reapply, so the usage is
// neither recomputed nor saved.
void TRationAdjustViewImpl::CancelAdjust(const std::string& ID) {
    if (!item_ || item_->Kind != 5) return;
    auto& list = item_->ConvList().Items;
    const auto old = list.size();
    const iodata::TBQItem before = *item_;
    std::erase_if(list, [&](const iodata::TBQConvItem& c) { return c.Code == ID; });
    if (list.size() == old) return;
    Reapply(*item_);
    if (item_->ItemTable() && !item_->Save(iodata::saWriteItem)) {
        *item_ = before;
        return;
    }
    Fill();
}

// The two OnDetailUndo calls bracket the change, and they are fired even when it comes to nothing.
bool TRationAdjustViewImpl::ChangeByUser(const std::string& ID, const suite::TAdjustFactors* Factors) {
    if (!item_ || item_->Kind != 5) return false;
    const iodata::TBQItem before = *item_;
    OnDetailUndo(this, Tag, true, Factors ? "定额调整" : "取消定额调整");
    if (Factors)
        ApplyAdjust(ID, *Factors);
    else
        CancelAdjust(ID);
    OnDetailUndo(this, Tag, false, "");
    // The calls above return no result, so success is judged by comparing data. A refused save was
    // rolled back and thus reads as unchanged, as does applying the same factors again; neither
    // fires OnUsageChanged.
    const bool changed = !item_->SameData(before);
    if (changed) {
        rtl::TStringList ids;
        ids.Add(item_->ID);
        OnUsageChanged(&ids);
    }
    return changed;
}

bool TRationAdjustViewImpl::ApplyByUser(const std::string& ID, const suite::TAdjustFactors& Factors) {
    return ChangeByUser(ID, &Factors);
}

bool TRationAdjustViewImpl::CancelByUser(const std::string& ID) {
    return ChangeByUser(ID, nullptr);
}

// Only norm items (Kind 5) with at least one entry get the row; a null item gets none.
bool TRationAdjustViewImpl::RationRowShown(iodata::TBQItem* Item, treelist::TdxTreeListNode*, int) {
    return Item && Item->Kind == 5 && !Item->ConvList().Items.empty();
}

// Unlike the adjustments, this accepts an item of any Kind and leaves the resource rows alone.
// Setting the two separate rates zeroes the joint one. Only the usage is copied for restoring,
// since nothing else changes before the save.
void TRationAdjustViewImpl::SetReduceRates(iodata::TBQItem* Item, double Rate1, double Rate2) {
    if (!Item) return;
    auto& usage = Item->ResUsage();
    const auto before = usage;
    usage.LaborReduceRate = Rate1;
    usage.MachineReduceRate = Rate2;
    usage.LaborMachineReduceRate = 0;
    if (Item->ItemTable() && !Item->Save(iodata::saWriteItem)) usage = before;
}

} // namespace siblings
