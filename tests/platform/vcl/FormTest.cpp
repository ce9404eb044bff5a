/*
 * Checks modal dialogs, buttons, key routing, the cursor and the form list of the vcl toolkit with
 * no user present. ShowModal hands the form to a runner; a test installs its own with
 * TModalRunnerScope, which fills in fields and clicks as a user would, and the earlier runner
 * returns when the scope ends. A clicked button passes its modal result to the form, and ShowModal
 * returns it unless OnCloseQuery refuses. Application and Screen outlive each test, so changes
 * made to them have to be undone.
 */
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vcl;

namespace {
// A small dialog as a layout would build it: an edit and OK/Cancel buttons.
class TAskForm : public TForm {
public:
    TAskForm() {
        Name = "AskForm";
        SetCaption("设置范围");
        edtTotal = Make<TEdit>(this);
        edtTotal->SetParent(this);
        btnOk = Make<TButton>(this);
        btnOk->SetParent(this);
        btnOk->SetCaption("确定");
        btnOk->SetModalResult(mrOk);
        btnOk->SetDefault(true);
        btnCancel = Make<TButton>(this);
        btnCancel->SetParent(this);
        btnCancel->SetCaption("取消");
        btnCancel->SetModalResult(mrCancel);
        btnCancel->SetCancel(true);
        // This handler exists only once the constructor has run, so OnCreate has to fire after
        // construction. MakeForm does that, as the "create" entry expected further down shows.
        OnCreate.Set([this](TComponent*) { events.push_back("create"); });
        OnShow.Set([this](TComponent*) { events.push_back("show"); });
        OnHide.Set([this](TComponent*) { events.push_back("hide"); });
        // Writes to a member of the form, so the event must fire before that member is destroyed.
        OnDestroy.Set([this](TComponent*) { events.push_back("destroy"); });
    }
    TEdit* edtTotal;
    TButton* btnOk;
    TButton* btnCancel;
    std::vector<std::string> events;
};

// Captures the toolkit's log for a test.
struct TLogCapture {
    std::vector<std::string> lines;
    TApplication::TLogSink saved;
    // SetLogSink returns the sink it replaces, which is kept for the destructor to put back. The
    // lines vector is declared first, so it exists before a line can arrive. The sink holds the
    // address of this object, which must therefore stay where it was built.
    TLogCapture() : saved(Application->SetLogSink([this](const std::string& l) { lines.push_back(l); })) {}
    ~TLogCapture() { Application->SetLogSink(std::move(saved)); }
};
} // namespace

TEST(ModalRunner, DefaultRunnerAnswersCancelAndLogs) {
    TLogCapture log;
    TAskForm form;
    // With no runner installed by the test the call does not wait: it answers mrCancel, leaves one
    // log line and returns with the form hidden and no longer modal.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Modal());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("AskForm"), std::string::npos);
}

TEST(ModalRunner, TestFillsTheFormAndClicksAButton) {
    auto form = MakeForm<TAskForm>();
    std::string seen;
    {
        TModalRunnerScope scope([&](TForm& f) {
            auto& ask = dynamic_cast<TAskForm&>(f);
            EXPECT_TRUE(f.Modal());
            EXPECT_TRUE(f.Visible());
            ask.edtTotal->SetText("15");
            // The click stores mrOk in the form, and ShowModal returns it after the runner has
            // finished.
            ask.btnOk->Click();
        });
        EXPECT_EQ(form->ShowModal(), mrOk);
        seen = form->edtTotal->Text();
    }
    EXPECT_EQ(seen, "15");
    // No "destroy" yet, because the form is hidden after a modal run but still alive; its edit
    // could be read above for the same reason.
    EXPECT_EQ(form->events, (std::vector<std::string>{"create", "show", "hide"}));
    TLogCapture log;
    EXPECT_EQ(form->ShowModal(), mrCancel) << "the scope restored the default runner";
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ModalRunner, OnDestroyRunsThroughTheFormDeleter) {
    // Declared outside the block so that it outlives the form, whose deleter fires OnDestroy at
    // the closing brace.
    std::vector<std::string> events;
    {
        auto form = MakeForm<TForm>();
        form->OnDestroy.Set([&](TComponent*) { events.push_back("destroy"); });
    }
    EXPECT_EQ(events, (std::vector<std::string>{"destroy"}));
}

