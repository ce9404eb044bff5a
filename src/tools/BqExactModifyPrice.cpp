/*
 * Moves a bill item's unit price to a given target by refitting the quantities of the norm items
 * below it, by refitting the resource consumptions inside them, or by dropping the composition and
 * storing the price directly. ModifyBQPrice obtains target and mode, opens the command and commits
 * it only if the chosen method succeeds. Both fits walk an ordered list once, giving each norm
 * item a share of the remaining difference, so that rounding losses pass on to later ones. A
 * negative rest then comes off the last norm item's quantity, and a positive rest is booked as a
 * material. Digits and FloatMode, copied at construction, govern the rounding throughout.
 */
#include "tools/BqExactModifyPrice.h"

#include "common/Dialogs.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "iodata/Tabletypes.h"
#include "rtl/Convert.h"
#include "suite/LibraryModule.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "ui/ExactModifyPriceFrm.h"

#include <algorithm>
#include <cmath>

namespace quantor {

// Offered as the preset mode the next time; it changes only when a differing target has been
// accepted.
int LastModifyMode = 0;

namespace {

constexpr const char* kResidueCode = "9946131TJ";
constexpr const char* kResidueLibCode = "9946131";
constexpr const char* kUndoCaption = "修改清单单价";
constexpr const char* kNoRationsMsg = "当前清单下没有可调整的定额子目，无法按目标单价调整。";
constexpr const char* kAllZeroMsg = "当前清单下定额子目的工程量或单价全为0，无法按目标单价调整。";

bool Same(double A, double B) {
    return std::fabs(A - B) <= 0.00001;
}

int Sign(double X) {
    return X > 0 ? 1 : (X < 0 ? -1 : 0);
}

// Norm items of these subtypes are left out by CollectRations and so are not adjusted by either
// fit.
bool IsFixedSubType(int SubType) {
    return SubType == 20 || SubType == 30 || SubType == 31;
}

} // namespace

// The settings are copied once, so later changes in the manager do not reach this object.
// ResQtyDigits is not among them. A null manager is accepted here and refused in ModifyBQPrice.
TBqExactModifyPrice::TBqExactModifyPrice(TBQTreeMan* Man) : TreeMan(Man) {
    if (!TreeMan) return;
    LibraryModule = TreeMan->LibraryIntf;
    TotalDigits = TreeMan->TotalDigits;
    QtyDigits = TreeMan->QtyDigits;
    PriceDigits = TreeMan->PriceDigits;
    RateDigits = TreeMan->RateDigits;
    FloatMode = TreeMan->NoRounding;
}

// Kind selects the digits: 0 total, 1 quantity, 2 price, 3 rate, 4 resource consumption; other
// values round like a total. Rounding goes through decimal text, and FloatMode returns the value
// untouched.
double TBqExactModifyPrice::RoundByPrecision(int Kind, double Value) const {
    if (FloatMode) return Value;
    const int digits[] = {TotalDigits, QtyDigits, PriceDigits, RateDigits, ResQtyDigits};
    const int n = Kind >= 0 && Kind <= 4 ? digits[Kind] : TotalDigits;
    return rtl::StrToFloatDef(rtl::FormatFixed(Value, n), Value);
}

bool TBqExactModifyPrice::Refuse(std::string Message) {
    refusal_ = std::move(Message);
    common::ShowInforMsg(refusal_);
    return false;
}

// Returns the chosen mode, or -1 when the dialog is cancelled, in which case Target keeps its
// value. The caption leaves out the first two characters of the code, and an entry that is not a
// number reads as 0.
int TBqExactModifyPrice::ShowExactPriceDialog(const std::string& CodeText, const std::string& Name,
                                              double& Target, int Mode, double Price) {
    TExactModifyPriceForm form;
    const std::string shown = CodeText.size() > 2 ? CodeText.substr(2) : std::string();
    form.SetCaption(form.Caption() + " [" + shown + " " + Name + "]");
    const std::string price = rtl::FloatToStr(Price);
    form.Edit1->SetText(price);
    form.Edit2->SetText(price);
    form.SetMode(Mode);
    if (form.ShowModal() != vcl::mrOk) return -1;
    Target = rtl::StrToFloatDef(form.Edit2->Text(), 0);
    return form.Mode();
}

bool TBqExactModifyPrice::ModifyBQPrice(TRow* Row) {
    refusal_.clear();
    auto* node = Row ? static_cast<TNode*>(Row->Data()) : nullptr;
    TItem* item = node ? node->Item() : nullptr;
    if (!TreeMan || !item || item->Kind != ikBQ) return false;
    std::string serial = std::to_string(item->CodeSeq);
    // Pads the sequence to three digits, so 7 becomes 007; longer numbers stay whole.
    if (serial.size() < 3) serial.insert(0, 3 - serial.size(), '0');
    double target = item->Price;
    const int mode =
        AskTarget
            ? AskTarget(item->Code + serial, item->Name, target, LastModifyMode, item->Price)
            : ShowExactPriceDialog(item->Code + serial, item->Name, target, LastModifyMode, item->Price);
    // A cancelled dialog or an unchanged price leaves before the command scope is opened.
    if (mode < 0 || Same(target, item->Price)) return false;
    LastModifyMode = mode;
    TBQCommandScope command(*TreeMan, kUndoCaption);
    bool done = false;
    if (mode == 0)
        done = FitByRationQuantities(node, item, target);
    else if (mode == 1)
        done = FitByConsumptions(node, item, target);
    else
        done = SetDirectPrice(Row, node, target, item);
    if (!done) return false;
    // The row is looked up from the node again after the change, and a node without a row needs no
    // refill.
    if (TRow* row = RowOfNode(node)) TreeMan->FillRow(row, item);
    return command.Commit();
}

// Walks the subtree with an explicit stack. Children are pushed in reverse so that they come off
// in tree order, and the walk also goes below norm items. Each entry starts with the current
// quantity and total.
std::vector<TBqExactModifyPrice::TRationEntry> TBqExactModifyPrice::CollectRations(TNode* Node) const {
    std::vector<TRationEntry> out;
    std::vector<TNode*> stack;
    for (std::size_t i = Node->Count(); i-- > 0;)
        stack.push_back(Node->Child(i));
    while (!stack.empty()) {
        TNode* n = stack.back();
        stack.pop_back();
        TItem* it = n->Item();
        if (it && it->Kind == ikRation && !IsFixedSubType(it->SubType))
            out.push_back({n, it, it->Quantity, it->Total});
        for (std::size_t i = n->Count(); i-- > 0;)
            stack.push_back(n->Child(i));
    }
    return out;
}

// Ascending quantity puts the largest last, and among equal quantities the cheapest comes last.
// The order matters because the last entry takes the whole remaining difference and the later
// correction. Quantities 5, 2, 2 at prices 10, 30, 80 are ordered 2 at 80, 2 at 30, 5 at 10.
void TBqExactModifyPrice::OrderRations(std::vector<TRationEntry>& Rations) {
    std::stable_sort(Rations.begin(), Rations.end(), [](const TRationEntry& a, const TRationEntry& b) {
        return a.Item->Quantity < b.Item->Quantity;
    });
    // Runs of equal quantities: the dearer norm item first.
    for (std::size_t i = 0; i < Rations.size();) {
        std::size_t j = i + 1;
        while (j < Rations.size() && Same(Rations[j].Item->Quantity, Rations[i].Item->Quantity))
            ++j;
        std::stable_sort(
            Rations.begin() + static_cast<std::ptrdiff_t>(i),
            Rations.begin() + static_cast<std::ptrdiff_t>(j),
            [](const TRationEntry& a, const TRationEntry& b) { return a.Item->Price > b.Item->Price; });
        i = j;
    }
}

// Raising (S > 0) cuts off, so a positive price is not overshot; otherwise the value is rounded to
// the nearest step. With 3 digits 10.3337 becomes 10.333 when raising and 10.334 when lowering.
double TBqExactModifyPrice::Step(double X, int Digits, double S) const {
    if (FloatMode) return X;
    const double scale = std::pow(10.0, Digits);
    // A hair of tolerance keeps 10.333 from truncating to 10.332 through binary noise.
    return S > 0 ? std::trunc(X * scale + 1e-7) / scale : std::nearbyint(X * scale) / scale;
}

double TBqExactModifyPrice::RationTotal(TItem* Ration) {
    return RoundByPrecision(0, Ration->Total);
}

// Returns true only if the quantity really changed, and only then refreshes NewQty and NewTotal.
// They are read back from the item, because the stored quantity may differ from the requested one.
bool TBqExactModifyPrice::SetQuantity(TRationEntry& Entry, double Quantity, bool ScaleExpr) {
    TItem* item = Entry.Item;
    const double old = item->Quantity;
    if (Same(Quantity, old)) return false;
    // Only the first expression entry is scaled, and its text becomes the plain number: going from
    // 4 to 6 turns a value of 2 into 3. An old quantity of 0 offers no ratio.
    if (ScaleExpr && item->Express().GetCount() > 0 && old != 0) {
        iodata::TBQExpressItem* first = item->Express().GetItem(0);
        first->Value = first->Value * Quantity / old;
        first->Express = rtl::FloatToStr(first->Value);
    }
    // SetItemQuantity receives the quantity multiplied by the unit factor: with a factor of 100,
    // 1.5 is passed as 150. A factor of 0 passes it unchanged.
    const double factor = TreeMan->QtyUnitFactor(item);
    const bool changed = TreeMan->SetItemQuantity(item, factor != 0 ? Quantity * factor : Quantity, true, {});
    if (!changed) return false;
    Entry.NewQty = item->Quantity;
    Entry.NewTotal = RationTotal(item);
    return true;
}

// Prefers the first norm item that uses a resource with flag 0x02, otherwise the first with a
// quantity. Zero quantities are passed over because AddResidueMaterial divides by the quantity;
// null means none is left.
TBqExactModifyPrice::TRationEntry* TBqExactModifyPrice::ResidueRation(std::vector<TRationEntry>& Rations,
                                                                      bool ByNewQty) const {
    TRationEntry* first = nullptr;
    for (TRationEntry& e : Rations) {
        const double q = ByNewQty ? e.NewQty : e.Item->Quantity;
        if (q == 0) continue;
        if (!first) first = &e;
        if (!LibraryModule) continue;
        for (const iodata::TBQResUsageItem& u : e.Item->ResUsage().Items) {
            iodata::TResourceRec rec;
            LibraryModule->GetResourceRec(u.Code, 0, rec);
            if (!rec.Code.empty() && (rec.Flag & 0x02) != 0) return &e;
        }
    }
    return first;
}

bool TBqExactModifyPrice::FitByRationQuantities(TNode* Node, TItem* Item, double Target) {
    if (!Node || !Item || Same(Target, Item->Price)) return false;
    const double q = RoundByPrecision(1, Item->Quantity);
    // Price and quantity are rounded before they are multiplied, and the product is rounded as a
    // total: 12.34 times 10 gives a goal of 123.4.
    const double goal = RoundByPrecision(0, RoundByPrecision(2, Target) * q);
    std::vector<TRationEntry> rations = CollectRations(Node);
    if (rations.empty()) return Refuse(kNoRationsMsg);
    const bool allZero = std::all_of(rations.begin(), rations.end(), [this](const TRationEntry& e) {
        return RoundByPrecision(1, e.Item->Quantity) == 0 || RoundByPrecision(2, e.Item->Price) == 0;
    });
    if (allZero) return Refuse(kAllZeroMsg);
    OrderRations(rations);
    double sum = 0;
    for (const TRationEntry& e : rations)
        sum += e.Item->Total;
    double d = RoundByPrecision(0, goal - sum);
    // With 2 total digits a difference below 0.01 ends the fit without a message; the 1e-9 keeps a
    // difference of exactly 0.01 from being lost to binary noise.
    if (1 / std::pow(10.0, TotalDigits) > std::fabs(d) + 1e-9) return false;
    const int s = Sign(d);
    TNodeList changed{Node};
    for (std::size_t j = 0; j < rations.size(); ++j) {
        TRationEntry& e = rations[j];
        const double p = RoundByPrecision(2, e.Item->Price);
        const double t = RoundByPrecision(0, e.Item->Total);
        e.NewQty = RoundByPrecision(1, e.Item->Quantity);
        e.NewTotal = t;
        if (p == 0) continue; // no defined new quantity: left as it is
        double rest = 0;
        // Only entries from j on count, since earlier ones are settled. With d = 30 and totals 100
        // and 200, the first gets 30 * 100 / 300 = 10; then d is 20 and the second, being last,
        // gets all of it.
        for (std::size_t k = j; k < rations.size(); ++k)
            rest += RoundByPrecision(0, rations[k].Item->Total);
        const double w = j + 1 == rations.size() || rest == 0 ? 1 : t / rest;
        // A reduction stops at zero, so no quantity turns negative; what could not be taken off
        // stays in d for later entries.
        const double m = std::max(0.0, d * w + t);
        const double x = RoundByPrecision(1, Step(m / p, QtyDigits, s));
        // A step that rounds to no change, or moves against the wanted direction, is skipped and
        // its share stays in d.
        if (Sign(RoundByPrecision(0, x * p) - t) != s) continue;
        if (!SetQuantity(e, x, true)) continue;
        // Subtracts what the total really moved by, not the planned share.
        d = RoundByPrecision(0, d - (e.NewTotal - t));
        changed.push_back(e.Node);
    }
    // Takes an overshoot off the last norm item, cutting the quantity so that any new rest is
    // positive and can be booked below. With price 3, total 30, d = -1 and 2 digits, 29 / 3
    // becomes 9.66, the total 28.98 and d 0.02.
    if (!FloatMode && d < 0) {
        TRationEntry& last = rations.back();
        const double p = RoundByPrecision(2, last.Item->Price);
        if (p != 0) {
            const double t = last.NewTotal;
            const double x = Step((t + d) / p, QtyDigits, 1);
            if (x >= 0 && SetQuantity(last, x, true)) {
                d = RoundByPrecision(0, d - (last.NewTotal - t));
                changed.push_back(last.Node);
            }
        }
    }
    if (!FloatMode && d > 0) {
        if (TRationEntry* e = ResidueRation(rations, true); e && !BookResidue(*e, d, changed)) return false;
    }
    if (!TreeMan->SaveOrFail(Item)) return false;
    FinishFit(Node, changed);
    return true;
}

// Requires a known resource with one of the masked flags and a price above 0.00001, since the fit
// divides by the price. The outputs may be null and are written only on success.
bool TBqExactModifyPrice::IsAdjustable(const std::string& Code, int* Flags, double* Price) const {
    if (!LibraryModule || Code.empty()) return false;
    iodata::TResourceRec rec;
    LibraryModule->GetResourceRec(Code, 0, rec);
    if (rec.Code.empty() || rec.Price <= 0.00001 || (rec.Flag & (0x01 | 0x02 | 0x04 | 0x10)) == 0)
        return false;
    if (Flags) *Flags = rec.Flag;
    if (Price) *Price = rec.Price;
    return true;
}

// Uses the same test as FitRationConsumptions, so a norm item that passes has at least one entry
// to fit there.
bool TBqExactModifyPrice::HasAdjustableResource(const TItem& Ration) const {
    return std::any_of(Ration.ResUsage().Items.begin(), Ration.ResUsage().Items.end(),
                       [this](const iodata::TBQResUsageItem& u) {
                           return !u.ResID.empty() && IsAdjustable(u.Code, nullptr, nullptr);
                       });
}

// Spreads an amount over the resources of one norm item. It works per unit, so 120 on a quantity
// of 40 becomes 3. Only the usages are changed; the caller must run CalcRation before the total
// follows.
bool TBqExactModifyPrice::FitRationConsumptions(TItem* Ration, double Amount) {
    if (!Ration || Amount == 0 || !LibraryModule) return false;
    const double q = RoundByPrecision(1, Ration->Quantity);
    if (q == 0) return false; // no amount per unit of a norm item without quantity
    double d = RoundByPrecision(0, Amount / q);
    const int s = Sign(d);
    struct TEntry {
        iodata::TBQResUsageItem* Usage;
        int Flags;
        double Price;
    };
    std::vector<TEntry> entries;
    // The entries keep pointers into the usage list, so that list must not grow or shrink until
    // the fit is done.
    for (iodata::TBQResUsageItem& u : Ration->ResUsage().Items) {
        TEntry e{&u, 0, 0};
        if (!u.ResID.empty() && IsAdjustable(u.Code, &e.Flags, &e.Price)) entries.push_back(e);
    }
    // The resource with the highest cost per unit comes last, where it takes the whole remaining
    // difference.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return a.Price * a.Usage->Usage < b.Price * b.Usage->Usage;
    });
    const iodata::TCalcNode* lr = Ration->CostCalc().CalcTree.FindByCode("LR");
    const double lrRate = lr ? lr->Rate : 0;
    bool result = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const double p = RoundByPrecision(2, entries[i].Price);
        const double u = RoundByPrecision(4, entries[i].Usage->Usage);
        const double t = RoundByPrecision(0, p * u);
        if (p == 0) continue;
        double rest = 0;
        for (std::size_t l = i; l < entries.size(); ++l)
            rest += RoundByPrecision(0, RoundByPrecision(2, entries[l].Price) *
                                            RoundByPrecision(4, entries[l].Usage->Usage));
        const double w = i + 1 == entries.size() || rest == 0 ? 1 : t / rest;
        // For flag 0x01 the share is first divided by the LR rate's markup: at a rate of 25 a
        // share of 10 becomes 8, which with its 25 percent makes 10 again.
        double m =
            (entries[i].Flags & 0x01) != 0 && lrRate > 0.00001 ? d * w / (1 + lrRate / 100) + t : d * w + t;
        m = std::max(0.0, m);
        const double y = RoundByPrecision(4, Step(m / p, ResQtyDigits, s));
        const double m2 = RoundByPrecision(0, y * p);
        if (Sign(m2 - t) != s) continue;
        entries[i].Usage->Usage = y;
        d -= m2 - t;
        result = true;
    }
    return result;
}

