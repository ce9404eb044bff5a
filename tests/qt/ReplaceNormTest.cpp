// Replacing a norm item in the host's window: another library code typed over its code cell
// and Enter pressed, the keep question answered for a norm item with a main material, and
// the replacement undone. Direct entry, the price lock and a new main material from the
// popup menu as Qt shows it.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "qt/HostFrame.h"
#include "qt/TreeListView.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

#ifdef TALLYRA_HAVE_QTTEST

class ReplaceNormTest : public qttest::TBillWindowTest {
protected:
    void SetUp() override {
        OpenWindow();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        view = dynamic_cast<qtui::TTreeListView*>(frame->View().Peers().WidgetByName("tlBQ"));
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
    }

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

// The popup menu as the window fills it for the grid of a seeded row; the action of Caption,
// in the menu or in its submenu Submenu (opened as the user opens it).
class PopupCommandsTest : public ReplaceNormTest {
protected:
    QAction* Action(const std::string& row, const std::string& Caption, const std::string& Submenu = {}) {
        if (!b.Click(b.ID(row))) return nullptr;
        qttest::FillBillPopup(b, *frame, menu, b.RowOf(b.ID(row))->Owner());
        return qttest::FindAction(menu, Caption, {Submenu});
    }
};

TEST_F(PopupCommandsTest, DirectEntryPriceLockAndAMainMaterialFromThePopupMenu) {
    QAction* lock = Action("B1", "锁定清单单价");
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(lock->isEnabled());
    lock->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Items().LoadItem(b.ID("B1"))->SubType, iodata::stPriceLocked);

    QAction* direct = Action("N2", "设置成直接输入条目");
    ASSERT_NE(direct, nullptr);
    ASSERT_TRUE(direct->isEnabled());
    b.Dialogs().QueueAnswer(common::mrYes);
    direct->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(b.Items().LoadItem(b.ID("N2"))->DirectFlag);

    QAction* back = Action("N2", "设置成普通条目");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isEnabled() && back->isVisible());
    back->trigger();
    QApplication::processEvents();
    const auto n2 = b.Items().LoadItem(b.ID("N2"));
    EXPECT_FALSE(n2->DirectFlag);
    EXPECT_EQ(n2->Code, "A1-2"); // refilled from its library code

    // A main material as a resource row of its own after the norm item.
    quantor::TBQTreeMan& man = b.Man();
    man.MainResAsChild = false;
    man.OnCreateResItem = [](iodata::TBQItemTable* table, const std::string& code, iodata::TResourceRec& rec,
                             const std::string& parentID, int seq, double quantity,
                             std::unique_ptr<iodata::TBQItem>& item) {
        item = table->NewItem();
        item->Kind = quantor::ikResource;
        item->Code = item->LibCode = code;
        item->Name = rec.Name;
        item->Unit = rec.Unit;
        item->ParentID = parentID;
        item->Seq = seq;
        item->Quantity = quantity;
    };
    const std::size_t children = man.Tree->FindNode(b.ID("B2"))->Count();
    QAction* material = Action("N2", "插入主材", "插入");
    ASSERT_NE(material, nullptr);
    ASSERT_TRUE(material->isEnabled());
    material->trigger();
    QApplication::processEvents();
    EXPECT_EQ(man.Tree->FindNode(b.ID("B2"))->Count(), children + 1);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 插入主材");
}

#endif

} // namespace
