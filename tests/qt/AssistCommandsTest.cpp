// The popup submenu "辅助功能" as Qt shows it: the formwork-support sum, the pumping-surcharge
// sums (offered on a norm item only), the highway fees and the pouring-item check, each
// enabled where it applies and doing its command.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "qt/HostFrame.h"
#include "qt/TreeListModel.h"
#include "qt/TreeListView.h"
#include "suite/ProjectVariablesModule.h"
#include "support/BillBuilder.h"
#include "support/SampleRecords.h"
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QMenu>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kAssist = "辅助功能";

// Each test puts its records into b first and calls OpenWindow() afterwards, so the window comes
// up on the complete bill.
class AssistCommandsTest : public qttest::TBillWindowTest {
protected:
    QAction* Action(const std::string& Caption, const std::vector<std::string>& Path) {
        return PopupAction(Caption, Path);
    }
    // Adds a record to the resource summary and answers it, so that a test can link a usage to it
    // by ID. The price is the same for each record; only code, name, flags and quantity vary.
    iodata::TResSum* SummaryRecord(const std::string& Code, const std::string& Name, int Flags, double Qty) {
        iodata::TResourceRec rec;
        rec.Code = Code;
        rec.Name = Name;
        // rfind() with position 0 can match only at the start, which makes this a prefix test:
        // 38021001 is measured in kg, 80210001 in m3.
        rec.Unit = Code.rfind("38", 0) == 0 ? "kg" : "m3";
        rec.Price = 4.6;
        rec.Quantity = Qty;
        return testsupport::AddSummaryRecord(b, rec, Flags);
    }
    iodata::TBQItem Row(int Kind, const std::string& Code, const std::string& Name, double Qty) {
        return testsupport::SampleRow(b, Kind, Code, Name, Qty);
    }
};

// The steel sits as a usage in the norm item NA under B1. The command has to take it out there and
// put its total as a new row under the bill item MBZC.
TEST_F(AssistCommandsTest, TheFormworkSupportSumGathersTheSteelUnderMBZC) {
    const std::string steel = SummaryRecord("38021001", "模板钢支撑", 0, 0)->ID;
    iodata::TBQItem formwork = Row(quantor::ikRation, "A15-22", "模板", 10);
    formwork.ResUsage().Add(steel, 2, "38021001");
    b.AddRecord("NA", "B1", formwork);
    b.AddRecord("MBZC", "D2", Row(quantor::ikBQ, "MBZC", "模板钢支撑", 0));
    OpenWindow();
    // Stands in for the handler that takes a resource out of a norm item. The code is looked up
    // again after each Delete() because the indexes shift, and the loop also covers a code that
    // occurs more than once. Allow passes on whether the norm item could be saved.
    b.Man().OnBeforeDeleteRes = [](quantor::TBQTreeMan*, iodata::TBQItem* Ration, const std::string& Code,
                                   int, bool& Allow) {
        auto& usage = Ration->ResUsage();
        for (int i = usage.FindCode(Code); i >= 0; i = usage.FindCode(Code))
            usage.Delete(static_cast<std::size_t>(i));
        Allow = Ration->Save();
    };
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* sum = Action("汇总模板钢支撑费", {kAssist});
    ASSERT_NE(sum, nullptr);
    ASSERT_TRUE(sum->isEnabled());
    // The command asks while trigger() runs, so the answer has to be queued before it.
    b.Dialogs().QueueAnswer(6); // yes
    sum->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 模板支撑费汇总");
    const iodata::TIoMemNode* mbzc = b.Module().GetMemTree()->FindNode(b.ID("MBZC"));
    ASSERT_EQ(mbzc->Count(), 1u);
    EXPECT_EQ(mbzc->Child(0)->Item()->Code, "38021001");
    // NA has quantity 10 and uses 2 of the steel per unit: 10 * 2 = 20.
    EXPECT_EQ(mbzc->Child(0)->Item()->Quantity, 20);
    EXPECT_NE(quantor::RowOfNode(mbzc->Child(0)), nullptr) << "the new row is shown";
    // A negative index means not found: the steel has moved and is not counted twice.
    EXPECT_LT(b.Item(b.ID("NA"))->ResUsage().FindCode("38021001"), 0);
}

