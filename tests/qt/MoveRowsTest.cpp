// Moving rows in the host's window: the edit menu's move items, enabled by the module's move
// flags, and rows dragged with the mouse within a grid and from the lower list to the bill.
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "qt/HostFrame.h"
#include "qt/TreeListView.h"
#include "support/BillBuilder.h"
#include "treelist/DxTreeList.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

#ifdef TALLYRA_HAVE_QTTEST

using testsupport::TBillBuilder;

long long Cents(double amount) {
    return std::llround(amount * 100);
}

class MoveRowsTest : public ::testing::Test {
protected:
    // The standard bill in the frame, shown and active, the bill grid focused.
    void OpenWindow(bool twoGrid) {
        b.Open(twoGrid);
        frame =
            std::make_unique<qtui::THostFrame>(*b.Module().Form, &b.Io(), qtui::THostFrame::TSaveHandler{});
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        ASSERT_NE(View("tlBQ"), nullptr);
        View("tlBQ")->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { frame.reset(); }

    qtui::TTreeListView* View(const char* name) const {
        return dynamic_cast<qtui::TTreeListView*>(frame->View().Peers().WidgetByName(name));
    }
    qtui::TTreeListView* ViewOf(const std::string& name) const {
        treelist::TdxTreeListNode* row = b.RowOf(b.ID(name));
        return row && row->Owner() == &b.Detail() && &b.Detail() != &b.Grid() ? View("tlRation")
                                                                              : View("tlBQ");
    }
    // A point inside the row of a seeded item, in its view's viewport, clear of the tree's
    // branch marks: in the first shown column after the tree column.
    QPoint RowPoint(const std::string& name) const {
        qtui::TTreeListView* view = ViewOf(name);
        const QModelIndex row = view->ListModel()->IndexOf(b.RowOf(b.ID(name)));
        EXPECT_TRUE(row.isValid()) << name;
        QHeaderView* header = view->header();
        for (int visual = 1; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (view->isColumnHidden(column)) continue;
            const QRect cell = view->visualRect(row.siblingAtColumn(column));
            if (cell.width() < 8 || cell.left() + 4 >= view->viewport()->width()) continue;
            return QPoint(cell.left() + 4, cell.center().y());
        }
        ADD_FAILURE() << "no cell of " << name << " on screen";
        return {};
    }
    void Click(const std::string& name) {
        QTest::mouseClick(ViewOf(name)->viewport(), Qt::LeftButton, {}, RowPoint(name));
        QApplication::processEvents();
        ASSERT_EQ(ViewOf(name)->Grid()->FocusedNode(), b.RowOf(b.ID(name))) << name;
    }
    // Presses on the row of `from`, moves past the start distance, onto the row of `onto`
    // (in whichever view shows it) and releases there; the source view has the mouse all along.
    // With `escape`, Escape is pressed before the release.
    void Drag(const std::string& from, const std::string& onto, Qt::KeyboardModifiers keys = {},
              bool escape = false) {
        QWidget* source = ViewOf(from)->viewport();
        const QPoint start = RowPoint(from);
        QTest::mousePress(source, Qt::LeftButton, {}, start);
        QTest::mouseMove(source, start + QPoint(QApplication::startDragDistance() + 2, 0));
        const QPoint end = source->mapFromGlobal(ViewOf(onto)->viewport()->mapToGlobal(RowPoint(onto)));
        QTest::mouseMove(source, end);
        if (escape) QTest::keyClick(ViewOf(from), Qt::Key_Escape);
        QTest::mouseRelease(source, Qt::LeftButton, keys, end);
        QApplication::processEvents();
    }
    // The items the view shows under a seeded item's row, in order, by name.
    std::vector<std::string> ShownChildren(const std::string& parent) const {
        qtui::TTreeListView* view = ViewOf(parent);
        qtui::TTreeListModel* model = view->ListModel();
        const QModelIndex index = model->IndexOf(b.RowOf(b.ID(parent)));
        std::vector<std::string> names;
        for (int r = 0; r < model->rowCount(index); ++r) {
            treelist::TdxTreeListNode* node = model->NodeOf(model->index(r, 0, index));
            std::string shown = "?";
            for (const auto& [name, id] : b.Names())
                if (b.RowOf(id) == node) shown = name;
            names.push_back(shown);
        }
        return names;
    }
    std::string ParentOf(const std::string& name) { return b.Items().LoadItem(b.ID(name))->ParentID; }
    long long TotalOf(const std::string& name) const { return Cents(b.Item(b.ID(name))->Total); }

    TBillBuilder b;
    std::unique_ptr<qtui::THostFrame> frame;
};

TEST_F(MoveRowsTest, TheMoveItemsFollowTheFocusedRowsFlags) {
    OpenWindow(false);
    struct Case {
        const char* Row;
        int Flags; // bit 0 up, 1 down, 2 promote, 3 demote
    };
    const Case cases[] = {
        {"B1", 2 | 4}, // the first bill item: not up, not under a bill item
        {"B2", 1 | 2 | 4},
        {"D2", 1 | 8}, // the last division: not down, under the division before it
        {"root", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        Click(c.Row);
        for (int kind = 0; kind < 4; ++kind)
            EXPECT_EQ(frame->MoveAction(kind)->isEnabled(), (c.Flags & (1 << kind)) != 0) << "kind " << kind;
    }
    // A disabled item does nothing, through its shortcut neither.
    Click("B1");
    const std::string caption = b.Io().UndoCaption();
    QTest::keyClick(View("tlBQ"), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FALSE(frame->Move(0));
    EXPECT_EQ(ShownChildren("D1"), (std::vector<std::string>{"B1", "B2", "X1"}));
    EXPECT_EQ(b.Io().UndoCaption(), caption);
}

TEST_F(MoveRowsTest, DownMovesTheRowTheGridShowsItAndUndoPutsItBack) {
    OpenWindow(false);
    Click("B1");
    ASSERT_TRUE(frame->MoveAction(1)->isEnabled());
    frame->MoveAction(1)->trigger();
    EXPECT_EQ(ShownChildren("D1"), (std::vector<std::string>{"B2", "B1", "X1"}));
    EXPECT_EQ(View("tlBQ")->Grid()->FocusedNode(), b.RowOf(b.ID("B1")));
    // The new place's flags: B1 may now move up.
    EXPECT_TRUE(frame->MoveAction(0)->isEnabled());
    EXPECT_TRUE(frame->UndoAction()->isEnabled());
    EXPECT_EQ(frame->UndoAction()->text().toStdString(), "撤销 分部分项 - 节点下移");

    frame->UndoAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ShownChildren("D1"), (std::vector<std::string>{"B1", "B2", "X1"}));
    EXPECT_TRUE(frame->RedoAction()->isEnabled());
    EXPECT_FALSE(frame->MoveAction(0)->isEnabled()) << "B1 is the first bill item again";

    // The shortcut moves it as the item does.
    Click("B1");
    QTest::keyClick(View("tlBQ"), Qt::Key_Down, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(ShownChildren("D1"), (std::vector<std::string>{"B2", "B1", "X1"}));
}

TEST_F(MoveRowsTest, ANormItemDraggedFromTheLowerListOntoAnotherBillItemTakesItsTotalAlong) {
    OpenWindow(true);
    Click("B2");
    ASSERT_EQ(ViewOf("N2"), View("tlRation")) << "N2 shows in the lower list of B2";
    const long long norm = TotalOf("N2");
    const long long b1 = TotalOf("B1");
    const long long b2 = TotalOf("B2");
    ASSERT_GT(norm, 0);

    Drag("N2", "B1");
    EXPECT_EQ(ParentOf("N2"), b.ID("B1"));
    EXPECT_EQ(frame->UndoAction()->text().toStdString(), "撤销 分部分项 - 拖动");
    // B1 priced with N2 as well (its unit price is rounded, so not exactly the sum), B2, left
    // without norm items, at nothing; the figures are those a whole recalculation gives.
    EXPECT_GT(TotalOf("B1"), b1);
    EXPECT_EQ(TotalOf("B2"), b2 - norm);
    EXPECT_EQ(TotalOf("B2"), 0);
    const long long after[] = {TotalOf("B1"), TotalOf("B2"), TotalOf("root")};
    ASSERT_TRUE(b.Module().Recalculate(false, false, false));
    EXPECT_EQ(TotalOf("B1"), after[0]);
    EXPECT_EQ(TotalOf("B2"), after[1]);
    EXPECT_EQ(TotalOf("root"), after[2]);
    EXPECT_NE(TotalOf("root"), 0);
    // The bill grid shows B1's new total.
    qtui::TTreeListView* bill = View("tlBQ");
    const treelist::TdxTreeListColumn* total = bill->Grid()->ColumnByName("tlcBQTotal");
    ASSERT_NE(total, nullptr);
    QString shown =
        bill->ListModel()->data(bill->ListModel()->IndexOf(b.RowOf(b.ID("B1")), total->Index())).toString();
    EXPECT_EQ(Cents(shown.remove(QLatin1Char(',')).toDouble()), after[0]) << shown.toStdString();
}

TEST_F(MoveRowsTest, ADropTheModuleRefusesOrACancelledDragChangesNothing) {
    OpenWindow(false);
    struct Case {
        const char* Name;
        const char* Row;
        const char* Onto;
        bool Escape;
    };
    const Case cases[] = {
        {"onto its own descendant", "D1", "B1", false},
        {"onto its own parent", "B2", "D1", false},
        {"the project root", "root", "D2", false},
        {"a drag that would land, cancelled by Escape", "D2", "D1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string parent = ParentOf(c.Row);
        const std::vector<std::string> shown = ShownChildren("root");
        const std::string caption = b.Io().UndoCaption();
        Drag(c.Row, c.Onto, {}, c.Escape);
        EXPECT_EQ(ParentOf(c.Row), parent);
        EXPECT_EQ(ShownChildren("root"), shown);
        EXPECT_EQ(ShownChildren("D1"), (std::vector<std::string>{"B1", "B2", "X1"}));
        EXPECT_EQ(b.Io().UndoCaption(), caption);
        EXPECT_FALSE(View("tlBQ")->Grid()->Dragging());
    }
}

TEST_F(MoveRowsTest, CtrlDropsADivisionIntoTheDivisionInsteadOfBeforeIt) {
    OpenWindow(false);
    struct Case {
        const char* Name;
        Qt::KeyboardModifiers Keys;
        const char* Parent;
    };
    const Case cases[] = {
        {"plain: before D1, under the root", {}, "root"},
        {"Ctrl: into D1", Qt::ControlModifier, "D1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Drag("D2", "D1", c.Keys);
        EXPECT_EQ(ParentOf("D2"), b.ID(c.Parent));
        EXPECT_EQ(frame->UndoAction()->text().toStdString(), "撤销 分部分项 - 拖动");
        ASSERT_TRUE(frame->Undo());
        EXPECT_EQ(ParentOf("D2"), b.ID("root"));
        EXPECT_EQ(ShownChildren("root"), (std::vector<std::string>{"D1", "D2"}));
    }
}

#endif

} // namespace