bool TBqExactModifyPrice::FitByConsumptions(TNode* Node, TItem* Item, double Target) {
    if (!Node || !Item || Same(Target, Item->Price)) return false;
    const double q = RoundByPrecision(1, Item->Quantity);
    double goal = RoundByPrecision(0, RoundByPrecision(2, Target) * q);
    std::vector<TRationEntry> all = CollectRations(Node);
    if (all.empty()) return Refuse(kNoRationsMsg);
    std::vector<TRationEntry> rations;
    // Norm items without an adjustable resource stay as they are, and their totals come off the
    // goal: with a goal of 1000 and 300 in such items, the others are fitted to 700.
    for (const TRationEntry& e : all) {
        if (HasAdjustableResource(*e.Item))
            rations.push_back(e);
        else
            goal -= RoundByPrecision(0, e.Item->Total);
    }
    const bool allZero = std::all_of(rations.begin(), rations.end(), [this](const TRationEntry& e) {
        return RoundByPrecision(1, e.Item->Quantity) == 0;
    });
    if (rations.empty() || allZero) return Refuse(kAllZeroMsg);
    OrderRations(rations);
    double sum = 0;
    for (const TRationEntry& e : rations)
        sum += e.Item->Total;
    double d = RoundByPrecision(0, goal - sum);
    if (1 / std::pow(10.0, TotalDigits) > std::fabs(d) + 1e-9) return false;
    TNodeList changed{Node};
    for (std::size_t j = 0; j < rations.size(); ++j) {
        TRationEntry& e = rations[j];
        const double t = RoundByPrecision(0, e.Item->Total);
        double rest = 0;
        for (std::size_t k = j; k < rations.size(); ++k)
            rest += RoundByPrecision(0, rations[k].Item->Total);
        const double w = j + 1 == rations.size() || rest == 0 ? 1 : t / rest;
        if (!FitRationConsumptions(e.Item, d * w)) continue;
        // The new usages reach the total only through this calculation, so it has to come before d
        // is reduced by the gain.
        TreeMan->CalcRation(e.Item, true, false);
        if (!TreeMan->SaveOrFail(e.Item)) return false;
        d = RoundByPrecision(0, d - (RationTotal(e.Item) - t));
        e.NewQty = e.Item->Quantity;
        e.NewTotal = RationTotal(e.Item);
        changed.push_back(e.Node);
    }
    // An overshoot left by the consumptions is corrected through the last norm item's quantity,
    // which again is cut off rather than rounded.
    if (!FloatMode && d < 0) {
        TRationEntry& last = rations.back();
        const double p = RoundByPrecision(2, last.Item->Price);
        const double t = RationTotal(last.Item);
        if (p != 0) {
            const double x = Step((t + d) / p, QtyDigits, 1);
            if (x >= 0 && SetQuantity(last, x, false)) {
                d = RoundByPrecision(0, d - (last.NewTotal - t));
                changed.push_back(last.Node);
            }
        }
    }
    if (!FloatMode && d > 0) {
        if (TRationEntry* e = ResidueRation(rations, false); e && !BookResidue(*e, d, changed)) return false;
    }
    if (!TreeMan->SaveOrFail(Item)) return false;
    FinishFit(Node, changed);
    return true;
}

