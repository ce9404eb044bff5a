/*
 * Sums the cost amounts, fee lines and totals of many children into one parent, keeping each
 * child's terms between calls so that an edit need not redo the whole roll-up. Sum drives it:
 * Align matches the kept slots to the children, Same tests each slot, Forget and Take replace
 * stale terms, Rebuild starts over, and the parent's values are written last. Cost amounts are
 * held as integer running sums. Fee lines are replayed from kept additions that point into the
 * parent's tree, so DestUnchanged must pass before they are reused. AnyDamaged keeps its own list
 * and does not depend on Sum.
 */
#include "tree/BQChildSums.h"

#include "iodata/BQItemTable.h"
#include "tree/BQTypes.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quantor {

namespace {

// Units of the rounding kept exact: every partial sum of a field stays below this, so each
// step of round(parent + term) is off its integer by far less than half a unit.
constexpr double kUnitLimit = 70368744177664.0; // 2^46
// The same limit for the integer check of bounds_ in Sum. With two digits it is
// 703,687,441,776.64.
constexpr std::int64_t kUnitLimitInt = 70368744177664;

// The scale RoundTo works in for the digits.
double ScaleOf(int Digits) {
    // With two digits the scale is 100, so 12.34 is held as 1234 units. Digits outside 0 to 5 work
    // in millionths.
    static const double scales[] = {1, 10, 100, 1000, 1e4, 1e5};
    return Digits >= 0 && Digits <= 5 ? scales[Digits] : 1e6;
}

// Take adds a top line of this code as it stands, neither multiplied by the factor nor rounded.
constexpr const char* kTotalCode = "HJ";

using iodata::TCalcNode;
using iodata::TCostCalcStream;

// Visits the amounts in a fixed order, the summed fields first and then ZJFAmounts.
// ForEachAmountField must keep the same order, because units_, sums_ and bounds_ are matched to
// the fields by a running index alone.
template <typename Visit> void ForEachAmount(const TCostCalcStream& Cost, double Factor, const Visit& visit) {
    // DirectAmount is passed with factor 1, so the child's quantity does not scale it.
    for (const iodata::TCostAmount f : iodata::SummedCostAmounts())
        visit(Cost.*f, f == &TCostCalcStream::DirectAmount ? 1.0 : Factor);
    for (const double v : Cost.ZJFAmounts)
        visit(v, Factor);
}

template <typename Visit> void ForEachAmountField(TCostCalcStream& Cost, const Visit& visit) {
    for (const iodata::TCostAmount f : iodata::SummedCostAmounts())
        visit(Cost.*f);
    for (double& v : Cost.ZJFAmounts)
        visit(v);
}

// Where Now differs from Kept (slots of items, compared by Same(slot, item)) by one child
// added or removed at one place: +1 a child added at Pos, -1 one removed at Pos, 0 anything
// else (several, moved, replaced).
template <typename SameAt>
int OneChange(std::size_t Kept, std::span<const iodata::TBQItem* const> Now, const SameAt& same,
              std::size_t& Pos) {
    // p stops at the first difference, and the rest must then match shifted by one. Kept A B C
    // against A X B C gives +1 with Pos 1; kept A B C against A C gives -1 with Pos 1.
    std::size_t p = 0;
    while (p < Kept && p < Now.size() && same(p, Now[p]))
        ++p;
    Pos = p;
    if (Now.size() == Kept + 1) {
        for (std::size_t i = p; i < Kept; ++i)
            if (!same(i, Now[i + 1])) return 0;
        return 1;
    }
    if (Now.size() + 1 == Kept) {
        for (std::size_t i = p; i < Now.size(); ++i)
            if (!same(i + 1, Now[i])) return 0;
        return -1;
    }
    // Lists of equal length end here even when they are identical, so 0 alone does not tell a
    // caller that nothing changed.
    return 0;
}

} // namespace

bool TBQChildSums::Counts(const iodata::TBQItem* Item) {
    return Item && !Item->NotCollect && Item->Kind >= ikBranch && Item->Kind <= ikResource;
}

