// Replacing a norm item in the host's window: another library code typed over its code cell
// and Enter pressed, the keep question answered for a norm item with a main material, and
// the replacement undone.
#include "QtTestApp.h"
#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "qt/HostFrame.h"
#include "qt/TreeListView.h"
#include "support/BillBuilder.h"
#include "tree/BQColumns.h"
#include "treelist/DxTreeList.h"

#include <QApplication>
#include <QLineEdit>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

#ifdef TALLYRA_HAVE_QTTEST

using testsupport::TBillBuilder;

class ReplaceNormTest : public ::testing::Test {
protected:
    void SetUp() override {
        b.Open();
        frame =
            std::make_unique<qtui::THostFrame>(*b.Module().Form, &b.Io(), qtui::THostFrame::TSaveHandler{});
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        view = dynamic_cast<qtui::TTreeListView*>(frame->View().Peers().WidgetByName("tlBQ"));
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { frame.reset(); }

    // The view of the grid that shows a seeded item (the lower list in the two-grid layout).
    qtui::TTreeListView* ViewOf(const std::string& name) const {
        treelist::TdxTreeListNode* row = b.RowOf(b.ID(name));
        const std::string grid = row ? row->Owner()->Name : std::string("tlBQ");
        return dynamic_cast<qtui::TTreeListView*>(frame->View().Peers().WidgetByName(grid.c_str()));
    }
    // Types Code over the code cell of a seeded norm item and presses Enter.
    void TypeCode(const std::string& name, const char* code) {
        ASSERT_TRUE(b.Click(b.ID(name)));
        qtui::TTreeListView* shown = ViewOf(name);
        ASSERT_NE(shown, nullptr);
        const QModelIndex index = shown->ListModel()->IndexOf(b.RowOf(b.ID(name)), quantor::bqcol::Code);
        ASSERT_TRUE(index.isValid());
        shown->setCurrentIndex(index);
        shown->edit(index);
        QApplication::processEvents();
        QWidget* editor = shown->CellEditor();
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line && editor) line = editor->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr) << "the code cell of " << name << " did not open: "
                                 << (editor ? editor->metaObject()->className() : "none");
        line->selectAll();
        QTest::keyClicks(line, code);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }
    QString Shown(const std::string& name) const {
        qtui::TTreeListView* shown = ViewOf(name);
        return shown->ListModel()
            ->data(shown->ListModel()->IndexOf(b.RowOf(b.ID(name)), quantor::bqcol::Code))
            .toString();
    }

    TBillBuilder b;
    std::unique_ptr<qtui::THostFrame> frame;
    qtui::TTreeListView* view = nullptr;
};

TEST_F(ReplaceNormTest, ACodeTypedOverANormItemReplacesItAndUndoBringsItBack) {
    TypeCode("N2", "A1-1");
    EXPECT_EQ(b.Items().LoadItem(b.ID("N2"))->Code, "A1-1");
    EXPECT_EQ(Shown("N2"), QStringLiteral("A1-1"));
    ASSERT_TRUE(b.Io().Undo());
    QApplication::processEvents();
    EXPECT_EQ(Shown("N2"), QStringLiteral("A1-2"));
}

TEST_F(ReplaceNormTest, TheMainMaterialGoesUnlessItIsKept) {
    b.Dialogs().QueueAnswer(common::mrNo); // "是否保留原主材设备？"
    TypeCode("N3", "A5-83");
    EXPECT_EQ(b.Items().LoadItem(b.ID("N3"))->Code, "A5-83");
    EXPECT_EQ(Shown("N3"), QStringLiteral("A5-83"));
    EXPECT_EQ(b.Items().LoadItem(b.ID("M1")), nullptr); // not kept
    EXPECT_EQ(b.Dialogs().PendingAnswers(), 0);
}

#endif

} // namespace
