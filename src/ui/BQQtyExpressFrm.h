#pragma once
// TBQQtyExpressForm: the quantity-expression sheet on the detail page "工程量计算表". It lists the
// quantity expressions of the focused bill item, norm item or resource row, adds, edits and deletes
// them, and saves them to or appends them from ".QEXS" files. When the total changes it fires
// OnExpressChanged; the main window writes the total into the item's quantity, within the sheet's
// own undo step.
#include "iodata/IoDataFwd.h"
#include "vcl/Forms.h"

#include <cstdint>
#include <string>

namespace vcl {
class TButton;
class TPanel;
} // namespace vcl
namespace treelist {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListColumn;
} // namespace treelist

namespace quantor {

class TBQTreeMan;

// The sheet's grid columns, in creation order.
namespace qtycol {
inline constexpr int No = 0, PaperNo = 1, PaperName = 2, PaperPos = 3, Express = 4, Qty = 5, Remark = 6;
}

class TBQQtyExpressForm : public vcl::TForm {
public:
    TBQQtyExpressForm();
    ~TBQQtyExpressForm() override;

    TBQTreeMan* TreeMan() const { return treeMan_; }
    void SetTreeMan(TBQTreeMan* treeMan) { treeMan_ = treeMan; }
    std::uint8_t TenderState() const { return tenderState_; }
    void SetTenderState(std::uint8_t state);

    // The item whose quantity expressions the sheet shows (nullptr: none). Bill items, norm
    // items and resource rows have a sheet; any other item clears it.
    iodata::TBQItem* ExpressItem() const { return expressItem_; }
    void SetExpressItem(iodata::TBQItem* Item);
    // Shows the expressions again after the item's quantity changed elsewhere.
    void RefreshExpressions() { ShowExpressions(); }

    // ---- commands (the buttons and the grid's editor call these)
    // 增加: a new pending row, focused; false while one is pending or adding is not allowed.
    bool AddExpression();
    // The committed text of a cell of Row (the pending row becomes an expression). False when
    // nothing was stored.
    bool SetCellText(treelist::TdxTreeListNode* Row, int Column, const std::string& Text);
    // 删除: the focused row's expression. The last expression is kept (with a message).
    bool DeleteExpression();
    // 保存: the selected expressions (none selected: all) to a file the user chooses.
    bool SaveExpressFile();
    // 调用: appends the expressions of a file the user chooses.
    bool OpenExpressFile();
    // The folder the file dialogs offer (created when missing).
    static std::string ExpressFileFolder();
    // The number of expression rows (the pending row is not one).
    int ExpressionCount() const;
    treelist::TdxTreeListNode* PendingRow() const { return pendingRow_; }

    // The total of the expressions changed.
    vcl::TNotifyEvent OnExpressChanged;

    treelist::TdxTreeList* tlQty = nullptr;
    treelist::TdxTreeListColumn *tlcQtyNo = nullptr, *tlcQtyPaperNo = nullptr, *tlcQtyPaperName = nullptr,
                                *tlcQtyPaperPos = nullptr, *tlcQtyExpress = nullptr, *tlcQtyQty = nullptr,
                                *tlcQtyRemark = nullptr;
    vcl::TPanel* pnlRight = nullptr;
    vcl::TButton* btnAdd = nullptr;
    vcl::TButton* btnDel = nullptr;
    vcl::TButton* btnSave = nullptr;
    vcl::TButton* btnOpen = nullptr;

private:
    bool HasSheet() const;
    bool CanAdd() const;
    void ShowExpressions();
    void UpdateButtons();
    void ShowRowValue(treelist::TdxTreeListNode* Row, double Value);
    void FireChanged();
    void tlQtyEditing(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Row, bool& Allow);
    void tlQtyEditChange(treelist::TdxTreeList* Sender);
    void tlQtyEdited(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Row);
    void tlQtyChangeNode(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Old,
                         treelist::TdxTreeListNode* Node);
    void btnAddClick(vcl::TComponent* Sender);
    void btnDelClick(vcl::TComponent* Sender);
    void btnSaveClick(vcl::TComponent* Sender);
    void btnOpenClick(vcl::TComponent* Sender);

    TBQTreeMan* treeMan_ = nullptr;
    iodata::TBQItem* expressItem_ = nullptr;
    treelist::TdxTreeListNode* pendingRow_ = nullptr;
    bool edited_ = false;
    std::uint8_t tenderState_ = 0;
};

} // namespace quantor
