/*
 * Does the arithmetic of pricing: it merges calculation trees and cost amounts of children into
 * their parent, derives a bill item's price and total, and works out additional fees. Rounding
 * comes in as callbacks, and where it is applied is part of each rule. Merging adds to the values
 * already in the destination; ZeroCalcTreeValues clears them but keeps nodes and rates. The two
 * forms of MergeCalcTree do the same sums, one searching the tree for each code, the other using a
 * TCalcTreeIndex that must be told of each node added.
 */
#include "tree/BQCalcRules.h"

#include "rtl/Convert.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <vector>

namespace quantor {

namespace {

// An unset callback leaves the value unrounded.
double Rounded(const TRound& round, double v) {
    return round ? round(v) : v;
}

void ZeroNode(iodata::TCalcNode& node) {
    node.Value = 0;
    for (std::size_t i = 0; i < node.Count(); ++i)
        ZeroNode(*node.Child(i));
}

void RoundAmounts(iodata::TBQRatAddiFeeItem& fee, const TRound& round) {
    fee.LabourAmount = Rounded(round, fee.LabourAmount);
    fee.MaterialAmount = Rounded(round, fee.MaterialAmount);
    fee.MachineAmount = Rounded(round, fee.MachineAmount);
}

constexpr const char* kTotalCode = "HJ";
constexpr const char* kAddiFeeOnFees = "ZJF-0";

} // namespace

void ZeroCalcTreeValues(iodata::TCalcTree& Tree) {
    for (std::size_t i = 0; i < Tree.TopCount(); ++i)
        ZeroNode(*Tree.Top(i));
}

void MergeCalcTree(iodata::TCalcTree& Dest, const iodata::TCalcTree& Source, double Factor,
                   const TRound& Round) {
    for (std::size_t i = 0; i < Source.TopCount(); ++i) {
        const iodata::TCalcNode& s = *Source.Top(i);
        iodata::TCalcNode* d = Dest.FindByCode(s.Code);
        if (!d) {
            d = Dest.AddTop(s.Code, s.Name);
            d->Rate = s.Rate;
            d->Value = 0;
        }
        // The "HJ" row is added as it stands, neither multiplied nor rounded: with Factor 3 a
        // value of 50 adds 50, while under another code it adds 150.
        if (s.Code == kTotalCode)
            d->Value += s.Value;
        else
            d->Value += Rounded(Round, s.Value * Factor);
        MergeCalcTreeNodes(Dest, *d, s, Factor, Round);
    }
}

void MergeCalcTreeNodes(iodata::TCalcTree& DestTree, iodata::TCalcNode& Dest, const iodata::TCalcNode& Source,
                        double Factor, const TRound& Round) {
    for (std::size_t i = 0; i < Source.Count(); ++i) {
        const iodata::TCalcNode& c = *Source.Child(i);
        // The search covers the destination tree, not just Dest's children, so an amount joins an
        // existing node of its code even under another parent.
        iodata::TCalcNode* f = DestTree.FindByCode(c.Code);
        if (!f) {
            f = Dest.AddChild(c.Code, c.Name);
            f->Rate = c.Rate;
            f->Value = 0;
        }
        // The source row's own Rate applies as a percentage: value 200, Factor 2 and Rate 50 add
        // 200. Here the running sum is rounded, whereas a top row rounds each term before adding
        // it.
        f->Value = Rounded(Round, f->Value + c.Value * Factor * c.Rate / 100);
        MergeCalcTreeNodes(DestTree, *f, c, Factor, Round);
    }
}

TCalcTreeIndex::TCalcTreeIndex(const iodata::TCalcTree& Tree) {
    for (std::size_t i = 0; i < Tree.TopCount(); ++i)
        Add(Tree.Top(i));
}

std::uint64_t TCalcTreeIndex::KeyOf(std::string_view Code) {
    // The length in the low byte, then up to seven bytes of the code: a key decides alone
    // for codes of up to seven bytes, the rest compare their whole text too.
    std::uint64_t key = std::min<std::size_t>(Code.size(), 255);
    // Byte i of the code lands at bit 8 * (i + 1), so "AB" gives 0x424102. The cap of 255 keeps
    // the length out of those bytes, and the unsigned cast stops bytes above 0x7F from setting the
    // higher bits.
    for (std::size_t i = 0; i < Code.size() && i < 7; ++i)
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(Code[i])) << (8 * (i + 1));
    return key;
}

