// The main window's standard-project commands (保存标准项目, 套用标准项目, 整理为标准项目), the renumbering
// of the bill items' code serials, and the view menu 显示至.
#include "common/Dialogs.h"
#include "common/PluginLoader.h"
#include "rtl/FileIO.h"
#include "suite/ApplyScheme.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "ui/BQMainFrm.h"

#include <vector>

namespace quantor {

namespace {

// Connects the standard-project, code-renumbering and view commands to the tree manager, which
// does the actual work. Handlers do nothing without a tree manager; those that need a file ask for
// its name first, and the tree work then runs inside GuardedCall. The six view items share one
// handler, which takes the kind from the clicked item's Tag, and they are enabled or disabled
// together whenever their menu opens.
std::vector<tbx::TTBCustomItem*> ViewToItems(const TBQMainFormComponents& c) {
    return {c.btnViewToRoot,    c.btnViewToBranch, c.btnViewToBq,
            c.btnViewToContent, c.btnViewToRation, c.btnViewToMat};
}

} // namespace

void TBQMainForm::BindStandCommands() {
    btnViewTo->OnPopup.Bind(this, &TBQMainForm::btnViewToPopup);
    for (tbx::TTBCustomItem* item : ViewToItems(*this))
        item->OnClick.Bind(this, &TBQMainForm::btnViewToClick);
    btnSaveAsBqStand2->OnClick.Bind(this, &TBQMainForm::btnSaveAsBqStandClick);
    btnBqStandLoad2->OnClick.Bind(this, &TBQMainForm::btnBqStandLoadClick);
    btnApplyScheme->OnClick.Bind(this, &TBQMainForm::btnApplySchemeClick);
    btnReBillCodeSeq->OnClick.Bind(this, &TBQMainForm::btnReBillCodeSeqClick);
}

void TBQMainForm::btnViewToClick(vcl::TComponent* Sender) {
    const auto* item = dynamic_cast<const tbx::TTBCustomItem*>(Sender);
    if (TreeMan && item) GuardedCall([&] { TreeMan->ViewToKind(item->Tag); });
}

void TBQMainForm::btnViewToPopup(tbx::TTBCustomItem*, bool) {
    const bool shown = TreeFilled();
    for (tbx::TTBCustomItem* item : ViewToItems(*this))
        item->SetEnabled(shown);
}

void TBQMainForm::btnSaveAsBqStandClick(vcl::TComponent*) {
    if (!TreeMan) return;
    std::string fileName;
    if (!common::ExecSaveDlg(TBQTreeMan::StandProjectFilter, "SBQ", TBQTreeMan::StandProjectFolder(),
                             fileName))
        return;
    GuardedCall([&] { TreeMan->SaveStandTree(fileName); });
}

void TBQMainForm::btnBqStandLoadClick(vcl::TComponent*) {
    if (!TreeMan) return;
    GuardedCall([&] {
        // The counts are refreshed only when the load reports success.
        if (TreeMan->LoadTemplate()) UpdateCounts();
    });
}

void TBQMainForm::btnApplySchemeClick(vcl::TComponent*) {
    if (!TreeMan) return;
    const common::TPluginLoader loader;
    // The command depends on the plug-in's file. Without it the click ends silently, before any
    // dialog appears.
    if (!rtl::FileExists(loader.PathOf(suite::kApplySchemeName))) return;
    std::string fileName;
    if (!common::ExecOpenDlg(TBQTreeMan::StandProjectFilter, "SBQ", TBQTreeMan::StandProjectFolder(),
                             fileName, "选择标准项目"))
        return;
    // Checked again because the name coming back from the dialog need not belong to an existing
    // file.
    if (!rtl::FileExists(fileName)) return;
    GuardedCall([&] {
        // Zero or a negative result leaves the count labels as they are.
        if (TreeMan->TidyToStandProject(fileName) > 0) UpdateCounts();
    });
}

void TBQMainForm::btnReBillCodeSeqClick(vcl::TComponent*) {
    if (TreeMan) GuardedCall([&] { TreeMan->ReBillCodeSeq(); });
}

} // namespace quantor
