// The grid keeps its cells' laid-out texts between paints: what it paints from the cache is
// what QPainter::drawText paints, pixel for pixel, in every alignment, for texts that fit the
// cell and texts that run out of it; a cell whose value changes shows the new text; scrolling
// a long grid keeps the cache within its bound.
#include "qt/CellTextCache.h"
#include "QtTestApp.h"
#include "qt/FormView.h"
#include "qt/TreeListView.h"
#include "treelist/DxTreeList.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>

namespace {

using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

// Renders text into small images and compares pixels: first the cache alone against QPainter, then
// a whole grid that draws through its cache. The first test paints each case once with drawText
// and twice with the cache, so both a fresh layout and a reused one must match. The grid tests
// build a form with two columns, fill the rows, call Show and then compare grabs of the viewport.
// Show has to come before Shot or CellRect, because it sets the tree pointer they use.
QImage Painted(const std::function<void(QPainter&)>& paint) {
    QImage image(160, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    paint(p);
    return image;
}

// Counts pixels darker than mid grey. The bounds are inclusive because QRect's bottom() and
// right() are the last row and column inside the rectangle. The band must lie within the image, as
// pixel() needs valid coordinates.
int InkPixels(const QImage& image, const QRect& band) {
    int ink = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++ink; // not the grey grid lines
    return ink;
}

TEST(CellTextCache, DrawsWhatDrawTextDrawsInEveryAlignment) {
    const struct Case {
        const char* text;
        Qt::Alignment alignment;
        QRect rect;
    } cases[] = {
        {"010101001001", Qt::AlignLeft | Qt::AlignVCenter, QRect(3, 2, 120, 15)},
        {"1234.560", Qt::AlignRight | Qt::AlignVCenter, QRect(3, 2, 120, 15)},
        {"m3", Qt::AlignHCenter | Qt::AlignVCenter, QRect(3, 2, 41, 16)},
        {"人工挖土方 一二类土 深度2m以内", Qt::AlignLeft | Qt::AlignVCenter, QRect(3, 1, 150, 17)},
        // Wider than the cell: clipped to it on either side.
        {"人工挖土方 一二类土 深度2m以内", Qt::AlignLeft | Qt::AlignVCenter, QRect(10, 2, 50, 15)},
        {"9876543210.123", Qt::AlignRight | Qt::AlignVCenter, QRect(10, 2, 40, 15)},
        // Only the first line of a text of several lines.
        {"第一行\r\n第二行", Qt::AlignLeft | Qt::AlignVCenter, QRect(3, 2, 120, 15)},
        {"a\nb", Qt::AlignRight | Qt::AlignVCenter, QRect(3, 2, 120, 15)},
    };
    for (const treelist::TFontInfo& font :
         {treelist::TFontInfo{}, treelist::TFontInfo{"宋体", 11, true, 0}}) {
        // Each font starts with an empty cache, so the size checked after the cases counts the
        // texts of that font alone.
        qtui::TCellTextCache cache;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (font.Bold ? " bold" : ""));
            // The expected text is cut to its first line by hand, since TextSingleLine would draw
            // a line break as a space and go on. "第一行\r\n第二行" becomes "第一行", and "a\nb" becomes
            // "a". The cache gets the raw text and has to do the cut itself.
            const QString line =
                QString::fromUtf8(c.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            const QImage expected = Painted([&](QPainter& p) {
                // Both images take their font from the cache, so a difference can come only from
                // the way the text is drawn.
                p.setFont(cache.Font(font));
                p.drawText(c.rect, static_cast<int>(c.alignment) | Qt::TextSingleLine,
                           line.section(QLatin1Char('\n'), 0, 0));
            });
            // Two blank images would compare equal, so the reference must hold some ink first.
            ASSERT_GT(InkPixels(expected, expected.rect()), 0);
            for (int pass = 0; pass < 2; ++pass) { // laid out, then from the cache
                const QImage drawn = Painted([&](QPainter& p) {
                    p.setFont(cache.Font(font));
                    cache.Draw(p, c.rect, c.alignment, font, c.text);
                });
                EXPECT_EQ(drawn, expected) << "pass " << pass;
            }
        }
        // Eight cases leave seven entries: the long Chinese text comes twice with the same font
        // and alignment but in rectangles 150 and 50 wide, so an entry must not depend on the
        // cell's rectangle.
        EXPECT_EQ(cache.Size(), std::size(cases) - 1); // one text twice
    }
}

class CachedGridTest : public ::testing::Test {
protected:
    CachedGridTest() : form(vcl::MakeForm<vcl::TForm>()) {
        form->SetBounds(0, 0, 420, 200);
        grid = vcl::Make<TdxTreeList>(form.get());
        grid->SetParent(form.get());
        grid->SetAlign(vcl::alClient);
        grid->CreateColumn("code")->SetCaption("编码");
        grid->CreateColumn("total")->SetCaption("合价");
        grid->Columns(0)->SetWidth(180);
        grid->Columns(1)->SetWidth(180);
        grid->Columns(1)->Alignment = treelist::TAlignment::taRightJustify;
    }
    ~CachedGridTest() override {
        // The view was built on the form, so it goes first.
        view.reset();
        form.reset();
    }
    void Show() {
        view = std::make_unique<qtui::TFormView>(*form);
        view->show();
        tree = dynamic_cast<qtui::TTreeListView*>(view->WidgetOf(grid));
        QApplication::processEvents();
    }
    QImage Shot() const { return tree->viewport()->grab().toImage(); }
    QRect CellRect(TdxTreeListNode* node, int column) const {
        return tree->visualRect(tree->ListModel()->IndexOf(node, column));
    }

