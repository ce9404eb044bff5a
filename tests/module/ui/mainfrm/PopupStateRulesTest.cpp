// The popup menu's state rules over a loaded bill: the pricing mode, the tender state and the
// specialty decide what shows and what is enabled, each time the menu opens.
#include "../../frame/module/ModuleFixture.h"

#include "iodata/IoMemTree.h"
#include "support/FakeSiblings.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace moduletest {
namespace {

// Sets up one item of each level and two helpers. Open focuses a row and opens the menu on the
// bill grid, and Specialty replaces the code prefix. The rules run when the menu opens, so a test
// changes the state first, then calls Open, then reads the items.
class PopupStateRules : public ModuleFixture {
protected:
    void SetUp() override {
        root = AddItem("0", 0, 0);
        d1 = AddItem(root, 1, 1, "土建");
        b1 = AddItem(d1, 3, 1, "平整场地");
        n1 = AddItem(b1, 5, 1, "人工平整场地");
        AddSibling<testsupport::FakeLibrary>();
        CreateAndOpen();
        form = module->MainForm();
        form->tlBQ->FullExpand();
    }
    void Open(const std::string& id) {
        for (treelist::TdxTreeListNode* row = form->tlBQ->TopNode(); row; row = row->GetNext())
            if (row->Data() == module->GetMemTree()->FindNode(id)) row->SetFocused(true);
        // The menu's rules depend on the list it is opened for, so the component is set before
        // Popup.
        form->pmBq->SetPopupComponent(form->tlBQ);
        form->pmBq->Popup(0, 0);
    }
    void Specialty(const char* Prefix) {
        // The lambda keeps the pointer, not a copy of the text, so the prefix must outlive the
        // handler; string literals do.
        form->GetTreeMan()->OnGetCodePrefix.Set(
            [Prefix](quantor::TBQTreeMan*, std::string& Text) { Text = Prefix; }, this);
    }
    std::string root, d1, b1, n1;
    quantor::TBQMainForm* form = nullptr;
};

TEST_F(PopupStateRules, TheNormMethodHidesTheBillPriceItems) {
    Open(b1);
    EXPECT_EQ(form->btnSortBQ->Caption(), "按规则章节排序清单");
    // The mode is changed while the menu is closed, and the same item b1 is opened again, so any
    // difference comes from the mode alone.
    form->SetPricingMode(1);
    Open(b1);
    EXPECT_EQ(form->btnSortBQ->Caption(), "按规则章节排序定额");
    for (tbx::TTBCustomItem* item : std::initializer_list<tbx::TTBCustomItem*>{
             form->btnCopyBQ, form->btnPasteBQ, form->btnSaveBQScheme1, form->btnReadBQScheme1,
             form->btnPriceLock, form->btnSupplyBQ, form->btnLoadOtherFile, form->btn08To10,
             form->btnZZRation, form->btnDelOtioseContents, form->btnReBillCodeSeq}) {
        SCOPED_TRACE(item->Name);
        EXPECT_FALSE(item->Visible());
    }
    // The norm library's item stays.
    EXPECT_TRUE(form->btnSupplyRat->Visible());
}

TEST_F(PopupStateRules, TheBidStateDisablesTheRestructuringItems) {
    // These two checks before the state changes prove that bidding is what disables or hides the
    // items.
    Open(b1);
    EXPECT_TRUE(form->btnHighesetPrice->Visible());
    EXPECT_TRUE(form->btnBqStandLoad2->Enabled());
    form->SetTenderState(2);
    Open(b1);
    for (tbx::TTBCustomItem* item : std::initializer_list<tbx::TTBCustomItem*>{
             form->btnSortBQ, form->btnPriceLock, form->btnBqStandLoad2, form->btnApplyScheme}) {
        SCOPED_TRACE(item->Name);
        EXPECT_FALSE(item->Enabled());
    }
    // This item is hidden while bidding, whereas the four above are only disabled.
    EXPECT_FALSE(form->btnHighesetPrice->Visible());
}

TEST_F(PopupStateRules, TheSpecialtyDecidesTheLabourItems) {
    // Each row pairs a prefix with the items it should bring: "CB" the labour sum, "AB" the
    // small-area adjustment, "DB" neither.
    struct Case {
        const char* prefix;
        bool sumLabour, smallArea;
    } cases[] = {{"CB", true, false}, {"AB", false, true}, {"DB", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        Specialty(c.prefix);
        Open(b1);
        EXPECT_EQ(form->btnSumLabor->Visible(), c.sumLabour);
        if (c.sumLabour) {
            EXPECT_FALSE(form->btnResetLabor->Visible()) << "安装 never re-extracts earthwork labour";
        }
        // Either the adjustment or its cancelling counterpart may be the one showing, so one of
        // them is enough.
        EXPECT_EQ(form->btnAdjust300->Visible() || form->btnAdjust300Cancel->Visible(), c.smallArea);
    }
}

TEST_F(PopupStateRules, EquipmentFollowsMainMaterialAndTheCeilingCheckToggles) {
    // The equipment items are compared with the main material item instead of a fixed value, so
    // the rule has to hold at each kind of row, whatever that value is.
    for (const std::string* id : {&b1, &n1, &d1}) {
        SCOPED_TRACE(*id);
        Open(*id);
        EXPECT_EQ(form->btnAddMainDevice->Enabled(), form->btnAddMainRes->Enabled());
        EXPECT_EQ(form->btnAddMainDevice2->Enabled(), form->btnAddMainRes->Enabled());
    }
    Open(b1);
    EXPECT_EQ(form->btnCheckHighesetPrice->Caption(), "最高限价检查");
    // The tag changes along with the caption: 1 while the check is off and can be turned on, -1
    // while it is on and can be cancelled.
    EXPECT_EQ(form->btnCheckHighesetPrice->Tag, 1);
    form->GetTreeMan()->CheckHighestPrice = true;
    Open(b1);
    EXPECT_EQ(form->btnCheckHighesetPrice->Caption(), "取消最高限价检查");
    EXPECT_EQ(form->btnCheckHighesetPrice->Tag, -1);
}

// The root has no direct state, yet one of the two items stays visible and disabled, so the menu
// keeps the entry in place.
TEST_F(PopupStateRules, ARowWithoutDirectStateShowsTheDirectItemDisabled) {
    Open(root);
    EXPECT_TRUE(form->btnDriect1->Visible());
    EXPECT_FALSE(form->btnDriect1->Enabled());
    EXPECT_FALSE(form->btnDriect2->Visible());
    Open(b1);
    EXPECT_TRUE(form->btnDriect1->Enabled());
}

} // namespace
} // namespace moduletest
