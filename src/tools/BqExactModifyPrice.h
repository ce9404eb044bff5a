#pragma once
// TBqExactModifyPrice: 修改清单单价. Makes a bill item's unit price equal to a typed target by
// changing what lies below it, not by overriding the price: mode 0 scales the quantities of
// its norm items, mode 1 the consumptions of their priced resources, mode 2 turns the bill
// item into a direct-entry item with the target price. What rounding keeps modes 0 and 1 from
// placing is booked as usage of the residue material "9946131TJ" on one norm item (D > 0) or
// taken from the last norm item's quantity (D < 0).
//
// Created by the main window for one command on the focused bill item; the command is one
// undo step. Refusals: a row that is no bill item, a cancelled dialog, a target equal to the
// price, and in modes 0 and 1 a bill item without norm items or whose norm items' quantities
// or unit prices are all 0 (said in a message: nothing is divided by 0). A difference below
// one unit of the last total decimal changes nothing.
#include "contract/AppTypes.h"
#include "iodata/IoDataFwd.h"
#include "treelist/DxTreeList.h"

#include <functional>
#include <string>
#include <vector>

namespace suite {
class TLibraryModule;
}

namespace quantor {

class TBQTreeMan;

// The mode chosen last (0 at load); the dialog starts with it.
extern int LastModifyMode;

class TBqExactModifyPrice {
public:
    using TRow = treelist::TdxTreeListNode;
    using TNode = iodata::TIoMemNode;
    using TItem = iodata::TBQItem;
    // (CodeText, Name, var Target, Mode, Price) -> mode, -1 when cancelled.
    using TAskTarget = std::function<int(const std::string&, const std::string&, double&, int, double)>;

    explicit TBqExactModifyPrice(TBQTreeMan* TreeMan);

    // The command on one grid row (see above). True when the bill item was fitted.
    bool ModifyBQPrice(TRow* Row);
    // The dialog (TExactModifyPriceForm); the chosen mode, or -1 when cancelled.
    static int ShowExactPriceDialog(const std::string& CodeText, const std::string& Name, double& Target,
                                    int Mode, double Price);
    // The three modes on the bill item's node; the caller holds the command scope.
    bool FitByRationQuantities(TNode* Node, TItem* Item, double Target);
    bool FitByConsumptions(TNode* Node, TItem* Item, double Target);
    bool SetDirectPrice(TRow* Row, TNode* Node, double Target, TItem* Item);
    // Consumptions of the ration's adjustable resources changed by Amount (a total); true
    // when any changed.
    bool FitRationConsumptions(TItem* Ration, double Amount);
    // Amount booked on the ration as usage of "9946131TJ" (Quantity: the ration's quantity).
    bool AddResidueMaterial(TItem* Ration, double Amount, double Quantity);

    // Rounding by kind: 0 total, 1 quantity, 2 unit price, 3 rate, 4 resource quantity.
    double RoundByPrecision(int Kind, double Value) const;
    // Why the last mode refused; empty when it did not.
    const std::string& Refusal() const { return refusal_; }

    // Replaces the dialog (tests, scripts); unset: ShowExactPriceDialog.
    TAskTarget AskTarget;

    TBQTreeMan* TreeMan = nullptr;
    suite::TLibraryModule* LibraryModule = nullptr;
    int TotalDigits = 2, QtyDigits = 3, PriceDigits = 2, RateDigits = 2, ResQtyDigits = 4;
    bool FloatMode = false;

private:
    struct TRationEntry {
        TNode* Node = nullptr;
        TItem* Item = nullptr;
        double NewQty = 0;
        double NewTotal = 0;
    };
    std::vector<TRationEntry> CollectRations(TNode* Node) const;
    static void OrderRations(std::vector<TRationEntry>& Rations);
    bool IsAdjustable(const std::string& Code, int* Flags, double* Price) const;
    bool HasAdjustableResource(const TItem& Ration) const;
    double LibraryFlagsOf(const std::string& Code) const;
    TRationEntry* ResidueRation(std::vector<TRationEntry>& Rations, bool ByNewQty) const;
    bool SetQuantity(TRationEntry& Entry, double Quantity, bool ScaleExpr);
    bool BookResidue(TRationEntry& Entry, double D, TNodeList& Changed);
    void FinishFit(TNode* Node, const TNodeList& Changed);
    double RationTotal(TItem* Ration);
    double Step(double X, int Digits, double S) const;
    bool Refuse(std::string Message);

    std::string refusal_;
};

} // namespace quantor
