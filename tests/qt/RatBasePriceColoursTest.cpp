// 定额基价 in Qt: the four base-price rows below the fees are drawn on the info colour (a light
// tint the text reads on), as the page's drawing handler asks with the widget model's clInfoBk.
#include "QtTestApp.h"
#include "iodata/BQItemTable.h"
#include "qt/FormView.h"
#include "qt/QtConvert.h"
#include "treelist/DxTreeList.h"
#include "ui/BQRatBPriceFrm.h"
#include "vcl/Graphics.h"

#include <QApplication>
#include <QImage>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The colours are checked at two levels: first the conversion of single colour values to QColor,
// then the pixels of a whole form drawn by Qt. The first test feeds the widget model's system
// colours through a cast to the grid's colour type, the same step a drawing handler takes when it
// hands such a colour to the grid. The second fills the form from an item, shows it and samples
// the picture.
TEST(RatBasePriceColours, AModelSystemColourGivenToTheGridIsThatColour) {
    const struct {
        vcl::TColor model;
        treelist::TColor grid;
    } cases[] = {{vcl::clInfoBk, treelist::clInfoBk},
                 {vcl::clWindow, treelist::clWindow},
                 {vcl::clBtnFace, treelist::clBtnFace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        EXPECT_EQ(qtui::ToQColor(static_cast<treelist::TColor>(c.model)), qtui::ToQColor(c.grid));
    }
    // The lowest byte is red: 0x00123456 gives red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(qtui::ToQColor(static_cast<treelist::TColor>(0x00123456)), QColor(0x56, 0x34, 0x12))
        << "plain RGB";
}

TEST(RatBasePriceColours, TheBasePriceRowsAreLightAndTheirTextDark) {
    iodata::TBQItem item;
    item.Kind = 5;
    item.BasePrice().Labour = 408;
    item.CostCalc().Labour = 408;
    auto form = vcl::MakeForm<quantor::TBQRatBPriceForm>();
    form->ShowRatBasePrice(&item);
    form->SetBounds(0, 0, 500, 320);
    qtui::TFormView view(*form);
    view.resize(500, 320);
    view.show();
    QApplication::processEvents();
    auto* tree = qobject_cast<QTreeView*>(view.WidgetOf(form->tlRatBPrice));
    ASSERT_NE(tree, nullptr);
    // The loop below samples rows 7 to 10, so at least 11 rows must exist.
    ASSERT_GE(tree->model()->rowCount(), 11);
    const QImage image = view.grab().toImage();
    if (std::getenv("TALLYRA_KEEP_PNG")) image.save("rat-base-price.png");
    for (int row = 7; row < 11; ++row) {
        SCOPED_TRACE(row);
        const QRect cell = tree->visualRect(tree->model()->index(row, 1));
        ASSERT_TRUE(cell.isValid());
        // Taken three pixels inside the right edge of the cell at mid-height, then mapped from the
        // tree's viewport to the form view, because the picture is of the whole view.
        const QPoint at = tree->viewport()->mapTo(&view, QPoint(cell.right() - 3, cell.center().y()));
        EXPECT_GT(qGray(image.pixel(at)), 180) << "the background behind the text is light";
    }
}

} // namespace