    vcl::TFormPtr<vcl::TForm> form;
    TdxTreeList* grid;
    std::unique_ptr<qtui::TFormView> view;
    qtui::TTreeListView* tree = nullptr;
};

TEST_F(CachedGridTest, AChangedValueShowsItsNewTextAndTheOldTextComesBackTheSame) {
    grid->Add()->SetValues(0, rtl::Variant(std::string("0101"))); // the focused row
    TdxTreeListNode* row = grid->Add();
    // The values under test sit in the second row, away from the focused row's own drawing, which
    // could upset the ink count.
    row->SetValues(0, rtl::Variant(std::string("010101001001")));
    row->SetValues(1, rtl::Variant(std::string("1872.90")));
    Show();
    ASSERT_NE(tree, nullptr);
    const QImage first = Shot();
    EXPECT_EQ(Shot(), first); // painted again from the cache
    const QRect total = CellRect(row, 1);
    const int before = InkPixels(first, total);
    ASSERT_GT(before, 0);

    // An empty value must leave no ink at all, which shows that the old layout is not painted
    // again.
    row->SetValues(1, rtl::Variant(std::string("")));
    QApplication::processEvents();
    EXPECT_EQ(InkPixels(Shot(), total), 0);
    // Sixteen characters instead of seven, so the cell must hold more ink than before.
    row->SetValues(1, rtl::Variant(std::string("1111111111872.90")));
    QApplication::processEvents();
    EXPECT_GT(InkPixels(Shot(), total), before);
    row->SetValues(1, rtl::Variant(std::string("1872.90")));
    QApplication::processEvents();
    EXPECT_EQ(Shot(), first);
}

TEST_F(CachedGridTest, ScrollingThroughManyDistinctTextsKeepsTheCacheBounded) {
    // Each row adds two distinct texts, so with an even Limit there are Limit + 400 of them, more
    // than the cache may hold.
    const int rows = static_cast<int>(qtui::TCellTextCache::Limit / 2) + 200;
    for (int i = 0; i < rows; ++i) {
        TdxTreeListNode* row = grid->Add();
        row->SetValues(0, rtl::Variant("code " + std::to_string(i)));
        row->SetValues(1, rtl::Variant(std::to_string(i * 7) + ".00"));
    }
    Show();
    ASSERT_NE(tree, nullptr);
    const QImage top = Shot();
    QScrollBar* bar = tree->verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        // The grab paints the rows now in view, so the bound is tested after each page and not
        // just at the end.
        tree->viewport()->grab();
        ASSERT_LE(tree->TextCache().Size(), qtui::TCellTextCache::Limit);
    }
    // Back at the top, the first rows must look the same whether or not their layouts were kept.
    bar->setValue(0);
    EXPECT_EQ(Shot(), top);
}

} // namespace
