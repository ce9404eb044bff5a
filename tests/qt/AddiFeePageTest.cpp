// The page "子目增加费" as Qt shows it: its grid with the visible columns, the buttons enabled
// for a norm item, 增加 through the catalogue plug-in's dialog and 删除, each reaching the
// norm item and the generated fee row of its bill item.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "qt/HostFrame.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/BQAddiFeeFrm.h"
#include "ui/BQMainFrm.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::TBillBuilder;

// Follows one fee through the plug-in's dialog into the norm item N1, the page's grid and the fee
// row under the bill item B1, then deletes it and checks the same three places again.
TEST(AddiFeePageQt, ThePageAddsAndDeletesFeesOfTheFocusedNormItem) {
    TBillBuilder b;
    auto frame = qttest::OpenBillWindow(b);
    quantor::TBQMainForm* form = b.Module().MainForm();
    quantor::TBQAddiFeeForm* page = form->GetAddiFeeForm();
    ASSERT_NE(page, nullptr);
    // Has to be set before 增加 is clicked, because the dialog comes from a plug-in in this folder.
    page->Man->PluginFolder = std::string(QUANTOR_BIN_DIR) + "/plugins";

    ASSERT_TRUE(b.Click(b.ID("N1")));
    ASSERT_TRUE(form->btnBQIncFee->Visible());
    form->btnBQIncFee->Click();
    QApplication::processEvents();

    // dynamic_cast also gives nullptr for a widget of another type, so the asserts below check
    // both that a peer exists and that it is of the expected kind.
    auto* add = dynamic_cast<QPushButton*>(frame->View().Peers().WidgetOf(page->btnAdd));
    auto* del = dynamic_cast<QPushButton*>(frame->View().Peers().WidgetOf(page->btnDel));
    auto* grid = dynamic_cast<QTreeView*>(frame->View().Peers().WidgetOf(page->tlView));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(del, nullptr);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("增加"));
    EXPECT_TRUE(add->isEnabled());

    {
        // Plays the user in the modal dialog: ticks one fee and accepts. The braces end the
        // runner's scope straight after the click that needs it.
        vcl::TModalRunnerScope runner([](vcl::TForm& dialog) {
            if (auto* box = dialog.Find<vcl::TCheckBox>("chkZJF1")) box->SetChecked(true);
            dialog.SetModalResult(vcl::mrOk);
        });
        add->click();
    }
    QApplication::processEvents();
    ASSERT_EQ(b.Item(b.ID("N1"))->RatAddiFee().Items.size(), 1u);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    const iodata::TIoMemNode* bill = b.Module().GetMemTree()->FindNode(b.ID("B1"));
    ASSERT_NE(bill->LastChild(), nullptr);
    EXPECT_EQ(bill->LastChild()->Item()->Name, "子目增加费");

    // 删除 works on the focused row, so the only fee row gets the focus first.
    page->tlView->Items(0)->SetFocused(true);
    del->click();
    QApplication::processEvents();
    EXPECT_TRUE(b.Item(b.ID("N1"))->RatAddiFee().Items.empty());
    EXPECT_EQ(grid->model()->rowCount(), 0);
    // The bill item still has children after the deletion, N1 among them, so the test looks at the
    // name of the last one instead of expecting none.
    EXPECT_NE(bill->LastChild()->Item()->Name, "子目增加费");
    frame.reset();
}

} // namespace
