// The kept sums of a wide division against the plain loop, bit for bit: the same children
// summed again after each change of a few of them (amounts, totals, quantities, kinds, the
// collect flag, fee lines, new codes, children replaced), for several roundings; and a
// bill recalculated through the kept sums against the same bill without them, every item
// compared byte for byte after each edit.
#include "CalcFixture.h"
#include "iodata/BQItemTable.h"
#include "tree/BQChildSums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <random>
#include <vector>

using namespace quantor;

namespace {

class ChildSumsCheck {
public:
    explicit ChildSumsCheck(unsigned seed) : rng_(seed) {}

    // A child with random amounts, total, quantity and fee lines (nested ones with rates).
    void Randomise(iodata::TBQItem& item) {
        item.Kind = Pick({ikBranch, ikBQ, ikRation, ikRation, ikResource, ikContent});
        item.NotCollect = Chance(8);
        item.Quantity = Amount(3);
        item.Total = Amount(2);
        auto& c = item.CostCalc();
        c = iodata::TCostCalcStream{};
        for (const iodata::TCostAmount f : iodata::SummedCostAmounts())
            c.*f = Chance(3) ? Amount(Chance(4) ? 6 : 2) : 0.0;
        for (double& v : c.ZJFAmounts)
            v = Chance(4) ? Amount(2) : 0.0;
        const int tops = static_cast<int>(rng_() % 5);
        for (int i = 0; i < tops; ++i) {
            iodata::TCalcNode* top = c.CalcTree.AddTop(Code(), "line");
            top->Value = Amount(Chance(3) ? 6 : 2);
            top->Rate = Amount(1);
            AddNested(*top, 2);
        }
    }

    // Sums the children through the kept sums and the plain way; both parents persist from
    // one call to the next, as a division's record does.
    void Check(const std::vector<std::unique_ptr<iodata::TBQItem>>& items, const TTotalRounding& round,
               const std::string& what) {
        std::vector<const iodata::TBQItem*> children;
        for (const auto& item : items)
            children.push_back(item.get());
        for (iodata::TCostCalcStream* d : {&plain_, &kept_}) {
            d->Zero();
            ZeroCalcTreeValues(d->CalcTree);
        }
        double tPlain = 0, tKept = 0;
        {
            TCalcTreeIndex index(plain_.CalcTree);
            for (const iodata::TBQItem* child : children) {
                if (!child || child->NotCollect || child->Kind < ikBranch || child->Kind > ikResource)
                    continue;
                tPlain += child->Total;
                const double factor = child->Kind < ikRation ? 1.0 : child->Quantity;
                SumCostAmounts(plain_, child->CostCalc(), factor, round);
                MergeCalcTree(plain_.CalcTree, index, child->CostCalc().CalcTree, factor, round);
            }
        }
        TCalcTreeIndex index(kept_.CalcTree);
        if (!sums_.Sum(children, kept_, index, tKept, round)) {
            // Declined (no digits, or with six digits amounts beyond 2^46 millionths): the
            // caller's plain loop follows.
            EXPECT_TRUE(round.None || round.Digits == 6) << what;
            for (const iodata::TBQItem* child : children) {
                if (!child || child->NotCollect || child->Kind < ikBranch || child->Kind > ikResource)
                    continue;
                tKept += child->Total;
                const double factor = child->Kind < ikRation ? 1.0 : child->Quantity;
                SumCostAmounts(kept_, child->CostCalc(), factor, round);
                MergeCalcTree(kept_.CalcTree, index, child->CostCalc().CalcTree, factor, round);
            }
        }
        ASSERT_EQ(plain_.ToBytes(), kept_.ToBytes()) << what;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(tPlain), std::bit_cast<std::uint64_t>(tKept)) << what;
    }

    std::mt19937& Rng() { return rng_; }

private:
    bool Chance(int oneIn) { return rng_() % static_cast<unsigned>(oneIn) == 0; }
    int Pick(std::initializer_list<int> v) { return *(v.begin() + rng_() % v.size()); }
    // Whole units of the digits, now and then an arbitrary fraction, a sign now and then.
    double Amount(int digits) {
        static const double scale[] = {1, 10, 100, 1000, 1e4, 1e5, 1e6};
        const double units = static_cast<double>(rng_() % 2000000) - 400000;
        double v = units / scale[digits];
        if (Chance(5)) v += static_cast<double>(rng_() % 1000) / 7777.0;
        return v;
    }
    std::string Code() {
        static const char* codes[] = {"RGF", "CLF", "JXF", "GLF", "LR", "HJ", "ZJF-1", "A-LONGER-CODE", "X"};
        return codes[rng_() % std::size(codes)];
    }
    void AddNested(iodata::TCalcNode& node, int depth) {
        if (depth == 0) return;
        const int n = Chance(2) ? static_cast<int>(rng_() % 3) : 0;
        for (int i = 0; i < n; ++i) {
            iodata::TCalcNode* c = node.AddChild(Code(), "sub");
            c->Value = Amount(2);
            c->Rate = Amount(1);
            AddNested(*c, depth - 1);
        }
    }

    std::mt19937 rng_;
    iodata::TCostCalcStream plain_, kept_;
    TBQChildSums sums_;
};

