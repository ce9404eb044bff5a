#pragma once
// Sibling 150: fee calculation with fee programs.
//
// Norm items (CalcRationFees): the item's fee program is the one named by the fee-system ID
// of its cost record, else by the item's own fee-system ID, else DefaultProgramID. Its lines
// read labour, material, machine and main material/equipment per unit from the cost record
// ("RGF", "CLF", "JXF", "ZCSB"; "ZGJ" the provisional price) and charge the management fee
// ("GLF") and profit ("LR") by rate on their base. Every line is rounded to the price
// decimals; the unit price is the rounded sum of the price lines, the total
// RoundTotal(RoundQty(quantity) × unit price). The fee tree is rebuilt: one top node per line
// (per unit) and "HJ" (合计) holding the item's total, which is how the bill module adds
// fee trees up (every node × quantity, "HJ" as it stands). ManageFee and Profit of the cost
// record take the "GLF" and "LR" lines. Rounding follows the project's precision
// (SiblingPrecision.h).
//
// The root (CalcBranchFees with an empty code): the summary program (分部分项工程费 "FBFX" =
// the root's total, 规费 "GF", 税金 "SJ", 工程造价 "GCZJ") is charged on the root's summed
// figures (its fee tree's nodes, else its cost record) and written into the root's fee tree,
// rounded to the total decimals; nodes of the same codes are rewritten, so repeated roll-ups
// never add up. A fee division (any other code) gets its "HJ" node set to its total.
//
// ResolveFeeSystem: a norm item or resource row (kind 5 and above) keeps a known ID, and an
// unknown or 0 ID is replaced by DefaultProgramID; true when the record then names a
// program. Rows of kinds 0 to 4 are set up for summing, and direct-entry rows of any kind
// for their entered total: their cost amounts are zeroed (ID and fee tree stay) and a known
// ID is kept, any other becomes 0.
#include "siblings/FeeProgram.h"
#include "siblings/SiblingPrecision.h"
#include "suite/FeeCalcModule.h"

#include <memory>
#include <string>
#include <vector>

namespace siblings {

// The item fee view: the fee lines of the item shown, one per line as
// "code<TAB>name<TAB>rate<TAB>value", top nodes first then their children, depth first.
// Values are printed with the project's total decimals by Refresh (and SetFeeItem).
class TFeeListView : public suite::TFeeView {
public:
    explicit TFeeListView(const TPrecision& Precision) : precision_(Precision) {}
    void SetFeeItem(iodata::TBQItem* Item) override;
    void Refresh() override;
    iodata::TBQItem* FeeItem() const { return item_; }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    TPrecision precision_;
    iodata::TBQItem* item_ = nullptr; // not owned
    std::vector<std::string> lines_;
};

class TFeeCalcMod : public suite::TFeeCalcModule {
public:
    TFeeCalcMod();

    bool Open() override { return true; }
    bool Close() override { return true; }

    std::unique_ptr<suite::TFeeView> CreateFeeForm() override;
    // Names with their IDs (the list's objects hold the ID as an integer).
    void GetCostSysList(rtl::TStringList& List, int ModuleID) override;
    bool ResolveFeeSystem(iodata::TBQItem* Item, int FeeSystemID, int ModuleID) override;
    // False only for a null item.
    bool CalcRationFees(iodata::TBQItem* Item) override;
    void CalcBranchFees(int ModuleID, iodata::TCostCalcStream* CostRec, iodata::TCalcTree* FeeTree, bool Flag,
                        double Total, const std::string& Code) override;

    // The calculation-base editor: the modal form "计算基础" ("CalcBaseForm") with the
    // expression in "edtBase" and the buttons "确定" and "取消". On OK the text, trimmed, is
    // checked (letters, digits, names, blanks, "+-*/.%", balanced brackets, no operator at the
    // end, at most 500 bytes) and answered through OnChosen (Sender: the form); a text that
    // fails is told to the user and not answered. Cancel answers nothing.
    void EditCalcBase(const std::string& Text,
                      rtl::TEvent<vcl::TComponent*, const std::string&> OnChosen) override;
    // Whether a calculation-base text is well formed; Why says what is wrong when not.
    static bool CheckCalcBase(const std::string& Text, std::string& Why);

    // The programs; an ID of 0 or a repeated ID is refused (false, nothing changed).
    bool SetPrograms(std::vector<TFeeProgram> Programs);
    const std::vector<TFeeProgram>& Programs() const { return programs_; }
    const TFeeProgram* FindProgram(int ID) const;
    void SetSummaryProgram(TFeeProgram Program) { summary_ = std::move(Program); }
    const TFeeProgram& SummaryProgram() const { return summary_; }

    int DefaultProgramID = 1;

private:
    TPrecision Precision() const { return ReadPrecision(ProjectOptions); }

    std::vector<TFeeProgram> programs_;
    TFeeProgram summary_;
};

} // namespace siblings
