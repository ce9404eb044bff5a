/*
 * Declares a plain record of pointers to the main window's components, and the function that
 * creates them on a form and fills the record. The record owns nothing: its pointers are null
 * until BuildBQMainFormLayout runs, and they dangle once the form is destroyed. Members run from
 * the top toolbar down to the status line, followed by the image lists, the popup menu and the
 * columns of the two grids. The grids share their column positions as far as the shorter one goes,
 * so both column groups and both count constants have to change together.
 */
#pragma once
// The layout of the main window: every component of the form with its name, kind, nesting,
// alignment, captions, shortcuts, tags and designed sizes. The window's behaviour lives in
// ui/BQMainFrm; it reaches the components through these members or by name.
#include "vcl/Forms.h"

namespace vcl {
// Forward declarations are enough for a record that only holds pointers. A unit that calls a
// component's methods has to include the header that defines its class.
class TBevel;
class TCheckBox;
class TEdit;
class TImageList;
class TLabel;
class TMemo;
class TPanel;
class TSpeedButton;
} // namespace vcl
namespace tbx {
class TTBXDock;
class TTBXToolbar;
class TTBXPopupMenu;
class TTBCustomItem;
class TTBXItem;
class TTBXSubmenuItem;
class TTBXLabelItem;
class TTBControlItem;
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
class TdxTreeListButtonColumn;
class TdxTreeListWrapperColumn;
class TdxTreeListImageColumn;
class TdxTreeListPickColumn;
class TdxTreeListPopupColumn;
} // namespace treelist

namespace quantor {

class TKvSplitter;

// The designed size of the window's client area.
constexpr int BQMainFormDesignWidth = 1189;
// Width and height describe the starting layout only. After the user resizes the window, code has
// to ask the form for its current size.
constexpr int BQMainFormDesignHeight = 659;
// Number of columns of the bill grid and of the lower norm-item list.
constexpr int BQGridColumnCount = 39;
// Both counts have to match the number of column members below. Absolute indexes run from 0 to 38
// in the bill grid and from 0 to 34 in the lower list, so a loop that walks both grids with one
// index must stop before 35.
constexpr int RationGridColumnCount = 35;

// The components of the main window, as the layout makes them (all owned by the form).
struct TBQMainFormComponents {
    // ---- top toolbar
    tbx::TTBXDock* dckTop = nullptr;
    tbx::TTBXToolbar* tbxTop = nullptr;
    // A submenu item opens its child items, so despite the btn prefix this member is a menu. The
    // class tells the two apart, not the name: TTBXSubmenuItem for menus, TTBXItem for plain
    // entries.
    tbx::TTBXSubmenuItem* btnLocateTo = nullptr;
    tbx::TTBXSubmenuItem* btnViewTo = nullptr;
    tbx::TTBXItem* btnViewToRoot = nullptr;
    tbx::TTBXItem* btnViewToBranch = nullptr;
    tbx::TTBXItem* btnViewToBq = nullptr;
    tbx::TTBXItem* btnViewToContent = nullptr;
    tbx::TTBXItem* btnViewToRation = nullptr;
    tbx::TTBXItem* btnViewToMat = nullptr;
    tbx::TTBXSubmenuItem* mnuBookMark = nullptr;
    tbx::TTBXSubmenuItem* btnGotoBookmark = nullptr;
    tbx::TTBXSubmenuItem* btnSetBookmark = nullptr;
    tbx::TTBXItem* ItemClearBookMarks = nullptr;
    tbx::TTBXItem* ItemDelBookMark = nullptr;
    tbx::TTBXLabelItem* lbiFind = nullptr;
    // A TTBControlItem gives an ordinary control a place on a toolbar. Item and control are two
    // objects: the text is read and set through edtFind, while the item takes part in the
    // toolbar's layout. The same pairing recurs for the bevels, the count labels, the check box
    // and the status label.
    tbx::TTBControlItem* tbcFind = nullptr;
    vcl::TEdit* edtFind = nullptr;
    tbx::TTBXItem* btnFind = nullptr;
    tbx::TTBXSubmenuItem* btnStyle = nullptr;
    tbx::TTBXItem* btnNewStyle = nullptr;
    tbx::TTBXItem* btnOldStyle = nullptr;
    tbx::TTBXSubmenuItem* btnInsert = nullptr;
    // From here to btnBqDelete2, the items ending in 2 are separate objects from the popup menu's
    // items of the same stem, such as btnAddBranch. Component names have to be unique under one
    // owner, and the form owns both sets. Code that changes an item through one pointer does not
    // touch its twin.
    tbx::TTBXItem* btnAddBranch2 = nullptr;
    tbx::TTBXItem* btnAddBranchChild2 = nullptr;
    tbx::TTBXItem* btnAddBq2 = nullptr;
    tbx::TTBXItem* btnAddBqContent2 = nullptr;
    tbx::TTBXItem* btnAddRation2 = nullptr;
    tbx::TTBXItem* btnAddMainRes2 = nullptr;
    tbx::TTBXItem* btnAddMainDevice2 = nullptr;
    tbx::TTBXItem* btnBqDelete2 = nullptr;
    tbx::TTBXItem* btnBQAttr = nullptr;
    tbx::TTBXSubmenuItem* btnBQScheme = nullptr;
    tbx::TTBXItem* btnSaveBQScheme = nullptr;
    tbx::TTBXItem* btnReadBQScheme = nullptr;
    tbx::TTBControlItem* tbcTop = nullptr;
    vcl::TBevel* bvlTop = nullptr;
    tbx::TTBControlItem* tbcBillCount = nullptr;
    vcl::TLabel* lbBillCount = nullptr;
    tbx::TTBControlItem* tbcRationCount = nullptr;
    vcl::TLabel* lbRationCount = nullptr;

