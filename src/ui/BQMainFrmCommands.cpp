// The main window's menu states and its insert commands: UpdatePopupItems sets what the popup
// menu and the toolbar's insert submenu show and enable each time one of them opens; the insert
// items add a division, sub-division, bill item, work content or norm-item row, or the library's
// work contents, through the tree manager, each as one undo step.
#include "common/PluginLoader.h"
#include "contract/IntfBQ.h"
#include "frame/AppOption.h"
#include "rtl/FileIO.h"
#include "suite/ApplyScheme.h"
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace quantor {

namespace {

// A plain byte search, so the Chinese literals passed in must have the same encoding as the text.
// An empty text contains none of them.
bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Gives null for a null row, a row without data or a node without an item. The cast is unchecked:
// Data must hold a TIoMemNode pointer or null.
iodata::TBQItem* ItemOfRow(const treelist::TdxTreeListNode* Row) {
    auto* node = Row ? static_cast<iodata::TIoMemNode*>(Row->Data()) : nullptr;
    return node ? node->Item() : nullptr;
}

constexpr const char* CheckHighestCaption = "最高限价检查";
constexpr const char* UncheckHighestCaption = "取消最高限价检查";

} // namespace

// Gives the items their handlers. It has to run before MarkUnbuiltItems, which makes an item
// without a click handler unavailable.
void TBQMainForm::BindCommands() {
    pmBq->OnPopup.Bind(this, &TBQMainForm::pmBqPopup);
    btnInsert->OnPopup.Bind(this, &TBQMainForm::btnInsertPopup);
    // Each insert command exists twice, in the popup menu and in the toolbar's submenu, and both
    // copies share one handler. The casts give the braced list a single element type, without
    // which the loop could not deduce it.
    for (tbx::TTBCustomItem* item :
         {static_cast<tbx::TTBCustomItem*>(btnAddBranch), static_cast<tbx::TTBCustomItem*>(btnAddBranch2)})
        item->OnClick.Bind(this, &TBQMainForm::btnAddBranchClick);
    for (tbx::TTBCustomItem* item : {static_cast<tbx::TTBCustomItem*>(btnAddBranchChild),
                                     static_cast<tbx::TTBCustomItem*>(btnAddBranchChild2)})
        item->OnClick.Bind(this, &TBQMainForm::btnAddBranchChildClick);
    for (tbx::TTBCustomItem* item :
         {static_cast<tbx::TTBCustomItem*>(btnAddBq), static_cast<tbx::TTBCustomItem*>(btnAddBq2)})
        item->OnClick.Bind(this, &TBQMainForm::btnAddBqClick);
    for (tbx::TTBCustomItem* item : {static_cast<tbx::TTBCustomItem*>(btnAddBqContent),
                                     static_cast<tbx::TTBCustomItem*>(btnAddBqContent2)})
        item->OnClick.Bind(this, &TBQMainForm::btnAddBqContentClick);
    for (tbx::TTBCustomItem* item :
         {static_cast<tbx::TTBCustomItem*>(btnAddRation), static_cast<tbx::TTBCustomItem*>(btnAddRation2)})
        item->OnClick.Bind(this, &TBQMainForm::btnAddRationClick);
    btnAddSysBqContent->OnClick.Bind(this, &TBQMainForm::btnAddSysBqContentClick);
    BindDeleteCommands();
    BindSortCommands();
    BindSumCommands();
    BindBlockCommands();
    BindStandCommands();
    BindBatchCommands();
    BindSchemeCommands();
    BindBookMarkCommands();
    BindFindCommands();
    BindWindowCommands();
    BindCellEditors();
    BindFittingCommands();
    BindDialogCommands();
    BindSupplyCommands();
    // Both items run the same handler; UpdatePopupItems shows one of them at a time, according to
    // the direct state.
    btnDriect1->OnClick.Bind(this, &TBQMainForm::btnDriectClick);
    btnDriect2->OnClick.Bind(this, &TBQMainForm::btnDriectClick);
    btnPriceLock->OnClick.Bind(this, &TBQMainForm::btnPriceLockClick);
    for (tbx::TTBCustomItem* item :
         {static_cast<tbx::TTBCustomItem*>(btnAddMainRes), static_cast<tbx::TTBCustomItem*>(btnAddMainRes2)})
        item->OnClick.Bind(this, &TBQMainForm::btnAddMainResClick);
    for (tbx::TTBCustomItem* item : {static_cast<tbx::TTBCustomItem*>(btnAddMainDevice),
                                     static_cast<tbx::TTBCustomItem*>(btnAddMainDevice2)})
        item->OnClick.Bind(this, &TBQMainForm::btnAddMainDeviceClick);
}

// ---- menu states

void TBQMainForm::MarkUnbuiltItems() {
    // Walks the components the form owns, so a newly added item is covered without being listed
    // here. Call it once, after all binding: a second pass would wrap the wrapped handlers again,
    // and a handler bound later would lack the guard.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* item = dynamic_cast<tbx::TTBXItem*>(Components(i));
        // Submenus, separators, labels and hosted controls are not commands of their own.
        if (!item || dynamic_cast<tbx::TTBXSubmenuItem*>(item)) continue;
        // Availability follows from the binding alone: an item with no click handler is withdrawn,
        // and gets no wrapper in the step below.
        item->SetAvailable(item->OnClick.Assigned());
        if (!item->Available()) continue;
        // A command an item runs ends at the item: an exception becomes one message and goes
        // no further into the toolkit or the host.
        item->OnClick.Set(
            [handler = item->OnClick](vcl::TComponent* Sender) { GuardedCall([&] { handler(Sender); }); },
            this);
    }
}

