// Qt peers of the widget model: model changes reach the widgets, user input reaches the model.
#include "QtTestApp.h"
#include "pages/NxPageControl.h"
#include "qt/FormView.h"
#include "qt/QtDialogs.h"
#include "qt/TreeListView.h"
#include "support/TempDir.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Spin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using qtui::TFormView;

// Builds one small form per test and checks its Qt view in both directions: tests change the model
// and look at the widgets, then act on the widgets and look at the model. Each test that needs a
// TFormView makes it in its own body, so the view goes away before the fixture's form does. What
// is set before the view is made tests how the view starts; what is set afterwards tests how
// changes are passed on.
class PeersTest : public ::testing::Test {
protected:
    // The label belongs to the panel, with its bounds relative to it; the other controls sit
    // directly on the form. The panel is aligned to the top, so only its height of 40 is chosen
    // here and its width comes from the form.
    PeersTest() : form(vcl::MakeForm<vcl::TForm>()) {
        form->SetBounds(0, 0, 400, 300);
        form->SetCaption("清单");
        panel = vcl::Make<vcl::TPanel>(form.get());
        panel->SetParent(form.get());
        panel->SetAlign(vcl::alTop);
        panel->SetHeight(40);
        label = vcl::Make<vcl::TLabel>(panel);
        label->SetParent(panel);
        label->SetCaption("编码");
        label->SetBounds(8, 8, 60, 16);
        button = vcl::Make<vcl::TButton>(form.get());
        button->SetParent(form.get());
        button->SetBounds(10, 60, 75, 25);
        button->SetCaption("确定");
        edit = vcl::Make<vcl::TEdit>(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 100, 120, 21);
        check = vcl::Make<vcl::TCheckBox>(form.get());
        check->SetParent(form.get());
        check->SetBounds(10, 130, 120, 17);
        check->SetCaption("显示");
    }

    // Gives null both when the control has no widget and when the widget is of another class, so a
    // null check also tests the kind of widget.
    template <typename W> W* WidgetOf(vcl::TControl* c, TFormView& view) {
        return dynamic_cast<W*>(view.WidgetOf(c));
    }

    // Holds the form for the whole test; the raw pointers below are valid only while it lives and
    // its controls have not been freed.
    vcl::TFormPtr<vcl::TForm> form;
    vcl::TPanel* panel;
    vcl::TLabel* label;
    vcl::TButton* button;
    vcl::TEdit* edit;
    vcl::TCheckBox* check;
};

