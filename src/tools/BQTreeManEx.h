#pragma once
// TBQTreeManEx: the carrier of the batch commands that walk many rows of the bill at once.
// It owns no data and keeps nothing between commands: each command works on the tree manager
// it is given and reaches the module object only through the events below. The module object
// creates it, fills the fields, hands it to the main window and frees it.
#include "iodata/ProjectModule.h"
#include "rtl/Event.h"
#include "rtl/StringList.h"
#include "suite/SiblingTypes.h"

#include <string>
#include <vector>

namespace iodata {
class TBQItem;
class TIoMemNode;
struct TResourceRec;
} // namespace iodata
namespace treelist {
class TdxTreeList;
}
namespace memtable {
class TkbmMemTable;
}
namespace suite {
class TModuleHost;
class TProjectVariablesModule;
} // namespace suite

namespace quantor {

class TBQTreeMan;
class TBlockMan;

// A dynamic array of integers (the import dialog's column list).
using TInt = std::vector<int>;

// A typed percentage as a factor: 1 + x/100 (the text read as a number, 0 when it is none);
// 1 (no change) below -100. "10" gives 1.1, "-100" gives 0, "-150" gives 1.
double PercentToFactor(const std::string& Text);

class TBQTreeManEx {
public:
    TBQTreeMan* TreeMan = nullptr;      // not owned; set at creation
    suite::TModuleHost* Host = nullptr; // not owned; set when the project opens
    // (FocusID, Caption, FromFile): reload the tree and focus the item.
    rtl::TEvent<const std::string&, const std::string&, bool> OnReload;
    // (AdjustID): remove a norm-item adjustment from the norm item in the adjustment view.
    rtl::TEvent<int> OnCancelRationAdjust;
    // (AdjustID, Factors): apply a norm-item adjustment to that norm item.
    rtl::TEvent<int, const suite::TAdjustFactors&> OnApplyRationAdjust;
    // (Item): refresh the adjustment view for one norm item.
    rtl::TEvent<iodata::TBQItem*> OnRationAdjustRefresh;
    suite::TProjectVariablesModule* ProjectInfoModule = nullptr; // not owned
    // (IDs): delete the related norm items with these item IDs.
    rtl::TEvent<const rtl::TStringList*> OnDeleteRelatedRations;
    // (Sender): the row counters changed.
    rtl::TEvent<TBQTreeManEx*> OnCountsChanged;

    // ---- reorganising the bill (BQTreeManExSort.cpp); each is one undo step and answers
    // false when it did not run or was rolled back
    // Rebuilds the divisions from the library chapters of the items (bill items in the bill
    // method, divisions to norm items in the norm method) after the question
    // "重排将删除当前所有分部,是否继续?": the level-1 divisions go, one new division per chapter
    // (see BQChapterGroups.h) takes its items, the tree is reloaded (OnReload) and recalculated.
    // Whatever else a removed division held moves into "其他项目". Nothing without the library.
    bool SortByRuleChapters();
    // The custom sequences of divisions and bill items from the numbering options
    // (BQSeqNumbering.h); every other row's is emptied. No recalculation. Nothing without the
    // project options or a root.
    bool RenumberSequences();
    // Norm items (not generated ones) of equal code, or of equal name and unit (ByName), become
    // the first of them: it takes the sum of their quantities, the others go. A norm item whose
    // quantity the resource-usage side does not change fails the command.
    bool MergeRations(bool ByName);

