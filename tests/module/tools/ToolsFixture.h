#pragma once
// What the batch-tool tests share: the bill as an outline, and a popup item clicked on the bill
// grid as the user clicks it.
#include "../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "support/BillOutline.h"
#include "tbx/TBX.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <string>
#include <vector>

namespace toolstest {

using propstest::TBillBuilder;

// The opened bill as an outline: a division by its name, any other row by its code.
inline std::vector<std::string> Outline(TBillBuilder& b) {
    return testsupport::BillOutline(*b.Module().GetMemTree());
}

// The item of the popup menu clicked on the bill grid, its question answered as given (0:
// none); false, and nothing clicked, when the item or a submenu it is in is hidden or the
// item is disabled.
inline bool Popup(TBillBuilder& b, tbx::TTBXItem* quantor::TBQMainForm::*item, int answer = 0) {
    quantor::TBQMainForm* form = b.Module().MainForm();
    form->pmBq->SetPopupComponent(&b.Grid());
    form->pmBq->Popup(0, 0);
    tbx::TTBCustomItem* button = form->*item;
    for (const tbx::TTBCustomItem* up = button; up; up = up->Parent())
        if (!up->Visible()) return false;
    if (!button->Enabled()) return false;
    if (answer) b.Dialogs().QueueAnswer(answer);
    button->Click();
    return true;
}

} // namespace toolstest