    // ---- formula bar
    vcl::TPanel* pnlBQEditBar = nullptr;
    // VCL speed buttons have no window and do not take the keyboard focus. Clicking one leaves the
    // focus in edtExpress if it was there, so a handler cannot count on the edit losing focus
    // first.
    vcl::TSpeedButton* btnCancelExpress = nullptr;
    vcl::TSpeedButton* btnApplyExpress = nullptr;
    vcl::TEdit* edtExpress = nullptr;

    // ---- client area
    vcl::TPanel* pnlClient = nullptr;
    vcl::TPanel* pnlAttr = nullptr;
    TKvSplitter* sptAttr = nullptr;
    vcl::TPanel* pnlBQ = nullptr;
    treelist::TdxTreeList* tlBQ = nullptr;
    TKvSplitter* sptBottom = nullptr;
    vcl::TPanel* pnlBottom = nullptr;
    // One of three page controls, with pgcRation and pgcRatDetail. Each keeps its own active page,
    // so code that asks which sheet is showing has to ask the right one.
    pages::TNxPageControl* pgcBottom = nullptr;
    pages::TNxTabSheet* tsDetail = nullptr;
    vcl::TPanel* pnlDetail = nullptr;
    vcl::TPanel* pnlRation = nullptr;
    tbx::TTBXDock* dckRation = nullptr;
    tbx::TTBXToolbar* tbxRation = nullptr;
    tbx::TTBXItem* btnRationCalc = nullptr;
    // The members ending in 1 here, btnRatDesc1, btnBqOnline1, memRatDesc1 and tsBqOnline1, are
    // declared with the tlRation part. Those without the 1 are separate components declared with
    // pgcRatDetail. Text put into memRatDesc1 does not appear in memRatDesc unless code copies it.
    tbx::TTBXItem* btnRatDesc1 = nullptr;
    tbx::TTBXItem* btnBqOnline1 = nullptr;
    tbx::TTBControlItem* tbcRationLev = nullptr;
    vcl::TCheckBox* ckbRationLev = nullptr;
    tbx::TTBControlItem* tbcRation = nullptr;
    vcl::TBevel* bvlRation = nullptr;
    tbx::TTBXItem* btnRatDetail = nullptr;
    pages::TNxPageControl* pgcRation = nullptr;
    pages::TNxTabSheet* tsRation = nullptr;
    treelist::TdxTreeList* tlRation = nullptr;
    vcl::TPanel* pnlRatDesc = nullptr;
    vcl::TMemo* memRatDesc1 = nullptr;
    TKvSplitter* sptRatDesc = nullptr;
    pages::TNxTabSheet* tsBqOnline1 = nullptr;
    TKvSplitter* sptRatDetail = nullptr;
    vcl::TPanel* pnlRatDetail = nullptr;
    tbx::TTBXDock* dckRatDetail = nullptr;
    tbx::TTBXToolbar* tbxRatDetail = nullptr;
    // Nine buttons are declared for this toolbar, against twelve sheets for pgcRatDetail.
    // tsCalcResult, tsLabMat and tsPriceElem have no button of matching name.
    tbx::TTBXItem* btnResUseage = nullptr;
    tbx::TTBXItem* btnResUseageMain = nullptr;
    tbx::TTBXItem* btnBQConv = nullptr;
    tbx::TTBXItem* btnBQCost = nullptr;
    tbx::TTBXItem* btnBQIncFee = nullptr;
    tbx::TTBXItem* btnRatDesc = nullptr;
    tbx::TTBXItem* btnRatBPrice = nullptr;
    tbx::TTBXItem* btnExpress = nullptr;
    tbx::TTBXItem* btnBqOnline = nullptr;
    pages::TNxPageControl* pgcRatDetail = nullptr;
    pages::TNxTabSheet* tsResUseage = nullptr;
    pages::TNxTabSheet* tsResUseageMain = nullptr;
    pages::TNxTabSheet* tsBQConv = nullptr;
    pages::TNxTabSheet* tsBQCost = nullptr;
    pages::TNxTabSheet* tsBQIncFee = nullptr;
    pages::TNxTabSheet* tsRatDesc = nullptr;
    vcl::TMemo* memRatDesc = nullptr;
    pages::TNxTabSheet* tsRatBPrice = nullptr;
    // This sheet shifts the order against the buttons: btnExpress is the eighth button declared,
    // while tsExpress is the ninth sheet. A button therefore has to be matched to its sheet by
    // member, not by position.
    pages::TNxTabSheet* tsCalcResult = nullptr;
    pages::TNxTabSheet* tsExpress = nullptr;
    pages::TNxTabSheet* tsBqOnline = nullptr;
    pages::TNxTabSheet* tsLabMat = nullptr;
    pages::TNxTabSheet* tsPriceElem = nullptr;
    tbx::TTBXDock* dckStatus = nullptr;