// The menu can open on something other than a tree list; the states then stay as they were last
// set.
void TBQMainForm::pmBqPopup(vcl::TComponent*) {
    if (auto* grid = dynamic_cast<treelist::TdxTreeList*>(pmBq->PopupComponent())) UpdatePopupItems(grid);
}

// The toolbar's submenu has no grid of its own, so its states are worked out for the bill grid.
void TBQMainForm::btnInsertPopup(tbx::TTBCustomItem*, bool) {
    UpdatePopupItems(tlBQ);
}

// Order matters here: several items take their state from one set earlier, and the toolbar's
// copies take theirs at the very end. A new rule for a copied item belongs above that last loop.
void TBQMainForm::UpdatePopupItems(treelist::TdxTreeList* Grid) {
    // Guards the TreeMan calls below: each "loaded &&" stops before TreeMan is touched when no
    // tree is filled.
    const bool loaded = TreeFilled();
    const bool lib = LibraryModule != nullptr;
    const bool pm0 = PricingMode == 0;
    const bool bidding = TenderState == 2;
    const bool main = Grid == tlBQ;
    std::string spec;
    GetSpecialty(spec);

    btnDirector->SetEnabled(loaded && lib);
    btnBqCount->SetEnabled(loaded && lib);
    for (tbx::TTBCustomItem* item :
         {static_cast<tbx::TTBCustomItem*>(btn08To10), static_cast<tbx::TTBCustomItem*>(btnZZRation),
          static_cast<tbx::TTBCustomItem*>(btnLoadOtherFile)})
        item->SetVisible(pm0);
    btnSortBQ->SetEnabled(!bidding && loaded && lib);
    btnExcel->SetEnabled(!bidding && loaded);
    btnSortBQ->SetCaption(pm0 ? "按规则章节排序清单" : "按规则章节排序定额");
    btnHighesetPrice->SetVisible(pm0 && !bidding);
    btnCheckHighesetPrice->SetVisible(pm0);
    btnPriceLock->SetEnabled(!bidding);
    btnPriceLock->SetVisible(pm0);
    for (tbx::TTBCustomItem* item :
         {static_cast<tbx::TTBCustomItem*>(btnSupplyBQ), static_cast<tbx::TTBCustomItem*>(btnCopyBQ),
          static_cast<tbx::TTBCustomItem*>(btnPasteBQ), static_cast<tbx::TTBCustomItem*>(btnSaveBQScheme1),
          static_cast<tbx::TTBCustomItem*>(btnReadBQScheme1)})
        item->SetVisible(pm0);

    btnBqDelete->SetEnabled(loaded && TreeMan->CanDelete(Grid));
    btnAddSysBqContent->SetEnabled(loaded && TreeMan->CanAddSysBqContent());
    btnAddBqContent->SetEnabled(loaded && TreeMan->CanAddBqContent());
    btnAddRation->SetEnabled(loaded && TreeMan->CanAddRation());
    btnAddMainRes->SetEnabled(loaded && TreeMan->CanAddMainRes(Grid));
    // Reads back the state just set, so the device item follows the main-material item and must
    // come after it. The renumbering item below depends on the delete item in the same way.
    btnAddMainDevice->SetEnabled(btnAddMainRes->Enabled());
    btnReBillCodeSeq->SetEnabled(btnBqDelete->Enabled());
    UpdateSumItems(loaded);
    UpdateSupplyItems();

    // One match is enough. For these specialties UpdateSmallAreaItems shows either the apply or
    // the cancel item; for others both are hidden, which also clears what an earlier specialty
    // left visible.
    if (Contains(spec, "建筑") || Contains(spec, "装饰")) {
        UpdateSmallAreaItems();
    } else {
        btnAdjust300->SetVisible(false);
        btnAdjust300Cancel->SetVisible(false);
    }
    btnSumLabor->SetVisible(Contains(spec, "安装"));
    UpdateDialogItems(loaded);
    // The caption names what a click would do, not the present state: while checking is on it
    // reads 取消最高限价检查 with Tag -1, otherwise 最高限价检查 with Tag 1.
    if (btnCheckHighesetPrice->Visible()) {
        const bool checking = TreeMan && TreeMan->CheckHighestPrice;
        btnCheckHighesetPrice->SetCaption(checking ? UncheckHighestCaption : CheckHighestCaption);
        btnCheckHighesetPrice->Tag = checking ? -1 : 1;
    }
    btnBqStandLoad2->SetEnabled(!bidding);
    // 整理为标准项目 needs the scheme-tidying plug-in of the application folder.
    btnApplyScheme->SetEnabled(btnBqStandLoad2->Enabled() &&
                               rtl::FileExists(common::TPluginLoader().PathOf(suite::kApplySchemeName)));
    btnDelOtioseContents->SetVisible(pm0);
    // With no grid, no focused row or a row without data, the copy and paste items keep their
    // previous enabled state. Copying needs a bill item row; pasting needs only a held price
    // block.
    if (treelist::TdxTreeListNode* row = Grid ? Grid->FocusedNode() : nullptr; row && row->Data()) {
        const iodata::TBQItem* item = ItemOfRow(row);
        btnCopyBQ->SetEnabled(item && item->Kind == ikBQ);
        btnPasteBQ->SetEnabled(PriceCopyMan && PriceCopyMan->HasPriceBlock());
    }

    // The two direct items swap places. State 0 shows the first, enabled; 1 shows the second,
    // enabled; any other value, such as the -1 used when no tree is filled, shows the first greyed
    // out.
    const int direct = loaded ? TreeMan->GetDirectState(Grid) : -1;
    btnResetLabor->SetVisible(!Contains(spec, "安装") && GetLaborSelected(UserOptions()) == 1);
    btnDriect1->SetVisible(direct != 1);
    btnDriect1->SetEnabled(direct == 0);
    btnDriect2->SetVisible(direct == 1);
    btnDriect2->SetEnabled(direct == 1);

    // For another grid these three keep their old enabled state, which does no harm because they
    // are hidden below.
    if (main) {
        btnAddBranch->SetEnabled(loaded && TreeMan->CanAddBranch());
        btnAddBranchChild->SetEnabled(loaded && TreeMan->CanAddBranchChild());
        btnAddBq->SetEnabled(loaded && TreeMan->CanAddBq());
    }
    // This is the tree manager's focused item, not the row of the grid passed in; the test on main
    // below limits its use to the bill grid.
    const iodata::TBQItem* focused = TreeMan ? TreeMan->FocusedItem : nullptr;
    btnExactModifyBqPrice->SetVisible(main && direct == 0 && focused && focused->Kind == ikBQ);
    btnAddBranch->SetVisible(main);
    btnAddBranchChild->SetVisible(main);
    btnAddBq->SetVisible(main && loaded && TreeMan->CanEditBQs);
    btnAddBqContent->SetVisible(loaded);
    btnAddSysBqContent->SetVisible(loaded);
    btnBqCount->SetVisible(main);
    btnBlockPaste->SetEnabled(loaded && BlockMan && BlockMan->HasBlock());
    btnBlock->SetVisible(loaded);
    btnReBillCodeSeq->SetVisible(pm0 && loaded && main);

    // Pairs of toolbar copy and popup original. The loop must stay last, since it copies the final
    // states; run earlier, it would hand the copies the states of the previous opening.
    const std::pair<tbx::TTBCustomItem*, tbx::TTBCustomItem*> twins[] = {
        {btnAddBranch2, btnAddBranch},
        {btnAddBranchChild2, btnAddBranchChild},
        {btnAddBq2, btnAddBq},
        {btnAddBqContent2, btnAddBqContent},
        {btnAddRation2, btnAddRation},
        {btnAddMainRes2, btnAddMainRes},
        {btnAddMainDevice2, btnAddMainDevice},
    };
    for (const auto& [copy, source] : twins) {
        copy->SetVisible(source->Visible());
        copy->SetEnabled(source->Enabled());
    }
}

