/*
 * Exercises keyboard focus, edit controls and docking of the vcl toolkit. The focus tests share a
 * fixture whose controls append to one log from their enter and exit handlers, so a test clears
 * the log between steps and compares exact sequences. The focus is read back from the control, its
 * form and the global Screen, which have to agree. The docking tests move a separately owned form
 * between panels and then destroy either side first, checking that the survivor no longer refers
 * to it.
 */
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;

namespace {
// A form with two panels, each holding an edit; every enter and exit is logged.
struct TFocusFixture : ::testing::Test {
    // Declared before the pointers because members are initialised in declaration order and each
    // initialiser below passes the form's address.
    TForm form;
    TPanel* left = Make<TPanel>(&form);
    TPanel* right = Make<TPanel>(&form);
    TEdit* edtA = Make<TEdit>(&form);
    TEdit* edtB = Make<TEdit>(&form);
    TEdit* edtC = Make<TEdit>(&form);
    std::vector<std::string> log;

    void SetUp() override {
        left->SetParent(&form);
        right->SetParent(&form);
        edtA->SetParent(left);
        edtB->SetParent(left);
        edtC->SetParent(right);
        for (TWinControl* c : std::vector<TWinControl*>{left, right, edtA, edtB, edtC}) {
            const std::string tag = c == left    ? "left"
                                    : c == right ? "right"
                                    : c == edtA  ? "A"
                                    : c == edtB  ? "B"
                                                 : "C";
            // The tag is captured by value: the local string dies with each pass of the loop,
            // while the handler runs much later.
            c->OnEnter.Set([this, tag](TComponent*) { log.push_back("enter " + tag); });
            c->OnExit.Set([this, tag](TComponent*) { log.push_back("exit " + tag); });
        }
        form.Show();
    }
};
} // namespace

// Exits run from the inner control outwards and enters from the outer one inwards, stopping at the
// nearest shared parent. A to B stays inside left, so left logs nothing; B to C shares no panel,
// so left is exited and right entered.
TEST_F(TFocusFixture, EnterAndExitRunAlongBothParentChains) {
    ASSERT_TRUE(edtA->SetFocus());
    EXPECT_EQ(log, (std::vector<std::string>{"enter left", "enter A"}));
    log.clear();
    edtB->SetFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"exit A", "enter B"})) << "the shared panel stays entered";
    log.clear();
    edtC->SetFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"exit B", "exit left", "enter right", "enter C"}));
    EXPECT_TRUE(edtC->Focused());
    EXPECT_EQ(Screen->ActiveControl(), edtC);
    EXPECT_EQ(form.ActiveControl(), edtC);
    EXPECT_EQ(Screen->ActiveForm(), &form);
    log.clear();
    edtC->SetFocus();
    EXPECT_TRUE(log.empty()) << "focusing the focused control fires nothing";
}

TEST_F(TFocusFixture, HiddenOrDisabledControlsRefuseTheFocus) {
    edtA->SetFocus();
    log.clear();
    // Disabling the parent alone must refuse edtC, which itself stays enabled. The panel is
    // enabled again before edtC is hidden, so the second refusal can come only from visibility.
    right->SetEnabled(false);
    EXPECT_FALSE(edtC->SetFocus());
    right->SetEnabled(true);
    edtC->Hide();
    EXPECT_FALSE(edtC->SetFocus());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(edtA->Focused());
}

TEST_F(TFocusFixture, FocusIsDroppedWhenTheFocusedControlGoesAway) {
    edtB->SetFocus();
    // edtB is not hidden itself; losing its visible parent is enough to lose the focus.
    left->Hide();
    EXPECT_EQ(Screen->ActiveControl(), nullptr);
    left->Show();
    edtB->SetFocus();
    // Freed while focused: both Screen and the form must forget it, and edtB must not be used
    // after this line.
    form.FreeComponent(edtB);
    EXPECT_EQ(Screen->ActiveControl(), nullptr);
    EXPECT_EQ(form.ActiveControl(), nullptr);
    edtA->SetFocus(); // the old chain is gone: only the new one is entered
    EXPECT_TRUE(edtA->Focused());
}