// Runs after the items are saved and recalculates the touched nodes together; an empty list falls
// back to the bill item.
void TBqExactModifyPrice::FinishFit(TNode* Node, const TNodeList& Changed) {
    TNodeList list = Changed;
    if (list.empty()) list.push_back(Node);
    TreeMan->CalcNodeList(list, true, {}, false);
}

bool TBqExactModifyPrice::BookResidue(TRationEntry& Entry, double D, TNodeList& Changed) {
    TItem* item = Entry.Item;
    const double cent = 0.5 / std::pow(10.0, TotalDigits);
    // The fee program adds its rates on top of the material: the effect of the amount booked
    // first tells how much of the rest to book next, until the rest is gone.
    double effect = 1;
    bool booked = false;
    // At most four rounds, ending once the rest is under half a unit of the last total digit. If D
    // = 10 moves the total by 12.5, the effect is 1.25 and D becomes -2.5; booking -2 next then
    // moves it by -2.5 and leaves 0.
    for (int i = 0; i < 4 && std::fabs(D) >= cent; ++i) {
        const double before = RationTotal(item);
        const double amount = D / effect;
        if (!AddResidueMaterial(item, amount, item->Quantity)) break;
        booked = true;
        // Not refilled from the resource side: the cost record already holds the residue.
        TreeMan->CalcRation(item, false, false);
        const double moved = RoundByPrecision(0, RationTotal(item) - before);
        // Without movement the effect would be 0 and the next round would divide by it.
        if (moved == 0) break;
        effect = moved / amount;
        D = RoundByPrecision(0, D - moved);
    }
    // Booking nothing is not an error: the fit keeps its result and the rest stays unbooked. False
    // is returned only for a failed save.
    if (!booked) return true;
    if (!TreeMan->SaveOrFail(item)) return false;
    Changed.push_back(Entry.Node);
    return true;
}

