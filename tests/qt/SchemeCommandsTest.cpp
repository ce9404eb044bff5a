// 复制清单组价 and 粘贴清单组价 from the window's popup menu as Qt shows it (submenu "块操作"):
// the copy enables the paste, the paste asks the scope and prices the current bill item.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "qt/HostFrame.h"
#include "rtl/Streams.h"
#include "suite/PricingSchemeModule.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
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

class SchemeCommandsTest : public qttest::TBillWindowTest {
protected:
    // The action whose caption starts with Caption, in the popup's submenu "块操作" or at its top level.
    QAction* Action(const std::string& Caption, bool InSubmenu = true) {
        qttest::FillBillPopup(b, *frame, menu);
        if (!InSubmenu)
            for (QAction* a : menu.actions())
                if (!a->menu() && a->text().startsWith(QString::fromStdString(Caption))) return a;
        for (QAction* a : menu.actions())
            if (a->menu() && a->text() == QString::fromUtf8("块操作")) {
                emit a->menu()->aboutToShow();
                for (QAction* item : a->menu()->actions())
                    if (item->text().startsWith(QString::fromStdString(Caption))) return item;
            }
        return nullptr;
    }
};

TEST_F(SchemeCommandsTest, CopyAndPasteOfABillItemsCompositionRunFromThePopupMenu) {
    OpenWindow();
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

// The scheme library as the window uses it: SaveScheme keeps the stream, ShowSchemes hands it
// back through the module's slot 58 as the pricing-scheme module does.
class KeptSchemes : public suite::TPricingSchemeModule {
public:
    quantor::TIntfBQ* BQ = nullptr;
    std::string Kept;
    int Saved = 0;
    bool SaveScheme(int, const std::string&, rtl::TStream* Scheme, double, double, double, const std::string&,
                    const std::string&, const std::string&, const std::string&) override {
        auto* memory = dynamic_cast<rtl::TMemoryStream*>(Scheme);
        if (!memory) return false;
        Kept = memory->Bytes();
        ++Saved;
        return true;
    }
    void ShowSchemes(bool IsDivision, const std::string&, const std::string&, const std::string&) override {
        rtl::TMemoryStream stream(Kept);
        if (BQ) BQ->ApplySchemeStream(&stream, IsDivision ? 1 : 0, 1, 0);
    }
};

TEST_F(SchemeCommandsTest, SavingAndApplyingASchemeRunFromThePopupMenu) {
    OpenWindow();
    KeptSchemes schemes;
    schemes.BQ = &b.Module();
    b.Module().MainForm()->SetSchemeModule(&schemes);
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* save = Action("保存清单单价", false);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_EQ(schemes.Saved, 1);
    ASSERT_FALSE(b.Dialogs().Log().empty());
    EXPECT_EQ(b.Dialogs().Log().back().Text, "保存组价方案成功!");
    // Applied to every bill item of the code among the selected ones: B1 itself here, after its
    // quantity doubled.
    ASSERT_TRUE(b.Type(b.RowOf(b.ID("B1")), quantor::bqcol::Quantity, "240"));
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* apply = Action("套用清单单价", false);
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(apply->isEnabled());
    apply->trigger();
    QApplication::processEvents();
    const iodata::TIoMemNode* bill = b.Module().GetMemTree()->FindNode(b.ID("B1"));
    ASSERT_NE(bill, nullptr);
    std::vector<double> norms;
    const auto walk = [&](auto& self, const iodata::TIoMemNode* node) -> void {
        for (std::size_t i = 0; i < node->Count(); ++i) {
            if (node->Child(i)->Item() && node->Child(i)->Item()->Kind == iodata::ikRation)
                norms.push_back(node->Child(i)->Item()->Quantity);
            self(self, node->Child(i));
        }
    };
    walk(walk, bill);
    EXPECT_EQ(norms, std::vector<double>{2.4}) << "the scheme of 120 m2 scaled to 240";
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 应用组价方案");
    b.Module().MainForm()->SetSchemeModule(nullptr);
}

} // namespace
