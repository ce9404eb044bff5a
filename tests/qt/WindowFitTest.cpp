// The main window at its default size on the sample project: every column up to the total is
// on screen, names are not cut, and the toolbar's counters show their whole captions.
#include "QtHostWindow.h"
#include "QtTestApp.h"
#include "TallyraRun.h"
#include "contract/IntfBQ.h"
#include "frame/AppOption.h"
#include "iodata/IoModule.h"
#include "qt/HostFrame.h"
#include "qt/TreeListView.h"
#include "rtl/IniFile.h"
#include "support/HostHarness.h"
#include "support/TempDir.h"
#include "treelist/DxTreeList.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class WindowFitTest : public qttest::THostWindowTest {
protected:
    void SetUp() override {
        // The sample project: the standard template's divisions, priced bill items.
        ASSERT_NO_FATAL_FAILURE(MakeProject("demo sample", "sample/demo.qdb"));
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        frame->setAttribute(Qt::WA_DontShowOnScreen, true);
        frame->show();
        QApplication::processEvents();
    }
    QWidget* Widget(const char* name) const { return frame->View().Peers().WidgetByName(name); }
};

TEST_F(WindowFitTest, TheTotalColumnAndWholeNamesAreOnScreenAtTheDefaultSize) {
    auto* grid = dynamic_cast<qtui::TTreeListView*>(Widget("tlBQ"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->model()->rowCount(), 0);
    treelist::TdxTreeListColumn* total = grid->Grid()->ColumnByName("tlcBQTotal");
    ASSERT_NE(total, nullptr);
    const int right =
        grid->header()->sectionViewportPosition(total->Index()) + grid->header()->sectionSize(total->Index());
    EXPECT_FALSE(grid->isColumnHidden(total->Index()));
    EXPECT_LE(right, grid->viewport()->width()) << "the total column ends off screen";

    // Every name shown fits its cell.
    const int name = grid->Grid()->ColumnByName("tlcBQName")->Index();
    const QFontMetrics metrics(grid->font());
    for (QModelIndex row = grid->model()->index(0, name); row.isValid(); row = grid->indexBelow(row)) {
        const QString text = row.data().toString();
        EXPECT_GE(grid->visualRect(row).width(), metrics.horizontalAdvance(text)) << text.toStdString();
    }
}

TEST_F(WindowFitTest, TheCountersShowTheirWholeCaptionsSideBySide) {
    auto* bills = qobject_cast<QLabel*>(Widget("lbBillCount"));
    auto* norms = qobject_cast<QLabel*>(Widget("lbRationCount"));
    ASSERT_TRUE(bills && norms);
    // Counts of several digits, as a real bill has.
    auto* model = dynamic_cast<vcl::TLabel*>(harness.Module()->Form->FindComponent("lbBillCount"));
    auto* normModel = dynamic_cast<vcl::TLabel*>(harness.Module()->Form->FindComponent("lbRationCount"));
    ASSERT_TRUE(model && normModel);
    model->SetCaption("清单：50312");
    normModel->SetCaption("定额：120734");
    QApplication::processEvents();
    EXPECT_EQ(bills->text(), QString::fromUtf8("清单：50312"));
    for (QLabel* label : {bills, norms}) {
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
    EXPECT_LE(bills->geometry().right(), norms->geometry().left());
}

} // namespace
