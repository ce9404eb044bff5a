// The main window's library items: "添加清单到清单库" and "添加定额到定额库" hand the focused
// bill item or norm item to the library module, which asks for and keeps the supplement; and
// "统计当前节点数", which counts the rows of the bill by kind.
#include "common/Dialogs.h"
#include "contract/IntfBQ.h"
#include "suite/LibraryModule.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "ui/BQMainFrm.h"

namespace quantor {

namespace {

// The library takes an item of Kind, or no item at all (it then asks for a new one).
bool SuppliesAs(const iodata::TBQItem* Item, std::uint8_t Kind) {
    return !Item || Item->Kind == Kind;
}

} // namespace

void TBQMainForm::BindSupplyCommands() {
    btnSupplyBQ->OnClick.Set([this](vcl::TComponent*) { SupplyToLibrary(1); }, this);
    btnSupplyRat->OnClick.Set([this](vcl::TComponent*) { SupplyToLibrary(2); }, this);
    btnBqCount->OnClick.Set([this](vcl::TComponent*) { ShowNodeCounts(); }, this);
}

void TBQMainForm::SupplyToLibrary(int Target) {
    if (!LibraryModule) return;
    iodata::TBQItem* item = TreeMan ? TreeMan->FocusedItem : nullptr;
    if (!SuppliesAs(item, Target == 1 ? ikBQ : ikRation)) return;
    LibraryModule->AddToLibrary(Target, item);
}

void TBQMainForm::ShowNodeCounts() {
    if (!TreeMan) return;
    std::string text;
    TreeMan->GetStatText(text);
    common::ShowInforMsg(text);
    UpdateCounts();
}

void TBQMainForm::UpdateSupplyItems() {
    // An item whose command would pass over the focused row shows disabled.
    const iodata::TBQItem* item = TreeMan ? TreeMan->FocusedItem : nullptr;
    btnSupplyBQ->SetEnabled(LibraryModule && SuppliesAs(item, ikBQ));
    btnSupplyRat->SetEnabled(LibraryModule && SuppliesAs(item, ikRation));
    // The library's work contents come from the library module too (also for Ctrl+R).
    if (!LibraryModule) btnAddSysBqContent->SetEnabled(false);
}

} // namespace quantor
