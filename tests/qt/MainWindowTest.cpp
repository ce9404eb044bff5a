// The module's main window on a project made by "tallyra new", inside the host's frame:
// rendered offscreen, clicked, and driven through the frame's project and edit menus.
#include "QtHostWindow.h"
#include "QtTestApp.h"
#include "TallyraRun.h"
#include "common/ScriptedDialogService.h"
#include "contract/IntfBQ.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "qt/HostFrame.h"
#include "qt/TreeListView.h"
#include "rtl/IniFile.h"
#include "support/HostHarness.h"
#include "support/TempDir.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QToolButton>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr const char* RootCaption = "单位工程";

// Distinct colours of an image, counted up to `limit`.
int DistinctColours(const QImage& image, int limit = 64) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            seen.insert(image.pixel(x, y));
            if (static_cast<int>(seen.size()) >= limit) return limit;
        }
    return static_cast<int>(seen.size());
}

// Pixels inside r much darker than white: the strokes of text.
int InkPixels(const QImage& image, const QRect& r) {
    int ink = 0;
    const QRect inside = r.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110) ++ink;
    return ink;
}

class MainWindowTest : public qttest::THostWindowTest {
protected:
    void SetUp() override { MakeProject("new sample.qdb", "sample.qdb"); }

    qtui::TTreeListView* BillGrid() const {
        return dynamic_cast<qtui::TTreeListView*>(frame->View().Peers().WidgetByName("tlBQ"));
    }
    int ColumnIndex(const char* name) const {
        treelist::TdxTreeListColumn* column = BillGrid()->Grid()->ColumnByName(name);
        return column ? column->Index() : -1;
    }
    QToolButton* ToolButton(const char* name) const { return frame->findChild<QToolButton*>(name); }
    template <typename T> T* Component(const char* name) const {
        return dynamic_cast<T*>(harness.Module()->Form->FindComponent(name));
    }
    iodata::TBQItemTable& Items() { return *io.GetIoTable<iodata::TBQItemTable>(); }
    std::string RootID() const {
        const iodata::TIoMemTreeEx* tree = harness.Module()->GetMemTree();
        return tree && tree->Top(0) ? tree->Top(0)->ID() : std::string();
    }
};

TEST_F(MainWindowTest, TheRenderedWindowShowsTheGridWithTheProjectRoot) {
    OpenWindow();
    const std::string file = dir.File("window.png");
    ASSERT_TRUE(frame->SaveScreenshot(file));
    const QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), frame->size());
    EXPECT_GE(image.width(), 1000); // the window's designed width
    EXPECT_GE(DistinctColours(image), 32) << "the window looks blank";

    // The grid's first row is the project root with its caption in the code column...
    qtui::TTreeListView* grid = BillGrid();
    ASSERT_NE(grid, nullptr);
    const int code = ColumnIndex("tlcBQCode");
    ASSERT_GE(code, 0);
    const QModelIndex cell = grid->ListModel()->index(0, code);
    EXPECT_EQ(grid->ListModel()->data(cell).toString(), QString::fromUtf8(RootCaption));
    // ...and that cell is on screen with text drawn in it, while the cell below is empty.
    const QRect rect = grid->visualRect(cell);
    ASSERT_TRUE(grid->viewport()->rect().intersects(rect));
    const QRect shown(grid->viewport()->mapTo(frame.get(), rect.topLeft()), rect.size());
    EXPECT_GT(InkPixels(image, shown.adjusted(2, 2, -2, -2)), 20);
    EXPECT_EQ(InkPixels(image, shown.translated(0, rect.height() + 2).adjusted(2, 2, -2, -2)), 0);
    if (const char* keep = std::getenv("TALLYRA_KEEP_PNG")) QImage(image).save(QString::fromUtf8(keep));
}

TEST_F(MainWindowTest, AToolbarClickReachesTheWindowsHandler) {
    OpenWindow();
    // Each of these toolbar items changes its own caption in the window's click handler.
    for (const char* name : {"btnBQAttr", "btnRatDetail"}) {
        SCOPED_TRACE(name);
        auto* item = Component<tbx::TTBCustomItem>(name);
        ASSERT_NE(item, nullptr);
        const std::string before = item->Caption();
        QToolButton* button = ToolButton(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), before);
        button->click();
        QApplication::processEvents();
        EXPECT_NE(item->Caption(), before);
        // The toolbar shows the new caption.
        button = ToolButton(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), item->Caption());
    }
}

TEST_F(MainWindowTest, UndoAndRedoItemsShowAndPerformTheHistorysSteps) {
    OpenWindow();
    EXPECT_FALSE(frame->UndoAction()->isEnabled());
    EXPECT_FALSE(frame->RedoAction()->isEnabled());
    EXPECT_EQ(frame->UndoAction()->text(), QStringLiteral("撤销"));

    const std::string caption = "分部分项 - 修改名称";
    const std::string id = RootID();
    ASSERT_FALSE(id.empty());
    {
        ASSERT_TRUE(io.BeginUndo(nullptr, 120, caption));
        auto root = Items().LoadItem(id);
        ASSERT_NE(root, nullptr);
        root->Name = "土建工程";
        ASSERT_TRUE(root->Save());
        ASSERT_TRUE(io.EndUndo());
    }
    // Opening the edit menu reads the history.
    emit frame->EditMenu()->aboutToShow();
    EXPECT_TRUE(frame->UndoAction()->isEnabled());
    EXPECT_EQ(frame->UndoAction()->text().toStdString(), "撤销 " + caption);
    EXPECT_FALSE(frame->RedoAction()->isEnabled());

    frame->UndoAction()->trigger();
    EXPECT_EQ(Items().LoadItem(id)->Name, "");
    EXPECT_FALSE(frame->UndoAction()->isEnabled());
    EXPECT_TRUE(frame->RedoAction()->isEnabled());
    EXPECT_EQ(frame->RedoAction()->text().toStdString(), "重做 " + caption);

    frame->RedoAction()->trigger();
    EXPECT_EQ(Items().LoadItem(id)->Name, "土建工程");
    EXPECT_TRUE(frame->UndoAction()->isEnabled());
    EXPECT_FALSE(frame->RedoAction()->isEnabled());
}

