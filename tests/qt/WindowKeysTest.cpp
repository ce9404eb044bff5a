// The bill window in the host's frame as an estimator types into it: the keyboard is in the
// bill grid when the window opens, the host keys (F3, F5) reach the module from the window as
// they do from a script, and undo and redo keep the open branches and the current cell while
// every changed cell shows its new value at once.
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/IoModule.h"
#include "qt/HostFrame.h"
#include "qt/TreeListView.h"
#include "rtl/IniFile.h"
#include "support/BillBuilder.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/KvSplitter.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

#ifdef TALLYRA_HAVE_QTTEST

using testsupport::TBillBuilder;
using treelist::TdxTreeListNode;

class WindowKeysTest : public ::testing::Test {
protected:
    // The standard bill in the frame, with the host document, shown and active.
    void OpenWindow() {
        b.Open(false);
        frame =
            std::make_unique<qtui::THostFrame>(*b.Module().Form, &b.Io(), qtui::THostFrame::TSaveHandler{});
        frame->SetDocument(&b.Document());
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QApplication::processEvents();
        ASSERT_NE(Bill(), nullptr);
    }
    void TearDown() override { frame.reset(); }

    qtui::TTreeListView* Bill() const {
        return dynamic_cast<qtui::TTreeListView*>(frame->View().Peers().WidgetByName("tlBQ"));
    }
    treelist::TdxTreeList& Grid() const { return b.Grid(); }
    int Column(const char* name) const { return Grid().ColumnByName(name)->Index(); }
    TdxTreeListNode* Row(const char* name) const { return b.RowOf(b.ID(name)); }
    QString Shown(const char* name, int column) const {
        return Bill()->ListModel()->data(Bill()->ListModel()->IndexOf(Row(name), column)).toString();
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }
    quantor::TBQMainForm& MainForm() const { return *b.Module().MainForm(); }

    TBillBuilder b;
    std::unique_ptr<qtui::THostFrame> frame;
};

TEST_F(WindowKeysTest, TheBillGridHasTheKeyboardWhenTheWindowOpens) {
    OpenWindow();
    EXPECT_EQ(QApplication::focusWidget(), Bill());
    EXPECT_TRUE(Grid().GridHasFocus());
}

TEST_F(WindowKeysTest, F2F3AndF5ReachTheModuleFromTheWindow) {
    OpenWindow();
    auto* bottom = dynamic_cast<quantor::TKvSplitter*>(MainForm().FindComponent("sptBottom"));
    ASSERT_NE(bottom, nullptr);
    const bool opened = bottom->Opened();
    Key(Qt::Key_F3);
    EXPECT_NE(bottom->Opened(), opened);
    Key(Qt::Key_F3);
    EXPECT_EQ(bottom->Opened(), opened);

    // F2 is the characteristics pane's (the item "<<特征描述"), also with the keyboard in the
    // grid: the pane opens once, and no cell editor opens.
    auto* attr = dynamic_cast<quantor::TKvSplitter*>(MainForm().FindComponent("sptAttr"));
    ASSERT_NE(attr, nullptr);
    const bool attrOpened = attr->Opened();
    Key(Qt::Key_F2);
    EXPECT_NE(attr->Opened(), attrOpened);
    EXPECT_FALSE(Grid().Editing());
    EXPECT_EQ(Bill()->CellEditor(), nullptr);
    Key(Qt::Key_F2);
    EXPECT_EQ(attr->Opened(), attrOpened);

    const bool style = MainForm().IsNewStyle();
    Key(Qt::Key_F5);
    EXPECT_NE(MainForm().IsNewStyle(), style);
    // Once per press: the key is not also taken as the window's own shortcut.
    Key(Qt::Key_F5);
    EXPECT_EQ(MainForm().IsNewStyle(), style);
}

TEST_F(WindowKeysTest, UndoAndRedoKeepOpenBranchesAndTheCurrentCellAndShowTheNewValue) {
    OpenWindow();
    Grid().FullExpand();
    QApplication::processEvents();
    const int quantity = Column("tlcBQQuantity");
    Grid().SetFocusedNode(Row("B2"));
    Grid().SetFocusedColumnIndex(quantity);
    QApplication::processEvents();
    Bill()->setFocus();
    const QString before = Shown("B2", quantity);
    for (const char c : std::string("42"))
        QTest::keyClick(QApplication::focusWidget(), c);
    Key(Qt::Key_Tab); // written; Enter would go on to add a row
    Grid().SetFocusedColumnIndex(quantity);
    QApplication::processEvents();
    ASSERT_EQ(Shown("B2", quantity).toDouble(), 42.0);
    const int scroll = Bill()->verticalScrollBar()->value();
    std::vector<int> widths;
    for (int i = 0; i < Bill()->header()->count(); ++i)
        widths.push_back(Bill()->header()->sectionSize(i));

    const auto kept = [&](const char* when) {
        EXPECT_TRUE(Row("D1")->Expanded()) << when;
        EXPECT_TRUE(Row("D2")->Expanded()) << when;
        // The view shows what the grid holds.
        for (const char* name : {"root", "D1", "D2"})
            EXPECT_TRUE(Bill()->isExpanded(Bill()->ListModel()->IndexOf(Row(name)))) << when << " " << name;
        EXPECT_EQ(Grid().FocusedNode(), Row("B2")) << when;
        EXPECT_EQ(Grid().FocusedColumnIndex(), quantity) << when;
        EXPECT_EQ(Bill()->currentIndex(), Bill()->ListModel()->IndexOf(Row("B2"), quantity)) << when;
        EXPECT_EQ(Bill()->verticalScrollBar()->value(), scroll) << when;
        for (int i = 0; i < Bill()->header()->count(); ++i)
            EXPECT_EQ(Bill()->header()->sectionSize(i), widths[static_cast<std::size_t>(i)])
                << when << " column " << i;
    };
    ASSERT_TRUE(frame->Undo());
    QApplication::processEvents();
    kept("after the undo");
    EXPECT_EQ(Shown("B2", quantity), before);

    ASSERT_TRUE(frame->Redo());
    QApplication::processEvents();
    kept("after the redo");
    EXPECT_EQ(Shown("B2", quantity).toDouble(), 42.0);
}

