/*
 * Prices norm items and the project root by running a fee program over a cost record and writing
 * the resulting lines into that record's fee tree. The program ID that ResolveFeeSystem stores in
 * the record is the first one CalcRationFees looks up, so resolving comes before pricing. Both
 * calculations give the evaluator two callbacks, one supplying figures by code and one rounding.
 * The list view only reads the finished tree, and the base editor hands its text to an event
 * without touching the programs.
 */
#include "siblings/FeeCalc.h"

#include "common/Dialogs.h"
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/StringList.h"
#include "rtl/Utf8.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <cctype>
#include <cstdint>
#include <set>
#include <tuple>

namespace siblings {

namespace {

// Per-unit figures of a norm item's cost record.
double CostFigure(const iodata::TCostCalcStream& cost, std::string_view code) {
    // A code outside these five gives 0, so a program may name figures a norm item does not have
    // and still be evaluated.
    if (code == "RGF") return cost.Labour;
    if (code == "CLF") return cost.Material;
    if (code == "JXF") return cost.Machine;
    if (code == "ZCSB") return cost.MainEquip;
    if (code == "ZGJ") return cost.Provisional;
    return 0;
}

} // namespace

void TFeeListView::SetFeeItem(iodata::TBQItem* Item) {
    item_ = Item;
    Refresh();
}

void TFeeListView::Refresh() {
    // Clearing comes before the null test, so setting a null item empties the view.
    lines_.clear();
    if (!item_) return;
    // Float mode prints six decimals in place of the project's total decimals.
    const int digits = precision_.FloatMode ? 6 : precision_.Total;
    // A lambda cannot name itself, so it receives itself as the first argument in order to recurse
    // into the children.
    auto add = [&](auto& self, const iodata::TCalcNode* node) -> void {
        lines_.push_back(node->Code + "\t" + node->Name + "\t" + rtl::FloatToStr(node->Rate) + "\t" +
                         rtl::FormatFixed(node->Value, digits));
        for (std::size_t i = 0; i < node->Count(); ++i)
            self(self, node->Child(i));
    };
    const auto& tree = item_->CostCalc().CalcTree;
    for (std::size_t i = 0; i < tree.TopCount(); ++i)
        add(add, tree.Top(i));
}

std::unique_ptr<suite::TFeeView> TFeeCalcMod::CreateFeeForm() {
    auto view = std::make_unique<TFeeListView>(Precision());
    view->ModuleID = ModuleID;
    return view;
}

TFeeCalcMod::TFeeCalcMod() : programs_(DefaultFeePrograms()), summary_(DefaultSummaryProgram()) {}

bool TFeeCalcMod::SetPrograms(std::vector<TFeeProgram> Programs) {
    std::set<int> ids;
    for (const auto& p : Programs)
        if (p.ID == 0 || !ids.insert(p.ID).second) return false;
    // Replacing the vector invalidates pointers obtained from FindProgram; it happens only after
    // every ID has passed.
    programs_ = std::move(Programs);
    return true;
}

const TFeeProgram* TFeeCalcMod::FindProgram(int ID) const {
    if (ID == 0) return nullptr;
    for (const auto& p : programs_)
        if (p.ID == ID) return &p;
    return nullptr;
}

void TFeeCalcMod::GetCostSysList(rtl::TStringList& List, int ModuleID) {
    (void)ModuleID;
    List.Clear();
    // The ID is widened to pointer size before the cast; a reader must convert it back and never
    // dereference it.
    for (const auto& p : programs_)
        List.Add(p.Name, reinterpret_cast<void*>(static_cast<std::intptr_t>(p.ID)));
}

bool TFeeCalcMod::ResolveFeeSystem(iodata::TBQItem* Item, int FeeSystemID, int ModuleID) {
    (void)ModuleID;
    if (!Item) return false;
    auto& cost = Item->CostCalc();
    const TFeeProgram* program = FindProgram(FeeSystemID);
    // No default is applied to these rows: with programs 1 to 3, ID 7 is stored as 0 and the
    // answer is false, while a norm item given 7 goes on to DefaultProgramID.
    if (Item->Kind < iodata::ikRation || Item->DirectFlag) {
        cost.Zero();
        cost.SetCostSysID(program ? FeeSystemID : 0);
        return program != nullptr;
    }
    if (!program) program = FindProgram(DefaultProgramID);
    cost.SetCostSysID(program ? program->ID : 0);
    return program != nullptr;
}

bool TFeeCalcMod::CalcRationFees(iodata::TBQItem* Item) {
    if (!Item) return false;
    const TPrecision prec = Precision();
    auto& cost = Item->CostCalc();
    // Each step also catches an ID that is set but missing from the current programs.
    const TFeeProgram* program = FindProgram(cost.GetCostSysID());
    if (!program) program = FindProgram(Item->CostSysID);
    if (!program) program = FindProgram(DefaultProgramID);
    // The empty program has no lines and a sum of 0, so an item without any program ends with a
    // tree of just "HJ".
    static const TFeeProgram kNone{};

    const TFeeResult result = EvalFeeProgram(
        program ? *program : kNone, [&](std::string_view code) { return CostFigure(cost, code); },
        [&](double v) { return prec.RoundPrice(v); });
    // Adding rounded values can leave binary residue (0.1 + 0.2 is not exactly 0.3), so the sum is
    // rounded again before it is stored and multiplied.
    const double price = prec.RoundPrice(result.Sum);
    Item->SetPrice(price);
    Item->Total = prec.RoundTotal(prec.RoundQty(Item->Quantity) * price);

    // Updating in place is tried first. Otherwise the tree must be cleared, since WriteFeeLines
    // keeps nodes of codes it does not know, and "HJ" is added last because RewriteFeeLines
    // expects it there on the next run.
    if (!RewriteFeeLines(cost.CalcTree, result, Item->Total)) {
        cost.CalcTree.Clear();
        WriteFeeLines(cost.CalcTree, result);
        iodata::TCalcNode* hj = cost.CalcTree.AddTop("HJ", "合计");
        hj->Value = Item->Total;
    }
    cost.ManageFee = result.ValueOf("GLF");
    cost.Profit = result.ValueOf("LR");
    return true;
}

void TFeeCalcMod::CalcBranchFees(int ModuleID, iodata::TCostCalcStream* CostRec, iodata::TCalcTree* FeeTree,
                                 bool Flag, double Total, const std::string& Code) {
    (void)ModuleID, (void)FeeTree, (void)Flag;
    if (!CostRec) return;
    const TPrecision prec = Precision();
    // A division does not run the summary program; apart from "HJ" its nodes stay as they are.
    if (!Code.empty()) {
        iodata::TCalcNode* hj = CostRec->CalcTree.FindByCode("HJ");
        if (!hj) hj = CostRec->CalcTree.AddTop("HJ", "合计");
        hj->Value = prec.RoundTotal(Total);
        return;
    }
    // "FBFX" comes from the argument, not from a node of that code left by an earlier roll-up. All
    // figures are read before the tree is written below.
    const TFeeResult result = EvalFeeProgram(
        summary_,
        [&](std::string_view code) {
            if (code == "FBFX") return Total;
            return CostRec->GetCostValue(code, false);
        },
        [&](double v) { return prec.RoundTotal(v); });
    WriteFeeLines(CostRec->CalcTree, result);
}

// Looks at characters, brackets and the last sign. Codes are not looked up, an empty text passes,
// and Why is left untouched on success.
bool TFeeCalcMod::CheckCalcBase(const std::string& Text, std::string& Why) {
    if (Text.size() > 500) {
        Why = "表达式过长";
        return false;
    }
    int depth = 0;
    char last = 0;
    for (const char c : Text) {
        // isalnum needs a non-negative value, hence the unsigned copy. Bytes from 0x80 up belong
        // to multi-byte characters and are let through.
        const auto u = static_cast<unsigned char>(c);
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Testing at each bracket catches ")(", whose final depth would be 0.
            if (--depth < 0) {
                Why = "括号不配对";
                return false;
            }
        } else if (!(u >= 0x80 || std::isalnum(u) || c == '_' || c == ' ' || c == '.' || c == '%' ||
                     c == '+' || c == '-' || c == '*' || c == '/')) {
            Why = std::string("含有不能使用的字符“") + c + "”";
            return false;
        }
        // Blanks are not remembered, so "RGF + " still counts as ending in an operator.
        if (c != ' ') last = c;
    }
    if (depth != 0) {
        Why = "括号不配对";
        return false;
    }
    if (last == '+' || last == '-' || last == '*' || last == '/' || last == '(') {
        Why = "表达式不完整";
        return false;
    }
    return true;
}