iodata::TCalcNode* TCalcTreeIndex::Find(std::string_view Code) const {
    // Once the map is in use it holds every indexed code, so the flat list is no longer searched.
    if (!large_.empty()) {
        const auto found = large_.find(Code);
        return found == large_.end() ? nullptr : found->second;
    }
    const std::uint64_t key = KeyOf(Code);
    for (const TEntry& e : flat_)
        if (e.Key == key && (Code.size() <= 7 || e.Node->Code == Code)) return e.Node;
    return nullptr;
}

void TCalcTreeIndex::Added(iodata::TCalcNode* Node) {
    if (Find(Node->Code)) return; // depth first: the first node of a code stays
    if (large_.empty() && flat_.size() < kFlat) {
        flat_.push_back({KeyOf(Node->Code), Node});
        return;
    }
    // The first new code that no longer fits the flat list switches the index to the map. The flat
    // entries are copied over first, since Find would otherwise miss them from now on.
    if (large_.empty())
        for (const TEntry& e : flat_)
            large_.emplace(e.Node->Code, e.Node);
    large_.emplace(Node->Code, Node);
}

void TCalcTreeIndex::Add(iodata::TCalcNode* Node) {
    Added(Node);
    for (std::size_t i = 0; i < Node->Count(); ++i)
        Add(Node->Child(i));
}

// Both the product and the new sum are rounded. With two decimals, 1.00 plus 0.333 times 2 becomes
// 1.00 + 0.67 = 1.67.
void SumCostAmounts(iodata::TCostCalcStream& Parent, const iodata::TCostCalcStream& Child, double Factor,
                    const TTotalRounding& Round) {
    auto add = [&](double& parent, double child, double factor) {
        const double term = child * factor;
        // round(0 + round(±0)) is +0: most amounts of a record are zero on both sides.
        if (term == 0 && parent == 0)
            parent = 0;
        else
            parent = Round(parent + Round(term));
    };
    // A row's direct amount is its whole total (quantity × price), not an amount per unit like
    // the other figures: it enters the parent once, not times the quantity again.
    for (const iodata::TCostAmount f : iodata::SummedCostAmounts())
        add(Parent.*f, Child.*f, f == &iodata::TCostCalcStream::DirectAmount ? 1.0 : Factor);
    for (std::size_t i = 0; i < Parent.ZJFAmounts.size(); ++i)
        add(Parent.ZJFAmounts[i], Child.ZJFAmounts[i], Factor);
}

namespace {

void MergeIndexedNodes(TCalcTreeIndex& Index, iodata::TCalcNode& Dest, const iodata::TCalcNode& Source,
                       double Factor, const TTotalRounding& Round) {
    for (std::size_t i = 0; i < Source.Count(); ++i) {
        const iodata::TCalcNode& c = *Source.Child(i);
        iodata::TCalcNode* f = Index.Find(c.Code);
        if (!f) {
            f = Dest.AddChild(c.Code, c.Name);
            f->Rate = c.Rate;
            f->Value = 0;
            // The new node is indexed before its children are merged; otherwise a later row with
            // the same code would append a second node.
            Index.Added(f);
        }
        f->Value = Round(f->Value + c.Value * Factor * c.Rate / 100);
        MergeIndexedNodes(Index, *f, c, Factor, Round);
    }
}

} // namespace

// Index must already cover the nodes of Dest: a code it does not know is appended as a new row.
void MergeCalcTree(iodata::TCalcTree& Dest, TCalcTreeIndex& Index, const iodata::TCalcTree& Source,
                   double Factor, const TTotalRounding& Round) {
    for (std::size_t i = 0; i < Source.TopCount(); ++i) {
        const iodata::TCalcNode& s = *Source.Top(i);
        iodata::TCalcNode* d = Index.Find(s.Code);
        if (!d) {
            d = Dest.AddTop(s.Code, s.Name);
            d->Rate = s.Rate;
            d->Value = 0;
            Index.Added(d);
        }
        if (s.Code == kTotalCode)
            d->Value += s.Value;
        else
            d->Value += Round(s.Value * Factor);
        MergeIndexedNodes(Index, *d, s, Factor, Round);
    }
}

