// A row's indicator text (a bookmark's glyph) as the window shows it: drawn once per row, at the
// left of the first column shown, ahead of the cell's own text, and gone when the grid stops
// giving it.
#include "QtTestApp.h"
#include "qt/FormView.h"
#include "qt/TreeListModel.h"
#include "qt/TreeListView.h"
#include "treelist/DxTreeList.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

// Gives one of two rows a glyph through the grid's OnGetIndicatorText handler and looks for it in
// the model's IndicatorRole and as red pixels in a grab of the viewport. The handler reads the
// glyph member at each call, so a test changes the answer by changing that string and then calls
// Invalidate. The constructor already shows the view, and the tests check tree first because its
// cast can give null. The destructor drops the view before the form it was built on.
class IndicatorGlyphTest : public ::testing::Test {
protected:
    IndicatorGlyphTest() : form(vcl::MakeForm<vcl::TForm>()) {
        form->SetBounds(0, 0, 420, 160);
        grid = vcl::Make<TdxTreeList>(form.get());
        grid->SetParent(form.get());
        grid->SetAlign(vcl::alClient);
        grid->ShowGrid = false;
        grid->CreateColumn("code")->SetCaption("编码");
        grid->CreateColumn("name")->SetCaption("名称");
        // Two columns of 180 take 360 of the form's 420, which leaves both cells of a row in
        // sight.
        for (int i = 0; i < 2; ++i)
            grid->Columns(i)->SetWidth(180);
        marked = grid->Add();
        marked->SetValues(0, rtl::Variant(std::string("010101001001")));
        marked->SetValues(1, rtl::Variant(std::string("平整场地")));
        plain = grid->Add();
        plain->SetValues(0, rtl::Variant(std::string("010101002001")));
        plain->SetValues(1, rtl::Variant(std::string("挖一般土方")));
        // For rows other than the marked one the text is left as it came in.
        grid->OnGetIndicatorText.Set([this](TdxTreeList*, TdxTreeListNode* row, std::string& text) {
            if (row == marked) text = glyph;
        });
        view = std::make_unique<qtui::TFormView>(*form);
        view->show();
        tree = dynamic_cast<qtui::TTreeListView*>(view->WidgetOf(grid));
        QApplication::processEvents();
    }
    ~IndicatorGlyphTest() override {
        view.reset();
        form.reset();
    }

    QRect CellRect(TdxTreeListNode* node, int column) const {
        return tree->visualRect(tree->ListModel()->IndexOf(node, column));
    }
    // The glyph is drawn in red, apart from the black text of the cells.
    static int RedPixels(const QImage& image, const QRect& band) {
        int red = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                const QColor c(image.pixel(x, y));
                // Red must exceed the stronger of the other two channels by more than 40: (200,
                // 30, 30) gives 170 and counts, while black, grey and white give 0.
                if (c.red() - std::max(c.green(), c.blue()) > 40) ++red;
            }
        return red;
    }
    // The first 20 pixels of a cell, less one row at the top and bottom to stay clear of the
    // neighbouring rows.
    static QRect Lead(const QRect& cell) { return QRect(cell.left(), cell.top() + 1, 20, cell.height() - 2); }
    QImage Shot() const { return tree->viewport()->grab().toImage(); }

    vcl::TFormPtr<vcl::TForm> form;
    TdxTreeList* grid;
    TdxTreeListNode* marked;
    TdxTreeListNode* plain;
    std::string glyph = "③";
    std::unique_ptr<qtui::TFormView> view;
    qtui::TTreeListView* tree = nullptr;
};

TEST_F(IndicatorGlyphTest, TheMarkedRowShowsItsGlyphOnceInTheFirstShownColumn) {
    ASSERT_NE(tree, nullptr);
    qtui::TTreeListModel* model = tree->ListModel();
    // Asked through column 1, though the glyph is drawn in column 0: the role answers for the row,
    // and IndicatorColumn says where it is drawn.
    EXPECT_EQ(model->data(model->IndexOf(marked, 1), qtui::TTreeListModel::IndicatorRole).toString(),
              QString::fromUtf8("③"));
    EXPECT_TRUE(
        model->data(model->IndexOf(plain, 0), qtui::TTreeListModel::IndicatorRole).toString().isEmpty());
    // The cell's own text keeps its value: the glyph is not part of it.
    EXPECT_EQ(model->data(model->IndexOf(marked, 0)).toString(), QString("010101001001"));
    EXPECT_EQ(tree->IndicatorColumn(), 0);

    const QImage shot = Shot();
    // RedPixels doesn't clip its band, so the cell has to lie inside the image before its pixels
    // are read.
    ASSERT_TRUE(shot.rect().contains(CellRect(marked, 1)));
    EXPECT_GT(RedPixels(shot, Lead(CellRect(marked, 0))), 3);
    EXPECT_EQ(RedPixels(shot, Lead(CellRect(plain, 0))), 0);
    EXPECT_EQ(RedPixels(shot, CellRect(marked, 1)), 0); // once per row
}

TEST_F(IndicatorGlyphTest, TheGlyphMovesToTheNextColumnWhenTheFirstIsHiddenAndGoesWhenCleared) {
    ASSERT_NE(tree, nullptr);
    grid->Columns(0)->SetVisible(false);
    QApplication::processEvents();
    // This is the grid's own column number, not the position among the columns shown, which would
    // be 0.
    EXPECT_EQ(tree->IndicatorColumn(), 1);
    EXPECT_GT(RedPixels(Shot(), Lead(CellRect(marked, 1))), 3);

    glyph.clear();
    // Clearing the string alone tells the grid nothing.
    grid->Invalidate();
    QApplication::processEvents();
    EXPECT_EQ(RedPixels(Shot(), CellRect(marked, 1)), 0);
}

} // namespace
