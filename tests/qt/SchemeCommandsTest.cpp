// 复制清单组价 and 粘贴清单组价 from the window's popup menu as Qt shows it (submenu "块操作"):
// the copy enables the paste, the paste asks the scope and prices the current bill item.
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "qt/HostFrame.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/KindSelectFrm.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::TBillBuilder;

class SchemeCommandsTest : public ::testing::Test {
protected:
    void TearDown() override { frame.reset(); }
    QAction* Action(const std::string& Caption) {
        quantor::TBQMainForm* form = b.Module().MainForm();
        form->pmBq->SetPopupComponent(&b.Grid());
        form->pmBq->OnPopup(form->pmBq);
        menu.clear();
        frame->View().Peers().FillMenu(menu, &form->pmBq->Items());
        for (QAction* a : menu.actions())
            if (a->menu() && a->text() == QString::fromUtf8("块操作")) {
                emit a->menu()->aboutToShow();
                for (QAction* item : a->menu()->actions())
                    if (item->text().startsWith(QString::fromStdString(Caption))) return item;
            }
        return nullptr;
    }
    TBillBuilder b;
    std::unique_ptr<qtui::THostFrame> frame;
    QMenu menu;
};

TEST_F(SchemeCommandsTest, CopyAndPasteOfABillItemsCompositionRunFromThePopupMenu) {
    b.Open();
    frame = std::make_unique<qtui::THostFrame>(*b.Module().Form, &b.Io(), qtui::THostFrame::TSaveHandler{});
    frame->show();
    QApplication::processEvents();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* copy = Action("复制清单组价");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    ASSERT_TRUE(b.Click(b.ID("B2")));
    QAction* paste = Action("粘贴清单组价");
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    std::string caption;
    vcl::TModalRunnerScope runner([&caption](vcl::TForm& form) {
        caption = form.Caption();
        auto* scope = dynamic_cast<quantor::TKindSelectForm*>(&form);
        if (!scope) return form.SetModalResult(vcl::mrCancel);
        scope->rbBill->Click();
        scope->btnOk->Click();
    });
    paste->trigger();
    QApplication::processEvents();
    EXPECT_EQ(caption, "应用范围");
    EXPECT_EQ(b.Item(b.ID("N2")), nullptr) << "B2 kept its own norm item";
    EXPECT_NEAR(b.Item(b.ID("B2"))->Price, b.Item(b.ID("B1"))->Price, 0.011);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 应用清单组价");
}

} // namespace
