// The quantity sheet "工程量计算表" as Qt shows it: its buttons and grid, 增加 through the button,
// the typed expression becoming a row with its value, the item's quantity the rows' sum.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "qt/HostFrame.h"
#include "support/BillBuilder.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListNode.h"
#include "ui/BQMainFrm.h"
#include "ui/BQQtyExpressFrm.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::TBillBuilder;

// The one test works the sheet from both sides: Qt widgets, found through the frame's peers, give
// the captions, the row count and the click on the add button, while the expression text goes in
// through the sheet's own SetCellText. Clicking B2 first makes it the item whose expressions the
// grid lists. Each step is followed by processEvents, so the Qt side has caught up before it is
// read.
TEST(QtySheetQt, TheSheetShowsItsButtonsAndExpressionRows) {
    TBillBuilder b;
    auto frame = qttest::OpenBillWindow(b);
    quantor::TBQQtyExpressForm* sheet = b.Module().MainForm()->GetQtyExpressForm();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(b.Click(b.ID("B2")));
    QApplication::processEvents();

    auto* add = dynamic_cast<QPushButton*>(frame->View().Peers().WidgetOf(sheet->btnAdd));
    auto* save = dynamic_cast<QPushButton*>(frame->View().Peers().WidgetOf(sheet->btnSave));
    auto* grid = dynamic_cast<QTreeView*>(frame->View().Peers().WidgetOf(sheet->tlQty));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(save, nullptr);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("增加"));
    EXPECT_EQ(save->text(), QStringLiteral("保存"));
    EXPECT_TRUE(add->isEnabled());
    // Counted before the click, so the check further down holds however many expressions B2 is
    // seeded with.
    const int before = grid->model()->rowCount();
    EXPECT_EQ(before, static_cast<int>(b.Item(b.ID("B2"))->Express().GetCount()));

    add->click();
    QApplication::processEvents();
    // The click must leave a pending row; it is the row the expression is then written to.
    ASSERT_NE(sheet->PendingRow(), nullptr);
    ASSERT_TRUE(sheet->SetCellText(sheet->PendingRow(), quantor::qtycol::Express, "2*5"));
    QApplication::processEvents();
    EXPECT_EQ(grid->model()->rowCount(), before + 1);
    const iodata::TBQItem* item = b.Item(b.ID("B2"));
    // Compared with the item's own total, since the rows already there count too; the new row
    // alone gives 2*5 = 10, checked on the last node.
    EXPECT_DOUBLE_EQ(item->Quantity, item->Express().Total());
    EXPECT_EQ(sheet->tlQty->LastNode()->Strings(quantor::qtycol::Qty), "10");

    grid->resize(600, 200);
    const QImage shot = grid->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 100);
    frame.reset();
}

} // namespace