TEST(ChildSums, EqualThePlainLoopBitForBitThroughEveryKindOfChange) {
    for (const TTotalRounding round :
         {TTotalRounding{2, false}, TTotalRounding{0, false}, TTotalRounding{3, false},
          TTotalRounding{6, false}, TTotalRounding{2, true}}) {
        ChildSumsCheck check(1234u + static_cast<unsigned>(round.Digits));
        std::vector<std::unique_ptr<iodata::TBQItem>> items;
        for (int i = 0; i < 60; ++i) {
            items.push_back(std::make_unique<iodata::TBQItem>());
            check.Randomise(*items.back());
        }
        items[7].reset();
        const std::string digits = std::to_string(round.Digits) + (round.None ? " none" : "");
        check.Check(items, round, "first sum, digits " + digits);
        for (int step = 0; step < 300; ++step) {
            const std::string what = "step " + std::to_string(step) + ", digits " + digits;
            auto& rng = check.Rng();
            const int changes = 1 + static_cast<int>(rng() % 3);
            for (int k = 0; k < changes; ++k) {
                auto& slot = items[rng() % items.size()];
                switch (rng() % 8) {
                case 0: // a new child in its place
                    slot = std::make_unique<iodata::TBQItem>();
                    check.Randomise(*slot);
                    break;
                case 1: // one amount
                    if (slot) slot->CostCalc().Labour += 0.01;
                    break;
                case 2:
                    if (slot) slot->Quantity = slot->Quantity * 1.5 + 0.001;
                    break;
                case 3:
                    if (slot) slot->NotCollect = !slot->NotCollect;
                    break;
                case 4: // one fee line's value, in place
                    if (slot && slot->CostCalc().CalcTree.TopCount() > 0)
                        slot->CostCalc().CalcTree.Top(0)->Value += 0.005;
                    break;
                case 5: // a line with a code nobody had
                    if (slot)
                        slot->CostCalc().CalcTree.AddTop("NEW" + std::to_string(step), "new")->Value = 1.25;
                    break;
                case 6: // a line's code changed in place
                    if (slot && slot->CostCalc().CalcTree.TopCount() > 0)
                        slot->CostCalc().CalcTree.Top(0)->Code = "GLF";
                    break;
                default: // the whole item anew, in place
                    if (slot) check.Randomise(*slot);
                    break;
                }
            }
            if (rng() % 20 == 0) { // a child more, somewhere
                auto added = std::make_unique<iodata::TBQItem>();
                check.Randomise(*added);
                items.insert(items.begin() + static_cast<std::ptrdiff_t>(rng() % (items.size() + 1)),
                             std::move(added));
            }
            if (rng() % 20 == 0 && items.size() > 1) // a child less
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(rng() % items.size()));
            if (rng() % 30 == 0 && items.size() > 1) // two children swapped
                std::swap(items[rng() % items.size()], items[rng() % items.size()]);
            check.Check(items, round, what);
        }
    }
}

TEST(ChildSums, AmountsBeyondTheExactRangeAreLeftToThePlainLoop) {
    std::vector<std::unique_ptr<iodata::TBQItem>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(std::make_unique<iodata::TBQItem>());
        items.back()->Kind = ikBQ;
        items.back()->CostCalc().Labour = 3e12; // 3e14 cents each
    }
    std::vector<const iodata::TBQItem*> children{items[0].get(), items[1].get(), items[2].get()};
    iodata::TCostCalcStream dest;
    TCalcTreeIndex index(dest.CalcTree);
    double t = 0;
    TBQChildSums sums;
    EXPECT_FALSE(sums.Sum(children, dest, index, t, TTotalRounding{2, false}));
    EXPECT_EQ(dest.Labour, 0);
    EXPECT_EQ(t, 0);
}

// One bill recalculated twice side by side: through the kept sums for every parent with two
// children or more, and the plain way. Every item is the same, byte for byte, after a full
// recalculation and after each edit of a norm item.
TEST(ChildSums, ABillRecalculatedThroughThemStaysByteForByteTheSame) {
    calctest::CalcBill kept, plain;
    std::vector<std::string> norms;
    for (calctest::CalcBill* b : {&kept, &plain}) {
        b->man.WideSumsFrom = b == &kept ? 2 : 0;
        const std::string root = b->Add("0", ikRoot, "");
        int n = 0;
        for (int d = 0; d < 3; ++d) {
            const std::string div = b->Add(root, ikBranch, "D" + std::to_string(d));
            for (int q = 0; q < 12; ++q) {
                const std::string bq = b->Add(div, ikBQ, "01010100" + std::to_string(q % 10));
                for (int r = 0; r < 2; ++r) {
                    ++n;
                    const std::string id = b->Add(bq, ikRation, "A1-" + std::to_string(1 + n % 9),
                                                  [&](iodata::TBQItem& i) { i.Quantity = 1.125 * n + 0.3; });
                    if (b == &kept) norms.push_back(id);
                }
            }
        }
        for (int k = 1; k <= 9; ++k)
            b->usage.CostsByCode["A1-" + std::to_string(k)] =
                calctest::Costs(12.345 + k * 0.37, 30.251 + k * 1.113, 3.1 + k * 0.77);
        b->FillIn(calctest::Layout::Classic);
        b->man.CalcAll(false, false, false, false);
    }
    auto same = [&](const std::string& what) {
        std::vector<iodata::TIoMemNode*> a, b;
        kept.bill.tree->ToList(a);
        plain.bill.tree->ToList(b);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i]->Item()->ToBytes(), b[i]->Item()->ToBytes()) << what << ", item " << a[i]->ID();
    };
    same("after CalcAll");
    for (std::size_t k = 0; k < 40; ++k) {
        const std::string& id = norms[(k * 7) % norms.size()];
        for (calctest::CalcBill* b : {&kept, &plain}) {
            iodata::TBQItem* item = b->Item(id);
            b->man.SetItemQuantity(item, item->Quantity * 1.37 + 0.011, true, {});
            b->CalcList({id});
        }
        same("after edit " + std::to_string(k));
    }
}

} // namespace