// A locked price is kept and only the total is computed. Otherwise UnitPriceMode 0 divides T by Q,
// 1 takes P, and other values keep CurrentPrice.
TBillSums BillItemSums(bool PriceLocked, int UnitPriceMode, int TotalMode, double T, double P, double Q,
                       double CurrentPrice, const TRound& RoundPrice, const TRound& RoundTotal) {
    TBillSums out;
    out.Price = CurrentPrice;
    if (PriceLocked) {
        out.Total = Rounded(RoundTotal, CurrentPrice * Q);
        return out;
    }
    // A quantity of 0 gives price 0 instead of a division by zero.
    if (UnitPriceMode == 0)
        out.Price = Q != 0 ? Rounded(RoundPrice, T / Q) : 0;
    else if (UnitPriceMode == 1)
        out.Price = Rounded(RoundPrice, P);
    // TotalMode 0 multiplies the rounded price back, so the total can differ from T: T = 100 and Q
    // = 3 give price 33.33 and total 99.99 at two decimals. Other modes give 100.
    out.Total = TotalMode == 0 ? Rounded(RoundTotal, out.Price * Q) : Rounded(RoundTotal, T);
    return out;
}

// A nonzero Price decides; otherwise Rate is a percentage of Q, so Q = 2000 and Rate = 5 give 100.
double DirectItemTotal(double Q, double Price, double Rate, const TRound& RoundTotal) {
    const double a = Price != 0 ? Q * Price : Q * Rate / 100;
    return Rounded(RoundTotal, a);
}

// Works in three passes, because some fees are based on the sums of others. The return value is
// the rounded labour sum of the "ZJF-0" fees from the second pass, not the total of all fees; the
// other results stay in the records.
double CalcAddiFees(iodata::TBQRatAddiFeeStream& Fees, double LA, double LB, const TRound& RoundTotal) {
    double s1 = 0, s0 = 0;
    std::vector<iodata::TBQRatAddiFeeItem*> onFees;
    for (iodata::TBQRatAddiFeeItem& fee : Fees.Items) {
        if (fee.Code != kAddiFeeOnFees) {
            fee.Calc(LA, LB, 0);
            RoundAmounts(fee, RoundTotal);
            s1 += fee.LabourAmount;
        } else {
            // The pointers refer into Fees.Items, which must not grow or shrink before the second
            // pass is over.
            onFees.push_back(&fee);
            if (fee.LabourAmount == 0 && fee.MaterialAmount == 0 && fee.MachineAmount == 0) {
                fee.Calc(LA, LB, 0);
                fee.LabourAmount = Rounded(RoundTotal, fee.LabourAmount);
            }
        }
        if (fee.BaseKind == 0) s0 += fee.LabourAmount;
    }
    s1 = Rounded(RoundTotal, s1);
    double onFeesSum = 0;
    // The "ZJF-0" fees wait for this pass because s1, the labour sum of the other fees, is
    // complete only after the whole list has been read.
    for (iodata::TBQRatAddiFeeItem* fee : onFees) {
        fee->Calc(LA, LB, s1);
        RoundAmounts(*fee, RoundTotal);
        onFeesSum += fee->LabourAmount;
    }
    // Fees of BaseKind 1 are calculated again on s0, the labour sum of the BaseKind 0 fees
    // gathered in the first pass.
    for (iodata::TBQRatAddiFeeItem& fee : Fees.Items)
        if (fee.BaseKind == 1) {
            fee.Calc(LA, LB, s0);
            RoundAmounts(fee, RoundTotal);
        }
    return Rounded(RoundTotal, onFeesSum);
}

// "MAX(A, B)" gives "A" and "B"; only the second part is trimmed. When "MAX(", a comma or ")" is
// absent, the result is false and both outputs keep their values.
bool SplitMaxCalcBase(const std::string& Text, std::string& First, std::string& Second) {
    const auto p1 = Text.find("MAX(");
    const auto p2 = Text.find(',');
    const auto p3 = Text.find(')');
    if (p1 == std::string::npos || p2 == std::string::npos || p3 == std::string::npos) return false;
    const auto from = p1 + 4;
    // The comparison comes before the subtraction because the positions are unsigned: "MAX(,B)"
    // gives an empty First.
    First = p2 > from ? Text.substr(from, p2 - from) : std::string();
    Second = p3 > p2 + 1 ? rtl::Trim(std::string_view(Text).substr(p2 + 1, p3 - p2 - 1)) : std::string();
    return true;
}

// The labels are padded so that the colons line up where a Chinese character is two columns wide.
// The last line is the sum of the four counts and has no line break after it.
std::string StatTextOf(int Branches, int BQs, int Contents, int Rations) {
    const std::string crlf = "\r\n";
    return "分部节点    : " + rtl::IntToStr(Branches) + crlf + "清单节点    : " + rtl::IntToStr(BQs) + crlf +
           "工程内容节点: " + rtl::IntToStr(Contents) + crlf + "子目节点    : " + rtl::IntToStr(Rations) +
           crlf + "----------------" + crlf +
           "总计        : " + rtl::IntToStr(Branches + BQs + Contents + Rations);
}

} // namespace quantor