    // ---- status line
    tbx::TTBXToolbar* tbxStatus = nullptr;
    tbx::TTBControlItem* tbcStatus = nullptr;
    vcl::TLabel* lblStatus = nullptr;

    // ---- non-visual
    vcl::TImageList* TBImageList1 = nullptr;
    // Image lists are components without a window. Controls draw their pictures by index, so
    // inserting a picture in the middle of a list changes what the later indexes show.
    vcl::TImageList* ImageList1 = nullptr;
    vcl::TImageList* ImageList2 = nullptr;

    // ---- popup menu of both grids
    tbx::TTBXPopupMenu* pmBq = nullptr;
    tbx::TTBXItem* btnDirector = nullptr;
    tbx::TTBXItem* btnDriect1 = nullptr;
    tbx::TTBXItem* btnDriect2 = nullptr;
    tbx::TTBXSubmenuItem* btnStdItem = nullptr;
    tbx::TTBXItem* btnSaveAsBqStand2 = nullptr;
    tbx::TTBXItem* btnBqStandLoad2 = nullptr;
    tbx::TTBXItem* btnApplyScheme = nullptr;
    tbx::TTBXItem* btnExcel = nullptr;
    tbx::TTBXSubmenuItem* mnuInsert = nullptr;
    tbx::TTBXItem* btnAddBranch = nullptr;
    tbx::TTBXItem* btnAddBranchChild = nullptr;
    tbx::TTBXItem* btnAddBq = nullptr;
    tbx::TTBXItem* btnAddBqContent = nullptr;
    // The one insert item here without a toolbar counterpart. The other seven under mnuInsert each
    // have a twin ending in 2.
    tbx::TTBXItem* btnAddSysBqContent = nullptr;
    tbx::TTBXItem* btnAddRation = nullptr;
    tbx::TTBXItem* btnAddMainRes = nullptr;
    tbx::TTBXItem* btnAddMainDevice = nullptr;
    tbx::TTBXSubmenuItem* mnuSupply = nullptr;
    tbx::TTBXItem* btnSupplyBQ = nullptr;
    tbx::TTBXItem* btnSupplyRat = nullptr;
    tbx::TTBXItem* btnBqDelete = nullptr;
    tbx::TTBXItem* btnPriceLock = nullptr;
    tbx::TTBXItem* btnExactModifyBqPrice = nullptr;
    tbx::TTBXItem* btnLoadOtherFile = nullptr;
    tbx::TTBXSubmenuItem* btnBlock = nullptr;
    tbx::TTBXItem* btnBlockCopy = nullptr;
    tbx::TTBXItem* btnBlockPaste = nullptr;
    tbx::TTBXItem* btnBlockSave = nullptr;
    tbx::TTBXItem* btnBlockLoad = nullptr;
    tbx::TTBXItem* btnCopyBQ = nullptr;
    tbx::TTBXItem* btnPasteBQ = nullptr;
    tbx::TTBXSubmenuItem* btnUnite = nullptr;
    tbx::TTBXItem* btnUniteByCode = nullptr;
    tbx::TTBXItem* btnUniteByName = nullptr;
    // For this pair the popup items carry the suffix, a 1, and the toolbar's btnSaveBQScheme and
    // btnReadBQScheme go without, the reverse of the pairs ending in 2.
    tbx::TTBXItem* btnSaveBQScheme1 = nullptr;
    tbx::TTBXItem* btnReadBQScheme1 = nullptr;
    // The prefix is brn, not btn. A lookup by name compares text at run time, so a rename that
    // misses one place still compiles and the lookup then finds nothing.
    tbx::TTBXItem* brnReplaceRes = nullptr;
    tbx::TTBXItem* btnReplaceAllRation = nullptr;
    tbx::TTBXItem* btnDelOtioseContents = nullptr;
    tbx::TTBXItem* btnSumLabor = nullptr;
    tbx::TTBXItem* btnResetLabor = nullptr;
    tbx::TTBXSubmenuItem* mnuAssist = nullptr;
    tbx::TTBXItem* btn08To10 = nullptr;
    tbx::TTBXItem* btnZZRation = nullptr;
    tbx::TTBXItem* btnBqCount = nullptr;
    tbx::TTBXItem* btnQuantityCalculator = nullptr;
    tbx::TTBXItem* btnPreMat = nullptr;
    tbx::TTBXItem* btnSumMBZC = nullptr;
    tbx::TTBXSubmenuItem* mnuPumping = nullptr;
    tbx::TTBXItem* btnPumping0 = nullptr;
    tbx::TTBXItem* btnPumping1 = nullptr;
    tbx::TTBXItem* btnPumping2 = nullptr;
    tbx::TTBXItem* btnHighwayFees = nullptr;
    tbx::TTBXSubmenuItem* btnHighesetPrice = nullptr;
    tbx::TTBXItem* btnGetHighesetPrice = nullptr;
    tbx::TTBXItem* btnVolumeSet = nullptr;
    tbx::TTBXItem* btnCheckHighesetPrice = nullptr;
    tbx::TTBXItem* btnSortBQ = nullptr;
    tbx::TTBXSubmenuItem* mnuAdjust = nullptr;
    tbx::TTBXItem* btnAdjust300 = nullptr;
    tbx::TTBXItem* btnAdjust300Cancel = nullptr;
    tbx::TTBXItem* btnAdjustBQ = nullptr;
    tbx::TTBXItem* btnAdjustRation = nullptr;
    tbx::TTBXItem* btnAdjustDefSeq = nullptr;
    tbx::TTBXItem* btnReBillCodeSeq = nullptr;
    tbx::TTBXItem* btnShowColumn = nullptr;

