#pragma once
// TBQAttrForm: the characteristics and work-content pane docked at the right of the main window.
// It shows the bill item that owns the focused row: its characteristics (a list of name, value
// and unit, and a text) and its work contents (named entries, each ticked or not, and a text),
// the library's characteristic hint and quantity rule, and the characteristic cases of the
// pricing schemes. Every change is one undo step of the tree manager; the characteristic text
// reaches the bill grid through OnAttrChanged.
#include "forms/BQAttrFrmLayout.h"
#include "iodata/IoDataFwd.h"
#include "rtl/Event.h"
#include "treelist/DxTreeListNode.h"
#include "vcl/Forms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quantor {

class TBQTreeMan;

class TBQAttrForm : public vcl::TForm, public TBQAttrFormComponents {
public:
    TBQAttrForm();

    TBQTreeMan* TreeMan() const { return treeMan_; }
    void SetTreeMan(TBQTreeMan* treeMan) {
        treeMan_ = treeMan;
        UpdateItems();
    }
    std::uint8_t PricingMode() const { return pricingMode_; }
    void SetPricingMode(std::uint8_t mode);
    std::uint8_t TenderState() const { return tenderState_; }
    void SetTenderState(std::uint8_t state);
    // The font size of the pane's lists and texts.
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size);

    // The item whose characteristics and work contents the pane shows (nullptr: none).
    void LoadItem(iodata::TBQItem* Item);
    iodata::TBQItem* Item() const { return item_; }
    // The library's guide for the item: the hint text and the rule text.
    void SetHintAndRule(const std::string& Hint, const std::string& Rule);
    // The characteristic cases the pricing schemes offer for the item; nullptr or none: the
    // list is emptied.
    void SetAttrCases(const std::vector<std::string>* Cases);
    // Shows the texts of the item again and reports the characteristic text changed.
    void RefreshTexts();
    // Stores the characteristic text being typed (before a pricing scheme is saved). True.
    bool CommitAttrText();
    // Shows the held item's lists and texts again, without events (after an undo or redo
    // restored the item in place: a stale text left in the memo would be written back).
    void Reshow();
    // The row "增加特征" added that holds no characteristic yet (nullptr: none).
    treelist::TdxTreeListNode* PendingRow() const { return pendingRow_.Get(); }

    iodata::TIoMemNode* Node = nullptr;         // the node of the focused row; not owned
    iodata::TIoModule* ProjectModule = nullptr; // not owned
    // The characteristic text of an item was changed here.
    rtl::TEvent<iodata::TBQItem*> OnAttrChanged;

private:
    bool Editable() const;
    void ApplyReadOnly();
    void ShowAttrText();
    void ShowAttrList();
    void ShowContents();
    void ShowContentText();
    void UpdateItems();
    // ---- the characteristic text and its fills
    void memAtrrConExit(vcl::TComponent* Sender);
    void btnRatRefAttrsClick(vcl::TComponent* Sender);
    void DistillAttrs(bool Numbered);
    // ---- the characteristic list
    void tlAttrEditing(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Row, bool& Allow);
    void tlAttrEdited(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Row);
    void popmnuAttrTreePopup(vcl::TComponent* Sender);
    void itemAddAttrClick(vcl::TComponent* Sender);
    void itemDelAttrClick(vcl::TComponent* Sender);
    // ---- the work contents
    void tlContentEditing(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Row, bool& Allow);
    void tlContentEdited(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Row);
    void memContentStrExit(vcl::TComponent* Sender);
    void btnRatRefContClick(vcl::TComponent* Sender);
    void btnDistillContClick(vcl::TComponent* Sender);
    // ---- the cases
    void tlAttrCaseDblClick(treelist::TdxTreeList* Sender);
    // Runs a tree-manager command on the item shown; shows the item again when it is still the
    // one shown (a rolled back command rebuilds the tree: the main window then loads anew).
    template <typename F> bool RunOnItem(F&& Command);

    TBQTreeMan* treeMan_ = nullptr;
    std::uint8_t pricingMode_ = 0;
    std::uint8_t tenderState_ = 0;
    int fontSize_ = 9;
    iodata::TBQItem* item_ = nullptr;
    treelist::TNodeRef pendingRow_;
    bool edited_ = false;
};

} // namespace quantor