namespace {

// Compares a child's fee tree with its kept lines, j being the cursor through the flat depth-first
// list. The kept node is compared by address only and never read through, as it may be gone.
// Checking Count before descending makes a change of nesting show up.
struct TLineCheck {
    template <typename Lines> static bool Same(const TCalcNode& N, const Lines& lines, std::size_t& j) {
        if (j >= lines.size()) return false;
        const auto& l = lines[j++];
        if (l.Node != &N || l.Count != N.Count() || l.Value != N.Value || l.Rate != N.Rate ||
            l.Code != N.Code)
            return false;
        for (std::size_t i = 0; i < N.Count(); ++i)
            if (!Same(*N.Child(i), lines, j)) return false;
        return true;
    }
};

} // namespace

bool TBQChildSums::Same(const TChild& Kept, const iodata::TBQItem* Item, std::size_t Slot) const {
    if (Kept.Item != Item) return false;
    const bool counted = Counts(Item);
    if (counted != Kept.Counted) return false;
    if (!counted) return true;
    // The kind is not kept itself: it matters only through Counted and this factor, which is 1
    // below ikRation and the quantity from there on.
    if (Item->Total != Kept.Total || (Item->Kind < ikRation ? 1.0 : Item->Quantity) != Kept.Factor)
        return false;
    // An unmoved stamp spares the comparison of amounts and lines. The total, quantity and kind
    // are compared before it, so a change in them is noticed whatever the stamp says.
    if (Item->StreamStamp() == Kept.Stamp) return true;
    const TCostCalcStream& cost = Item->CostCalc();
    const double* kept = &amounts_[Slot * fields_];
    bool same = true;
    std::size_t k = 0;
    // The kept amounts are the raw ones, before factor and rounding, so the factor passed here is
    // ignored.
    ForEachAmount(cost, 1.0, [&](double v, double) { same = same && v == kept[k++]; });
    if (!same) return false;
    std::size_t j = 0;
    for (std::size_t i = 0; i < cost.CalcTree.TopCount(); ++i)
        if (!TLineCheck::Same(*cost.CalcTree.Top(i), Kept.Lines, j)) return false;
    // Lines left over mean that the child's tree has lost top nodes at its end.
    return j == Kept.Lines.size();
}

// Takes the slot's units out of the running sums and clears them. It must run before Take fills
// the slot again, since Take only adds: an amount going from 667 to 700 units moves the sum by
// -667 and then +700. On a slot fresh from Align it changes nothing, its units being 0.
void TBQChildSums::Forget(std::size_t Slot) {
    std::int64_t* units = &units_[Slot * fields_];
    for (std::size_t k = 0; k < fields_; ++k) {
        sums_[k] -= units[k];
        bounds_[k] -= std::llabs(units[k]);
        units[k] = 0;
    }
    TChild& c = children_[Slot];
    c = TChild{};
}

