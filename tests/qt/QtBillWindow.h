#pragma once
// The standard bill's window in a host frame, shown offscreen, and its popup menu as the window
// fills it: the set-up the Qt command tests share.
#include "qt/HostFrame.h"
#include "support/BillBuilder.h"

#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class QAction;

namespace treelist {
class TdxTreeList;
}

namespace qttest {

// Opens the builder's bill and shows its window in a host frame that saves nowhere, the
// events of showing it run.
std::unique_ptr<qtui::THostFrame> OpenBillWindow(testsupport::TBillBuilder& b);

// Fills Menu with the bill's popup menu as the window fills it for Grid (the bill grid when
// none is named).
void FillBillPopup(testsupport::TBillBuilder& b, qtui::THostFrame& frame, QMenu& menu,
                   treelist::TdxTreeList* grid = nullptr);

// The action of Caption in Menu, found through the submenus of Path (an empty name stays in
// the same menu), each opened as the user opens it; null when a submenu or the action is not
// there.
QAction* FindAction(QMenu& menu, const std::string& Caption, const std::vector<std::string>& Path = {});

// A test of the standard bill in its window: OpenWindow() opens it, the frame goes first at the
// end.
class TBillWindowTest : public ::testing::Test {
protected:
    void OpenWindow() { frame = OpenBillWindow(b); }
    void TearDown() override { frame.reset(); }

    // The action of Caption in the bill grid's popup menu, found through the submenus of Path.
    QAction* PopupAction(const std::string& Caption, const std::vector<std::string>& Path = {});
    // The action of Caption in the bill grid's popup menu, or in its submenu Submenu.
    QAction* Action(const std::string& Caption, const std::string& Submenu = {}) {
        return PopupAction(Caption, {Submenu});
    }

    testsupport::TBillBuilder b;
    std::unique_ptr<qtui::THostFrame> frame;
    QMenu menu;
};

} // namespace qttest
