// The window's small dialogs render in Qt (offscreen): the column settings and the preset rates.
#include "QtTestApp.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "qt/FormView.h"
#include "treelist/DxTreeList.h"
#include "ui/AppRateFrm.h"
#include "ui/BQLabMatFrm.h"
#include "ui/KindSelectFrm.h"
#include "ui/VolumeSetFrm.h"
#include "ui/BQRatBPriceFrm.h"
#include "ui/BqCalcResultFrm.h"
#include "ui/ColumnDlg.h"
#include "vcl/CheckLst.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <QAbstractItemView>
#include <QImage>
#include <QListWidget>
#include <QTabBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Paints the form offscreen; answers the image.
QImage Render(vcl::TForm& form, qtui::TFormView& view) {
    // The view takes the form's size before it is shown and grabbed, because the grab paints the
    // widget at the size it has at that moment.
    view.resize(form.Width(), form.Height());
    view.show();
    return view.grab().toImage();
}

// Looks at every second pixel in both directions and counts those with a gray value under 100. A
// 400 by 300 image gives 200 * 150 = 30000 samples, so the result is evidence that something was
// drawn, not a measure of it. A null image has no pixels and gives 0.
int CountChecked(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 100) ++dark;
    return dark;
}

TEST(WindowDialogs, TheColumnDialogShowsItsColumnList) {
    treelist::TdxTreeList bill(nullptr), norms(nullptr);
    for (int i = 0; i < 39; ++i) {
        bill.CreateColumn<treelist::TdxTreeListColumn>();
        norms.CreateColumn<treelist::TdxTreeListColumn>();
    }
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The value is copied before setenv runs, since the pointer from getenv may not outlive a
    // change of the same variable. Afterwards the pointer only tells whether the variable was set
    // at all.
    const std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/nonexistent-tallyra-test", 1);
    // -1 means that no list widget was found, which the last check can tell from a list with 0
    // rows.
    int rows = -1, dark = 0;
    bool painted = false;
    // The runner handles the form while ShowColumnDialog is still running. The view ends with the
    // lambda, so the results leave through the captured locals.
    vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
        qtui::TFormView view(form);
        const QImage image = Render(form, view);
        painted = !image.isNull() && image.width() > 100;
        dark = CountChecked(image);
        auto* list = dynamic_cast<vcl::TCheckListBox*>(form.FindComponent("ckbColumns"));
        QWidget* widget = list ? view.WidgetOf(list) : nullptr;
        if (auto* items = qobject_cast<QListWidget*>(widget)) rows = items->count();
        // A QListWidget has already given its count above; this second way is for a list shown by
        // some other item view.
        if (auto* items = qobject_cast<QAbstractItemView*>(widget); items && rows < 0)
            rows = items->model()->rowCount();
        // Setting TALLYRA_KEEP_PNG to any value writes the picture to the working directory, to be
        // looked at by eye.
        if (std::getenv("TALLYRA_KEEP_PNG")) image.save("column-dialog.png");
        form.SetModalResult(vcl::mrCancel);
    });
    // The cancel result set in the runner comes back as false. EXPECT rather than ASSERT, because
    // an early return here would leave the changed environment to the tests after this one.
    EXPECT_FALSE(quantor::ShowColumnDialog(120, &bill, &norms, true, 0));
    if (saved)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(painted);
    EXPECT_GT(dark, 0) << "the captions are drawn";
    EXPECT_EQ(rows, 30);
}

TEST(WindowDialogs, TheRateDialogShowsItsPagesAndRows) {
    auto form = vcl::MakeForm<quantor::TAppRateForm>();
    // Two rate lines follow the first bracketed heading and one follows the second, so the first
    // page must show 2 rows and not 3.
    form->ParseRateFile({"[安全文明施工费]", "环境保护@RGF+JXF@1.5@@", "临时设施@RGF@2@按规定@", "[规费]",
                         "社会保险费@RGF@12@@"});
    qtui::TFormView view(*form);
    const QImage image = Render(*form, view);
    EXPECT_FALSE(image.isNull());
    auto* tree = qobject_cast<QTreeView*>(view.WidgetOf(form->tlInfo[0]));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->model()->rowCount(), 2);
    EXPECT_TRUE(tree->isVisible());
    bool captioned = false;
    for (QTabBar* bar : view.findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            captioned = captioned || bar->tabText(i) == QString::fromUtf8("安全文明施工费");
    EXPECT_TRUE(captioned);
    if (std::getenv("TALLYRA_KEEP_PNG")) image.save("rate-dialog.png");
}

// The detail pages show their rows in Qt grids.
TEST(WindowDialogs, TheResultPagesShowTheirRows) {
    // Declared before the forms, so it is destroyed after them and outlives whatever they keep of
    // it.
    iodata::TBQItem item;
    item.Kind = 5;
    item.BasePrice().Labour = 100;
    item.CostCalc().Labour = 100;
    auto price = vcl::MakeForm<quantor::TBQRatBPriceForm>();
    price->ShowRatBasePrice(&item);
    auto result = vcl::MakeForm<quantor::TBqCalcResultForm>();
    result->ShowCalcResult(&item);
    auto labMat = vcl::MakeForm<quantor::TBQLabMatForm>();
    // Each entry is a form, its grid and the row count expected. The third form is given no item,
    // hence 0 rows.
    const std::pair<vcl::TForm*, std::pair<treelist::TdxTreeList*, int>> pages[] = {
        {price.get(), {price->tlRatBPrice, 11}},
        {result.get(), {result->tlRCJ, 23}},
        {labMat.get(), {labMat->tlLabMat, 0}},
    };
    for (const auto& [form, grid] : pages) {
        SCOPED_TRACE(form->Caption());
        form->SetBounds(0, 0, 400, 300);
        qtui::TFormView view(*form);
        const QImage image = Render(*form, view);
        EXPECT_FALSE(image.isNull());
        auto* tree = qobject_cast<QTreeView*>(view.WidgetOf(grid.first));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->model()->rowCount(), grid.second);
        EXPECT_TRUE(tree->isVisible());
    }
}

// The two pickers render with their choices.
TEST(WindowDialogs, ThePickersRender) {
    auto volume = vcl::MakeForm<quantor::TVolumeSetForm>();
    auto kind = vcl::MakeForm<quantor::TKindSelectForm>();
    for (vcl::TForm* form : {static_cast<vcl::TForm*>(volume.get()), static_cast<vcl::TForm*>(kind.get())}) {
        SCOPED_TRACE(form->Caption());
        qtui::TFormView view(*form);
        const QImage image = Render(*form, view);
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(CountChecked(image), 0);
    }
    // The views of the loop are gone by now, so the peers are looked up in a new one.
    qtui::TFormView view(*volume);
    Render(*volume, view);
    EXPECT_NE(view.WidgetOf(volume->rb1), nullptr);
    EXPECT_NE(view.WidgetOf(volume->edtTotal), nullptr);
}

} // namespace