// Expects the slot's units to be out of the sums already, through Forget or Rebuild. Without
// Create it gives up at the first missing node, before any amount is added, and Sum then rebuilds
// everything.
bool TBQChildSums::Take(std::size_t Slot, const iodata::TBQItem* Item, TCostCalcStream& Dest,
                        TCalcTreeIndex& Index, const TTotalRounding& Round, bool Create) {
    TChild& c = children_[Slot];
    c.Item = Item;
    c.Stamp = Item ? Item->StreamStamp() : 0;
    c.Counted = Counts(Item);
    c.Lines.clear();
    c.Ops.clear();
    if (!c.Counted) return true;
    c.Total = Item->Total;
    c.Factor = Item->Kind < ikRation ? 1.0 : Item->Quantity;
    const TCostCalcStream& cost = Item->CostCalc();

    // The fee lines: each finds its node in the parent's tree as MergeCalcTree finds it (a
    // new one made in the same place when Create is set).
    bool ok = true;
    // The lambda receives itself as self in order to recurse. A node is looked up by code in the
    // whole parent tree, so dest matters only as the place for a new one.
    auto nested = [&](auto& self, TCalcNode& dest, const TCalcNode& source) -> void {
        for (std::size_t i = 0; i < source.Count() && ok; ++i) {
            const TCalcNode& s = *source.Child(i);
            c.Lines.push_back({&s, s.Code, s.Rate, s.Value, s.Count()});
            TCalcNode* f = Index.Find(s.Code);
            if (!f) {
                if (!Create) {
                    ok = false;
                    return;
                }
                f = dest.AddChild(s.Code, s.Name);
                f->Rate = s.Rate;
                f->Value = 0;
                // Without this the next line with the same code would not find the node and would
                // add a second one.
                Index.Added(f);
            }
            // The term stays unrounded because the fold rounds after adding it. A value of 200
            // with factor 1.5 and rate 10 gives 200 × 1.5 × 10 / 100 = 30.
            c.Ops.push_back({f, s.Value * c.Factor * s.Rate / 100, true});
            self(self, *f, s);
        }
    };
    for (std::size_t i = 0; i < cost.CalcTree.TopCount() && ok; ++i) {
        const TCalcNode& s = *cost.CalcTree.Top(i);
        c.Lines.push_back({&s, s.Code, s.Rate, s.Value, s.Count()});
        TCalcNode* d = Index.Find(s.Code);
        if (!d) {
            if (!Create) return false;
            d = Dest.CalcTree.AddTop(s.Code, s.Name);
            d->Rate = s.Rate;
            d->Value = 0;
            Index.Added(d);
        }
        // Top lines are rounded here, once, and later added without further rounding, unlike the
        // nested ones.
        c.Ops.push_back({d, s.Code == kTotalCode ? s.Value : Round(s.Value * c.Factor), false});
        nested(nested, *d, s);
    }
    if (!ok) return false;

    // The amounts, each rounded once here as SumCostAmounts rounds the child's term.
    double* amounts = &amounts_[Slot * fields_];
    std::int64_t* units = &units_[Slot * fields_];
    std::size_t k = 0;
    ForEachAmount(cost, c.Factor, [&](double v, double factor) {
        amounts[k] = v;
        const double term = v * factor;
        const double rounded = term == 0 ? 0.0 : Round(term);
        const double scaled = rounded * scale_;
        std::int64_t n = 0;
        // Written as a negation so that NaN also lands here, as well as infinities and large
        // values. The term then counts 0 units, and overflow_ makes Sum refuse the result.
        if (!(std::fabs(scaled) < kUnitLimit))
            overflow_ = true;
        else
            n = std::llround(scaled);
        units[k] = n;
        sums_[k] += n;
        // Magnitudes are summed apart because terms of opposite sign can cancel: 500 and -500
        // units sum to 0 but have a bound of 1000. The bound covers every partial sum, in any
        // order.
        bounds_[k] += std::llabs(n);
        ++k;
    });
    return true;
}

bool TBQChildSums::AnyDamaged(std::span<const iodata::TBQItem* const> Children) {
    bool aligned = sound_.size() == Children.size();
    for (std::size_t i = 0; i < Children.size() && aligned; ++i)
        aligned = sound_[i].first == Children[i];
    std::size_t pos = 0;
    const int change =
        aligned
            ? 0
            : OneChange(
                  sound_.size(), Children,
                  [&](std::size_t i, const iodata::TBQItem* item) { return sound_[i].first == item; }, pos);
    // The empty entry matches no child, so the loop below asks the new one.
    if (change > 0) sound_.insert(sound_.begin() + static_cast<std::ptrdiff_t>(pos), {nullptr, 0});
    if (change < 0) sound_.erase(sound_.begin() + static_cast<std::ptrdiff_t>(pos));
    if (!aligned && change == 0) {
        // Children came or went: the others keep what was found of them.
        std::unordered_map<const iodata::TBQItem*, std::uint64_t> kept;
        for (const auto& [item, stamp] : sound_)
            if (item) kept.emplace(item, stamp);
        sound_.assign(Children.size(), {nullptr, 0});
        for (std::size_t i = 0; i < Children.size(); ++i)
            if (auto found = kept.find(Children[i]); found != kept.end()) sound_[i] = *found;
    }
    // A damaged child ends the call without being recorded, so it is asked again next time. Null
    // children are skipped.
    for (std::size_t i = 0; i < Children.size(); ++i) {
        const iodata::TBQItem* item = Children[i];
        if (!item || (sound_[i].first == item && sound_[i].second == item->StreamStamp())) continue;
        if (item->Damaged()) return true;
        sound_[i] = {item, item->StreamStamp()};
    }
    return false;
}