TEST_F(WindowKeysTest, TheTitleMarksAProjectChangedSinceTheLastSave) {
    OpenWindow();
    EXPECT_FALSE(frame->isWindowModified());
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("[*]")));
    const int quantity = Column("tlcBQQuantity");
    Grid().SetFocusedNode(Row("B2"));
    Grid().SetFocusedColumnIndex(quantity);
    QApplication::processEvents();
    for (const char c : std::string("7"))
        QTest::keyClick(QApplication::focusWidget(), c);
    Key(Qt::Key_Tab);
    EXPECT_TRUE(frame->isWindowModified());
    ASSERT_TRUE(frame->SaveProject());
    EXPECT_FALSE(frame->isWindowModified());
    // An undo after the save changes the project again.
    ASSERT_TRUE(frame->Undo());
    EXPECT_TRUE(frame->isWindowModified());
}

TEST_F(WindowKeysTest, TheFeeMethodColumnShowsMethodNamesNeverABareID) {
    OpenWindow();
    int unlisted = 0;
    for (treelist::TdxTreeList* grid : {&b.Grid(), &b.Detail()}) {
        grid->FullExpand();
        const int column =
            grid->ColumnByName(grid == &b.Grid() ? "tlcBqCostCalcID" : "tlcRationCostCalcID")->Index();
        auto* methods = grid->ColumnAs<treelist::TdxTreeListImageColumn>(column);
        ASSERT_NE(methods, nullptr);
        for (TdxTreeListNode* row = grid->TopNode(); row; row = row->GetNext()) {
            const std::string shown = grid->DrawCell(row, methods).Text;
            const std::string id = row->Strings(column);
            if (!id.empty() && methods->IndexOfValue(id) < 0) {
                ++unlisted; // 0: no method chosen
                EXPECT_EQ(shown, "") << "the ID " << id << " is shown";
            } else if (!shown.empty()) {
                EXPECT_GE(methods->Descriptions.IndexOf(shown), 0)
                    << "\"" << shown << "\" is no method's name";
            }
        }
    }
    EXPECT_GT(unlisted, 0);
}

TEST_F(WindowKeysTest, AColumnWidthTheUserGivesIsKeptInTheUsersStoreForTheNextOpen) {
    OpenWindow();
    rtl::TMemIniFile store;
    frame->SetUserStore(&store);
    const int name = Column("tlcBQName");
    // A width given by the window's layout is not the user's.
    Bill()->header()->resizeSection(name, 250);
    EXPECT_EQ(store.ReadInteger(qtui::THostFrame::ColumnWidthSection, "tlBQ.tlcBQName", 0), 0);
    // The user drags the column's right edge 83 pixels to the right.
    QWidget* header = Bill()->header()->viewport();
    const int edge =
        Bill()->header()->sectionViewportPosition(name) + Bill()->header()->sectionSize(name) - 1;
    const int y = Bill()->header()->height() / 2;
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 83, y), header->mapToGlobal(QPointF(edge + 83, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &move);
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(edge + 83, y));
    EXPECT_EQ(Bill()->header()->sectionSize(name), 333);
    EXPECT_EQ(store.ReadInteger(qtui::THostFrame::ColumnWidthSection, "tlBQ.tlcBQName", 0), 333);
    // Only the dragged column: not the stretched last one, which gave way.
    EXPECT_EQ(store.ReadSection(qtui::THostFrame::ColumnWidthSection).size(), 1U);

    // The next window over the same store opens with that width.
    frame.reset();
    frame = std::make_unique<qtui::THostFrame>(*b.Module().Form, &b.Io(), qtui::THostFrame::TSaveHandler{});
    frame->SetUserStore(&store);
    frame->show();
    QApplication::processEvents();
    EXPECT_EQ(Grid().Columns(name)->Width(), 333);
    EXPECT_EQ(Bill()->header()->sectionSize(name), 333);
}

#endif

} // namespace