void TFeeCalcMod::EditCalcBase(const std::string& Text,
                               rtl::TEvent<vcl::TComponent*, const std::string&> OnChosen) {
    vcl::TForm form;
    form.Name = "CalcBaseForm";
    form.SetCaption("计算基础");
    vcl::TEdit* baseEdit = vcl::Make<vcl::TEdit>(&form);
    baseEdit->Name = "edtBase";
    baseEdit->SetText(Text);
    baseEdit->SetParent(&form);
    for (const auto& [name, caption, result] :
         {std::tuple{"btnOK", "确定", vcl::mrOk}, std::tuple{"btnCancel", "取消", vcl::mrCancel}}) {
        vcl::TButton* button = vcl::Make<vcl::TButton>(&form);
        button->Name = name;
        button->SetCaption(caption);
        button->SetModalResult(result);
        button->SetDefault(result == vcl::mrOk);
        button->SetCancel(result == vcl::mrCancel);
        button->SetParent(&form);
    }
    if (form.ShowModal() != vcl::mrOk) return;
    const std::string chosen = rtl::Trim(baseEdit->Text());
    std::string why;
    if (!CheckCalcBase(chosen, why)) {
        common::ShowInforMsg("计算基础“" + chosen + "”有误：" + why + "。");
        return;
    }
    // The sender is a local form, valid only during the call; a handler must not keep the pointer.
    if (OnChosen) OnChosen(&form, chosen);
}

} // namespace siblings