void TBQChildSums::Align(std::span<const iodata::TBQItem* const> Children) {
    // One child added or removed (a script adding bill items one by one): the slots move up
    // or down by one.
    std::size_t pos = 0;
    const int change = OneChange(
        children_.size(), Children,
        [&](std::size_t i, const iodata::TBQItem* item) { return children_[i].Item == item; }, pos);
    // amounts_ and units_ are flat arrays with fields_ entries a slot, so they shift by whole
    // blocks together with children_.
    const auto at = static_cast<std::ptrdiff_t>(pos), fieldsAt = static_cast<std::ptrdiff_t>(pos * fields_);
    const auto fields = static_cast<std::ptrdiff_t>(fields_);
    if (change > 0) {
        children_.insert(children_.begin() + at, TChild{});
        amounts_.insert(amounts_.begin() + fieldsAt, fields_, 0.0);
        units_.insert(units_.begin() + fieldsAt, fields_, 0);
        return;
    }
    if (change < 0) {
        // The terms must leave the sums before the erase below discards the units they are read
        // from.
        for (std::size_t k = 0; k < fields_; ++k) {
            sums_[k] -= units_[pos * fields_ + k];
            bounds_[k] -= std::llabs(units_[pos * fields_ + k]);
        }
        children_.erase(children_.begin() + at);
        amounts_.erase(amounts_.begin() + fieldsAt, amounts_.begin() + fieldsAt + fields);
        units_.erase(units_.begin() + fieldsAt, units_.begin() + fieldsAt + fields);
        return;
    }
    // Several changes at once: slots are moved by item. For A B C becoming C A, the slots of C and
    // A are carried over and B remains in the map, to be subtracted at the end. Moving slots
    // leaves the integer sums as they are, and the fee additions travel with their child, so they
    // are replayed in the new order.
    std::unordered_map<const iodata::TBQItem*, std::size_t> slots;
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].Item) slots.emplace(children_[i].Item, i);
    const std::size_t n = Children.size();
    std::vector<TChild> children(n);
    std::vector<double> amounts(n * fields_, 0.0);
    std::vector<std::int64_t> units(n * fields_, 0);
    for (std::size_t j = 0; j < n; ++j) {
        const auto found = Children[j] ? slots.find(Children[j]) : slots.end();
        if (found == slots.end()) continue; // a new child: taken by the caller
        const std::size_t i = found->second;
        children[j] = std::move(children_[i]);
        std::copy_n(&amounts_[i * fields_], fields_, &amounts[j * fields_]);
        std::copy_n(&units_[i * fields_], fields_, &units[j * fields_]);
        slots.erase(found);
    }
    // The children that went take their terms out of the sums.
    for (const auto& [item, i] : slots)
        for (std::size_t k = 0; k < fields_; ++k) {
            sums_[k] -= units_[i * fields_ + k];
            bounds_[k] -= std::llabs(units_[i * fields_ + k]);
        }
    children_ = std::move(children);
    amounts_ = std::move(amounts);
    units_ = std::move(units);
}

// The kept additions hold raw pointers into this tree, so each node must be the same object with
// the same code, met in the same order. Kept pointers are only compared, never followed. Values
// and rates are not looked at.
bool TBQChildSums::DestUnchanged(const TCostCalcStream& Dest) const {
    std::size_t j = 0;
    bool same = true;
    auto walk = [&](auto& self, const TCalcNode& n) -> void {
        if (!same) return;
        if (j >= destNodes_.size() || destNodes_[j] != &n || destCodes_[j] != n.Code) {
            same = false;
            return;
        }
        ++j;
        for (std::size_t i = 0; i < n.Count(); ++i)
            self(self, *n.Child(i));
    };
    for (std::size_t i = 0; i < Dest.CalcTree.TopCount(); ++i)
        walk(walk, *Dest.CalcTree.Top(i));
    return same && j == destNodes_.size();
}

