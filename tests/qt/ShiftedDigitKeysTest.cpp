// Ctrl+Shift+digit in the Qt window: Qt reports the symbol the shifted key types ("!" for
// Shift+1), the module's shortcuts (the bookmarks' "设置书签") name the digit key.
#include "QtTestApp.h"
#include "qt/FormView.h"
#include "qt/QtConvert.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"
#include "vcl/Keyboard.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

TEST(ShiftedDigitKeys, NameTheDigitKeyPressed) {
    const struct {
        int qtKey;
        vcl::TKey key;
    } cases[] = {
        {Qt::Key_Exclam, '1'},     {Qt::Key_At, '2'},       {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'},     {Qt::Key_Percent, '5'},  {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'},  {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'},
        {Qt::Key_ParenRight, '0'}, {Qt::Key_1, '1'},        {Qt::Key_0, '0'},
        {Qt::Key_B, 'B'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qtKey);
        EXPECT_EQ(qtui::ToVirtualKey(c.qtKey), c.key);
    }
}

TEST(ShiftedDigitKeys, CtrlShiftOneRunsTheShortcutOfTheDigitKey) {
    auto form = vcl::MakeForm<vcl::TForm>();
    form->SetBounds(0, 0, 200, 100);
    auto* actions = vcl::Make<vcl::TActionList>(form.get());
    auto* setFirst = vcl::Make<vcl::TAction>(form.get());
    setFirst->ShortCut = vcl::ShortCut('1', vcl::ssCtrl | vcl::ssShift);
    setFirst->SetActionList(actions);
    int ran = 0;
    setFirst->OnExecute.Set([&](vcl::TComponent*) { ++ran; }, form.get());
    qtui::TFormView view(*form);
    view.show();
    QApplication::processEvents();
    // What X11 delivers for Ctrl+Shift+1 on the usual layout.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier,
                    QStringLiteral("!"));
    QApplication::sendEvent(&view, &press);
    EXPECT_EQ(ran, 1);
}

} // namespace
