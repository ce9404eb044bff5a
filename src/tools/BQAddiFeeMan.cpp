/*
 * Keeps the additional fees of one norm item in step with a grid, the undo bracket and the saved
 * item. Rows and fees are tied by index alone, so a command goes from the focused row through
 * FeeOfRow to its fee, changes it inside a TBracket and ends by redrawing with ShowAddiFees. Fees
 * from the plug-in come through WithPlugin and are folded in by MergeAddiFees, which matches them
 * by code. CalcAddiFee works on whatever Item points to, so Item has to be the fee's own norm item
 * while it runs.
 */
#include "tools/BQAddiFeeMan.h"

#include "common/PluginLoader.h"
#include "contract/IntfBQ.h"
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "suite/AddiFeeMng.h"
#include "tree/BQAddiFeeRules.h"
#include "treelist/DxTreeList.h"

#include <algorithm>
#include <memory>

namespace quantor {

namespace {

// The position of a text is the BaseKind it stands for. The upper bound in BaseText, the
// comparisons in BaseFromText and the count in BaseTexts all depend on this order and length.
constexpr const char* kBaseTexts[] = {"市场人工费", "定额人工费", "定额人工费 + 分部增加人工费"};

// A zero amount gives an empty cell, while a zero rate, which goes through Number, is still
// written out.
std::string Amount(double V) {
    return V == 0 ? std::string() : rtl::FormatFixed(V, 3);
}

std::string Number(double V) {
    return rtl::FloatToStr(V);
}

} // namespace

std::string BaseText(int Kind) {
    // Kinds outside the table are pulled to its ends: -1 gives the first text, 7 the third.
    return kBaseTexts[std::clamp(Kind, 0, 2)];
}

int BaseFromText(const std::string& Text) {
    if (Text == kBaseTexts[0]) return 0;
    if (Text == kBaseTexts[1]) return 1;
    return 2;
}

const char* const* BaseTexts(int& Count) {
    Count = 3;
    return kBaseTexts;
}

bool AddiFeeRecFits(const iodata::TAddiFeeRec& Rec, const std::string& DivisionID,
                    const std::string& VolumeText) {
    // A given division has to be listed in the record. There is no exemption for an empty
    // BranchIDs, unlike the empty Volumes below, which lets a record pass for every volume text.
    if (!DivisionID.empty() && !StrInArray(Rec.BranchIDs, DivisionID)) return false;
    if (VolumeText.empty() || Rec.Volumes.empty()) return true;
    const auto [volume, sub] = SplitVolumeText(VolumeText);
    return std::any_of(Rec.Volumes.begin(), Rec.Volumes.end(), [&](const iodata::TVolumeRec& v) {
        // Without a sub-volume the volume alone decides; with one, the same volume entry must also
        // list it among its chapters.
        return v.Volume == volume && (sub.empty() || StrInArray(v.Chapters, sub));
    });
}

// OnEditBracket (Begin true) now and (Begin false) when the scope ends, on every path.
class TBQAddiFeeMan::TBracket {
public:
    explicit TBracket(TBQAddiFeeMan& Man) : man_(Man) {
        if (man_.OnEditBracket) man_.OnEditBracket(man_.Form, 0, true, std::string());
    }
    ~TBracket() {
        // A destructor is noexcept by default, so an exception leaving the handler here would end
        // the program, even when no other error is under way.
        try {
            if (man_.OnEditBracket) man_.OnEditBracket(man_.Form, 0, false, std::string());
        } catch (...) {
            // the window reports a failed step itself
        }
    }
    TBracket(const TBracket&) = delete;
    TBracket& operator=(const TBracket&) = delete;

private:
    TBQAddiFeeMan& man_;
};

// The pointer goes straight into the item's fee vector, so it is good only until a fee is inserted
// or erased. Fetch it again after such a change.
iodata::TBQRatAddiFeeItem* TBQAddiFeeMan::FeeOfRow(const TRow* Row) const {
    if (!Item || !Row) return nullptr;
    auto& fees = Item->RatAddiFee().Items;
    const int i = Row->Index();
    return i >= 0 && static_cast<std::size_t>(i) < fees.size() ? &fees[static_cast<std::size_t>(i)] : nullptr;
}

void TBQAddiFeeMan::ShowAddiFees() {
    if (!Item || !Grid) return;
    // Held until the function returns, so it spans both the rebuilding and the filling of the
    // rows.
    treelist::TUpdateGuard update(*Grid);
    const int count = static_cast<int>(Item->RatAddiFee().Items.size());
    // The rows stay while there are as many as fees (an edit's row outlives its edited
    // event); only a changed count builds them anew.
    if (Grid->Count() != count) {
        Grid->Clear();
        for (int i = 0; i < count; ++i)
            Grid->Add();
    }
    for (int i = 0; i < count; ++i)
        FillAddiFeeRow(Grid->Items(i));
    // The edit, delete and base commands work on the focused row, so a filled grid without a focus
    // gets one.
    if (!Grid->FocusedNode() && count > 0) Grid->Items(0)->SetFocused(true);
}

void TBQAddiFeeMan::FillAddiFeeRow(TRow* Row) {
    const iodata::TBQRatAddiFeeItem* fee = FeeOfRow(Row);
    if (!fee) return;
    Row->SetValues(afcol::Name, fee->Name);
    Row->SetValues(afcol::Base, BaseText(fee->BaseKind));
    Row->SetValues(afcol::CoefficientType, std::to_string(fee->Kind));
    Row->SetValues(afcol::Rate, Number(fee->Rate));
    Row->SetValues(afcol::LabourRate, Number(fee->LabourRate));
    Row->SetValues(afcol::MaterialRate, Number(fee->MaterialRate));
    Row->SetValues(afcol::MachineRate, Number(fee->MachineRate));
    Row->SetValues(afcol::Labour, Amount(fee->LabourAmount));
    Row->SetValues(afcol::Material, Amount(fee->MaterialAmount));
    Row->SetValues(afcol::Machine, Amount(fee->MachineAmount));
}

void TBQAddiFeeMan::CalcAddiFee(iodata::TBQRatAddiFeeItem& Fee) const {
    if (!Item) return;
    const double q = Item->Quantity;
    const iodata::TCostCalcStream& cost = Item->CostCalc();
    // Labour is passed at both price levels so that Fee can choose by its base. With a quantity of
    // 10 and 3.5 of Labour per unit, the first argument is 35.
    Fee.Calc(q * cost.Labour, q * cost.NormLabour, 0);
}

void TBQAddiFeeMan::CommitFeeCell(treelist::TdxTreeList*, TRow*) {
    // The event's own arguments are ignored: the focused row and column say which cell was edited.
    TRow* row = Grid ? Grid->FocusedNode() : nullptr;
    iodata::TBQRatAddiFeeItem* fee = FeeOfRow(row);
    if (!fee) return;
    const int c = Grid->FocusedColumnIndex();
    const std::string text = row->Strings(c);
    // Text that is not a number counts as 0, so in a numeric column it is stored as 0, or is no
    // change when the field already holds 0.
    const double number = rtl::StrToFloatDef(text, 0);
    double* field = nullptr;
    switch (c) {
    case afcol::Rate:
        field = &fee->Rate;
        break;
    case afcol::LabourRate:
        field = &fee->LabourRate;
        break;
    case afcol::MaterialRate:
        field = &fee->MaterialRate;
        break;
    case afcol::MachineRate:
        field = &fee->MachineRate;
        break;
    case afcol::Labour:
        field = &fee->LabourAmount;
        break;
    case afcol::Material:
        field = &fee->MaterialAmount;
        break;
    case afcol::Machine:
        field = &fee->MachineAmount;
        break;
    default:
        break;
    }
    // Unchanged cells must leave before the bracket opens, otherwise merely leaving a cell would
    // announce an edit. Numeric columns compare by value, so a differently written but equal
    // number is no change; the other columns compare as text.
    if (field) {
        if (number == *field) return;
    } else if (c == afcol::Name) {
        if (text == fee->Name) return;
    } else if (c == afcol::Base) {
        if (text == BaseText(fee->BaseKind)) return;
    } else if (c == afcol::CoefficientType) {
        if (text == std::to_string(fee->Kind)) return;
    } else {
        return;
    }

    TBracket bracket(*this);
    if (field) {
        *field = number;
        CalcAddiFee(*fee);
    } else if (c == afcol::Name) {
        fee->Name = text;
    } else if (c == afcol::Base) {
        fee->BaseKind = BaseFromText(text);
    } else {
        fee->Kind = rtl::StrToIntDef(text, 0);
    }
    FillAddiFeeRow(row);
    // The OnFeeChanged handler may point Item elsewhere. The item is remembered first and saved
    // only while it is still the current one; fee and row are not used again after the event.
    iodata::TBQItem* item = Item;
    OnFeeChanged(fee);
    if (item == Item && item->ItemTable()) (void)item->Save();
    ShowAddiFees();
}

// Runs Use on a plug-in object that lives only for this call, so Use must not keep a reference to
// it. The result tells whether Use ran, not whether it changed anything.
template <class F> bool TBQAddiFeeMan::WithPlugin(int Mode, F&& Use) {
    common::TPluginLoader loader(PluginFolder.empty() ? common::TPluginLoader::DefaultFolder()
                                                      : PluginFolder);
    loader.Quiet = true;
    common::TPlugin<TAddiFeeMngTable> plugin = loader.Load<TAddiFeeMngTable>(
        suite::kAddiFeeMngName, suite::kAddiFeeMngEntry, suite::kAddiFeeMngVersion);
    if (!plugin || !plugin->Create || !plugin->Destroy) return false;
    auto destroy = plugin->Destroy;
    // Declared after loader and plugin, and therefore destroyed before them. Destroy is code of
    // the library and has to run while that is still loaded.
    std::unique_ptr<suite::TAddiFeeMng, void (*)(suite::TAddiFeeMng*)> object(
        plugin->Create(static_cast<std::uint8_t>(Mode)), destroy);
    if (!object) return false;
    object->SetProjectModule(ProjectModule);
    object->SetOwnerModule(OwnerModule);
    Use(*object);
    return true; // the object goes before the library unloads
}

void TBQAddiFeeMan::SelectAddiFees() {
    if (!Item) return;
    TBracket bracket(*this);
    WithPlugin(suite::kAddiFeeInteractive, [&](suite::TAddiFeeMng& mng) {
        mng.ShowSelection();
        if (mng.Accepted()) {
            iodata::TAddiFeeRecArray fees;
            mng.GetFees(fees);
            iodata::TBQItem* item = Item;
            // Empty division and volume texts let every chosen record pass. Notify is false
            // because one OnFeeChanged(nullptr) after the save covers all of them.
            if (MergeAddiFees(item, fees, false, std::string(), std::string())) {
                if (item->ItemTable()) (void)item->Save();
                OnFeeChanged(nullptr);
            }
        }
        // Finish is called whether or not the selection was accepted.
        mng.Finish();
    });
}

void TBQAddiFeeMan::DeleteAddiFee() {
    TRow* row = Grid ? Grid->FocusedNode() : nullptr;
    if (!FeeOfRow(row)) return;
    TBracket bracket(*this);
    auto& fees = Item->RatAddiFee().Items;
    // The fee goes first because its index is read from the row, which DeleteNode removes. With
    // both gone the counts agree again, and ShowAddiFees refills the rows instead of rebuilding
    // them.
    fees.erase(fees.begin() + row->Index());
    Grid->DeleteNode(row);
    iodata::TBQItem* item = Item;
    if (item->ItemTable()) (void)item->Save();
    OnFeeChanged(nullptr);
    ShowAddiFees();
}

void TBQAddiFeeMan::SetAddiFeeBase(const std::string& Text) {
    TRow* row = Grid ? Grid->FocusedNode() : nullptr;
    iodata::TBQRatAddiFeeItem* fee = FeeOfRow(row);
    if (!fee) return;
    TBracket bracket(*this);
    fee->BaseKind = BaseFromText(Text);
    if (Item->ItemTable()) (void)Item->Save();
    // Recalculation is asked of the owner module directly, not through OnFeeChanged. An owner that
    // is not a TIntfBQ is passed over, and the base is then only stored and shown.
    if (auto* owner = dynamic_cast<TIntfBQ*>(OwnerModule)) owner->RecalcFocusedItem();
    ShowAddiFees();
}

void TBQAddiFeeMan::ApplyAddiFeeBatch(TIntfMod*, const std::string& DivisionID, iodata::TBQItem* NewItem) {
    if (!NewItem) return;
    TBracket bracket(*this);
    // No dialog is shown in this mode: the fees are read at once and filtered by the division and
    // by the new item's own volume. The bracket opens and closes even when the plug-in cannot be
    // loaded.
    WithPlugin(suite::kAddiFeeBatch, [&](suite::TAddiFeeMng& mng) {
        iodata::TAddiFeeRecArray fees;
        mng.GetFees(fees);
        MergeAddiFees(NewItem, fees, false, DivisionID, NewItem->Volume);
    });
}

bool TBQAddiFeeMan::MergeAddiFees(iodata::TBQItem* Target, const iodata::TAddiFeeRecArray& Fees, bool Notify,
                                  const std::string& DivisionID, const std::string& VolumeText) {
    // The result speaks of Fees, not of the target: it is true for a non-empty list even if no
    // record fits or Target is null.
    if (Fees.empty()) return false;
    if (!Target) return true;
    auto& items = Target->RatAddiFee().Items;
    // Positions are kept instead of pointers, since inserting a further fee can move the whole
    // vector.
    std::vector<std::size_t> changed;
    for (const iodata::TAddiFeeRec& rec : Fees) {
        if (!AddiFeeRecFits(rec, DivisionID, VolumeText)) continue;
        auto it = std::find_if(items.begin(), items.end(),
                               [&](const iodata::TBQRatAddiFeeItem& f) { return f.Code == rec.Code; });
        // A new fee joins the list at once, so a second record with the same code updates it
        // instead of adding a twin; the later record's values win.
        if (it == items.end()) it = items.insert(items.end(), iodata::TBQRatAddiFeeItem{});
        it->Code = rec.Code;
        it->Name = rec.Name;
        it->BaseKind = rec.BaseKind;
        it->Kind = rec.Kind;
        it->Rate = rec.Rate;
        it->LabourRate = rec.LabourRate;
        it->MaterialRate = rec.MaterialRate;
        it->MachineRate = rec.MachineRate;
        changed.push_back(static_cast<std::size_t>(it - items.begin()));
    }
    // CalcAddiFee takes quantity and labour from Item, so Target stands in for it during the loop.
    // Otherwise a newly added item's fees would be worked out from the item on display.
    iodata::TBQItem* shown = Item;
    Item = Target;
    for (std::size_t i : changed)
        CalcAddiFee(items[i]);
    Item = shown;
    if (Target == Item) ShowAddiFees();
    if (Notify)
        for (std::size_t i : changed)
            OnFeeChanged(&items[i]);
    return true;
}

} // namespace quantor