    // ---- spreadsheet import (BQTreeManExImport.cpp)
    // Bills (bill method) or norm items (norm method) from a spreadsheet: the plug-in
    // "ImportExcel" shows its dialog and fills the scratch table, whose records
    // ImportDataSetRows turns into rows. Nothing, without a message, when the plug-in is
    // missing, the user cancels or the table comes back empty. True when rows were imported.
    bool ImportFromExcel();
    // The records as rows, one undo step "导入EXCEL". Mode 0 adds: heading lines (a name
    // only) become divisions under the root that take the records after them; bill items
    // (code, name and unit) or norm items (code, name and unit; "换" dropped from the code)
    // are appended under the current division, a norm item's main materials (a name and a
    // quantity, no code) under it. Any other mode updates, in the bill method, the quantity
    // of the first division or bill item of the record's code (or name, without a code)
    // through the quantity cell's path. Records whose quantity is no plain number (digits and
    // points), that fit no rule or match no item are left out and named in one information
    // message at the end. A failed write rolls the whole import back. True when any record
    // was imported.
    bool ImportDataSetRows(int Mode, memtable::TkbmMemTable& DataSet);

    // ---- changes that keep the tree's shape (BQTreeManExAdjust.cpp)
    // Every bill item's library of the 08 edition ("01061" … "01065") becomes its 10 edition
    // ("QDTJ201001" …); every bill item is saved; then "清单更新完成!". No recalculation.
    bool ConvertBQ08To10(treelist::TdxTreeList* Grid);
    // Scales the quantities of the selected rows of Grid by Factor, one undo step "调整工程量":
    // bill items below them (their norm items follow with the option QtySync), and norm items
    // and resource rows selected or under selected divisions and work contents (not related
    // items or height reductions), each once, as if the scaled quantity were typed.
    bool AdjustQuantities(treelist::TdxTreeList* Grid, double Factor);
    // Every bill item's and norm item's quantity expression that no longer gives its quantity
    // (as typed, in the project's quantity input mode) becomes that quantity alone; one undo
    // step "同步工程量计算表" (none when nothing differed). No recalculation.
    bool SyncQuantityExpressions();

    // ---- material replacement (BQTreeManExReplace.cpp)
    // In every norm item under Nodes (not fee rows) whose usage holds OldCode, the resource-
    // usage side replaces it by NewRes at the consumption of that usage (OnResCodeEntered);
    // the norm items it changed are recalculated. True when any norm item changed. Opens no
    // undo group of its own (host slot 71, and ReplaceMaterial around it).
    bool ReplaceResourceInNodes(const std::vector<iodata::TIoMemNode*>& Nodes, const std::string& OldCode,
                                const iodata::TResourceRec& NewRes);
    // The material replacement of the dialog "批量材料替换" in the selected rows of Grid, one
    // undo step; "材料批量替换完成!" when a norm item changed.
    bool ReplaceMaterial(treelist::TdxTreeList* Grid, const std::string& OldCode, const std::string& NewCode);
    // The resource record of a code: the project's resource summary's, else the library's;
    // an empty record (no code) when neither knows it.
    iodata::TResourceRec ResourceRecOf(const std::string& Code) const;
    // ---- quotation import (BQTreeManExQuote.cpp)
    // 读入有效报价文件: after the question and the open dialog, every bill item with a priced
    // counterpart (same code and serial, total above 0) in the chosen project file, or in the
    // project a zip archive holds, takes over the counterpart's rows below it (its own go),
    // with their quantities scaled to its quantity, and the counterpart's price when that is a
    // direct-entry item; one undo step "有效报价文件". The file is read through a private
    // read-only copy; a file that is not a project, is newer or is damaged is refused with a
    // message and changes nothing. False when nothing was done.
    bool PriceFromQuoteFile(TBlockMan* BlockMan);
    // The login quotation databases are opened with (an installation setting).
    iodata::TDbLogin QuoteLogin;
    // ---- summary sums (BQTreeManExSums.cpp); each is one undo step
    // "模板支撑费汇总": the formwork-support material (the first of "38021001", "3001001",
    // "3001003" the resource summary holds) of every norm item is taken out of it (through
    // OnBeforeDeleteRes) and gathered under the bill item "MBZC": what was below it goes, the
    // bill item gets the total consumption / 1000, one new material row below it the total
    // at the summary's price. Silent (the host): only when "MBZC" already holds a resource
    // row; else after the question "您确定要进行模板支撑费汇总?". False when it did not run.
    bool SumFormworkSupport(treelist::TdxTreeList* Grid, bool Silent);
    // "泵送增加费汇总": a pumping-surcharge norm item's quantity := the total quantity of the
    // summary records flagged for its kind of concrete (Grade 0 underwater, 1 ordinary,
    // other ready-mixed: bits 21, 22, 23). Not silent: the focused norm item, after the
    // question "您确定要进行泵送增加费汇总?"; silent (the host): every norm item "A26-1",
    // "A26-2", "A26-3" (any case) by its code. False when nothing was updated.
    bool SumPumpingSurcharge(int Grade, bool Silent);

