// Flag cells as the window shows them: a check box in place of the words "True" and "False",
// both in a check column and in a wrapper column that edits a check column on some rows only
// (as the price-lock column does on bill items); a click on the box toggles the flag.
#include "QtTestApp.h"
#include "qt/FormView.h"
#include "qt/TreeListModel.h"
#include "qt/TreeListView.h"
#include "treelist/DxTreeList.h"

#include <QApplication>
#include <QImage>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <string>

#ifdef TALLYRA_HAVE_QTTEST

namespace {

using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

class CheckCellsTest : public ::testing::Test {
protected:
    CheckCellsTest() : form(vcl::MakeForm<vcl::TForm>()) {
        form->SetBounds(0, 0, 520, 200);
        grid = vcl::Make<TdxTreeList>(form.get());
        grid->SetParent(form.get());
        grid->SetAlign(vcl::alClient);
        grid->ShowGrid = false;
        grid->CreateColumn("code")->SetCaption("编码");
        mark = grid->CreateColumn<treelist::TdxTreeListCheckColumn>("mark");
        mark->SetCaption("降效");
        shown = grid->CreateColumn<treelist::TdxTreeListWrapperColumn>("shown");
        shown->SetCaption("锁定单价");
        for (auto* c : {grid->Columns(0), grid->Columns(1), grid->Columns(2)})
            c->SetWidth(150);
        bill = grid->Add();
        bill->SetValues(0, rtl::Variant(std::string("010101001001")));
        bill->SetValues(mark->Index(), rtl::Variant(true));
        bill->SetValues(shown->Index(), rtl::Variant(false));
        direct = grid->Add();
        direct->SetValues(0, rtl::Variant(std::string("010101002001")));
        direct->SetValues(mark->Index(), rtl::Variant(false));
        direct->SetValues(shown->Index(), rtl::Variant(true));
        // Only the first row's price lock is edited, through the hidden check column.
        lock = grid->CreateColumn<treelist::TdxTreeListCheckColumn>("lock");
        lock->SetVisible(false);
        shown->OnGetReferenceColumn = [this](treelist::TdxTreeListWrapperColumn*, TdxTreeListNode* row,
                                             treelist::TdxTreeListColumn*& editor) {
            if (row == bill) editor = lock;
        };
        lock->OnToggleClick = [this](treelist::TdxTreeListCheckColumn*, const std::string& text, bool) {
            toggled += text + ";";
        };
        view = std::make_unique<qtui::TFormView>(*form);
        view->show();
        tree = dynamic_cast<qtui::TTreeListView*>(view->WidgetOf(grid));
        QApplication::processEvents();
    }
    ~CheckCellsTest() override {
        view.reset();
        form.reset();
    }

    QRect CellRect(TdxTreeListNode* node, int column) const {
        return tree->visualRect(tree->ListModel()->IndexOf(node, column));
    }
    // Dark pixels of a band of the cell: the left third, where a left-aligned word would be,
    // or the middle, where the box is.
    static int DarkPixels(const QImage& image, const QRect& band) {
        int dark = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (QColor(image.pixel(x, y)).lightness() < 96) ++dark;
        return dark;
    }
    static QRect LeftThird(const QRect& cell) { return cell.adjusted(1, 1, -cell.width() * 2 / 3, -1); }
    static QRect Middle(const QRect& cell) {
        return QRect(cell.center().x() - 5, cell.center().y() - 5, 11, 11);
    }

    vcl::TFormPtr<vcl::TForm> form;
    TdxTreeList* grid;
    treelist::TdxTreeListCheckColumn* mark;
    treelist::TdxTreeListCheckColumn* lock;
    treelist::TdxTreeListWrapperColumn* shown;
    TdxTreeListNode* bill;
    TdxTreeListNode* direct;
    std::unique_ptr<qtui::TFormView> view;
    qtui::TTreeListView* tree = nullptr;
    std::string toggled;
};

TEST_F(CheckCellsTest, FlagsShowAsCheckBoxesWithoutTheirWords) {
    ASSERT_NE(tree, nullptr);
    qtui::TTreeListModel* model = tree->ListModel();
    struct Case {
        TdxTreeListNode* row;
        int column;
        bool checked;
    };
    const Case cases[] = {{bill, 1, true}, {direct, 1, false}, {bill, 2, false}, {direct, 2, true}};
    const QImage shot = tree->viewport()->grab().toImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column * 10 + (c.row == bill ? 0 : 1));
        const QModelIndex index = model->IndexOf(c.row, c.column);
        EXPECT_EQ(model->data(index, Qt::CheckStateRole).toInt(), c.checked ? Qt::Checked : Qt::Unchecked);
        const QRect cell = CellRect(c.row, c.column);
        ASSERT_TRUE(shot.rect().contains(cell));
        EXPECT_EQ(DarkPixels(shot, LeftThird(cell)), 0); // no "True" or "False"
        if (c.checked)
            EXPECT_GT(DarkPixels(shot, Middle(cell)), 4); // the tick
        else
            EXPECT_LT(DarkPixels(shot, Middle(cell)), 4);
    }
    // A text column is still drawn as text.
    EXPECT_GT(DarkPixels(shot, LeftThird(CellRect(bill, 0))), 0);
    EXPECT_FALSE(model->data(model->IndexOf(bill, 0), Qt::CheckStateRole).isValid());
}

TEST_F(CheckCellsTest, AClickOnAWrappedBoxTogglesTheFlagItEdits) {
    ASSERT_NE(tree, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(bill, 2).center());
    QApplication::processEvents();
    EXPECT_EQ(toggled, "True;");
    EXPECT_EQ(bill->Strings(shown->Index()), "True");
    // The row whose flag nothing edits keeps it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(direct, 2).center());
    QApplication::processEvents();
    EXPECT_EQ(toggled, "True;");
    EXPECT_EQ(direct->Strings(shown->Index()), "True");
    EXPECT_FALSE(grid->Editing());
}

} // namespace

#endif
