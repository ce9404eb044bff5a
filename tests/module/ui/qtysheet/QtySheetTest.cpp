// The quantity-expression sheet: expression rows make the item's quantity, each edit one undo
// step; deleting is refused where adding is and never removes the last expression; expressions
// go to a file and are appended from one, a damaged file refused with a message.
#include "../../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "iodata/IoModule.h"
#include "rtl/FileIO.h"
#include "tools/QtyExpressFile.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListNode.h"
#include "ui/BQMainFrm.h"
#include "ui/BQQtyExpressFrm.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace {

using propstest::TBillBuilder;
using quantor::qtycol::Express;

class QtySheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        b.Open();
        sheet = b.Module().MainForm()->GetQtyExpressForm();
        ASSERT_NE(sheet, nullptr);
    }
    iodata::TBQItem* Item(const std::string& name) { return b.Item(b.ID(name)); }
    // Focuses the item and types one expression row per text; the first one replaces the
    // expression an item keeps of its typed quantity.
    void Build(const std::string& name, std::initializer_list<const char*> texts) {
        ASSERT_TRUE(b.Click(b.ID(name)));
        ASSERT_EQ(sheet->ExpressItem(), Item(name));
        bool first = true;
        for (const char* text : texts) {
            if (!first || sheet->ExpressionCount() == 0) {
                ASSERT_TRUE(sheet->AddExpression());
            }
            treelist::TdxTreeListNode* row =
                first && !sheet->PendingRow() ? sheet->tlQty->Items(0) : sheet->PendingRow();
            ASSERT_TRUE(sheet->SetCellText(row, Express, text)) << text;
            first = false;
        }
        ASSERT_EQ(sheet->ExpressionCount(), static_cast<int>(texts.size()));
    }
    std::vector<std::string> Infos() { return b.Dialogs().Texts(common::TMsgKind::Information); }

    TBillBuilder b;
    quantor::TBQQtyExpressForm* sheet = nullptr;
};

TEST_F(QtySheetTest, ThreeRowsMakeTheQuantityEachEditOneStep) {
    Build("B1", {"2*3", "4", "(1+1)*0.5"});
    EXPECT_DOUBLE_EQ(Item("B1")->Quantity, 11);
    EXPECT_EQ(sheet->ExpressionCount(), 3);
    EXPECT_EQ(sheet->tlQty->Count(), 3);
    EXPECT_EQ(sheet->tlQty->Items(0)->Strings(quantor::qtycol::Qty), "6");
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(Item("B1")->Express().GetCount(), 2u) << "the last row alone is undone";
    EXPECT_DOUBLE_EQ(Item("B1")->Quantity, 10);

    // A remark stores its text and leaves the quantity alone; a zero shows an empty cell.
    ASSERT_TRUE(b.Click(b.ID("B1")));
    ASSERT_TRUE(sheet->SetCellText(sheet->tlQty->Items(0), quantor::qtycol::Remark, " 基础 "));
    EXPECT_EQ(Item("B1")->Express().Items[0].Remark, "基础");
    EXPECT_DOUBLE_EQ(Item("B1")->Quantity, 10);
    ASSERT_TRUE(sheet->SetCellText(sheet->tlQty->Items(1), Express, "0"));
    EXPECT_EQ(sheet->tlQty->Items(1)->Strings(quantor::qtycol::Qty), "");
    EXPECT_DOUBLE_EQ(Item("B1")->Quantity, 6);
}

TEST_F(QtySheetTest, NormItemsHaveASheetDivisionsNone) {
    const double before = Item("N1")->Quantity;
    Build("N1", {"1.5", "2"});
    EXPECT_DOUBLE_EQ(Item("N1")->Express().Total(), 3.5);
    EXPECT_NE(Item("N1")->Quantity, before);
    ASSERT_TRUE(b.Click(b.ID("D1")));
    EXPECT_EQ(sheet->ExpressItem(), nullptr);
    EXPECT_EQ(sheet->tlQty->Count(), 0);
    for (vcl::TButton* button : {sheet->btnAdd, sheet->btnDel, sheet->btnSave, sheet->btnOpen})
        EXPECT_FALSE(button->Enabled()) << button->Caption();
    EXPECT_FALSE(sheet->AddExpression());
    EXPECT_FALSE(sheet->DeleteExpression());
}