    // ---- columns of the bill grid (absolute index order)
    treelist::TdxTreeListColumn* tlcBQDefSeq = nullptr;
    // Counting tlcBQDefSeq as 0, this column has absolute index 1, tlcBQQuantity 10 and tlcBQTotal
    // 15. The absolute index does not depend on which columns are visible. Inserting a column in
    // the middle shifts the index of those after it.
    treelist::TdxTreeListWrapperColumn* tlcBQCode = nullptr;
    treelist::TdxTreeListColumn* tlcBQKind = nullptr;
    treelist::TdxTreeListColumn* tlcBQKindStr = nullptr;
    treelist::TdxTreeListColumn* tlcBQAdjust = nullptr;
    treelist::TdxTreeListCheckColumn* tlcBQDecFlag = nullptr;
    // Absolute index 6, and not the same column as tlcBqLockPrice at index 38. The lower list has
    // a counterpart of this one only.
    treelist::TdxTreeListWrapperColumn* tlcBqLockPriceDisplay = nullptr;
    treelist::TdxTreeListMemoColumn* tlcBQName = nullptr;
    treelist::TdxTreeListMemoColumn* tlcBqAttrstr = nullptr;
    treelist::TdxTreeListColumn* tlcBQUnt = nullptr;
    treelist::TdxTreeListColumn* tlcBQQuantity = nullptr;
    treelist::TdxTreeListButtonColumn* tlcBqBase = nullptr;
    treelist::TdxTreeListColumn* tlcBQPrice = nullptr;
    // A column, although it carries the tl prefix of the grid tlBQ itself. The same goes for
    // tlBQZCSB and tlBQSumType, and for their counterparts in the lower list.
    treelist::TdxTreeListColumn* tlBQHighestPrice = nullptr;
    treelist::TdxTreeListButtonColumn* tlcBqRate = nullptr;
    treelist::TdxTreeListColumn* tlcBQTotal = nullptr;
    treelist::TdxTreeListCheckColumn* tlcBQPrimaryBQ = nullptr;
    treelist::TdxTreeListImageColumn* tlcBqCostCalcID = nullptr;
    treelist::TdxTreeListColumn* tlcBqRefCode = nullptr;
    treelist::TdxTreeListColumn* tlcBqR = nullptr;
    treelist::TdxTreeListColumn* tlcBqC = nullptr;
    treelist::TdxTreeListColumn* tlcBqJ = nullptr;
    treelist::TdxTreeListColumn* tlBQZCSB = nullptr;
    treelist::TdxTreeListColumn* tlcBqGLF = nullptr;
    treelist::TdxTreeListColumn* tlcBqLR = nullptr;
    treelist::TdxTreeListMemoColumn* tlcBQRemark = nullptr;
    treelist::TdxTreeListColumn* tlcBqCodeSeq = nullptr;
    treelist::TdxTreeListCheckColumn* tlcBQDirectFlag = nullptr;
    treelist::TdxTreeListCheckColumn* tlcBQReadOnly = nullptr;
    treelist::TdxTreeListCheckColumn* tlcBQCollect = nullptr;
    treelist::TdxTreeListImageColumn* tlcBqPosKind = nullptr;
    treelist::TdxTreeListImageColumn* tlBQSumType = nullptr;
    treelist::TdxTreeListColumn* tlcBqZGJ = nullptr;
    treelist::TdxTreeListPickColumn* tlcBQOutPut = nullptr;
    treelist::TdxTreeListCheckColumn* tlcBQOutPutRoad = nullptr;
    // Indexes 35 to 38 exist in the bill grid only. They come last so that positions 0 to 34 mean
    // the same in both grids. A column that both grids need has to go in before this one, at the
    // same place in both groups, with both counts raised by one.
    treelist::TdxTreeListPopupColumn* tlcBQCodeBranch = nullptr;
    treelist::TdxTreeListButtonColumn* tlcBQCodeBq = nullptr;
    treelist::TdxTreeListPopupColumn* tlcBQCodeRation = nullptr;
    treelist::TdxTreeListCheckColumn* tlcBqLockPrice = nullptr;