    // ---- highway projects (BQTreeManExHighway.cpp); each is one undo step
    // "计算工程建设其他费用": the items found by their reference codes become direct-entry
    // rows of quantity 1: "JSGLF" the tiered fee of "Conf/管理费费率.ini" on the total of "A"
    // (× GLLJXS), "JCYBF" the price-rise reserve on it (GLNZJSZL % a year over GLSZJFNX
    // years), and, with the project variables, "JJGZF" and "YSCSF" their amounts and "JLF"
    // its rate (see BQHighwayFees.h); the childless row "已包含在清单合计中的专项暂定金额小计"
    // the total of the special provisional bill items. A missing item or file skips its fee.
    bool CalcHighwayOtherFees();
    // The rates of "JBYBF" and "SCF" := the project variables "JBYBFFL" and "SJWJSCFFL".
    // Nothing without the project variables.
    bool ApplyContingencyRates();

private:
    void UpdatePumpingRation(iodata::TIoMemNode* Node, int Bit);
    bool SetDirectFee(iodata::TIoMemNode* Node, double Price, double Rate, bool SetRate,
                      std::vector<iodata::TIoMemNode*>& List);

private:
    // Apply (Factors) or cancel (nullptr) the bill-wide norm-item adjustment AdjustID.
    bool RunSmallAreaAdjust(int AdjustID, const suite::TAdjustFactors* Factors);

public:
    // ---- consumptions and re-extraction (BQTreeManExRations.cpp)
    // Scales the consumptions of the norm items and resource rows selected in Grid or below
    // the selected rows (not related items or height reductions), each once, one undo step
    // "调整消耗量": the resource-usage side applies Factors (OnResRecChanged); the related
    // norm items of a pouring/production item follow when that kind of item is in use.
    bool AdjustConsumption(treelist::TdxTreeList* Grid, const suite::TConsumptionFactors& Factors);
    // After the question "是否对当前界面的所有定额进行重提?", every norm item of the bill (not
    // fee rows) takes its resources again from the library at its quantity (OnReplaceRation),
    // one undo step "重提定额消耗量", with progress for more than 8 norm items. A code the
    // library no longer knows keeps its resources. Host slot 72.
    bool ReextractAllRations();
    // The small-area adjustment ("建筑面积在300m2以下的调整", ID 9999998 from the window):
    // every norm item of the bill (not fee rows) takes the adjustment AdjustID with Factors
    // (OnApplyRationAdjust), or loses it (OnCancelRationAdjust), one undo step each; the
    // bill remembers whether it is applied (SmallAreaAdjusted), in the same step.
    bool ApplySmallAreaAdjust(int AdjustID, const suite::TAdjustFactors& Factors);
    bool CancelSmallAreaAdjust(int AdjustID);
    bool SmallAreaAdjusted(int AdjustID) const;
    // Every earthwork norm item (code "A1-…" or "D1-1…") takes the earthwork labour "0001003"
    // in place of the plain labour "0001001" at the same consumption (the project's record, else
    // the library's at the labour price of the options), one undo step "重提土方工"; the
    // resource summary refreshes the flagged labour records of those items and the whole bill is
    // recalculated; "重提土方工完成!" when a norm item took it. Built on the material
    // replacement (BQTreeManExReplace.cpp).
    bool ResetEarthworkLabour();
};

} // namespace quantor
