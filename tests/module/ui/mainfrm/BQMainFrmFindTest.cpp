// The find box of the main window over a loaded bill: Enter and "查找" go from match to match in
// the order of the rows, the end of the bill says so once and the next search starts from the
// top, and a new text starts from the top at once.
#include "../../frame/module/ModuleFixture.h"

#include "common/ScriptedDialogService.h"
#include "iodata/IoMemTree.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/BqEditMan.h"
#include "vcl/Keyboard.h"
#include "vcl/StdCtrls.h"

namespace moduletest {
namespace {

constexpr const char* kEndMsg = "已经找到结尾，没有找到要查找的节点";

// root
//   d1 土建
//     b1 挖土方 (bill item)
//       r1 人工挖土 (norm item)
//   d2 安装
//     b2 挖基坑 (bill item)
class MainFormFind : public ModuleFixture {
protected:
    MainFormFind() : guard(dialogs) {}
    void SetUp() override {
        root = AddItem("0", 0, 0);
        d1 = AddItem(root, 1, 1, "土建");
        b1 = AddItem(d1, 3, 1, "挖土方");
        r1 = AddItem(b1, 5, 1, "人工挖土");
        d2 = AddItem(root, 1, 2, "安装");
        b2 = AddItem(d2, 3, 1, "挖基坑");
        StoreWindowStyle(false); // the classic single list: the norm item is a bill-grid row
        CreateAndOpen();
        form = module->MainForm();
        d2Row()->SetFocused(true); // the search does not start at the focused row
    }
    treelist::TdxTreeListNode* d2Row() {
        for (auto* row = form->tlBQ->TopNode(); row; row = row->GetNext())
            if (row->Data() == module->GetMemTree()->FindNode(d2)) return row;
        return nullptr;
    }
    std::string FocusedID() {
        auto* row = form->tlBQ->FocusedNode();
        auto* node = row ? static_cast<iodata::TIoMemNode*>(row->Data()) : nullptr;
        return node ? node->ID() : std::string();
    }
    int EndMessages() const { return static_cast<int>(dialogs.Texts(common::TMsgKind::Information).size()); }
    void Enter() {
        vcl::TKey key = vcl::VK_RETURN;
        form->edtFind->KeyDown(key, 0);
    }

    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard;
    std::string root, d1, b1, r1, d2, b2;
    quantor::TBQMainForm* form = nullptr;
};

TEST_F(MainFormFind, EnterAndTheButtonGoFromMatchToMatchAndStartAgainAfterTheEnd) {
    ASSERT_TRUE(form->btnFind->Available());
    form->edtFind->SetText("挖");
    struct Step {
        bool button;
        std::string focused; // empty: no match, the focus stays
        int messages;
    };
    const std::vector<Step> steps = {
        {false, b1, 0}, {true, r1, 0}, {false, b2, 0}, {true, {}, 1}, {false, b1, 1},
    };
    std::string last;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].button)
            form->btnFind->Click();
        else
            Enter();
        const std::string expected = steps[i].focused.empty() ? last : steps[i].focused;
        EXPECT_EQ(FocusedID(), expected);
        EXPECT_EQ(EndMessages(), steps[i].messages);
        last = FocusedID();
    }
    EXPECT_EQ(dialogs.Texts(common::TMsgKind::Information), std::vector<std::string>{kEndMsg});
}

TEST_F(MainFormFind, ANewTextStartsFromTheTopAndAnEmptyBoxFindsNothing) {
    form->edtFind->SetText("挖");
    Enter();
    Enter();
    EXPECT_EQ(FocusedID(), r1);
    form->edtFind->SetText("挖土");
    Enter();
    EXPECT_EQ(FocusedID(), b1); // not 人工挖土 after the last match
    form->edtFind->SetText("");
    form->btnFind->Click();
    Enter();
    EXPECT_EQ(FocusedID(), b1);
    EXPECT_EQ(EndMessages(), 0);
}

// The search runs while the box has the keyboard; the formula bar must not keep showing (and
// writing into) the row that was focused before.
TEST_F(MainFormFind, TheFormulaBarShowsTheFoundRow) {
    quantor::TBqEditMan* bar = form->GetEditMan();
    ASSERT_NE(bar, nullptr);
    form->Show();
    ASSERT_TRUE(form->tlBQ->CanFocus());
    form->tlBQ->SetFocus();
    form->SetActiveList(form->tlBQ);
    ASSERT_EQ(bar->EditNode(), d2Row());
    form->edtFind->SetFocus();
    form->edtFind->SetText("挖基坑");
    Enter();
    ASSERT_EQ(FocusedID(), b2);
    EXPECT_EQ(bar->EditNode(), form->tlBQ->FocusedNode());
    EXPECT_EQ(bar->EditColumn(), form->tlBQ->FocusedColumnIndex());
}

TEST_F(MainFormFind, AClickIntoTheBoxSelectsItsWholeText) {
    form->edtFind->SetText("挖基坑");
    form->edtFind->SetSelStart(1);
    form->edtFind->Click();
    EXPECT_EQ(form->edtFind->SelText(), "挖基坑");
}

} // namespace
} // namespace moduletest
