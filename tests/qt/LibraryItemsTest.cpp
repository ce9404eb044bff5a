// The window's library items from the popup menu as Qt shows it, and the 材设处理 popup frame
// rendered offscreen with an editor docked in it.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "qt/FormView.h"
#include "qt/HostFrame.h"
#include "siblings/Library.h"
#include "siblings/LibraryGuide.h"
#include "suite/ResUsageModule.h"
#include "support/BillBuilder.h"
#include "support/TempDir.h"
#include "tbx/TBX.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/PopupCSCLFrm.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Follows library commands from their start to what they reach: menu actions to the calls logged
// by the bill window's library, and modal forms to the pixels and texts they show. A
// TModalRunnerScope stands in for the user of each form and must exist before the form is opened.
// Its callback renders the form in a TFormView, copies what it finds into locals of the test and
// sets mrCancel. The expectations on those locals come after the opening call, and their starting
// values fail the test if the callback never ran.
class LibraryItemsTest : public qttest::TBillWindowTest {};

TEST_F(LibraryItemsTest, TheSupplyItemsFollowTheFocusedRowAndReachTheLibrary) {
    OpenWindow();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* bill = Action("添加清单到清单库", "添加为系统数据");
    QAction* norm = Action("添加定额到定额库", "添加为系统数据");
    ASSERT_NE(bill, nullptr);
    ASSERT_NE(norm, nullptr);
    EXPECT_TRUE(bill->isEnabled());
    EXPECT_FALSE(norm->isEnabled()) << "a bill item goes to the bill library only";
    // Emptied right before the trigger, so that comparing the whole list also proves there was
    // exactly one call.
    b.Library().ClearCalls();
    bill->trigger();
    QApplication::processEvents();
    // A bill item is logged with 1, the number the direct AddToLibrary call in the last test also
    // passes; the norm item below is logged with 2.
    EXPECT_EQ(b.Library().Calls, std::vector<std::string>{"AddToLibrary 1|" + b.ID("B1")});

    ASSERT_TRUE(b.Click(b.ID("N1")));
    // Fetched again after the click, so that the enabled state is the one for N1 and not for B1.
    norm = Action("添加定额到定额库", "添加为系统数据");
    ASSERT_NE(norm, nullptr);
    EXPECT_TRUE(norm->isEnabled());
    b.Library().ClearCalls();
    norm->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Library().Calls, std::vector<std::string>{"AddToLibrary 2|" + b.ID("N1")});

    QAction* count = Action("统计当前节点数", "辅助功能");
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(count->isEnabled());
    // Earlier messages may already be in the log, so the test looks for one more than before and
    // reads the last.
    const std::size_t before = b.Dialogs().Texts(common::TMsgKind::Information).size();
    count->trigger();
    QApplication::processEvents();
    const auto shown = b.Dialogs().Texts(common::TMsgKind::Information);
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_NE(shown.back().find("清单节点    : 4"), std::string::npos) << shown.back();
}

// An editor like the resource-usage module's: a grid-sized memo of the norm item's materials.
class TSampleEditor : public suite::TResUsageView {
public:
    // The memo's Name matters: the popup test finds the memo by it through FindComponent.
    TSampleEditor() {
        auto* memo = vcl::Make<vcl::TMemo>(this);
        memo->Name = "memUsage";
        memo->SetAlign(vcl::alClient);
        memo->SetText("01010101  钢筋  t  1.020");
        memo->SetParent(this);
    }
    // Counts the calls, so the popup test can check that one showing prepares the editor once.
    void PrepareShow() override { ++prepared; }
    bool MayClose() override { return true; }
    int prepared = 0;
};

TEST(PopupCSCLForm, RendersItsStripAndTheDockedEditor) {
    quantor::TPopupCSCLForm popup;
    auto editor = std::make_unique<TSampleEditor>();
    // Taken before the move, which empties the unique_ptr. It is used in the runner and again
    // after ShowAt, so it relies on the popup keeping the editor alive after closing.
    TSampleEditor* e = editor.get();
    popup.HostEditor(std::move(editor));
    bool painted = false, stripTinted = false, editorShown = false;
    vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
        qtui::TFormView view(form);
        // At the form's own size, the width of the grabbed image can be compared with PopupWidth.
        view.resize(form.Width(), form.Height());
        view.show();
        QApplication::processEvents();
        const QImage image = view.grab().toImage();
        painted = !image.isNull() && image.width() == quantor::TPopupCSCLForm::PopupWidth;
        // The strip on top is tinted, the client area below it white.
        const QColor strip = image.pixelColor(image.width() / 2, 3);
        stripTinted = strip != QColor(Qt::white);
        QWidget* memo = view.WidgetOf(dynamic_cast<vcl::TControl*>(e->FindComponent("memUsage")));
        // Visible alone is not enough: more than 50 pixels of height show that the docked editor
        // was given room by the layout.
        editorShown = memo && memo->isVisible() && memo->height() > 50;
        // Only the presence of the variable counts here, not its value; the picture goes to the
        // working directory.
        if (std::getenv("TALLYRA_KEEP_PNG")) image.save("popup-cscl.png");
        form.SetModalResult(vcl::mrCancel);
    });
    popup.ShowAt("材设处理", {40, 60, 120, 80});
    EXPECT_TRUE(painted);
    EXPECT_TRUE(stripTinted);
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(e->prepared, 1);
}

} // namespace