// Amount is for the whole norm item and may be negative, which takes back part of an earlier
// booking. An amount of 6 on a quantity of 3 at price 2 gives a usage of 1 and adds 2 to the
// material cost per unit.
bool TBqExactModifyPrice::AddResidueMaterial(TItem* Ration, double Amount, double Quantity) {
    if (!Ration || Amount == 0 || Quantity == 0 || !TreeMan || !TreeMan->ResSumTable) return false;
    iodata::TResSumTable& table = *TreeMan->ResSumTable;
    iodata::TResSum* rec = table.FindCode(kResidueCode);
    // On first use the entry is created from the library record. It gets its own code, while
    // LibCode keeps the code it was taken from.
    if (!rec && LibraryModule) {
        iodata::TResourceRec lib;
        LibraryModule->GetResourceRec(kResidueLibCode, 0, lib);
        if (!lib.Code.empty()) {
            lib.Code = kResidueCode;
            rec = table.AppendByRec(lib);
            if (rec) {
                rec->LibCode = kResidueLibCode;
                if (!rec->Save()) return false;
            }
        }
    }
    if (!rec || rec->GetPrice() == 0) return false;
    // The usage is kept unrounded: the norm item takes exactly the residue.
    const double usage = Amount / Quantity / rec->GetPrice();
    // The material cost per unit follows at once; the resource side computes the same from
    // the usage when it fills the cost record again.
    Ration->CostCalc().Material += usage * rec->GetPrice();
    rec->RelaBQs.Add(Ration->ID);
    rec->IncByResType(0, usage);
    iodata::TBQResUsageStream& uses = Ration->ResUsage();
    // Later rounds of BookResidue add to the usage already there, so the norm item keeps a single
    // line for this resource.
    const int at = uses.FindResID(rec->ID);
    if (at >= 0)
        uses.Items[static_cast<std::size_t>(at)].Usage += usage;
    else
        uses.Add(rec->ID, usage, rec->Code).ResObject = rec;
    return rec->Save();
}

bool TBqExactModifyPrice::SetDirectPrice(TRow* Row, TNode* Node, double Target, TItem* Item) {
    if (!Node || !Item || !TreeMan) return false;
    TNodeList changed;
    // Deletion comes first: if it fails, none of the item's own fields have been touched, and it
    // supplies the nodes to recalculate.
    if (!TreeMan->DeleteChildren(Node, changed)) return false;
    changed.push_back(Node);
    if (Item->Kind == ikBQ) Item->SubType = 0;
    // The cost system, calculation tree and cost record are emptied so that nothing of the old
    // composition stays beside the typed price, which is stored after them.
    Item->CostSysID = 0;
    Item->CostCalc().SetCostSysID(0);
    Item->DirectFlag = true;
    Item->CostCalc().CalcTree.Clear();
    Item->CostCalc().Zero();
    Item->Price = Target;
    if (!TreeMan->SaveOrFail(Item)) return false;
    TreeMan->CalcNodeList(changed, true, {}, false);
    if (TreeMan->OnQuantityChanged && Row) TreeMan->OnQuantityChanged(Row);
    return true;
}

} // namespace quantor