TEST(ModalRunner, RefusedCloseHandsTheFormBackToTheRunner) {
    TAskForm form;
    // Round 1 clicks OK while the edit is empty, so the close is refused and the runner is called
    // again. Round 2 types "20" before clicking, the query agrees and ShowModal returns mrOk.
    form.OnCloseQuery.Set([&](TComponent*, bool& canClose) { canClose = !form.edtTotal->Text().empty(); });
    int rounds = 0;
    TModalRunnerScope scope([&](TForm&) {
        if (++rounds == 2) form.edtTotal->SetText("20");
        form.btnOk->Click();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(rounds, 2);
}

TEST(ModalRunner, ARunnerThatThrowsLeavesTheFormUsable) {
    TAskForm form;
    {
        TModalRunnerScope scope([](TForm&) { throw std::runtime_error("boom"); });
        // The exception passes through ShowModal to the caller, and the modal state has to be
        // cleared on the way out, or the second ShowModal below would start from a form still
        // marked modal.
        EXPECT_THROW(form.ShowModal(), std::runtime_error);
    }
    EXPECT_FALSE(form.Modal());
    // A runner may also set the result directly, with no button involved.
    TModalRunnerScope scope([&](TForm& f) { f.SetModalResult(mrYes); });
    EXPECT_EQ(form.ShowModal(), mrYes);
}

TEST(Buttons, ModalResultOfAButtonGoesToItsForm) {
    TAskForm form;
    auto* pnl = Make<TPanel>(&form);
    pnl->SetParent(&form);
    auto* nested = Make<TButton>(&form);
    // The button sits in a panel, so its result has to travel past its direct parent to reach the
    // form.
    nested->SetParent(pnl);
    nested->SetModalResult(mrYes);
    int clicks = 0;
    nested->OnClick.Set([&](TComponent*) {
        EXPECT_EQ(form.ModalResult(), mrYes) << "set before OnClick runs";
        ++clicks;
    });
    nested->Click();
    EXPECT_EQ(clicks, 1);
    auto* plain = Make<TButton>(&form);
    plain->SetParent(&form);
    plain->Click();
    EXPECT_EQ(form.ModalResult(), mrYes) << "a button without a result leaves it";
}

TEST(Buttons, EnterAndEscapeReachDefaultAndCancelButtons) {
    struct TCase {
        TKey Key;
        bool Focused; // edit focused, or no focused control
        bool OkEnabled;
        TModalResult Want;
    };
    // Enter reaches the default button with or without a focused edit. With OK disabled it does
    // nothing, so the result stays mrNone, as it does for an ordinary letter.
    const TCase cases[] = {
        {VK_RETURN, true, true, mrOk},    {VK_ESCAPE, true, true, mrCancel}, {VK_RETURN, false, true, mrOk},
        {VK_RETURN, true, false, mrNone}, {'A', true, true, mrNone},
    };
    for (const auto& c : cases) {
        // A new form for each case, because a modal result stays until something overwrites it.
        TAskForm form;
        form.Show();
        form.btnOk->SetEnabled(c.OkEnabled);
        if (c.Focused) {
            ASSERT_TRUE(form.edtTotal->SetFocus());
        }
        form.PressKey(c.Key);
        EXPECT_EQ(form.ModalResult(), c.Want) << c.Key;
    }
}

TEST(Buttons, KeysGoToTheFormFirstWithKeyPreview) {
    TAskForm form;
    form.Show();
    form.edtTotal->SetFocus();
    std::vector<std::string> order;
    form.OnKeyDown.Set([&](TComponent*, TKey& key, TShiftState) {
        order.push_back("form");
        // The key comes by reference, and setting it to 0 stops it here. F3 therefore logs "form"
        // and "edit", while F2 logs "form" alone.
        if (key == VK_F2) key = 0;
    });
    form.edtTotal->OnKeyDown.Set([&](TComponent*, TKey&, TShiftState) { order.push_back("edit"); });
    form.PressKey(VK_F3);
    EXPECT_EQ(order, (std::vector<std::string>{"edit"}));
    form.SetKeyPreview(true);
    order.clear();
    form.PressKey(VK_F3);
    form.PressKey(VK_F2); // swallowed by the form
    EXPECT_EQ(order, (std::vector<std::string>{"form", "edit", "form"}));
}

TEST(Buttons, CheckAndRadioStatesFireOnClick) {
    TForm form;
    auto* box = Make<TCheckBox>(&form);
    box->SetParent(&form);
    int boxClicks = 0;
    box->OnClick.Set([&](TComponent*) { ++boxClicks; });
    box->SetChecked(true); // by code too, as in the toolkit
    box->SetChecked(true);
    // OnClick follows a change of state, not a call: the first SetChecked counts 1, the repeat
    // counts nothing, and this click unchecks the box and makes it 2.
    box->Click();
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(boxClicks, 2);

    auto* group = Make<TGroupBox>(&form);
    group->SetParent(&form);
    std::vector<TRadioButton*> rb;
    for (int i = 0; i < 3; ++i) {
        rb.push_back(Make<TRadioButton>(&form));
        rb.back()->SetParent(group);
    }
    // Owned by the same form as the other three but with a different parent; the parent decides
    // the group, so checking rb[2] and rb[0] leaves it checked.
    auto* elsewhere = Make<TRadioButton>(&form);
    elsewhere->SetParent(&form);
    elsewhere->SetChecked(true);
    rb[2]->SetChecked(true);
    rb[0]->Click();
    EXPECT_TRUE(rb[0]->Checked());
    EXPECT_FALSE(rb[2]->Checked());
    EXPECT_TRUE(elsewhere->Checked()) << "another parent is another group";
}

TEST(Buttons, SpeedButtonGroupsKeepOneDown) {
    TPanel bar;
    std::vector<TSpeedButton*> b;
    for (int i = 0; i < 3; ++i) {
        b.push_back(Make<TSpeedButton>(&bar));
        b.back()->SetParent(&bar);
        b.back()->SetGroupIndex(1);
    }
    b[0]->Click();
    b[1]->Click();
    EXPECT_FALSE(b[0]->Down());
    EXPECT_TRUE(b[1]->Down());
    b[1]->Click();
    EXPECT_TRUE(b[1]->Down()) << "without AllowAllUp one stays down";
    // Set on the whole group so that its buttons agree. A click on the button that is down then
    // releases it and leaves none down.
    for (auto* x : b)
        x->SetAllowAllUp(true);
    b[1]->Click();
    EXPECT_FALSE(b[1]->Down());
}

TEST(Screen, HourGlassRestoresTheCursorOnEveryPath) {
    Screen->SetCursor(crDefault);
    try {
        // Its destructor puts the cursor back, and unwinding runs that destructor before the catch
        // block is entered.
        THourGlass wait;
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
        throw std::runtime_error("failed command");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST(Screen, MessageBoxDefaultsToTheCautiousAnswer) {
    TLogCapture log;
    EXPECT_EQ(Application->MessageBox("t", "Information", MB_OK), IDOK);
    // Nobody can answer, so the call returns at once with the least committing button on offer: No
    // here, Cancel where there is one, and OK only when it stands alone. Each call also leaves a
    // log line.
    EXPECT_EQ(Application->MessageBox("t", "c", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(Application->MessageBox("t", "c", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST(Screen, FormsAreListedWhileTheyLive) {
    // Counted relative to the start, so forms that already exist do no harm. A new form joins at
    // the end of the list, hence the index before.
    const int before = Screen->FormCount();
    {
        TForm a;
        EXPECT_EQ(Screen->FormCount(), before + 1);
        EXPECT_EQ(Screen->Forms(before), &a);
    }
    EXPECT_EQ(Screen->FormCount(), before);
}
