// The main window's block commands: 块复制 (Alt+C), 块粘贴 (Alt+V), 另存为块文件 and 套用块文件,
// through the window's block manager. A paste is one undo step; a refused block says why and
// changes nothing.
#include "common/Dialogs.h"
#include "common/FileUtils.h"
#include "common/PathUtils.h"
#include "frame/AppOption.h"
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace quantor {

namespace {

// Where the user's block files go by default (created when missing).
std::string BlockFileFolder() {
    const std::string folder = common::UserDataFolder() + "/我的工程/块文件";
    // Runs on each request for the folder, so the save and open dialogs get a path that exists
    // even if the user removed the folder in between.
    common::ForceFolders(folder);
    return folder;
}

} // namespace

void TBQMainForm::BindBlockCommands() {
    btnBlockCopy->OnClick.Bind(this, &TBQMainForm::btnBlockCopyClick);
    btnBlockPaste->OnClick.Bind(this, &TBQMainForm::btnBlockPasteClick);
    btnBlockSave->OnClick.Bind(this, &TBQMainForm::btnBlockSaveClick);
    btnBlockLoad->OnClick.Bind(this, &TBQMainForm::btnBlockLoadClick);
}

// The grid the popup menu was opened on. A null popup component and one that is not a tree list
// both fail the cast and fall back to the bill grid, so the caller gets tlBQ rather than null.
treelist::TdxTreeList* TBQMainForm::BlockGrid() const {
    auto* grid = dynamic_cast<treelist::TdxTreeList*>(pmBq->PopupComponent());
    return grid ? grid : tlBQ;
}

bool TBQMainForm::CopyBlock(treelist::TdxTreeList* Grid) {
    if (!BlockMan || !Grid) return false;
    const bool copied = BlockMan->CopyBlockToSwap(Grid);
    if (!copied && !BlockMan->LastError().empty()) common::ShowErrorMsg(BlockMan->LastError());
    // Runs after a refused copy too: what counts is whether the manager holds a block now, not
    // whether this copy worked.
    btnBlockPaste->SetEnabled(TreeFilled() && BlockMan->HasBlock());
    return copied;
}

// An empty FileName pastes the copied block; any other value is read as a block file. The same
// test picks the undo step's caption, so {} gives 块粘贴 and a path gives 调用块文件.
bool TBQMainForm::PasteBlock(treelist::TdxTreeList* Grid, const std::string& FileName) {
    if (!BlockMan || !TreeMan || !Grid) return false;
    // Read from the options at each paste, before the manager runs, so a changed option applies to
    // the next paste.
    BlockMan->UseResPrice = GetBlockUseResPrice(TreeMan->Options);
    bool pasted = false;
    {
        TBQCommandScope command(*TreeMan, FileName.empty() ? "块粘贴" : "调用块文件");
        pasted =
            FileName.empty() ? BlockMan->PasteBlockFromSwap(Grid) : BlockMan->LoadBlockFile(Grid, FileName);
        // The commit's own result replaces the paste's: rows that went in but failed to commit
        // count as not pasted, which skips the recount below and returns false.
        if (pasted)
            pasted = command.Commit();
        else if (!BlockMan->LastError().empty())
            command.Fail(BlockMan->LastError());
    }
    // The braces above have already ended the command scope, so the recount runs outside it.
    if (pasted) TreeMan->Recount();
    UpdateCounts();
    return pasted;
}

void TBQMainForm::btnBlockCopyClick(vcl::TComponent*) {
    CopyBlock(BlockGrid());
}

void TBQMainForm::btnBlockPasteClick(vcl::TComponent*) {
    if (!TreeMan) return;
    TreeMan->CancelNewRow();
    PasteBlock(BlockGrid(), {});
}

void TBQMainForm::btnBlockSaveClick(vcl::TComponent*) {
    if (!BlockMan) return;
    std::string name;
    if (!common::ExecSaveDlg("blc", "blc", BlockFileFolder(), name)) return;
    if (!BlockMan->SaveBlockFile(BlockGrid(), name) && !BlockMan->LastError().empty())
        common::ShowErrorMsg(BlockMan->LastError());
}

void TBQMainForm::btnBlockLoadClick(vcl::TComponent*) {
    if (!BlockMan) return;
    std::string name;
    if (!common::ExecOpenDlg("blc", "blc", BlockFileFolder(), name)) return;
    PasteBlock(BlockGrid(), name);
}

} // namespace quantor