TEST_F(TFocusFixture, EditSelectsAllOnEnterCountingWholeCharacters) {
    edtA->SetText("定额ab");
    edtA->SetFocus();
    // Counts are in characters, not UTF-8 bytes: two Chinese characters plus "ab" make 4, although
    // they take 8 bytes. Start 1 with length 2 then covers the second Chinese character and "a".
    EXPECT_EQ(edtA->SelLength(), 4);
    EXPECT_EQ(edtA->SelText(), "定额ab");
    edtA->SetSelStart(1);
    edtA->SetSelLength(2);
    EXPECT_EQ(edtA->SelText(), "额a");
}

TEST(Edits, ChangeEventsAndUserEditRules) {
    TEdit edit;
    int changes = 0;
    edit.OnChange.Set([&](TComponent*) { ++changes; });
    edit.SetText("查找");
    // Setting the text already held fires no OnChange, so the two calls count as one.
    edit.SetText("查找");
    EXPECT_EQ(changes, 1);
    edit.SetMaxLength(3);
    EXPECT_TRUE(edit.UserEdit("清单编号"));
    EXPECT_EQ(edit.Text(), "清单编");
    EXPECT_TRUE(edit.Modified());
    edit.SetReadOnly(true);
    EXPECT_FALSE(edit.UserEdit("x"));
    EXPECT_EQ(edit.Text(), "清单编");
    EXPECT_EQ(changes, 2);

    TMemo memo;
    memo.SetLines({"1、挖土", "2、运土"});
    EXPECT_EQ(memo.Text(), "1、挖土\r\n2、运土");
    memo.AddLine("3、回填");
    EXPECT_EQ(memo.LineCount(), 3);
    EXPECT_EQ(memo.Line(2), "3、回填");
    EXPECT_EQ(memo.Line(3), "");
}

TEST(Docking, DockIntoAHostAndBackOut) {
    TForm main;
    auto* pnlAttr = Make<TPanel>(&main);
    pnlAttr->SetParent(&main);
    pnlAttr->SetBounds(0, 0, 180, 400);
    auto* tsCost = Make<TPanel>(&main);
    tsCost->SetParent(&main);
    std::vector<std::string> log;
    pnlAttr->OnDockDrop.Set(
        [&](TWinControl* site, TControl*) { log.push_back("drop " + std::to_string(site == pnlAttr)); });
    // The handler below holds this by reference, so flipping it later changes the answer without
    // installing a new handler.
    bool allowUndock = false;
    pnlAttr->OnUnDock.Set([&](TWinControl*, TControl*, TWinControl* target, bool& allow) {
        log.push_back(target ? "undock to site" : "undock to none");
        allow = allowUndock;
    });

    auto sub = std::make_unique<TForm>();
    ASSERT_TRUE(sub->ManualDock(pnlAttr));
    sub->SetAlign(alClient);
    sub->Show();
    EXPECT_EQ(sub->Parent(), pnlAttr);
    EXPECT_EQ(sub->HostDockSite(), pnlAttr);
    EXPECT_EQ(pnlAttr->DockClientCount(), 1);
    EXPECT_EQ(sub->BoundsRect(), Bounds(0, 0, 180, 400));

    EXPECT_FALSE(sub->ManualDock(tsCost)) << "the site refused";
    EXPECT_EQ(sub->Parent(), pnlAttr);
    allowUndock = true;
    ASSERT_TRUE(sub->ManualDock(nullptr));
    EXPECT_EQ(sub->Parent(), nullptr);
    EXPECT_EQ(sub->HostDockSite(), nullptr);
    EXPECT_EQ(pnlAttr->DockClientCount(), 0);
    // The refused move is logged too, since the old site is asked before anything changes; tsCost
    // has no handler and adds no line.
    EXPECT_EQ(log, (std::vector<std::string>{"drop 1", "undock to site", "undock to none"}));

    sub->ManualDock(tsCost);
    main.FreeComponent(tsCost); // the site goes first: the docked form is left floating
    EXPECT_EQ(sub->Parent(), nullptr);
    EXPECT_EQ(sub->HostDockSite(), nullptr);
}

TEST(Docking, DockedFormFreedFirstLeavesTheSiteEmpty) {
    TForm main;
    auto* site = Make<TPanel>(&main);
    site->SetParent(&main);
    auto sub = std::make_unique<TForm>();
    sub->ManualDock(site);
    sub.reset();
    EXPECT_EQ(site->DockClientCount(), 0);
    EXPECT_EQ(site->ControlCount(), 0);
}