// The cases share one form and one view and run in table order, so later ones build on earlier
// ones: "shown again" needs the button hidden by the case before it.
TEST_F(PeersTest, ModelChangesShowInTheWidgets) {
    TFormView view(*form);
    struct TCase {
        const char* Name;
        vcl::TControl* Control;
        std::function<void()> Change;
        // The view is never shown in this test, so isVisible would be false for a shown button
        // too; the cases use isHidden, which tells the widget's own state. The casts to a
        // reference throw if the widget is of another class.
        std::function<bool(QWidget&)> Shows;
    };
    const TCase cases[] = {
        {"label caption", label, [&] { label->SetCaption("名称"); },
         [](QWidget& w) { return dynamic_cast<QLabel&>(w).text() == QStringLiteral("名称"); }},
        {"button caption", button, [&] { button->SetCaption("取消"); },
         [](QWidget& w) { return dynamic_cast<QPushButton&>(w).text() == QStringLiteral("取消"); }},
        {"edit text by code", edit, [&] { edit->SetText("010101001"); },
         [](QWidget& w) { return dynamic_cast<QLineEdit&>(w).text() == QStringLiteral("010101001"); }},
        {"check state by code", check, [&] { check->SetChecked(true); },
         [](QWidget& w) { return dynamic_cast<QCheckBox&>(w).isChecked(); }},
        {"hidden", button, [&] { button->SetVisible(false); }, [](QWidget& w) { return w.isHidden(); }},
        {"shown again", button, [&] { button->SetVisible(true); }, [](QWidget& w) { return !w.isHidden(); }},
        {"disabled", edit, [&] { edit->SetEnabled(false); }, [](QWidget& w) { return !w.isEnabled(); }},
        {"bounds", button, [&] { button->SetBounds(20, 70, 90, 30); },
         [](QWidget& w) { return w.geometry() == QRect(20, 70, 90, 30); }},
        {"aligned panel follows the form's width", panel, [&] { form->SetWidth(500); },
         [](QWidget& w) { return w.geometry() == QRect(0, 0, 500, 40); }},
        {"font", label, [&] { label->Font().SetBold(true); }, [](QWidget& w) { return w.font().bold(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        // Looked up after the change, and without processing events in between, so the change must
        // have reached the widget by the time the model's setter returns.
        QWidget* w = view.WidgetOf(c.Control);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(c.Shows(*w));
    }
    // This caption was set before the view existed, so the view must read it when it is made; the
    // next one must arrive as a change.
    EXPECT_EQ(view.windowTitle(), QStringLiteral("清单"));
    form->SetCaption("分部分项");
    EXPECT_EQ(view.windowTitle(), QStringLiteral("分部分项"));
    // The width of 500 is left over from the aligned panel's case; the height is still the
    // fixture's 300.
    EXPECT_EQ(view.size(), QSize(500, 300));
}

TEST_F(PeersTest, UserInputReachesTheModel) {
    TFormView view(*form);
    int clicks = 0;
    button->OnClick = [&](vcl::TComponent* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    // Qt's click() emits the signal directly, so neither a shown window nor an event loop is
    // needed.
    WidgetOf<QPushButton>(button, view)->click();
    EXPECT_EQ(clicks, 1);

    int checkClicks = 0;
    check->OnClick = [&](vcl::TComponent*) { ++checkClicks; };
    WidgetOf<QCheckBox>(check, view)->click();
    EXPECT_TRUE(check->Checked());
    // The model changes state in answer to the widget, and a second click event would show here if
    // that change came back as another user click.
    EXPECT_EQ(checkClicks, 1);
    EXPECT_TRUE(WidgetOf<QCheckBox>(check, view)->isChecked());

#ifdef TALLYRA_HAVE_QTTEST
    int changes = 0;
    edit->OnChange = [&](vcl::TComponent*) { ++changes; };
    // Six keys are typed but only four fit: the text stops at "abcd", and OnChange runs once for
    // each accepted character, so 4 times and not 6.
    edit->SetMaxLength(4);
    QTest::keyClicks(WidgetOf<QLineEdit>(edit, view), "abcdef");
    EXPECT_EQ(edit->Text(), "abcd");
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(changes, 4);
    edit->SetReadOnly(true);
    QTest::keyClicks(WidgetOf<QLineEdit>(edit, view), "x");
    EXPECT_EQ(edit->Text(), "abcd");
#endif

    // The window's size is the form's; its layout places the aligned panel.
    view.show();
    // The panel starts 400 wide and nothing sets its width here; it can reach 640 only if the
    // window's new size goes to the form and the form aligns the panel again.
    view.resize(640, 480);
    QApplication::processEvents();
    EXPECT_EQ(form->Width(), 640);
    EXPECT_EQ(form->Height(), 480);
    EXPECT_EQ(panel->Width(), 640);
    EXPECT_EQ(view.WidgetOf(panel)->width(), 640);
}

TEST_F(PeersTest, ComboBoxesFollowTheModelAndTheUsersChoiceFiresOnChange) {
    auto* unit = vcl::Make<vcl::TComboBox>(form.get());
    unit->SetParent(form.get());
    unit->SetStyle(vcl::csDropDownList);
    unit->SetItems({"m", "m2", "m3"});
    TFormView view(*form);
    auto* box = WidgetOf<QComboBox>(unit, view);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->count(), 3);
    // Qt selects the first item by itself when items are added to an empty box that cannot be
    // edited, so -1 shows that the model's "no choice" is put back after filling.
    EXPECT_EQ(box->currentIndex(), -1);

    unit->SetItemIndex(2);
    EXPECT_EQ(box->currentText(), QStringLiteral("m3"));
    unit->SetItems({"t", "kg"}); // a list's choice goes with its items
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentIndex(), -1);

    int changes = 0;
    unit->OnChange = [&](vcl::TComponent*) {
        ++changes;
        EXPECT_EQ(unit->Text(), "kg"); // the model has the choice when OnChange runs
    };
    // Qt sends activated only for the user's choice, not for setCurrentIndex, which is how a pick
    // can be told from a change by code. Index 1 is "kg" in the new list.
    emit box->activated(1); // what a pick from the list sends
    EXPECT_EQ(unit->ItemIndex(), 1);
    EXPECT_EQ(changes, 1);
    unit->SetItemIndex(0); // by code: shown, no OnChange
    EXPECT_EQ(box->currentText(), QStringLiteral("t"));
    EXPECT_EQ(changes, 1);

    // A drop-down: the model's free text is shown; the user's typing reaches the model.
    unit->OnChange.Clear();
    // The same box pointer is used after the style change, so the style must be changed on the
    // existing widget and not by making a new one.
    unit->SetStyle(vcl::csDropDown);
    ASSERT_TRUE(box->isEditable());
    unit->SetText("km");
    EXPECT_EQ(box->currentText(), QStringLiteral("km"));
    EXPECT_EQ(box->count(), 2); // the shown text is not added as an item
#ifdef TALLYRA_HAVE_QTTEST
    std::vector<std::string> typed;
    unit->OnChange = [&](vcl::TComponent*) { typed.push_back(unit->Text()); };
    // Clearing changes the text by code, so it must not reach OnChange: the expected list starts
    // with "k" and has no empty entry before it.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), "kg");
    EXPECT_EQ(typed, (std::vector<std::string>{"k", "kg"}));
    EXPECT_EQ(unit->ItemIndex(), 1); // the typed text is an item
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->count(), 2);
    // Typing at the start, away from the item, keeps the user's place.
    QTest::keyClick(box->lineEdit(), Qt::Key_Home);
    // The keys go in as "xkg" and then "xykg". If the first key made the view write the text back,
    // the cursor would jump to the end and the second key would give "xkgy".
    QTest::keyClicks(box->lineEdit(), "xy");
    EXPECT_EQ(unit->Text(), "xykg");
    // No item matches now, so the choice is dropped, but the typed text has to stay in the box.
    EXPECT_EQ(unit->ItemIndex(), -1);
    EXPECT_EQ(box->currentText(), QStringLiteral("xykg"));
#endif
}

// Checks the range, step and value taken over when the view is made, then changes by code, then
// the user's steps and typing.
TEST_F(PeersTest, SpinEditsShowTheModelsRangeAndValueAndTheUsersStepsReachIt) {
    auto* count = vcl::Make<vcl::TSpinEdit>(form.get());
    count->SetParent(form.get());
    count->SetMinValue(1);
    count->SetMaxValue(10);
    count->SetIncrement(3);
    count->SetValue(4);
    TFormView view(*form);
    auto* spin = WidgetOf<QSpinBox>(count, view);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 10);
    EXPECT_EQ(spin->singleStep(), 3);
    EXPECT_EQ(spin->value(), 4);

    count->SetValue(99); // clamped by the model, shown so
    EXPECT_EQ(spin->value(), 10);
    count->SetMaxValue(0); // 0..1 after 1..10: the model's clamped value is shown
    EXPECT_EQ(spin->maximum(), 1);
    // Compares the two sides instead of a fixed number: what matters is that the box shows the
    // value the model kept after its range shrank.
    EXPECT_EQ(spin->value(), count->Value());
    // Puts back the range 1..10 and the value 4 for the steps below. The handler is attached only
    // afterwards, so these settings cannot end up in the recorded values.
    count->SetMaxValue(10);
    count->SetValue(4);

    std::vector<int> seen;
    count->OnChange = [&](vcl::TComponent*) { seen.push_back(count->Value()); };
    spin->stepBy(1); // the up arrow
    spin->stepBy(5); // stops at the maximum
    // One step of 3 takes 4 to 7; five more would give 22, which stops at 10 and is reported as a
    // single change.
    EXPECT_EQ(seen, (std::vector<int>{7, 10}));
    EXPECT_TRUE(count->Modified());
#ifdef TALLYRA_HAVE_QTTEST
    seen.clear();
    // The box holds 10, so without the selection the typed 2 would make a number outside 1..10
    // instead of replacing the old one.
    spin->selectAll();
    QTest::keyClicks(spin, "2");
    EXPECT_EQ(count->Value(), 2);
    EXPECT_EQ(seen, std::vector<int>{2});
#endif
    count->SetReadOnly(true);
    EXPECT_TRUE(spin->isReadOnly());
}