TEST_F(AssistCommandsTest, ThePumpingSurchargeIsOfferedOnANormItemAndSumsItsKind) {
    // The two records differ in their flag bit, 22 or 23, and in their quantity, so the 12.5 or
    // 100 that arrives on P shows which of them was summed.
    SummaryRecord("80210001", "混凝土", 1 << 22, 12.5);
    SummaryRecord("80210003", "商品混凝土", 1 << 23, 100);
    b.AddRecord("P", "B3", Row(quantor::ikRation, "A26-3", "泵送 商品混凝土", 1));
    OpenWindow();
    const std::vector<std::string> pumping{kAssist, "泵送增加费汇总"};
    ASSERT_TRUE(b.Click(b.ID("B3")));
    QAction* ordinary = Action("普通混凝土", pumping);
    ASSERT_NE(ordinary, nullptr);
    EXPECT_FALSE(ordinary->isEnabled()) << "offered on a bill item";

    ASSERT_TRUE(b.Click(b.ID("P")));
    for (const char* kind : {"水下及防水混凝土", "普通混凝土", "商品混凝土"}) {
        QAction* a = Action(kind, pumping);
        ASSERT_NE(a, nullptr) << kind;
        EXPECT_TRUE(a->isEnabled()) << kind;
    }
    b.Dialogs().QueueAnswer(6);
    Action("普通混凝土", pumping)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Item(b.ID("P"))->Quantity, 12.5);
    b.Dialogs().QueueAnswer(6);
    Action("商品混凝土", pumping)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Item(b.ID("P"))->Quantity, 100);
    // One undo takes back the second sum only, from 100 to 12.5, and leaves the first in place.
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(b.Item(b.ID("P"))->Quantity, 12.5) << "each sum is one step";
}

// Answers the project variables from fixed tables, so the fees are computed from known input. A
// key missing from the tables gives an empty text or 0.
class Variables : public suite::TProjectVariablesModule {
public:
    void GetVarText(const std::string& Key, std::string& Value) override {
        static const std::map<std::string, std::string> texts = {
            {"GLGCLB", "路线工程"}, {"GLDJ", "高速公路"}, {"DQLB", "新疆"}, {"GLSZJFNX", "3"}};
        auto found = texts.find(Key);
        Value = found == texts.end() ? std::string() : found->second;
    }
    double GetVarNumber(const std::string& Key) override {
        static const std::map<std::string, double> numbers = {{"GLGL", 10}, {"GLLJXS", 1}, {"GLNZJSZL", 5}};
        auto found = numbers.find(Key);
        return found == numbers.end() ? 0 : found->second;
    }
};

// The fees are computed from three sources prepared here: the bill total under the row A, the rate
// table in the Conf folder and the project variables. The results go to the fee items, which are
// told apart by their RefCode.
TEST_F(AssistCommandsTest, TheHighwayFeesFillTheFeeItemsAsOneStep) {
    iodata::TBQItem a = Row(quantor::ikBranch, "A", "第100章至400章清单合计", 1);
    a.RefCode = "A";
    b.AddRecord("A", "root", a);
    iodata::TBQItem bill = Row(quantor::ikBQ, "101-1", "保险费", 1);
    bill.DirectFlag = true;
    // With quantity 1 the price and the total are the same amount.
    bill.Price = bill.Total = 3000000;
    b.AddRecord("Bill", "A", bill);
    for (const char* ref : {"JSGLF", "JJGZF"}) {
        iodata::TBQItem fee = Row(quantor::ikBQ, std::string("QT-") + ref, ref, 0);
        fee.RefCode = ref;
        b.AddRecord(ref, "root", fee);
    }
    // TALLYRA_APPDIR must be set in the environment before this test runs.
    const std::string conf = std::string(std::getenv("TALLYRA_APPDIR")) + "/Conf";
    std::filesystem::create_directories(conf);
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the command reads it.
    std::ofstream(conf + "/管理费费率.ini") << "下限,上限,费率\n0,100,2\n100,500,1.5\n500,-1,1\n";
    OpenWindow();
    Variables vars;
    b.Module().TreeManEx->ProjectInfoModule = &vars;
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* fees = Action("计算工程建设其他费用", {kAssist});
    ASSERT_NE(fees, nullptr);
    ASSERT_TRUE(fees->isEnabled());
    fees->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 计算工程建设其他费用");
    EXPECT_GT(b.Item(b.ID("JSGLF"))->Price, 0);
    // JJGZF is checked to the exact amount, JSGLF above only for being filled at all.
    EXPECT_EQ(b.Item(b.ID("JJGZF"))->Price, 215000);
    ASSERT_TRUE(b.Io().Undo());
    // A single undo empties the fee again, so the command did not leave a step for each fee item.
    EXPECT_EQ(b.Item(b.ID("JJGZF"))->Price, 0);
    // vars is local to this test while b belongs to the fixture and lives longer, so the pointer
    // is cleared before vars goes away.
    b.Module().TreeManEx->ProjectInfoModule = nullptr;
}