    // ---- columns of the lower list (the first 35 of the bill grid's, same order)
    treelist::TdxTreeListColumn* tlcRationDefSeq = nullptr;
    // Same position as tlcBQCode but another class: a popup column here, a wrapper column there.
    // tlcRationRate and tlRationSumType also differ, being plain columns where the bill grid has a
    // button column and an image column. Code that shares an index between the grids must not cast
    // these three to the bill grid's class.
    treelist::TdxTreeListPopupColumn* tlcRationCode = nullptr;
    treelist::TdxTreeListColumn* tlcRationKind = nullptr;
    treelist::TdxTreeListColumn* tlcRationKindStr = nullptr;
    treelist::TdxTreeListColumn* tlcRationAdjust = nullptr;
    treelist::TdxTreeListCheckColumn* tlcRationDecFlag = nullptr;
    treelist::TdxTreeListWrapperColumn* tlcRationLockPriceDisplay = nullptr;
    treelist::TdxTreeListMemoColumn* tlcRationName = nullptr;
    treelist::TdxTreeListMemoColumn* tlcRationAttrStr = nullptr;
    treelist::TdxTreeListColumn* tlcRationUnt = nullptr;
    treelist::TdxTreeListColumn* tlcRationQuantity = nullptr;
    treelist::TdxTreeListButtonColumn* tlcRationBase = nullptr;
    treelist::TdxTreeListColumn* tlcRationPrice = nullptr;
    treelist::TdxTreeListColumn* tlRationHighestPrice = nullptr;
    treelist::TdxTreeListColumn* tlcRationRate = nullptr;
    treelist::TdxTreeListColumn* tlcRationTotal = nullptr;
    treelist::TdxTreeListCheckColumn* tlcRationPrimaryBQ = nullptr;
    treelist::TdxTreeListImageColumn* tlcRationCostCalcID = nullptr;
    treelist::TdxTreeListColumn* tlcRationRefCode = nullptr;
    treelist::TdxTreeListColumn* tlcRationR = nullptr;
    treelist::TdxTreeListColumn* tlcRationC = nullptr;
    treelist::TdxTreeListColumn* tlcRationJ = nullptr;
    treelist::TdxTreeListColumn* tlRationZCSB = nullptr;
    treelist::TdxTreeListColumn* tlcRationGLF = nullptr;
    treelist::TdxTreeListColumn* tlcRationLR = nullptr;
    treelist::TdxTreeListMemoColumn* tlcRationRemark = nullptr;
    treelist::TdxTreeListColumn* tlcRationCodeSeq = nullptr;
    treelist::TdxTreeListCheckColumn* tlcRationDirectFlag = nullptr;
    treelist::TdxTreeListCheckColumn* tlcRationReadOnly = nullptr;
    treelist::TdxTreeListCheckColumn* tlcRationCollect = nullptr;
    treelist::TdxTreeListImageColumn* tlcRationPosKind = nullptr;
    treelist::TdxTreeListColumn* tlRationSumType = nullptr;
    treelist::TdxTreeListColumn* tlcRationZGJ = nullptr;
    treelist::TdxTreeListPickColumn* tlcRationOutPut = nullptr;
    treelist::TdxTreeListCheckColumn* tlcRationOutPutRoad = nullptr;
};

// Builds the whole component tree on form (which owns every component), fills c, lays the
// form out at its designed size and runs Loaded on every component, so that the splitters find
// their neighbours. Event handlers are bound by the window, not here. Call once per form.
void BuildBQMainFormLayout(vcl::TForm& form, TBQMainFormComponents& c);

} // namespace quantor