TEST_F(PeersTest, ControlsAddedAndFreedFollow) {
    TFormView view(*form);
    auto* late = vcl::Make<vcl::TLabel>(form.get());
    late->SetParent(form.get());
    late->SetCaption("后加");
    // A QPointer turns null when its widget is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<QWidget> w = view.WidgetOf(late);
    ASSERT_TRUE(w);
    EXPECT_EQ(dynamic_cast<QLabel*>(w.data())->text(), QStringLiteral("后加"));
    form->FreeComponent(late);
    // The view must forget the control at once, since the model object is gone, even though the
    // widget itself may live a little longer.
    EXPECT_EQ(view.WidgetOf(late), nullptr);
    // Widgets given to deleteLater are normally destroyed on return to an event loop, and none
    // runs here, so the pending deletions are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    // Moved to another parent: shown there.
    label->SetParent(form.get());
    ASSERT_NE(view.WidgetOf(label), nullptr);
    // Only the parent changed; the label is still owned by the panel, so the widget tree must
    // follow the parent and not the owner.
    EXPECT_EQ(view.WidgetOf(label)->parentWidget(), view.WidgetOf(form.get()));
}

// With the middle page's tab hidden, tab numbers and page numbers differ: tab 1 is the third page.
// A view that used the tab number as the page number would open the wrong page.
TEST_F(PeersTest, TabClickSelectsThePageAndARefusalPutsItBack) {
    auto* pc = vcl::Make<pages::TNxPageControl>(form.get());
    pc->SetParent(form.get());
    pc->SetAlign(vcl::alClient);
    pages::TNxTabSheet* first = pc->AddPage(form.get(), "分部分项");
    pages::TNxTabSheet* second = pc->AddPage(form.get(), "措施项目");
    pages::TNxTabSheet* third = pc->AddPage(form.get(), "其他");
    pc->SetActivePage(first);
    second->SetTabVisible(false);
    TFormView view(*form);
    auto* bar = view.WidgetOf(pc)->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 2); // the hidden tab is not shown
    EXPECT_EQ(bar->tabText(1), QStringLiteral("其他"));

    int changed = 0;
    pc->OnChange = [&](vcl::TComponent*) { ++changed; };