TEST_F(MainWindowTest, ClosingSavesAndAFailedSaveAsksBeforeClosing) {
    struct Case {
        const char* Name;
        bool SaveWorks;
        int Answer; // to "close anyway?" (0: not asked)
        bool Closes;
    };
    const Case cases[] = {
        {"saved", true, 0, true},
        {"save failed, stay", false, common::mrNo, false},
        {"save failed, close anyway", false, common::mrYes, true},
    };
    int saves = 0;
    bool works = true;
    OpenWindow([&](std::string& error) {
        ++saves;
        if (!works) error = "磁盘已满";
        return works;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        common::TScriptedDialogService dialogs;
        common::TDialogServiceGuard guard(dialogs);
        if (c.Answer) dialogs.QueueAnswer(c.Answer);
        works = c.SaveWorks;
        saves = 0;
        frame->show();
        EXPECT_EQ(frame->close(), c.Closes);
        EXPECT_EQ(frame->isVisible(), !c.Closes);
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(dialogs.Unscripted(), 0);
        if (!c.SaveWorks) {
            ASSERT_EQ(dialogs.Log().size(), 2u);
            EXPECT_EQ(dialogs.Log()[0].Kind, common::TMsgKind::Error);
            EXPECT_EQ(dialogs.Log()[0].Text, "磁盘已满");
            EXPECT_EQ(dialogs.Log()[1].Kind, common::TMsgKind::Query);
        } else {
            EXPECT_TRUE(dialogs.Log().empty());
        }
    }
    // The project menu's save runs the same save.
    works = true;
    saves = 0;
    frame->SaveAction()->trigger();
    EXPECT_EQ(saves, 1);
}

#ifdef TALLYRA_HAVE_QTTEST
// A direct-entry bill item is priced from its own quantity and unit price.
TEST_F(MainWindowTest, AQuantityTypedInTheGridShowsTheRecalculatedTotal) {
    const std::string root = RootID().empty() ? "1" : RootID();
    auto bill = Items().NewItem();
    bill->ParentID = root;
    bill->Kind = 3;
    bill->Seq = 1;
    bill->Code = "010101001001";
    bill->Name = "挖一般土方";
    bill->Unit = "m3";
    bill->Quantity = 2;
    bill->Price = 15;
    bill->Total = 30;
    bill->DirectFlag = true;
    ASSERT_TRUE(bill->Save());
    OpenWindow();
    qtui::TTreeListView* grid = BillGrid();
    ASSERT_NE(grid, nullptr);
    grid->Grid()->FullExpand();
    qtui::TTreeListModel* model = grid->ListModel();
    const QModelIndex rootRow = model->index(0, 0);
    const QModelIndex quantity = model->index(0, ColumnIndex("tlcBQQuantity"), rootRow);
    ASSERT_TRUE(quantity.isValid());
    grid->setCurrentIndex(quantity);
    grid->edit(quantity);
    QWidget* editor = grid->CellEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "4");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The bill row and the root above it show 4 × 15.
    const int total = ColumnIndex("tlcBQTotal");
    for (const QModelIndex& row : {model->index(0, total, rootRow), model->index(0, total)}) {
        const std::string shown = model->data(row).toString().toStdString();
        EXPECT_DOUBLE_EQ(std::atof(shown.c_str()), 60.0) << "shown: \"" << shown << "\"";
    }
}
#endif

} // namespace

// The characteristics pane at the right of the window: its toolbar and its text are drawn, the
// text of the focused bill item shown and typed into.
TEST_F(MainWindowTest, TheCharacteristicsPaneIsDrawnBesideTheGrid) {
    OpenWindow();
    // The pane opens with 特征描述 (F2).
    auto* open = Component<tbx::TTBXItem>("btnBQAttr");
    ASSERT_NE(open, nullptr);
    open->Click();
    QApplication::processEvents();
    // The characteristic list is the page shown first; the text is on the page beside it.
    QWidget* memo = frame->View().Peers().WidgetByName("tlAttr");
    QWidget* bar = frame->View().Peers().WidgetByName("tbAttr");
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(bar, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(memo->isVisibleTo(frame.get()));
    EXPECT_TRUE(bar->isVisibleTo(frame.get()));
    EXPECT_GT(memo->width(), 100);
    EXPECT_GT(memo->height(), 40);
    const std::string file = dir.File("attr.png");
    ASSERT_TRUE(frame->SaveScreenshot(file));
    const QImage image(QString::fromStdString(file));
    const QRect barRect(bar->mapTo(frame.get(), QPoint(0, 0)), bar->size());
    EXPECT_GT(InkPixels(image, barRect), 20) << "the toolbar's captions are drawn";
    EXPECT_GT(memo->mapTo(frame.get(), QPoint(0, 0)).x(), BillGrid()->mapTo(frame.get(), QPoint(0, 0)).x())
        << "the pane stands right of the grid";
}