// ---- insert commands

void TBQMainForm::AddNodeCommand(int Kind) {
    // Shared by the insert handlers, which differ only in the row kind they pass. Kind is narrowed
    // to one byte for AddNode, so it must lie within 0 to 255.
    if (!TreeMan) return;
    GuardedCall([&] {
        TBQCommandScope command(*TreeMan, "增加节点");
        // Only a row that was really added is committed. When AddNode returns false or throws, the
        // scope ends without a commit; an exception then stops at GuardedCall.
        if (TreeMan->AddNode(static_cast<std::uint8_t>(Kind), {}, false)) command.Commit();
    });
}

void TBQMainForm::btnAddBranchClick(vcl::TComponent*) {
    AddNodeCommand(ikBranch);
}

// A sub-division is asked for by its own row kind, not by a flag on the division command.
void TBQMainForm::btnAddBranchChildClick(vcl::TComponent*) {
    AddNodeCommand(ikSubBranch);
}

void TBQMainForm::btnAddBqClick(vcl::TComponent*) {
    AddNodeCommand(ikBQ);
}

void TBQMainForm::btnAddBqContentClick(vcl::TComponent*) {
    AddNodeCommand(ikContent);
}

void TBQMainForm::btnAddRationClick(vcl::TComponent*) {
    AddNodeCommand(ikRation);
}

// Does not go through AddNodeCommand, because the rows come from the library: without a library
// module or a tree manager the click does nothing.
void TBQMainForm::btnAddSysBqContentClick(vcl::TComponent*) {
    // The tree manager opens its own undo step.
    if (LibraryModule && TreeMan) TreeMan->AddSysBqContents();
}

} // namespace quantor