#ifdef TALLYRA_HAVE_QTTEST
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
#else
    // Without the Qt test library the current tab is set directly, which sends the same
    // currentChanged signal as a click on it.
    bar->setCurrentIndex(1);
#endif
    EXPECT_EQ(pc->ActivePage(), third);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(view.WidgetOf(first)->isHidden());
    EXPECT_FALSE(view.WidgetOf(third)->isHidden());

    // The bar has already moved to tab 0 when the page control is asked, so after the refusal it
    // must be set back to tab 1, the page that is still active.
    pc->OnChanging = [](vcl::TComponent*, bool& allow) { allow = false; };
    bar->setCurrentIndex(0);
    EXPECT_EQ(pc->ActivePage(), third);
    EXPECT_EQ(bar->currentIndex(), 1);

    // Code changes show in the bar.
    pc->SetActivePage(first);
    // The refusing OnChanging handler is still attached, so this also shows that a page set by
    // code is not put to it.
    EXPECT_EQ(bar->currentIndex(), 0);
    second->SetTabVisible(true);
    EXPECT_EQ(bar->count(), 3);
    third->SetCaption("规费");
    // The second page's tab comes back between the other two, so the third page has moved from tab
    // 1 to tab 2 and its new caption must land there.
    EXPECT_EQ(bar->tabText(2), QStringLiteral("规费"));
}

