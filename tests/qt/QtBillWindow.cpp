/*
 * Opens a bill in a host frame and finds actions of its popup menu by caption. PopupAction()
 * refills the menu before each search, so the result reflects the form's state at that moment.
 */
#include "QtBillWindow.h"

#include "frame/InstBQ.h"
#include "qt/FormView.h"
#include "qt/PeerTree.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <QAction>
#include <QApplication>

namespace qttest {

std::unique_ptr<qtui::THostFrame> OpenBillWindow(testsupport::TBillBuilder& b) {
    b.Open();
    auto frame =
        std::make_unique<qtui::THostFrame>(*b.Module().Form, &b.Io(), qtui::THostFrame::TSaveHandler{});
    frame->show();
    QApplication::processEvents();
    return frame;
}

void FillBillPopup(testsupport::TBillBuilder& b, qtui::THostFrame& frame, QMenu& menu,
                   treelist::TdxTreeList* grid) {
    quantor::TBQMainForm* form = b.Module().MainForm();
    form->pmBq->SetPopupComponent(grid ? grid : &b.Grid());
    // The handler is called directly, after the popup component is set and before the copy, so the
    // menu is filled from the items as the handler leaves them.
    form->pmBq->OnPopup(form->pmBq);
    frame.View().Peers().FillMenu(menu, &form->pmBq->Items());
}

QAction* FindAction(QMenu& menu, const std::string& Caption, const std::vector<std::string>& Path) {
    QMenu* in = &menu;
    for (const std::string& sub : Path) {
        // Action() without a submenu passes one empty name, which keeps the search at this level.
        if (sub.empty()) continue;
        QMenu* next = nullptr;
        for (QAction* a : in->actions())
            if (a->menu() && a->text() == QString::fromStdString(sub)) next = a->menu();
        if (!next) return nullptr;
        // Emitted by hand because the submenu is never really shown; whatever is connected to it
        // runs before the next level is searched.
        emit next->aboutToShow();
        in = next;
    }
    for (QAction* a : in->actions())
        if (a->text() == QString::fromStdString(Caption)) return a;
    return nullptr;
}

QAction* TBillWindowTest::PopupAction(const std::string& Caption, const std::vector<std::string>& Path) {
    FillBillPopup(b, *frame, menu);
    return FindAction(menu, Caption, Path);
}

} // namespace qttest
