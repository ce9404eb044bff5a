#pragma once
// The layout of the characteristics pane: the characteristic list and text above, the work
// contents, the library's hint and rule and the characteristic cases below.
#include "vcl/Forms.h"

namespace vcl {
class TMemo;
class TPanel;
} // namespace vcl
namespace tbx {
class TTBXToolbar;
class TTBXItem;
class TTBXSubmenuItem;
class TTBXPopupMenu;
} // namespace tbx
namespace pages {
class TNxPageControl;
class TNxTabSheet;
} // namespace pages
namespace treelist {
class TdxTreeList;
class TdxTreeListColumn;
class TdxTreeListCheckColumn;
class TdxTreeListMemoColumn;
class TdxTreeListPickColumn;
} // namespace treelist

namespace quantor {

class TKvPanel;
class TKvSplitter;

// Column indexes of the pane's grids.
namespace attrcol {
constexpr int Name = 0, Value = 1, Unit = 2;
}
namespace contentcol {
constexpr int Check = 0, Name = 1;
}

// The components of the pane (all owned by the form).
struct TBQAttrFormComponents {
    // ---- upper half: the characteristics
    vcl::TPanel* pnlTop = nullptr;
    TKvPanel* pnlHeader = nullptr;
    tbx::TTBXToolbar* tbAttr = nullptr;
    tbx::TTBXItem* btnRatRefAttrs = nullptr;       // this bill item from its norm items
    tbx::TTBXSubmenuItem* smDistillAttr = nullptr; // every bill item from its norm items:
    tbx::TTBXItem* btnDistillAttrSeq = nullptr;    //   numbered
    tbx::TTBXItem* BtnDistillAttr = nullptr;       //   plain
    pages::TNxPageControl* pcAttrs = nullptr;
    pages::TNxTabSheet* sheetDirectAttr = nullptr; // "特征描述": the list
    treelist::TdxTreeList* tlAttr = nullptr;
    treelist::TdxTreeListColumn* tlcAttrName = nullptr;
    treelist::TdxTreeListPickColumn* tlcAttrValue = nullptr;
    treelist::TdxTreeListColumn* tlcAttrUnit = nullptr;
    pages::TNxTabSheet* sheetAttrMemo = nullptr; // "特征描述文本": the text
    vcl::TMemo* memAtrrCon = nullptr;
    tbx::TTBXPopupMenu* popmnuAttrTree = nullptr;
    tbx::TTBXItem* itemAddAttr = nullptr;
    tbx::TTBXItem* itemDelAttr = nullptr;
    TKvSplitter* sptAttr = nullptr;

    // ---- lower half: work contents, hint and rule, cases
    pages::TNxPageControl* NxPageControl1 = nullptr;
    pages::TNxTabSheet* sheetContent = nullptr;
    tbx::TTBXToolbar* tbContent = nullptr;
    tbx::TTBXItem* btnRatRefCont = nullptr;
    tbx::TTBXItem* btnDistillCont = nullptr;
    pages::TNxPageControl* NxPageControl2 = nullptr;
    pages::TNxTabSheet* sheetContentList = nullptr;
    treelist::TdxTreeList* tlContent = nullptr;
    treelist::TdxTreeListCheckColumn* tlcContentCheck = nullptr;
    treelist::TdxTreeListColumn* tlcContentName = nullptr;
    pages::TNxTabSheet* sheetContentMemo = nullptr;
    vcl::TMemo* memContentStr = nullptr;
    pages::TNxTabSheet* sheetAttrHint = nullptr;
    pages::TNxPageControl* NxPageControl3 = nullptr;
    pages::TNxTabSheet* sheetHint = nullptr;
    vcl::TMemo* memAttrHint = nullptr;
    pages::TNxTabSheet* sheetRule = nullptr;
    vcl::TMemo* memRule = nullptr;
    pages::TNxTabSheet* sheetAttrCase = nullptr;
    treelist::TdxTreeList* tlAttrCase = nullptr;
    treelist::TdxTreeListMemoColumn* tlcAttrCase = nullptr;
};

// Makes every component of the pane on Form.
void BuildBQAttrFormLayout(vcl::TForm& Form, TBQAttrFormComponents& C);

} // namespace quantor
