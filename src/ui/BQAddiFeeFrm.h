#pragma once
// TBQAddiFeeForm: the page "子目增加费" with the additional fees of the focused norm item.
// Tag holds the index of the page it is docked on (set by the main window). Its manager
// (TBQAddiFeeMan) shows and edits the fees; 增加 picks fees from the catalogue plug-in,
// 删除 removes the focused one, the base column offers its three texts in a popup.
#include "iodata/IoDataFwd.h"
#include "rtl/Event.h"
#include "tools/BQAddiFeeMan.h"
#include "vcl/Forms.h"

#include <memory>
#include <string>

namespace treelist {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListColumn;
class TdxTreeListPopupColumn;
class TdxTreeListImageColumn;
} // namespace treelist
namespace vcl {
class TButton;
class TPanel;
} // namespace vcl

namespace quantor {

class TIntfMod;

class TBQAddiFeeForm : public vcl::TForm {
public:
    TBQAddiFeeForm();
    ~TBQAddiFeeForm() override;

    // The norm item whose additional fees the page shows (nullptr: none; the grid keeps
    // what it showed).
    iodata::TBQItem* AddiFeeItem() const { return Man->Item; }
    void SetAddiFeeItem(iodata::TBQItem* Item);
    // Shows the fees of the item again.
    void RefreshAddiFees();

    iodata::TIoModule* ProjectModule() const { return Man->ProjectModule; }
    void SetProjectModule(iodata::TIoModule* Module) { Man->ProjectModule = Module; }
    TIntfMod* OwnerModule() const { return Man->OwnerModule; }
    void SetOwnerModule(TIntfMod* Module) { Man->OwnerModule = Module; }

    // A norm item was added under the division DivisionID: the catalogue's batch fees that
    // apply there are merged into it.
    void ApplyAddiFeeBatch(TIntfMod* Module, const std::string& DivisionID, iodata::TBQItem* NewItem) {
        Man->ApplyAddiFeeBatch(Module, DivisionID, NewItem);
    }

    // 增加 and 删除.
    void btnAddClick(vcl::TComponent* Sender);
    void btnDelClick(vcl::TComponent* Sender);
    // The base popup closed on Text: the focused fee takes that base.
    void tlcBaseCloseUp(treelist::TdxTreeListPopupColumn* Column, std::string& Text, bool& Accept);
    void tlFormulaDblClick(treelist::TdxTreeList* Sender);

    // (fee or nullptr): the fees of the item changed.
    rtl::TEvent<iodata::TBQRatAddiFeeItem*> OnFeesChanged;
    // (sender, page index, begin, caption): brackets each edit for the window's detail undo.
    rtl::TEvent<vcl::TComponent*, int, bool, const std::string&> OnEditBracket;

    std::unique_ptr<TBQAddiFeeMan> Man;
    treelist::TdxTreeList* tlView = nullptr;
    treelist::TdxTreeListColumn* tlcName = nullptr;
    treelist::TdxTreeListPopupColumn* tlcBase = nullptr;
    treelist::TdxTreeListImageColumn* tlcCoefficientType = nullptr;
    treelist::TdxTreeListColumn *tlcRate = nullptr, *tlcRGFRate = nullptr, *tlcCLFRate = nullptr,
                                *tlcJXFRate = nullptr, *tlcRGF = nullptr, *tlcCLF = nullptr,
                                *tlcJXF = nullptr;
    treelist::TdxTreeList* tlFormula = nullptr;
    vcl::TPanel* pnlRight = nullptr;
    vcl::TButton* btnAdd = nullptr;
    vcl::TButton* btnDel = nullptr;

private:
    void FeeChanged(iodata::TBQRatAddiFeeItem* Fee);
    void EditBracket(vcl::TComponent* Sender, int Extra, bool Begin, const std::string& Caption);
    void UpdateButtons();
    void FocusedFeeChanged(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Old,
                           treelist::TdxTreeListNode* New);
};

} // namespace quantor