// The buttons are found by object name, which must be the item's Name. The second item is the one
// clicked, so a lookup that just took the first button would be noticed.
TEST_F(PeersTest, ToolbarItemsAreButtonsThatClickTheItems) {
    auto* dock = vcl::Make<tbx::TTBXDock>(form.get());
    dock->SetParent(form.get());
    dock->SetAlign(vcl::alTop);
    auto* bar = vcl::Make<tbx::TTBXToolbar>(form.get());
    bar->SetCurrentDock(dock);
    auto* insert = vcl::Make<tbx::TTBXItem>(form.get());
    insert->Name = "tbInsert";
    insert->SetCaption("插入");
    bar->Items().Add(insert);
    auto* del = vcl::Make<tbx::TTBXItem>(form.get());
    del->Name = "tbDelete";
    del->SetCaption("删除");
    bar->Items().Add(del);
    TFormView view(*form);
    int clicks = 0;
    del->OnClick = [&](vcl::TComponent*) { ++clicks; };
    auto* button = view.WidgetOf(bar)->findChild<QToolButton*>("tbDelete");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(clicks, 1);
    del->SetEnabled(false);
    // The button is looked up again after the change, so the test does not depend on the old
    // widget having been kept.
    button = view.WidgetOf(bar)->findChild<QToolButton*>("tbDelete");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(PeersTest, GridFocusFollowsBothWays) {
    auto* grid = vcl::Make<treelist::TdxTreeList>(form.get());
    grid->SetParent(form.get());
    grid->SetAlign(vcl::alClient);
    grid->CreateColumn("code");
    grid->CreateColumn("name");
    treelist::TdxTreeListNode* a = grid->Add();
    treelist::TdxTreeListNode* b = grid->Add();
    // Gives b a row below it, which the expansion checks need and which is later deleted along
    // with b while it has the focus.
    treelist::TdxTreeListNode* child = b->AddChild();
    TFormView view(*form);
    auto* tree = dynamic_cast<qtui::TTreeListView*>(view.WidgetOf(grid));
    ASSERT_NE(tree, nullptr);
    qtui::TTreeListModel* model = tree->ListModel();

    grid->SetFocusedNode(a);
    EXPECT_EQ(model->NodeOf(tree->currentIndex()), a);

    std::vector<treelist::TdxTreeListNode*> focused;
    // Attached after a got the focus, so only the view's move to b is recorded; the third argument
    // is the newly focused row.
    grid->OnChangeNode = [&](treelist::TdxTreeList*, treelist::TdxTreeListNode*,
                             treelist::TdxTreeListNode* n) { focused.push_back(n); };
    tree->setCurrentIndex(model->IndexOf(b, 1));
    EXPECT_EQ(grid->FocusedNode(), b);
    EXPECT_EQ(grid->FocusedColumnIndex(), 1);
    EXPECT_EQ(focused, std::vector<treelist::TdxTreeListNode*>{b});

    // A refused focus change shows the grid's focus again.
    grid->OnChanging = [](treelist::TdxTreeList*, treelist::TdxTreeListNode*, treelist::TdxTreeListNode*,
                          bool& allow) { allow = false; };
    tree->setCurrentIndex(model->IndexOf(a, 0));
    // Qt has already made a the current row when the grid refuses, so the view must go back to b
    // or the two would show different rows.
    EXPECT_EQ(grid->FocusedNode(), b);
    EXPECT_EQ(model->NodeOf(tree->currentIndex()), b);
    // Removes the refusal, so that it cannot stand in the way of the focus changes below.
    grid->OnChanging = {};

    // Expansion both ways.
    b->Expand(false);
    EXPECT_TRUE(tree->isExpanded(model->IndexOf(b)));
    tree->collapse(model->IndexOf(b));
    EXPECT_FALSE(b->Expanded());

    // Deleting the focused row moves the view's current row with the grid's focus.
    grid->SetFocusedNode(child);
    grid->DeleteNode(b);
    // The focused child goes with its parent b. Which row gets the focus next is the grid's
    // choice; the test only asks that the view agrees, and neither b nor child may be used after
    // this.
    EXPECT_EQ(model->NodeOf(tree->currentIndex()), grid->FocusedNode());
}

// Builds the whole form first and makes no view of its own, because RenderFormToPng takes the
// model form.
TEST_F(PeersTest, RendersAFormWithToolbarPagesAndGridToPng) {
    auto* dock = vcl::Make<tbx::TTBXDock>(form.get());
    dock->SetParent(form.get());
    dock->SetAlign(vcl::alTop);
    auto* bar = vcl::Make<tbx::TTBXToolbar>(form.get());
    bar->SetCurrentDock(dock);
    for (const char* caption : {"插入", "删除", "上移", "下移"}) {
        auto* item = vcl::Make<tbx::TTBXItem>(form.get());
        item->SetCaption(caption);
        bar->Items().Add(item);
    }
    auto* status = vcl::Make<tbx::TTBXStatusBar>(form.get());
    status->SetParent(form.get());
    status->AddPanel({"就绪", 120, vcl::taLeftJustify, ""});
    auto* pc = vcl::Make<pages::TNxPageControl>(form.get());
    pc->SetParent(form.get());
    pc->SetAlign(vcl::alClient);
    pages::TNxTabSheet* sheet = pc->AddPage(form.get(), "分部分项");
    pc->AddPage(form.get(), "措施项目");
    pc->SetActivePage(sheet);
    auto* grid = vcl::Make<treelist::TdxTreeList>(form.get());
    // The grid's parent is the page and not the form, so it appears in the picture only because
    // that page is made active above.
    grid->SetParent(sheet);
    grid->SetAlign(vcl::alClient);
    grid->CreateColumn("code")->SetCaption("编码");
    grid->CreateColumn("name")->SetCaption("名称");
    grid->Columns(1)->SetWidth(160);
    for (int i = 1; i <= 5; ++i) {
        treelist::TdxTreeListNode* n = grid->Add();
        // Adds one digit to eight fixed ones, giving the codes 010101001 to 010101005.
        n->SetValues(0, rtl::Variant("01010100" + std::to_string(i)));
        n->SetValues(1, rtl::Variant(std::string("挖一般土方")));
    }
    form->SetBounds(0, 0, 640, 400);

    testsupport::TempDir dir;
    const std::string file = dir.File("form.png");
    ASSERT_TRUE(qtui::RenderFormToPng(*form, file));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    // The file is read back, since a file that exists and is not empty could still fail to decode.
    QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 400));
    // Setting this variable to a path keeps a copy of the picture to look at. Overwriting is asked
    // for because copy_file otherwise throws when the target exists, which would fail the second
    // run.
    if (const char* keep = std::getenv("TALLYRA_KEEP_PNG"))
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
}

} // namespace

namespace {

TEST(QtModalRunnerTest, AButtonWithAModalResultEndsTheDialog) {
    auto dialog = vcl::MakeForm<vcl::TForm>();
    dialog->SetBounds(0, 0, 200, 100);
    auto* ok = vcl::Make<vcl::TButton>(dialog.get());
    ok->SetParent(dialog.get());
    // The button has no OnClick handler, so the modal result alone has to close the dialog.
    ok->SetModalResult(vcl::mrOk);
    // Must be in place before ShowModal is called, and stays so until the test ends.
    qtui::TQtRunnersScope runners;
    // The user clicks OK once the dialog is up.
    QTimer::singleShot(0, [] {
        // ShowModal does not return until the dialog is closed, so the click is queued beforehand
        // and runs in the dialog's own event loop. The test has no pointer to the window and looks
        // for a visible one with a push button, passing over hidden windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = w->findChild<QPushButton*>(); b && w->isVisible()) b->click();
    });
    EXPECT_EQ(dialog->ShowModal(), vcl::mrOk);
    EXPECT_FALSE(dialog->Visible());
}

} // namespace
