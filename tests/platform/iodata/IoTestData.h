/*
 * Fills a bill row with fixed and n-derived values, so that tests can save, reload and compare
 * rows that are not blank. Rows made with different n differ in code, name, quantity and price,
 * while the fee, usage and conversion data is the same in each. ParentID and Seq stay as the
 * caller set them, so placing the row in the bill is the caller's part.
 */
#pragma once
// Small bill fixtures shared by the data framework tests.
#include "iodata/BQItemTable.h"

#include <string>

namespace iodatatest {

// Fills every field and stream of the item with values derived from n.
inline void FillItem(iodata::TBQItem& it, int n) {
    std::string s = std::to_string(n);
    it.Code = "010101" + s;
    it.LibCode = "LIB" + s;
    it.Name = "土方开挖 " + s;
    it.Unit = "m3";
    // For n from 0 up this cycles through 3, 4 and 5: n = 4 gives 3 + 1 = 4.
    it.Kind = 3 + n % 3;
    it.SubType = n % 2 ? iodata::stPriceLocked : 0;
    it.CodeSeq = n;
    it.DefSeq = "D" + s;
    it.Quantity = 12.5 + n;
    it.Price = 3.25 * n;
    // Must come after Quantity and Price; n = 2 gives 14.5 * 6.5 = 94.25.
    it.Total = it.Quantity * it.Price;
    it.Rate = 1.5;
    it.CalcBase = "RGF+JXF";
    it.CostSysID = 7;
    it.DefCostSysID = 3;
    it.RefCode = "R" + s;
    it.Remark = "备注";
    it.AttrText = "1. 土壤类别:三类";
    it.ContentText = "挖土";
    it.HighestPrice = 99.5;
    it.OutputType = 2;
    it.SpecialProvisional = 1;
    it.PosKind = -2;
    it.SumType = 8;
    it.ConvFlags = 0x15;
    it.LibOrder = 42;
    it.ResType = 34;
    it.Flags = 0x100;
    it.PrimaryBQ = true;
    it.DirectFlag = n % 2 == 0;
    it.ReadOnlyFlag = true;
    it.NotCollect = true;
    it.IncFeeFlag = true;
    it.SourceLib = "2018定额";
    it.ExtraText = "extra";
    it.ComponentKey = "K1";
    it.Volume = "第一册;第二章";
    it.Description = "desc";
    auto& c = it.CostCalc();
    c.Labour = 10.5;
    c.NormMachine = 2.25;
    c.RegionPrices[2] = 4;
    c.ZJFAmounts[7] = 8;
    c.SetCostSysID(7);
    auto* fees = c.CalcTree.AddTop("HJ", "合计");
    fees->AddChild("RGF", "人工费")->Value = 10.5;
    auto* glf = fees->AddChild("GLF", "管理费");
    glf->Rate = 12;
    // Entered by hand to agree with Rate and Expr: 12 percent of the 10.5 under RGF is 1.26.
    glf->Value = 1.26;
    glf->Expr = "RGF";
    for (int r = 0; r < 6; ++r)
        it.ResUsage().Add("res" + std::to_string(r), 0.5 * r, "C" + std::to_string(r));
    it.ResUsage().Items[1].LinkID = "77";
    it.ResUsage().LaborReduceRate = 0.2;
    it.OrgResUsage().Add("res0", 0.75, "C0").LinkID = "21";
    it.LinkUsage().Add("res9", 1, "C9").LinkID = "12";
    auto& fee = it.RatAddiFee().Add();
    fee.Code = "ZJF-0";
    fee.Rate = 5;
    fee.LabourAmount = 1.5;
    auto& ex = it.Express().Add("2*(3+4)");
    ex.Value = 14;
    ex.PaperName = "平面图";
    it.Attrs().Add("土壤类别", "三类", "")->Flag = 1;
    it.Contents().Add("挖土");
    it.Contents().Add("运土");
    it.Relations().AddRation("5");
    // push_back adds to what the list already holds, so filling the same item twice would double
    // these entries.
    it.ConvList().Items.push_back({"H1", "换算", 1.1, "t", 0, {}});
    it.ConvList().Items.push_back({"H2", "添加", 1, "", iodata::ctAddRations, {"A5-97", "A5-98"}});
    it.ConvList().NameText = "构造柱(现场搅拌混凝土)";
    it.ConvList().NameText2 = "(现场搅拌混凝土)";
    it.BasePrice().ManageFees[3] = 6.5;
}

} // namespace iodatatest