void TBQChildSums::KeepDest(const TCostCalcStream& Dest) {
    destNodes_.clear();
    destCodes_.clear();
    auto walk = [&](auto& self, const TCalcNode& n) -> void {
        destNodes_.push_back(&n);
        destCodes_.push_back(n.Code);
        for (std::size_t i = 0; i < n.Count(); ++i)
            self(self, *n.Child(i));
    };
    for (std::size_t i = 0; i < Dest.CalcTree.TopCount(); ++i)
        walk(walk, *Dest.CalcTree.Top(i));
}

void TBQChildSums::Rebuild(std::span<const iodata::TBQItem* const> Children, TCostCalcStream& Dest,
                           TCalcTreeIndex& Index, const TTotalRounding& Round) {
    // The width of a slot must be set before the flat arrays are sized by it.
    fields_ = iodata::SummedCostAmounts().size() + std::tuple_size_v<decltype(TCostCalcStream::ZJFAmounts)>;
    digits_ = Round.Digits;
    scale_ = ScaleOf(Round.Digits);
    overflow_ = false;
    const std::size_t n = Children.size();
    children_.assign(n, TChild{});
    amounts_.assign(n * fields_, 0.0);
    units_.assign(n * fields_, 0);
    sums_.assign(fields_, 0);
    bounds_.assign(fields_, 0);
    // With Create set, Take makes missing nodes instead of failing, so its answer needs no check.
    for (std::size_t i = 0; i < n; ++i)
        Take(i, Children[i], Dest, Index, Round, true);
    // Must follow the loop, which may have added nodes to the tree.
    KeepDest(Dest);
    built_ = true;
}

bool TBQChildSums::Sum(std::span<const iodata::TBQItem* const> Children, TCostCalcStream& Dest,
                       TCalcTreeIndex& Index, double& T, const TTotalRounding& Round) {
    // Without digits there is no unit to count in. Dropping built_ makes the next sum with digits
    // start afresh.
    if (Round.None) {
        built_ = false;
        return false;
    }
    bool whole = !built_ || Round.Digits != digits_ || !DestUnchanged(Dest);
    bool aligned = Children.size() == children_.size();
    for (std::size_t i = 0; i < Children.size() && aligned && !whole; ++i)
        aligned = children_[i].Item == Children[i];
    if (!whole && !aligned) Align(Children);
    for (std::size_t i = 0; i < Children.size() && !whole; ++i) {
        if (Same(children_[i], Children[i], i)) {
            // The stamp may have moved though nothing compared had changed. Keeping the new one
            // lets the next call skip the full comparison.
            if (Children[i]) children_[i].Stamp = Children[i]->StreamStamp();
            continue;
        }
        Forget(i);
        // A failed Take ends the loop, and the slots left half updated are all reset by Rebuild.
        whole = !Take(i, Children[i], Dest, Index, Round, false);
    }
    if (whole) Rebuild(Children, Dest, Index, Round);
    bool exact = !overflow_;
    for (std::size_t k = 0; k < fields_ && exact; ++k)
        exact = bounds_[k] < kUnitLimitInt;
    if (!exact) {
        // Nothing written yet: the caller sums the plain way (any fee line made above is the
        // one it would make itself, in the same place).
        built_ = false;
        return false;
    }

    // Totals are added as plain doubles, whose result depends on the order, so this runs over the
    // slots in child order.
    for (const TChild& c : children_)
        if (c.Counted) T += c.Total;
    // Rounding after each nested addition cannot be replaced by one at the end: with two digits,
    // 10.00 plus 0.004 twice stays 10.00, while the terms added together would give 10.01.
    for (const TChild& c : children_)
        for (const TOp& op : c.Ops)
            op.Dest->Value = op.Fold ? Round(op.Dest->Value + op.Term) : op.Dest->Value + op.Term;
    std::size_t k = 0;
    // The sum replaces the field instead of adding to it. 1234 units become 12.34, and Round
    // brings the quotient to the value the tree manager's rounding gives.
    ForEachAmountField(Dest, [&](double& v) {
        const std::int64_t n = sums_[k++];
        v = n == 0 ? 0.0 : Round(static_cast<double>(n) / scale_);
    });
    return true;
}

} // namespace quantor