TEST_F(QtySheetTest, DeletingIsRefusedWhereAddingIsAndKeepsTheLastExpression) {
    Build("B1", {"3", "5"});
    // The last expression with a pending row below it: expressions are counted, not rows.
    sheet->tlQty->SetFocusedNode(sheet->tlQty->Items(0));
    ASSERT_TRUE(sheet->DeleteExpression());
    EXPECT_DOUBLE_EQ(Item("B1")->Quantity, 5);
    ASSERT_TRUE(sheet->AddExpression());
    sheet->tlQty->SetFocusedNode(sheet->tlQty->Items(0));
    EXPECT_FALSE(sheet->DeleteExpression());
    EXPECT_EQ(Infos().back(), "计算表达式不能清空，至少要保留有一行！");
    EXPECT_EQ(Item("B1")->Express().GetCount(), 1u);
    // The pending row itself goes without a question.
    sheet->tlQty->SetFocusedNode(sheet->PendingRow());
    EXPECT_TRUE(sheet->DeleteExpression());
    EXPECT_EQ(sheet->PendingRow(), nullptr);

    // Bidding: a bill item's sheet neither adds nor deletes; a norm item's still does.
    Build("B2", {"1", "2"});
    b.Module().MainForm()->SetTenderState(2);
    ASSERT_TRUE(b.Click(b.ID("B2")));
    EXPECT_FALSE(sheet->btnAdd->Enabled());
    EXPECT_FALSE(sheet->btnDel->Enabled());
    EXPECT_FALSE(sheet->DeleteExpression());
    EXPECT_FALSE(sheet->SetCellText(sheet->tlQty->Items(0), Express, "9"));
    EXPECT_EQ(Item("B2")->Express().GetCount(), 2u);
    ASSERT_TRUE(b.Click(b.ID("N2")));
    EXPECT_TRUE(sheet->AddExpression());
}

TEST_F(QtySheetTest, DeletingToAZeroTotalAsksBeforeClearingTheQuantity) {
    Build("B1", {"0", "7"});
    sheet->tlQty->SetFocusedNode(sheet->tlQty->Items(1));
    b.Dialogs().QueueAnswer(common::mrNo);
    ASSERT_TRUE(sheet->DeleteExpression());
    EXPECT_EQ(Item("B1")->Express().GetCount(), 1u);
    EXPECT_DOUBLE_EQ(Item("B1")->Quantity, 7) << "No keeps the quantity";
}

TEST_F(QtySheetTest, SavedExpressionsAreAppendedToAnotherSheet) {
    const std::string folder = quantor::TBQQtyExpressForm::ExpressFileFolder();
    const std::string path = folder + "/qtysheet-test.QEXS";
    Build("B1", {"2", "3", "4"});
    b.Dialogs().QueueFile(path);
    b.Dialogs().QueueAnswer(common::mrYes); // overwrite a file left by an earlier run
    ASSERT_TRUE(sheet->SaveExpressFile());
    ASSERT_TRUE(rtl::FileExists(path));
    std::string offered;
    for (const common::TDialogLogEntry& entry : b.Dialogs().Log())
        if (entry.Kind == common::TMsgKind::SaveDialog) offered = entry.Request.FileName;
    EXPECT_EQ(offered, "010101001工程量表达式");

    Build("B2", {"1"});
    b.Dialogs().QueueFile(path);
    ASSERT_TRUE(sheet->OpenExpressFile());
    EXPECT_EQ(Item("B2")->Express().GetCount(), 4u) << "appended, not replaced";
    EXPECT_DOUBLE_EQ(Item("B2")->Quantity, 10);
    EXPECT_EQ(sheet->tlQty->Count(), 4);

    // A damaged file is refused with a message and adds nothing.
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "\x01\x00\x00"; }
    b.Dialogs().QueueFile(path);
    EXPECT_FALSE(sheet->OpenExpressFile());
    EXPECT_EQ(Item("B2")->Express().GetCount(), 4u);
    EXPECT_FALSE(b.Dialogs().Texts(common::TMsgKind::Error).empty());
    std::filesystem::remove(path);
}

} // namespace