// The reference library's guide over the sample library, opened at a bill item of its second
// chapter level: the grid shows the chapter tree with the entry focused.
TEST(LibraryGuideForm, RendersTheChapterTreeAtTheCode) {
    siblings::TLibraryMod lib;
    // The library has to be open before ShowGuide is called; if it fails to open, the test stops
    // here with the library's own error text.
    ASSERT_TRUE(lib.OpenLibrary(siblings::TLibraryMod::DefaultLibraryPath())) << lib.LastError();
    bool painted = false;
    std::string focused;
    int shownRows = 0;
    vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
        auto* guide = dynamic_cast<siblings::TLibraryGuideForm*>(&form);
        // A failure here leaves only the callback, so painted stays false and the expectations
        // after ShowGuide fail as well.
        ASSERT_NE(guide, nullptr);
        qtui::TFormView view(form);
        view.resize(form.Width(), form.Height());
        view.show();
        QApplication::processEvents();
        const QImage image = view.grab().toImage();
        painted = !image.isNull() && image.width() == form.Width();
        focused = guide->FocusedCode();
        // Without a parent index, rowCount counts top-level rows only, so entries nested under a
        // chapter are not included.
        if (auto* tree = qobject_cast<QTreeView*>(view.WidgetOf(guide->tlGuide)))
            shownRows = tree->model()->rowCount();
        if (std::getenv("TALLYRA_KEEP_PNG")) image.save("library-guide.png");
        form.SetModalResult(vcl::mrCancel);
    });
    lib.ShowGuide(0, {}, "010101002001", 0, 1);
    EXPECT_TRUE(painted);
    // The guide was opened with twelve digits, 010101002001, and focuses the entry for the first
    // nine, 010101002.
    EXPECT_EQ(focused, "010101002");
    EXPECT_GT(shownRows, 1) << "the library's top chapters";
}

// The reference library's form 补充清单 renders with the item's code, name and unit.
TEST(LibrarySupplyForm, RendersWithTheItemsFields) {
    // Declared before lib and so destroyed after it: the directory object outlives the library
    // that was given a path inside it.
    testsupport::TempDir dir;
    siblings::TLibraryMod lib;
    ASSERT_TRUE(lib.OpenLibrary(siblings::TLibraryMod::DefaultLibraryPath())) << lib.LastError();
    // Set before AddToLibrary, so the supplement's path is already the test's own when the form
    // comes up.
    lib.Supplement().SetPath(dir.File("supplement.db"));
    iodata::TBQItem item;
    item.Kind = quantor::ikBQ;
    item.Code = "010199001001";
    item.Name = "场地围挡";
    item.Unit = "项";
    bool painted = false;
    std::string shownCode;
    vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
        qtui::TFormView view(form);
        view.resize(form.Width(), form.Height());
        view.show();
        QApplication::processEvents();
        const QImage image = view.grab().toImage();
        painted = !image.isNull() && image.width() == form.Width();
        // If the edit is not found or its widget is no QLineEdit, shownCode stays empty and the
        // comparison below fails.
        if (auto* edit = qobject_cast<QLineEdit*>(view.WidgetOf(form.Find<vcl::TEdit>("edtCode"))))
            shownCode = edit->text().toStdString();
        if (std::getenv("TALLYRA_KEEP_PNG")) image.save("supply-form.png");
        form.SetModalResult(vcl::mrCancel);
    });
    // The form opens inside this call, so the runner has filled painted and shownCode by the time
    // it returns.
    lib.AddToLibrary(1, &item);
    EXPECT_TRUE(painted);
    // The item's code has twelve digits, 010199001001; the edit shows the first nine.
    EXPECT_EQ(shownCode, "010199001");
}
