// The host's frame around a small window with one grid: what its save and undo do to a cell
// being edited, its size passed on to the window it frames, and the run of the window until
// it is closed.
#include "qt/HostFrame.h"
#include "QtTestApp.h"
#include "qt/ProjectWindow.h"
#include "qt/TreeListView.h"
#include "support/TempDir.h"
#include "treelist/DxTreeList.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTimer>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts a frame around a 400 by 200 form holding one client-aligned grid with one column and one
// row, then checks what reaches the form, the grid and the save callback. The first two tests
// build the frame as a local on the fixture's form, so it is destroyed before the form it refers
// to. The last test hands the same form to RunProjectWindow instead. The keyboard test needs Qt's
// test library and is compiled only with it.
class HostFrameTest : public ::testing::Test {
protected:
    HostFrameTest() : form(vcl::MakeForm<vcl::TForm>()) {
        form->SetBounds(0, 0, 400, 200);
        form->SetCaption("清单");
        grid = vcl::Make<treelist::TdxTreeList>(form.get());
        grid->SetParent(form.get());
        grid->SetAlign(vcl::alClient);
        grid->CreateColumn("qty")->SetCaption("工程量");
        row = grid->Add();
    }

    vcl::TFormPtr<vcl::TForm> form;
    treelist::TdxTreeList* grid;
    treelist::TdxTreeListNode* row;
};

#ifdef TALLYRA_HAVE_QTTEST
TEST_F(HostFrameTest, SaveWritesAnOpenCellEditorFirstAndUndoDropsIt) {
    // The marker tells a callback that never ran from one that found the cell empty.
    std::string atSave = "<not saved>";
    qtui::THostFrame frame(*form, nullptr, [&](std::string&) {
        atSave = row->Strings(0);
        return true;
    });
    frame.show();
    auto* view = dynamic_cast<qtui::TTreeListView*>(frame.View().WidgetOf(grid));
    ASSERT_NE(view, nullptr);
    // No Enter key is sent, so the text is still in the open editor when this returns. ASSERT_NE
    // leaves only the lambda, not the test.
    auto type = [&](const char* text) {
        const QModelIndex cell = view->ListModel()->IndexOf(row, 0);
        view->setCurrentIndex(cell);
        view->edit(cell);
        QWidget* editor = view->CellEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
    };

    type("12");
    frame.SaveAction()->trigger();
    EXPECT_EQ(atSave, "12");
    EXPECT_EQ(view->CellEditor(), nullptr);
    EXPECT_FALSE(grid->Editing());

    // The cell holds 12 by now and 99 exists only in the editor, so Undo has to leave 12.
    type("99");
    frame.Undo();
    EXPECT_EQ(row->Strings(0), "12");
    EXPECT_EQ(view->CellEditor(), nullptr);
    EXPECT_FALSE(grid->Editing());
}
#endif

TEST_F(HostFrameTest, TheFrameIsTheWindowsSizeAndPassesItsResizeOn) {
    qtui::THostFrame frame(*form, nullptr, {});
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("清单"));
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(frame.View().size(), QSize(400, 200));
    frame.resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(form->Width(), 700);
    // Compared with the view's height and not with 500, because the frame may keep part of its
    // height for itself.
    EXPECT_EQ(form->Height(), frame.View().height());
    EXPECT_GT(form->Height(), 400);
    EXPECT_EQ(grid->Width(), 700); // the window's own layout followed
}

TEST_F(HostFrameTest, TheWindowRunsUntilClosedAndSavesOrOnlyRendersAScreenshot) {
    int saves = 0;
    qtui::TProjectWindowRequest request;
    request.Window = form.get();
    request.Save = [&](std::string&) {
        ++saves;
        return true;
    };
    // The user closes the window once it is up.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<qtui::THostFrame*>(w) && w->isVisible()) w->close();
    });
    std::string error;
    EXPECT_EQ(qtui::RunProjectWindow(request, error), 0) << error;
    EXPECT_EQ(saves, 1);

    testsupport::TempDir dir;
    // With a screenshot file set, no close is queued, and the count of saves stays at 1.
    request.ScreenshotFile = dir.File("window.png");
    EXPECT_EQ(qtui::RunProjectWindow(request, error), 0) << error;
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(QImage(QString::fromStdString(request.ScreenshotFile)).isNull());

    request.Window = nullptr;
    EXPECT_EQ(qtui::RunProjectWindow(request, error), 1);
    EXPECT_FALSE(error.empty());
}

} // namespace