// R1 is the related norm item of the pouring item P, R2 one that nothing references: the
// check paints R2 only.
TEST_F(AssistCommandsTest, ThePouringCheckMarksTheRelatedItemsNoPouringItemReferences) {
    iodata::TBQItem r1 = Row(quantor::ikRation, "A5-97", "现场搅拌混凝土(A5-94)", 0.493);
    r1.SubType = iodata::stJDZZRelated;
    b.AddRecord("R1", "B3", r1);
    // A copy of r1 with the same SubType: the check considers both, and only the reference from P
    // tells them apart.
    iodata::TBQItem r2 = r1;
    r2.Name = "现场搅拌混凝土(A5-95)";
    b.AddRecord("R2", "B3", r2);
    iodata::TBQItem p = Row(quantor::ikRation, "A5-94", "构造柱 浇捣", 0.5);
    p.SubType = iodata::stJDZZ;
    // Add() gives access to the new usage, whose LinkID then names R1. R1 has to be in the bill
    // already, since its ID is looked up here.
    p.ResUsage().Add(std::string(), 9.86, "80212001").LinkID = b.ID("R1");
    b.AddRecord("P", "B3", p);
    OpenWindow();
    ASSERT_TRUE(b.Click(b.ID("P")));
    QAction* check = Action("浇捣制作定额完整性检查", {kAssist});
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isEnabled());
    check->trigger();
    QApplication::processEvents();
    // IndexOf() answers a position, 0 for the first entry, and a negative number when the ID is
    // not in the list. R1 is therefore collected as referenced and R2 is not.
    EXPECT_EQ(b.Man().JDZZRefIDs.IndexOf(b.ID("R1")), 0);
    EXPECT_LT(b.Man().JDZZRefIDs.IndexOf(b.ID("R2")), 0);

    // The colour Qt paints a row of the norm items with, in the grid that shows it.
    auto colour = [&](const char* name) {
        treelist::TdxTreeListNode* row = quantor::RowOfNode(b.Module().GetMemTree()->FindNode(b.ID(name)));
        auto* view = row ? dynamic_cast<qtui::TTreeListView*>(frame->View().WidgetOf(row->Owner())) : nullptr;
        // The lambda returns a value, so ASSERT_NE, which returns void, cannot be used. The
        // failure is recorded here and an invalid colour returned, which keeps the test from using
        // a null view.
        EXPECT_NE(view, nullptr) << name;
        if (!view) return QColor();
        const QModelIndex index = view->ListModel()->IndexOf(row, 1);
        return view->ListModel()->data(index, Qt::BackgroundRole).value<QColor>();
    };
    EXPECT_EQ(colour("R2"), QColor(0, 255, 255));
    EXPECT_NE(colour("R1"), QColor(0, 255, 255));
    EXPECT_FALSE(b.Io().CanUndo()) << "the check changes nothing in the bill";

    // The norm method offers no check.
    b.Module().SetPricingMode(quantor::pmRation);
    // Either form counts as not offered: the item may be left out of the menu or be there but
    // invisible.
    QAction* hidden = Action("浇捣制作定额完整性检查", {kAssist});
    EXPECT_TRUE(hidden == nullptr || !hidden->isVisible());
}

} // namespace
