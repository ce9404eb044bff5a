// TBQTreeMan: norm items and resource rows through the fee-calculation sibling: fee system,
// resource costs, region price, the swapped price sets of super-height reduction items,
// additional fees and the amounts of generated fee items.
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQCalcRules.h"
#include "tree/BQDamage.h"
#include "tree/BQTreeMan.h"

#include <utility>

namespace quantor {

// Runs one item through FeeIntf and copies the results into its cost stream. CalcRation is the
// hub: prices are prepared first, either swapped for a reduction item or selected by region, then
// the fee run reads them, and totals, fee amounts and additional fees are taken last.
// ResolveCostSysID and ApplyCostSys settle the fee system and can call back into CalcRation. Most
// of the shared state is the item's CostCalc stream, so the order of the steps decides which
// figures each one sees.
bool TBQTreeMan::CalcRation(TItem* Item, bool FillCostRec, bool ResolveCostSys) {
    if (!FeeIntf || !Item) return false;
    if (Item->Damaged()) return false; // keeps its stored figures
    // Cleared up front because CalcRatAddiFees returns early for an item without additional fees
    // and would leave the previous total standing.
    Item->CostCalc().AddiFeeTotal = 0;
    TPriceSet saved;
    const bool reduction =
        Item->SubType == iodata::stHeightReduce || Item->SubType == iodata::stHeightReduceEx;
    if (reduction) {
        SwapPriceSet(Item, saved);
    } else if (Item->SubType != iodata::stAddiFee) {
        iodata::TRatCostRec rec{};
        // Recalc is false here, which ends the recursion: ApplyCostSys with Recalc set calls
        // CalcRation, and this inner call only resolves the fee system.
        if (FillCostRec && ResolveCostSys) ApplyCostSys(Item, false, true);
        if (FillCostRec && OnFillRatCostRec) {
            OnFillRatCostRec(Item, rec);
            iodata::SyncRatCostRecToCostInfoWith(Item->CostCalc(), rec, TotalRounding());
        }
        SelectRationPrice(Item);
    }

    const bool result = FeeIntf->CalcRationFees(Item);

    iodata::TCostCalcStream& cost = Item->CostCalc();
    cost.RationPrice = Item->Price;
    cost.RationTotal = Item->Total;
    // The swapped set must be put back before CalcRatAddiFees, which multiplies both Labour and
    // NormLabour by the quantity.
    if (reduction) RestorePriceSet(Item, saved);
    CalcRatAddiFees(Item);
    cost.ManageFee = cost.CalcTree.GetTotalByCode("GLF");
    cost.Profit = cost.CalcTree.GetTotalByCode("LR");
    if (Item->SubType == iodata::stAddiFee) {
        if (double* amount = cost.ZJFAmountOf(Item->Code)) *amount = cost.Labour;
        cost.FeeItemTotal = cost.Labour;
    }
    return result;
}

bool TBQTreeMan::CalcRationAndShow(TRow*, TItem* Item, bool ResolveCostSys) {
    const bool result = CalcRation(Item, true, ResolveCostSys);
    MarkChanged(Item);
    return result;
}

// The ID goes from the item to the stream, through the fee module, and back to the item. With
// Recalc the answer is true whatever CalcRation returns.
bool TBQTreeMan::ResolveCostSysID(TItem* Item, bool Recalc) {
    if (!FeeIntf || !Item) return false;
    if (Item->Kind >= ikRation && !InheritCostSys) Item->CostSysID = Item->DefCostSysID;
    iodata::TCostCalcStream& cost = Item->CostCalc();
    cost.SetCostSysID(Item->CostSysID);
    const bool result = FeeIntf->ResolveFeeSystem(Item, Item->CostSysID, FeeOwnerModuleID());
    Item->CostSysID = DefaultCostSysId(Item->CostCalc().GetCostSysID());
    if (Recalc) {
        CalcRation(Item, true, false);
        return true;
    }
    return result;
}

bool TBQTreeMan::ApplyCostSys(TItem* Item, bool Recalc, bool Resolve) {
    if (!FeeIntf || !Item) return false;
    bool result = true;
    if (Resolve)
        result = FeeIntf->ResolveFeeSystem(Item, Item->CostCalc().GetCostSysID(), FeeOwnerModuleID());
    if (Recalc) {
        CalcRation(Item, true, Resolve);
        SaveOrFail(Item);
    }
    return result;
}

// Makes both price sets equal for the fee run. With Labour 50 and NormLabour 40, stHeightReduce
// calculates with 50 in both and stHeightReduceEx with 40 in both; only the overwritten set is
// saved.
void TBQTreeMan::SwapPriceSet(TItem* Item, TPriceSet& Saved) {
    iodata::TCostCalcStream& c = Item->CostCalc();
    if (Item->SubType == iodata::stHeightReduce) {
        Saved = {c.NormLabour, c.NormMaterial, c.NormMachine};
        c.NormLabour = c.Labour;
        c.NormMaterial = c.Material;
        c.NormMachine = c.Machine;
    } else if (Item->SubType == iodata::stHeightReduceEx) {
        Saved = {c.Labour, c.Material, c.Machine};
        c.Labour = c.NormLabour;
        c.Material = c.NormMaterial;
        c.Machine = c.NormMachine;
    }
}

void TBQTreeMan::RestorePriceSet(TItem* Item, const TPriceSet& Saved) {
    iodata::TCostCalcStream& c = Item->CostCalc();
    if (Item->SubType == iodata::stHeightReduce) {
        c.NormLabour = Saved.Labour;
        c.NormMaterial = Saved.Material;
        c.NormMachine = Saved.Machine;
    } else if (Item->SubType == iodata::stHeightReduceEx) {
        c.Labour = Saved.Labour;
        c.Material = Saved.Material;
        c.Machine = Saved.Machine;
    }
}

void TBQTreeMan::SelectRationPrice(TItem* Item) {
    iodata::TCostCalcStream& c = Item->CostCalc();
    double addend = 0;
    // Categories 1 to 4 map to indexes 0 to 3. Price 10, factor 1.5 and addend 2 give a ManageFee
    // of 17. A category above 4 gives 0, and one of 0 or below leaves ManageFee as it was.
    if (RegionCategory >= 1 && RegionCategory <= 4) {
        const auto k = static_cast<std::size_t>(RegionCategory - 1);
        c.RegionPrice = c.RegionPrices[k];
        addend = c.RegionAddends[k];
    } else {
        c.RegionPrice = 0;
    }
    if (RegionCategory > 0) c.ManageFee = c.RegionPrice * c.RegionFactor + addend;
}

void TBQTreeMan::CalcRatAddiFees(TItem* Item) {
    // Most norm items have no additional fees: a stream never stored is not decoded for that.
    if (std::as_const(*Item).RatAddiFeeLazy().StoredEmpty()) return;
    iodata::TBQRatAddiFeeStream& fees = Item->RatAddiFee();
    if (fees.Items.empty()) return;
    iodata::TCostCalcStream& c = Item->CostCalc();
    const double la = RoundTotal(c.Labour * Item->Quantity);
    const double lb = RoundTotal(c.NormLabour * Item->Quantity);
    c.AddiFeeTotal = CalcAddiFees(fees, la, lb, [this](double v) { return RoundTotal(v); });
}

} // namespace quantor
