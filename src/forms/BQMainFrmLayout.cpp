/*
 * Builds the whole bill form in code: the popup menu, the toolbars, two grids with their columns,
 * the splitters and the nested page controls. BuildBQMainFormLayout drives the work and hands one
 * TBuilder and one component struct to the Build functions below it. Each step stores its pointers
 * in the struct, and later steps read them as parents or menus, so the order of the calls matters.
 * Containers made through Control and Page stay locked against alignment until the tree is
 * complete. Then the locks are released and Loaded runs on the form's components. No event
 * handlers are attached here.
 */
#include "forms/BQMainFrmLayout.h"

#include "pages/NxPageControl.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/KvSplitter.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ImgList.h"
#include "vcl/StdCtrls.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace quantor {

namespace {

using namespace treelist;
using tbx::TTBCustomItem;
using tbx::TTBXItem;
using tbx::TTBXSubmenuItem;
using vcl::TAlign;

// Holds the layout of every container made so far; releases them innermost first, so each
// container is laid out once with all its children in their designed places.
class TLayoutLocks {
public:
    // Each lock sits in its own heap object, so when the vector grows only the pointers move and
    // the locks stay where they were made. Hold a container before it gets children, and a parent
    // before its children, because the release order is taken from the order of these calls.
    void Hold(vcl::TWinControl& c) { locks_.push_back(std::make_unique<vcl::TAlignLock>(c)); }
    ~TLayoutLocks() {
        // Popping from the back gives the reverse of the holding order: form, pnlClient, pnlBQ are
        // released as pnlBQ, pnlClient, form. The loop can't be left to the vector's own
        // destructor, because the standard doesn't fix the order in which that destroys the
        // elements.
        while (!locks_.empty())
            locks_.pop_back();
    }

private:
    // Owns the locks in the order they were taken, outermost container first.
    std::vector<std::unique_ptr<vcl::TAlignLock>> locks_;
};

// Makes components that the form owns, names them and links them to their parents. It keeps no
// list of what it made: callers must store the returned pointers, and the form keeps the
// ownership, so nobody deletes them by hand.
class TBuilder {
public:
    // Both arguments are kept by reference, so the form and the locks must outlive the builder.
    TBuilder(vcl::TForm& form, TLayoutLocks& locks) : form_(form), locks_(locks) {}

    // A control with its designed bounds and alignment, placed in parent.
    template <typename T>
    T* Control(const char* name, vcl::TWinControl* parent, TAlign align, int left, int top, int width,
               int height) {
        // The form is the owner whatever the parent is. Ownership decides lifetime and who is
        // reached by RunLoaded, while the parent set further down decides where the control is
        // shown.
        T* c = vcl::Make<T>(&form_);
        c->Name = name;
        // Hold takes a TWinControl, so the test is made at compile time: for a T that is not one,
        // the call is dropped and the template still compiles. The lock is taken before the
        // control can have children, so none of them is aligned early.
        if constexpr (std::is_base_of_v<vcl::TWinControl, T>) locks_.Hold(*c);
        // Bounds come first and the parent last, so the control joins its parent with its designed
        // place already set. For siblings with the same alignment VCL uses those positions to
        // decide who lies nearer the edge, so left and top matter even for aligned controls.
        c->SetBounds(left, top, width, height);
        if (align != vcl::alNone) c->SetAlign(align);
        c->SetParent(parent);
        return c;
    }

    // A sheet takes no bounds, since its page control gives it its area. Pages are numbered in the
    // order of these calls, and SetActivePageIndex relies on that. The sheet is locked like other
    // containers because controls are placed in it with designed bounds.
    pages::TNxTabSheet* Page(const char* name, pages::TNxPageControl* pc, const char* caption) {
        pages::TNxTabSheet* sheet = pc->AddPage(&form_, caption);
        sheet->Name = name;
        locks_.Hold(*sheet);
        return sheet;
    }

    // A dock starts at left 0 of its parent. Its dock position must agree with its alignment, so
    // it is derived from it here: alBottom gives dpBottom, and any other alignment gives dpTop.
    tbx::TTBXDock* Dock(const char* name, vcl::TWinControl* parent, TAlign align, int top, int width,
                        int height) {
        auto* dock = Control<tbx::TTBXDock>(name, parent, align, 0, top, width, height);
        dock->SetPosition(align == vcl::alBottom ? tbx::dpBottom : tbx::dpTop);
        return dock;
    }

    // Gives the bar no bounds and no alignment, because the dock passed as parent arranges it. A
    // bar that sits straight on the form, as tbxStatus does, is made with Control instead.
    tbx::TTBXToolbar* Toolbar(const char* name, vcl::TWinControl* parent, const char* caption) {
        auto* bar = vcl::Make<tbx::TTBXToolbar>(&form_);
        bar->Name = name;
        bar->SetCaption(caption);
        bar->SetParent(parent);
        return bar;
    }

    // An item linked as the last child of parent. key is the shortcut's text ("" for none).
    template <typename T = TTBXItem>
    T* Item(TTBCustomItem& parent, const char* name, const char* caption, const char* key = "", int tag = 0) {
        // T picks the kind of item: a plain item by default, or a submenu, separator or label. A
        // returned submenu item can itself be the parent of the next call, which is how the nested
        // menus are built.
        T* item = vcl::Make<T>(&form_);
        item->Name = name;
        item->SetCaption(caption);
        // key is dereferenced, so it must not be null. The default empty text has its terminator
        // first and leaves the item without a shortcut.
        if (*key) item->SetShortCut(vcl::TextToShortCut(key));
        // The tag defaults to 0, so an item tagged 0 on purpose looks the same as one that was
        // given no tag.
        item->Tag = tag;
        parent.Add(item);
        return item;
    }

    // A control item hosting c on a toolbar.
    tbx::TTBControlItem* Host(TTBCustomItem& parent, const char* name, vcl::TControl* c) {
        // The item is linked into the toolbar before it receives the control. c should come from
        // Hosted, which leaves the control without a parent for the item to supply.
        auto* item = vcl::Make<tbx::TTBControlItem>(&form_);
        item->Name = name;
        parent.Add(item);
        item->SetControl(c);
        return item;
    }

    // A control made for a toolbar's control item (parented by the item).
    template <typename T> T* Hosted(const char* name, int width, int height) {
        // No parent is set and no lock is taken here, so the control has no place on the form
        // until it is passed to Host. Left and top are 0 because the toolbar decides the position.
        T* c = vcl::Make<T>(&form_);
        c->Name = name;
        c->SetBounds(0, 0, width, height);
        return c;
    }

    // For components without a place on the form, such as image lists and popup menus: they get no
    // bounds, parent or lock. The form still owns them, so RunLoaded reaches them too.
    template <typename T> T* NonVisual(const char* name) {
        T* c = vcl::Make<T>(&form_);
        c->Name = name;
        return c;
    }

private:
    // The owner given to every component the builder makes.
    vcl::TForm& form_;
    // Shared with the caller, whose scope decides when the alignment is let go.
    TLayoutLocks& locks_;
};

// Makes a column of the wanted kind in the grid. A hidden column is still created, so its pointer
// in the component struct is valid and it can be shown later with SetVisible.
template <typename T = TdxTreeListColumn>
T* Column(TdxTreeList& grid, const char* name, const char* caption, bool visible = true) {
    T* column = grid.CreateColumn<T>(name);
    column->SetCaption(caption);
    column->SetVisible(visible);
    return column;
}

// Fills three parallel lists in which entry i of each belongs together: the image number i, the
// stored value firstValue + i and the text. With firstValue 1, the fifth text "钢筋" has i = 4 and
// so gets image "4" and value "5". Inserting a text in the middle shifts the value of all texts
// after it, so new ones belong at the end. Entries are appended, so call this once per column.
void FillImageColumn(TdxTreeListImageColumn& column, int firstValue,
                     std::initializer_list<const char*> descriptions) {
    int i = 0;
    for (const char* d : descriptions) {
        column.ImageIndexes.Add(std::to_string(i));
        column.Values.Add(std::to_string(firstValue + i));
        column.Descriptions.Add(d);
        ++i;
    }
    column.ShowDescription = true;
}

// Counting starts at -2, so the empty text stands for -2, "部分" for -1, "项(章)" for 0, "目" for 1,
// "节" for 2 and "细目" for 3. Both grids use this one list, which keeps their values alike.
void FillPosKind(TdxTreeListImageColumn& column) {
    FillImageColumn(column, -2, {"", "部分", "项(章)", "目", "节", "细目"});
}

// Shared by both grids so that they offer the same report types in the same order.
void FillOutput(TdxTreeListPickColumn& column) {
    column.Items.Add("不输出");
    column.Items.Add("格式一");
    column.Items.Add("格式二");
    column.DropDownListStyle = true; // only the listed types
}

// A calculation-base column: one editor button, shown always.
void ButtonAlways(TdxTreeListButtonColumn& column) {
    column.ButtonStyle = TShowButtonStyle::sbAlways;
}

void BuildBQColumns(TdxTreeList& g, TBQMainFormComponents& c) {
    c.tlcBQDefSeq = Column(g, "tlcBQDefSeq", "自定义序号");
    c.tlcBQCode = Column<TdxTreeListWrapperColumn>(g, "tlcBQCode", "编码");
    // The kind has two columns with the same caption: this hidden one and the visible tlcBQKindStr
    // after it. The lock on the price is split the same way between tlcBqLockPriceDisplay and the
    // hidden tlcBqLockPrice at the end.
    c.tlcBQKind = Column(g, "tlcBQKind", "类别", false);
    c.tlcBQKindStr = Column(g, "tlcBQKindStr", "类别");
    c.tlcBQAdjust = Column(g, "tlcBQAdjust", "调整");
    c.tlcBQDecFlag = Column<TdxTreeListCheckColumn>(g, "tlcBQDecFlag", "降效");
    c.tlcBqLockPriceDisplay = Column<TdxTreeListWrapperColumn>(g, "tlcBqLockPriceDisplay", "锁定单价");
    c.tlcBQName = Column<TdxTreeListMemoColumn>(g, "tlcBQName", "名称");
    c.tlcBqAttrstr = Column<TdxTreeListMemoColumn>(g, "tlcBqAttrstr", "项目特征");
    c.tlcBQUnt = Column(g, "tlcBQUnt", "单位");
    c.tlcBQQuantity = Column(g, "tlcBQQuantity", "工程量");
    c.tlcBqBase = Column<TdxTreeListButtonColumn>(g, "tlcBqBase", "计算基础");
    ButtonAlways(*c.tlcBqBase);
    c.tlcBQPrice = Column(g, "tlcBQPrice", "单价");
    c.tlBQHighestPrice = Column(g, "tlBQHighestPrice", "最高限价");
    // Also a button column, but unlike tlcBqBase it keeps the default button style.
    c.tlcBqRate = Column<TdxTreeListButtonColumn>(g, "tlcBqRate", "费率(%)");
    c.tlcBQTotal = Column(g, "tlcBQTotal", "合价");
    c.tlcBQPrimaryBQ = Column<TdxTreeListCheckColumn>(g, "tlcBQPrimaryBQ", "主要清单");
    c.tlcBqCostCalcID = Column<TdxTreeListImageColumn>(g, "tlcBqCostCalcID", "取费方式");
    // Only the display of descriptions is switched on; no values or texts are put into this column
    // here, unlike tlcBqPosKind and tlBQSumType.
    c.tlcBqCostCalcID->ShowDescription = true;
    c.tlcBqRefCode = Column(g, "tlcBqRefCode", "引用号");
    c.tlcBqR = Column(g, "tlcBqR", "人工", false);
    c.tlcBqC = Column(g, "tlcBqC", "材料", false);
    c.tlcBqJ = Column(g, "tlcBqJ", "机械", false);
    c.tlBQZCSB = Column(g, "tlBQZCSB", "主材设备", false);
    c.tlcBqGLF = Column(g, "tlcBqGLF", "管理费", false);
    c.tlcBqLR = Column(g, "tlcBqLR", "利润", false);
    c.tlcBQRemark = Column<TdxTreeListMemoColumn>(g, "tlcBQRemark", "备注");
    c.tlcBqCodeSeq = Column(g, "tlcBqCodeSeq", "流水号");
    c.tlcBQDirectFlag = Column<TdxTreeListCheckColumn>(g, "tlcBQDirectFlag", "直接条目", false);
    c.tlcBQReadOnly = Column<TdxTreeListCheckColumn>(g, "tlcBQReadOnly", "只读", false);
    c.tlcBQCollect = Column<TdxTreeListCheckColumn>(g, "tlcBQCollect", "不汇总", false);
    c.tlcBqPosKind = Column<TdxTreeListImageColumn>(g, "tlcBqPosKind", "章节", false);
    FillPosKind(*c.tlcBqPosKind);
    c.tlBQSumType = Column<TdxTreeListImageColumn>(g, "tlBQSumType", "工程量类型");
    // Values start at 1 while images start at 0, so "土(石)方开挖" is stored as 1 with image 0 and "路面"
    // as 8 with image 7.
    FillImageColumn(
        *c.tlBQSumType, 1,
        {"土(石)方开挖", "土(石)方运输", "土(石)方填筑", "混凝土", "钢筋", "砌石", "田埂修筑", "路面"});
    c.tlcBqZGJ = Column(g, "tlcBqZGJ", "暂估价", false);
    c.tlcBQOutPut = Column<TdxTreeListPickColumn>(g, "tlcBQOutPut", "报表类型", false);
    FillOutput(*c.tlcBQOutPut);
    c.tlcBQOutPutRoad = Column<TdxTreeListCheckColumn>(g, "tlcBQOutPutRoad", "专项暂定", false);
    c.tlcBQCodeBranch = Column<TdxTreeListPopupColumn>(g, "tlcBQCodeBranch", "分部", false);
    c.tlcBQCodeBq = Column<TdxTreeListButtonColumn>(g, "tlcBQCodeBq", "清单", false);
    c.tlcBQCodeRation = Column<TdxTreeListPopupColumn>(g, "tlcBQCodeRation", "子目", false);
    c.tlcBqLockPrice = Column<TdxTreeListCheckColumn>(g, "tlcBqLockPrice", "锁定单价", false);
}

// Follows the order of the bill grid's columns, so a change to one grid usually needs a look at
// the other. They are not identical: the code is a popup column here, the rate is a plain column,
// and the bill grid's last columns, from tlcBQCodeBranch on, have no counterpart.
void BuildRationColumns(TdxTreeList& g, TBQMainFormComponents& c) {
    c.tlcRationDefSeq = Column(g, "tlcRationDefSeq", "自定义序号");
    c.tlcRationCode = Column<TdxTreeListPopupColumn>(g, "tlcRationCode", "编号");
    c.tlcRationKind = Column(g, "tlcRationKind", "类别", false);
    c.tlcRationKindStr = Column(g, "tlcRationKindStr", "类别");
    c.tlcRationAdjust = Column(g, "tlcRationAdjust", "调整");
    c.tlcRationDecFlag = Column<TdxTreeListCheckColumn>(g, "tlcRationDecFlag", "降效");
    c.tlcRationLockPriceDisplay =
        Column<TdxTreeListWrapperColumn>(g, "tlcRationLockPriceDisplay", "锁定单价");
    c.tlcRationName = Column<TdxTreeListMemoColumn>(g, "tlcRationName", "名称");
    c.tlcRationAttrStr = Column<TdxTreeListMemoColumn>(g, "tlcRationAttrStr", "项目特征");
    c.tlcRationUnt = Column(g, "tlcRationUnt", "单位");
    c.tlcRationQuantity = Column(g, "tlcRationQuantity", "工程量");
    c.tlcRationBase = Column<TdxTreeListButtonColumn>(g, "tlcRationBase", "计算基础");
    ButtonAlways(*c.tlcRationBase);
    c.tlcRationPrice = Column(g, "tlcRationPrice", "单价");
    c.tlRationHighestPrice = Column(g, "tlRationHighestPrice", "最高限价");
    c.tlcRationRate = Column(g, "tlcRationRate", "费率(%)");
    c.tlcRationTotal = Column(g, "tlcRationTotal", "合价");
    c.tlcRationPrimaryBQ = Column<TdxTreeListCheckColumn>(g, "tlcRationPrimaryBQ", "主要清单");
    c.tlcRationCostCalcID = Column<TdxTreeListImageColumn>(g, "tlcRationCostCalcID", "取费方式");
    c.tlcRationCostCalcID->ShowDescription = true;
    c.tlcRationRefCode = Column(g, "tlcRationRefCode", "引用号");
    c.tlcRationR = Column(g, "tlcRationR", "人工", false);
    c.tlcRationC = Column(g, "tlcRationC", "材料", false);
    c.tlcRationJ = Column(g, "tlcRationJ", "机械", false);
    c.tlRationZCSB = Column(g, "tlRationZCSB", "主材设备", false);
    c.tlcRationGLF = Column(g, "tlcRationGLF", "管理费", false);
    c.tlcRationLR = Column(g, "tlcRationLR", "利润", false);
    c.tlcRationRemark = Column<TdxTreeListMemoColumn>(g, "tlcRationRemark", "备注");
    c.tlcRationCodeSeq = Column(g, "tlcRationCodeSeq", "流水号");
    c.tlcRationDirectFlag = Column<TdxTreeListCheckColumn>(g, "tlcRationDirectFlag", "直接条目", false);
    c.tlcRationReadOnly = Column<TdxTreeListCheckColumn>(g, "tlcRationReadOnly", "只读", false);
    c.tlcRationCollect = Column<TdxTreeListCheckColumn>(g, "tlcRationCollect", "不汇总", false);
    c.tlcRationPosKind = Column<TdxTreeListImageColumn>(g, "tlcRationPosKind", "章节", false);
    FillPosKind(*c.tlcRationPosKind);
    c.tlRationSumType = Column(g, "tlRationSumType", "");
    c.tlcRationZGJ = Column(g, "tlcRationZGJ", "暂估价", false);
    c.tlcRationOutPut = Column<TdxTreeListPickColumn>(g, "tlcRationOutPut", "报表类型", false);
    FillOutput(*c.tlcRationOutPut);
    c.tlcRationOutPutRoad = Column<TdxTreeListCheckColumn>(g, "tlcRationOutPutRoad", "专项暂定", false);
}

void SetupGrid(TdxTreeList& grid, tbx::TTBXPopupMenu* popup) {
    // The menu is handed over twice, to the grid's own PopupMenu member and, through the cast, to
    // the setter of TControl. Keep both in step when the menu changes.
    grid.PopupMenu = popup;
    static_cast<vcl::TControl&>(grid).SetPopupMenu(popup);
    grid.DefaultRowHeight = 20;
    grid.ShowGrid = true;
    grid.ShowIndicator = true;
    // With automatic drag mode the grid starts a drag by itself when the user drags with the
    // mouse; no code has to call BeginDrag.
    grid.DragMode = TDragMode::dmAutomatic;
}

// Needs tbxTop to exist. Items appear in the order they are added, so moving a line moves the
// button.
void BuildTopToolbar(TBuilder& b, TBQMainFormComponents& c) {
    TTBCustomItem& top = c.tbxTop->Items();
    c.btnLocateTo = b.Item<TTBXSubmenuItem>(top, "btnLocateTo", "定位至");
    c.btnViewTo = b.Item<TTBXSubmenuItem>(top, "btnViewTo", "显示至");
    // The tags identify the levels and skip 2, so they can't be worked out from the position in
    // the menu: "清单" is the third item, at index 2, but has tag 3.
    c.btnViewToRoot = b.Item(*c.btnViewTo, "btnViewToRoot", "章", "", 0);
    c.btnViewToBranch = b.Item(*c.btnViewTo, "btnViewToBranch", "分部", "", 1);
    c.btnViewToBq = b.Item(*c.btnViewTo, "btnViewToBq", "清单", "", 3);
    c.btnViewToContent = b.Item(*c.btnViewTo, "btnViewToContent", "工程内容", "", 4);
    c.btnViewToRation = b.Item(*c.btnViewTo, "btnViewToRation", "定额", "", 5);
    c.btnViewToMat = b.Item(*c.btnViewTo, "btnViewToMat", "主材设备", "", 6);
    c.mnuBookMark = b.Item<TTBXSubmenuItem>(top, "mnuBookMark", "书签");
    c.btnGotoBookmark = b.Item<TTBXSubmenuItem>(*c.mnuBookMark, "btnGotoBookmark", "转到书签");
    c.btnSetBookmark = b.Item<TTBXSubmenuItem>(*c.mnuBookMark, "btnSetBookmark", "设置书签");
    c.ItemClearBookMarks = b.Item(*c.mnuBookMark, "ItemClearBookMarks", "删除所有书签");
    c.ItemDelBookMark = b.Item(*c.mnuBookMark, "ItemDelBookMark", "删除当前书签");
    b.Item<tbx::TTBXSeparatorItem>(top, "sepFind", "");
    c.lbiFind = b.Item<tbx::TTBXLabelItem>(top, "lbiFind", "查找:");
    // Hosting takes two steps: the control is made without a parent, then Host wraps it in an item
    // at the current end of the toolbar. The same pair is used for the spacer and the two counters
    // below.
    c.edtFind = b.Hosted<vcl::TEdit>("edtFind", 120, 21);
    c.tbcFind = b.Host(top, "tbcFind", c.edtFind);
    c.btnFind = b.Item(top, "btnFind", "查找");
    b.Item<tbx::TTBXSeparatorItem>(top, "sepStyle", "");
    c.btnStyle = b.Item<TTBXSubmenuItem>(top, "btnStyle", "风格", "F5");
    c.btnNewStyle = b.Item(*c.btnStyle, "btnNewStyle", "新风格");
    c.btnOldStyle = b.Item(*c.btnStyle, "btnOldStyle", "旧风格");
    // A shared group index other than 0 makes the two styles exclude each other when one is
    // checked. Neither is checked here, so the starting style must be set elsewhere.
    for (TTBXItem* styleItem : {c.btnNewStyle, c.btnOldStyle})
        styleItem->SetGroupIndex(1);
    c.btnInsert = b.Item<TTBXSubmenuItem>(top, "btnInsert", "插入");
    // The names end in 2 because the popup menu has items for the same commands, and VCL wants
    // names to be unique among the components of one owner.
    c.btnAddBranch2 = b.Item(*c.btnInsert, "btnAddBranch2", "分部");
    c.btnAddBranchChild2 = b.Item(*c.btnInsert, "btnAddBranchChild2", "子分部");
    c.btnAddBq2 = b.Item(*c.btnInsert, "btnAddBq2", "清单");
    c.btnAddBqContent2 = b.Item(*c.btnInsert, "btnAddBqContent2", "工作内容");
    c.btnAddRation2 = b.Item(*c.btnInsert, "btnAddRation2", "子目");
    c.btnAddMainRes2 = b.Item(*c.btnInsert, "btnAddMainRes2", "主材");
    c.btnAddMainDevice2 = b.Item(*c.btnInsert, "btnAddMainDevice2", "设备");
    c.btnBqDelete2 = b.Item(top, "btnBqDelete2", "删除");
    c.btnBQAttr = b.Item(top, "btnBQAttr", "<<特征描述", "F2");
    c.btnBQScheme = b.Item<TTBXSubmenuItem>(top, "btnBQScheme", "组价方案");
    // F9 and F10 are also given to btnSaveBQScheme1 and btnReadBQScheme1 in the popup menu, so
    // look at both places when changing a key.
    c.btnSaveBQScheme = b.Item(*c.btnBQScheme, "btnSaveBQScheme", "保存组价", "F9");
    c.btnReadBQScheme = b.Item(*c.btnBQScheme, "btnReadBQScheme", "调用组价", "F10");
    c.bvlTop = b.Hosted<vcl::TBevel>("bvlTop", 300, 20);
    // A spacer bevel draws nothing; it only takes up 300 pixels and so keeps the counters away
    // from the buttons.
    c.bvlTop->SetShape(vcl::TBevelShape::bsSpacer);
    c.tbcTop = b.Host(top, "tbcTop", c.bvlTop);
    c.lbBillCount = b.Hosted<vcl::TLabel>("lbBillCount", 60, 12);
    c.lbBillCount->SetCaption("清单:150");
    c.tbcBillCount = b.Host(top, "tbcBillCount", c.lbBillCount);
    c.lbRationCount = b.Hosted<vcl::TLabel>("lbRationCount", 60, 12);
    c.lbRationCount->SetCaption("定额:300");
    c.tbcRationCount = b.Host(top, "tbcRationCount", c.lbRationCount);
}

// Fills pmBq, which must exist already. Both grids use this menu, so an item's visible or enabled
// state is shared by them.
void BuildPopupMenu(TBuilder& b, TBQMainFormComponents& c) {
    TTBCustomItem& pm = c.pmBq->Items();
    c.btnDirector = b.Item(pm, "btnDirector", "项目指引", "F4");
    c.btnDriect1 = b.Item(pm, "btnDriect1", "设置成直接输入条目");
    c.btnDriect2 = b.Item(pm, "btnDriect2", "设置成普通条目");
    // This item and the one before it switch an entry in opposite directions, and the form starts
    // with only the first of them on show. btnAdjust300Cancel starts hidden beside btnAdjust300 in
    // the same way.
    c.btnDriect2->SetVisible(false);
    c.btnStdItem = b.Item<TTBXSubmenuItem>(pm, "btnStdItem", "标准项目");
    c.btnSaveAsBqStand2 = b.Item(*c.btnStdItem, "btnSaveAsBqStand2", "保存标准项目");
    c.btnBqStandLoad2 = b.Item(*c.btnStdItem, "btnBqStandLoad2", "套用标准项目");
    c.btnApplyScheme = b.Item(*c.btnStdItem, "btnApplyScheme", "整理为标准项目");
    c.btnExcel = b.Item(pm, "btnExcel", "导入EXCEL文件");
    c.mnuInsert = b.Item<TTBXSubmenuItem>(pm, "mnuInsert", "插入");
    c.btnAddBranch = b.Item(*c.mnuInsert, "btnAddBranch", "插入分部", "Ctrl+B");
    c.btnAddBranchChild = b.Item(*c.mnuInsert, "btnAddBranchChild", "插入子分部");
    c.btnAddBq = b.Item(*c.mnuInsert, "btnAddBq", "插入清单", "Ctrl+Q");
    c.btnAddBqContent = b.Item(*c.mnuInsert, "btnAddBqContent", "插入工程内容");
    c.btnAddSysBqContent = b.Item(*c.mnuInsert, "btnAddSysBqContent", "插入系统工程内容", "Ctrl+R");
    c.btnAddSysBqContent->SetEnabled(false);
    c.btnAddRation = b.Item(*c.mnuInsert, "btnAddRation", "插入子目", "Ctrl+M");
    c.btnAddMainRes = b.Item(*c.mnuInsert, "btnAddMainRes", "插入主材", "Ins");
    c.btnAddMainDevice = b.Item(*c.mnuInsert, "btnAddMainDevice", "插入设备", "Ctrl+Ins");
    // Shown by the editions that offer main-material rows.
    c.btnAddMainRes->SetVisible(false);
    c.btnAddMainDevice->SetVisible(false);
    c.mnuSupply = b.Item<TTBXSubmenuItem>(pm, "mnuSupply", "添加为系统数据");
    c.btnSupplyBQ = b.Item(*c.mnuSupply, "btnSupplyBQ", "添加清单到清单库");
    c.btnSupplyRat = b.Item(*c.mnuSupply, "btnSupplyRat", "添加定额到定额库");
    // The key is named only in the caption and no shortcut is registered on the item, so changing
    // this text does not change any key. The same holds for the block copy and paste items with
    // ALT+C and ALT+V.
    c.btnBqDelete = b.Item(pm, "btnBqDelete", "删除(Ctrl+Del)");
    c.btnPriceLock = b.Item(pm, "btnPriceLock", "锁定清单单价");
    c.btnExactModifyBqPrice = b.Item(pm, "btnExactModifyBqPrice", "修改清单单价");
    c.btnLoadOtherFile = b.Item(pm, "btnLoadOtherFile", "读入有效报价文件");
    c.btnBlock = b.Item<TTBXSubmenuItem>(pm, "btnBlock", "块操作");
    c.btnBlockCopy = b.Item(*c.btnBlock, "btnBlockCopy", "块复制(ALT+C)");
    c.btnBlockPaste = b.Item(*c.btnBlock, "btnBlockPaste", "块粘贴(ALT+V)");
    // Starts disabled, so something must enable it before a block can be pasted.
    c.btnBlockPaste->SetEnabled(false);
    c.btnBlockSave = b.Item(*c.btnBlock, "btnBlockSave", "另存为块文件");
    c.btnBlockLoad = b.Item(*c.btnBlock, "btnBlockLoad", "套用块文件");
    c.btnCopyBQ = b.Item(*c.btnBlock, "btnCopyBQ", "复制清单组价", "F7");
    c.btnPasteBQ = b.Item(*c.btnBlock, "btnPasteBQ", "粘贴清单组价", "F8");
    c.btnUnite = b.Item<TTBXSubmenuItem>(pm, "btnUnite", "定额合并");
    // The tag tells the two ways of merging apart: 0 by code, 1 by name. The pumping items below
    // are numbered 0 to 2 in the same manner.
    c.btnUniteByCode = b.Item(*c.btnUnite, "btnUniteByCode", "按编号合并", "", 0);
    c.btnUniteByName = b.Item(*c.btnUnite, "btnUniteByName", "按名称合并", "", 1);
    c.btnSaveBQScheme1 = b.Item(pm, "btnSaveBQScheme1", "保存清单单价", "F9");
    c.btnReadBQScheme1 = b.Item(pm, "btnReadBQScheme1", "套用清单单价", "F10");
    c.brnReplaceRes = b.Item(pm, "brnReplaceRes", "批量材料换算");
    c.btnReplaceAllRation = b.Item(pm, "btnReplaceAllRation", "重提定额消耗量");
    c.btnDelOtioseContents = b.Item(pm, "btnDelOtioseContents", "删除未套价工程内容");
    c.btnSumLabor = b.Item(pm, "btnSumLabor", "汇总系统调试人工费");
    c.btnResetLabor = b.Item(pm, "btnResetLabor", "重提土方工");
    c.mnuAssist = b.Item<TTBXSubmenuItem>(pm, "mnuAssist", "辅助功能");
    c.btn08To10 = b.Item(*c.mnuAssist, "btn08To10", "08清单全部转成10清单");
    c.btnZZRation = b.Item(*c.mnuAssist, "btnZZRation", "浇捣制作定额完整性检查");
    c.btnBqCount = b.Item(*c.mnuAssist, "btnBqCount", "统计当前节点数");
    c.btnQuantityCalculator = b.Item(*c.mnuAssist, "btnQuantityCalculator", "同步工程量计算表");
    c.btnPreMat = b.Item(*c.mnuAssist, "btnPreMat", "采用预拌砂浆(此功能仅适用于2006年定额)");
    // The summary sums and the highway fees, which the toolbars do not carry.
    c.btnSumMBZC = b.Item(*c.mnuAssist, "btnSumMBZC", "汇总模板钢支撑费");
    c.mnuPumping = b.Item<TTBXSubmenuItem>(*c.mnuAssist, "mnuPumping", "泵送增加费汇总");
    c.btnPumping0 = b.Item(*c.mnuPumping, "btnPumping0", "水下及防水混凝土", "", 0);
    c.btnPumping1 = b.Item(*c.mnuPumping, "btnPumping1", "普通混凝土", "", 1);
    c.btnPumping2 = b.Item(*c.mnuPumping, "btnPumping2", "商品混凝土", "", 2);
    c.btnHighwayFees = b.Item(*c.mnuAssist, "btnHighwayFees", "计算工程建设其他费用");
    c.btnHighesetPrice = b.Item<TTBXSubmenuItem>(pm, "btnHighesetPrice", "设置主要清单项");
    c.btnGetHighesetPrice = b.Item(*c.btnHighesetPrice, "btnGetHighesetPrice", "当前选定");
    c.btnVolumeSet = b.Item(*c.btnHighesetPrice, "btnVolumeSet", "批量设置");
    c.btnCheckHighesetPrice = b.Item(pm, "btnCheckHighesetPrice", "最高限价检查", "", 1);
    c.btnSortBQ = b.Item(pm, "btnSortBQ", "按规则章节排序清单");
    c.mnuAdjust = b.Item<TTBXSubmenuItem>(pm, "mnuAdjust", "调整");
    c.btnAdjust300 = b.Item(*c.mnuAdjust, "btnAdjust300", "建筑面积在300m2以下的调整");
    c.btnAdjust300Cancel = b.Item(*c.mnuAdjust, "btnAdjust300Cancel", "建筑面积在300m2以下的取消调整");
    c.btnAdjust300Cancel->SetVisible(false);
    c.btnAdjustBQ = b.Item(*c.mnuAdjust, "btnAdjustBQ", "调整工程量");
    c.btnAdjustRation = b.Item(*c.mnuAdjust, "btnAdjustRation", "调整消耗量");
    c.btnAdjustDefSeq = b.Item(*c.mnuAdjust, "btnAdjustDefSeq", "调整序号");
    c.btnReBillCodeSeq = b.Item(pm, "btnReBillCodeSeq", "重排清单流水号");
    c.btnShowColumn = b.Item(pm, "btnShowColumn", "显示列控制");
}

// Builds the left part of pnlDetail, which must exist already, as must pmBq for the grid. The
// toolbar's 26 pixels and the page control's 254 add up to the panel's 280.
void BuildRationPane(TBuilder& b, TBQMainFormComponents& c) {
    c.pnlRation = b.Control<vcl::TPanel>("pnlRation", c.pnlDetail, vcl::alClient, 0, 0, 600, 280);
    c.pnlRation->SetBevelOuter(vcl::bvNone);
    c.dckRation = b.Dock("dckRation", c.pnlRation, vcl::alTop, 0, 600, 26);
    c.tbxRation = b.Toolbar("tbxRation", c.dckRation, "子目信息");
    TTBCustomItem& items = c.tbxRation->Items();
    c.btnRationCalc = b.Item(items, "btnRationCalc", "定额计算", "", 0);
    c.btnRatDesc1 = b.Item(items, "btnRatDesc1", "定额说明", "", 1);
    c.btnBqOnline1 = b.Item(items, "btnBqOnline1", "在线报价", "", 0);
    c.ckbRationLev = b.Hosted<vcl::TCheckBox>("ckbRationLev", 120, 17);
    c.ckbRationLev->SetCaption("添加为分部同级 ");
    c.tbcRationLev = b.Host(items, "tbcRationLev", c.ckbRationLev);
    c.tbcRationLev->SetVisible(false);
    c.bvlRation = b.Hosted<vcl::TBevel>("bvlRation", 200, 20);
    c.bvlRation->SetShape(vcl::TBevelShape::bsSpacer);
    c.tbcRation = b.Host(items, "tbcRation", c.bvlRation);
    c.btnRatDetail = b.Item(items, "btnRatDetail", "<<子目信息");

    c.pgcRation = b.Control<pages::TNxPageControl>("pgcRation", c.pnlRation, vcl::alClient, 0, 26, 600, 254);
    // Without tabs the user can't change pages directly, so code has to select the page.
    c.pgcRation->SetShowTabs(false);
    c.tsRation = b.Page("tsRation", c.pgcRation, " 定额 ");
    c.tlRation = b.Control<TdxTreeList>("tlRation", c.tsRation, vcl::alClient, 0, 0, 600, 173);
    SetupGrid(*c.tlRation, c.pmBq);
    BuildRationColumns(*c.tlRation, c);
    // Grid, splitter and description share the page's 254 pixels: 173 + 8 + 73. Splitter and panel
    // are both aligned to the bottom, and their designed tops, 173 and 181, keep the splitter
    // above the panel it resizes.
    c.sptRatDesc = b.Control<TKvSplitter>("sptRatDesc", c.tsRation, vcl::alBottom, 0, 173, 600, 8);
    c.sptRatDesc->SetHeight(8);
    c.pnlRatDesc = b.Control<vcl::TPanel>("pnlRatDesc", c.tsRation, vcl::alBottom, 0, 181, 600, 73);
    // Panel and splitter are hidden together, which leaves the whole page to the grid. Show them
    // together as well, or the user gets a splitter with nothing to resize or a panel that can't
    // be resized.
    c.pnlRatDesc->SetVisible(false);
    c.sptRatDesc->SetVisible(false);
    c.memRatDesc1 = b.Control<vcl::TMemo>("memRatDesc1", c.pnlRatDesc, vcl::alClient, 0, 0, 600, 73);
    c.memRatDesc1->SetReadOnly(true);
    c.tsBqOnline1 = b.Page("tsBqOnline1", c.pgcRation, "在线报价");
}

// Builds the right part of pnlDetail. The splitter takes 600 to 608 and the panel starts at 608,
// so the splitter ends up on the panel's left side, between it and pnlRation, which fills the
// rest.
void BuildDetailPane(TBuilder& b, TBQMainFormComponents& c) {
    c.sptRatDetail = b.Control<TKvSplitter>("sptRatDetail", c.pnlDetail, vcl::alRight, 600, 0, 8, 280);
    c.pnlRatDetail = b.Control<vcl::TPanel>("pnlRatDetail", c.pnlDetail, vcl::alRight, 608, 0, 353, 280);
    c.pnlRatDetail->SetBevelOuter(vcl::bvNone);
    c.dckRatDetail = b.Dock("dckRatDetail", c.pnlRatDetail, vcl::alTop, 0, 353, 26);
    c.tbxRatDetail = b.Toolbar("tbxRatDetail", c.dckRatDetail, "");
    TTBCustomItem& items = c.tbxRatDetail->Items();
    // The tags are not page indexes, though the first five agree with them. "工程量计算表" has tag 9
    // while its page is the ninth one made, index 8, and the page tsCalcResult has no button in
    // this bar. Map tags to pages explicitly.
    c.btnResUseage = b.Item(items, "btnResUseage", "子目工料机", "", 0);
    c.btnResUseageMain = b.Item(items, "btnResUseageMain", "子目主材设备", "", 1);
    c.btnBQConv = b.Item(items, "btnBQConv", "定额调整", "", 2);
    c.btnBQCost = b.Item(items, "btnBQCost", "子目取费", "", 3);
    c.btnBQIncFee = b.Item(items, "btnBQIncFee", "子目增加费", "", 4);
    c.btnBQIncFee->SetVisible(false);
    c.btnRatDesc = b.Item(items, "btnRatDesc", "定额说明", "", 6);
    c.btnRatDesc->SetVisible(false);
    c.btnRatBPrice = b.Item(items, "btnRatBPrice", "定额基价", "", 7);
    c.btnExpress = b.Item(items, "btnExpress", "工程量计算表", "", 9);
    c.btnBqOnline = b.Item(items, "btnBqOnline", "在线报价", "", 10);
    c.btnBqOnline->SetVisible(false);
    // One group index makes these buttons act as a radio group, taking the place of the tabs that
    // are switched off below. A new page button must join the list or it won't release the others.
    for (TTBXItem* item : {c.btnResUseage, c.btnResUseageMain, c.btnBQConv, c.btnBQCost, c.btnBQIncFee,
                           c.btnRatDesc, c.btnRatBPrice, c.btnExpress, c.btnBqOnline})
        item->SetGroupIndex(1);
    // Must agree with the page selected at the end of this function: tsResUseage is the first page
    // made, index 0.
    c.btnResUseage->SetChecked(true);

    c.pgcRatDetail =
        b.Control<pages::TNxPageControl>("pgcRatDetail", c.pnlRatDetail, vcl::alClient, 0, 26, 353, 254);
    c.pgcRatDetail->SetShowTabs(false);
    c.tsResUseage = b.Page("tsResUseage", c.pgcRatDetail, "子目工料机 ");
    c.tsResUseageMain = b.Page("tsResUseageMain", c.pgcRatDetail, "子目主材设备");
    c.tsBQConv = b.Page("tsBQConv", c.pgcRatDetail, "定额调整 ");
    c.tsBQCost = b.Page("tsBQCost", c.pgcRatDetail, "子目取费");
    c.tsBQIncFee = b.Page("tsBQIncFee", c.pgcRatDetail, "子目增加费");
    c.tsRatDesc = b.Page("tsRatDesc", c.pgcRatDetail, "定额说明");
    c.memRatDesc = b.Control<vcl::TMemo>("memRatDesc", c.tsRatDesc, vcl::alClient, 0, 0, 353, 254);
    c.memRatDesc->SetReadOnly(true);
    c.tsRatBPrice = b.Page("tsRatBPrice", c.pgcRatDetail, "定额基价");
    c.tsCalcResult = b.Page("tsCalcResult", c.pgcRatDetail, "计算结果");
    c.tsExpress = b.Page("tsExpress", c.pgcRatDetail, "工程量计算表");
    c.tsBqOnline = b.Page("tsBqOnline", c.pgcRatDetail, "在线报价");
    // These sheets accept docked windows and get no controls of their own here. tsRatDesc is left
    // out because its memo already fills it.
    for (pages::TNxTabSheet* sheet : {c.tsResUseage, c.tsResUseageMain, c.tsBQConv, c.tsBQCost, c.tsBQIncFee,
                                      c.tsRatBPrice, c.tsCalcResult, c.tsExpress, c.tsBqOnline})
        sheet->SetDockSite(true);
    c.pgcRatDetail->SetActivePageIndex(0);
}

void BuildClient(TBuilder& b, vcl::TForm& form, TBQMainFormComponents& c) {
    // The 54 pixels above the client area are the top dock's 26 plus the edit bar's 28, and the 22
    // taken off below are the status bar. Changing one of those heights means changing these
    // numbers too.
    const int clientTop = 54;
    const int clientHeight = BQMainFormDesignHeight - clientTop - 22;
    c.pnlClient = b.Control<vcl::TPanel>("pnlClient", &form, vcl::alClient, 0, clientTop,
                                         BQMainFormDesignWidth, clientHeight);
    c.pnlClient->SetBevelOuter(vcl::bvNone);
    // 188 is the 180 of pnlAttr plus the 8 of its splitter. The splitter therefore starts at
    // bqWidth and the panel at bqWidth + 8, which keeps the splitter on the panel's left although
    // it is made after it.
    const int bqWidth = BQMainFormDesignWidth - 188;
    c.pnlAttr =
        b.Control<vcl::TPanel>("pnlAttr", c.pnlClient, vcl::alRight, bqWidth + 8, 0, 180, clientHeight);
    c.pnlAttr->SetBevelOuter(vcl::bvNone);
    c.pnlAttr->SetDockSite(true);
    c.sptAttr = b.Control<TKvSplitter>("sptAttr", c.pnlClient, vcl::alRight, bqWidth, 0, 8, clientHeight);
    c.pnlBQ = b.Control<vcl::TPanel>("pnlBQ", c.pnlClient, vcl::alClient, 0, 0, bqWidth, clientHeight);
    c.pnlBQ->SetBevelOuter(vcl::bvNone);

    // 308 is the bottom panel's 300 plus the splitter's 8; the grid gets the rest of the height.
    const int gridHeight = clientHeight - 308;
    c.tlBQ = b.Control<TdxTreeList>("tlBQ", c.pnlBQ, vcl::alClient, 0, 0, bqWidth, gridHeight);
    // Stores pmBq in the grid, so the popup menu has to be made before BuildClient is called.
    SetupGrid(*c.tlBQ, c.pmBq);
    BuildBQColumns(*c.tlBQ, c);
    c.sptBottom = b.Control<TKvSplitter>("sptBottom", c.pnlBQ, vcl::alBottom, 0, gridHeight, bqWidth, 8);
    c.sptBottom->SetHeight(8);
    c.pnlBottom =
        b.Control<vcl::TPanel>("pnlBottom", c.pnlBQ, vcl::alBottom, 0, gridHeight + 8, bqWidth, 300);
    c.pnlBottom->SetBevelOuter(vcl::bvNone);

    // The dock's 9 pixels start at 291 and so end at 300, the height of pnlBottom. The page
    // control takes the 291 above it.
    c.dckStatus = b.Dock("dckStatus", c.pnlBottom, vcl::alBottom, 291, bqWidth, 9);
    c.dckStatus->SetAllowDrag(false);
    c.pgcBottom =
        b.Control<pages::TNxPageControl>("pgcBottom", c.pnlBottom, vcl::alClient, 0, 0, bqWidth, 291);
    c.pgcBottom->SetShowTabs(false);
    c.tsDetail = b.Page("tsDetail", c.pgcBottom, "单价计算");
    c.pnlDetail = b.Control<vcl::TPanel>("pnlDetail", c.tsDetail, vcl::alClient, 0, 0, bqWidth, 291);
    c.pnlDetail->SetBevelOuter(vcl::bvNone);
    // Both calls put their controls into pnlDetail and need it to be made first. Their designed
    // height of 280 is less than the panel's 291; the alignment stretches them when the locks are
    // released.
    BuildRationPane(b, c);
    BuildDetailPane(b, c);
    c.tsLabMat = b.Page("tsLabMat", c.pgcBottom, "清单工料");
    c.tsLabMat->SetDockSite(true);
    c.tsPriceElem = b.Page("tsPriceElem", c.pgcBottom, "单价组成");
    c.pgcBottom->SetActivePageIndex(0);
}

// VCL calls Loaded after it has read a form from a resource. This form is built by code, so the
// call is made by hand for each component the form owns; the form's own Loaded is not called. The
// count is read again on every pass, so components added during the loop are reached too.
void RunLoaded(vcl::TComponent& owner) {
    for (int i = 0; i < owner.ComponentCount(); ++i)
        owner.Components(i)->Loaded();
}

} // namespace

// Fills c and builds everything on form. Call it once for a fresh form: a second call would make a
// second set of components under the same names and overwrite the pointers in c.
void BuildBQMainFormLayout(vcl::TForm& form, TBQMainFormComponents& c) {
    form.Name = "BQMainForm";
    form.SetCaption("清单");
    form.Font().SetName("宋体");
    // A negative font height in VCL gives the character height without the internal leading, here
    // 12 pixels.
    form.Font().SetHeight(-12);
    {
        // The inner block sets the moment of release: its end destroys the locks, so alignment is
        // finished before RunLoaded is called. The form is held first and is therefore released
        // last.
        TLayoutLocks locks;
        locks.Hold(form);
        form.SetBounds(0, 0, BQMainFormDesignWidth, BQMainFormDesignHeight);
        TBuilder b(form, locks);

        // The image lists come first because the popup menu and the top toolbar are given
        // TBImageList1 right after they are made. No images are loaded into them here.
        c.TBImageList1 = b.NonVisual<vcl::TImageList>("TBImageList1");
        c.ImageList1 = b.NonVisual<vcl::TImageList>("ImageList1");
        c.ImageList2 = b.NonVisual<vcl::TImageList>("ImageList2");
        c.pmBq = b.NonVisual<tbx::TTBXPopupMenu>("pmBq");
        c.pmBq->SetImages(c.TBImageList1);
        BuildPopupMenu(b, c);

        c.dckTop = b.Dock("dckTop", &form, vcl::alTop, 0, BQMainFormDesignWidth, 26);
        c.tbxTop = b.Toolbar("tbxTop", c.dckTop, "");
        c.tbxTop->SetImages(c.TBImageList1);
        BuildTopToolbar(b, c);

        // Starts at 26, right below the dock. Both are aligned to the top, and the designed tops
        // keep the dock above this bar.
        c.pnlBQEditBar =
            b.Control<vcl::TPanel>("pnlBQEditBar", &form, vcl::alTop, 0, 26, BQMainFormDesignWidth, 28);
        c.pnlBQEditBar->SetBevelOuter(vcl::bvNone);
        c.btnCancelExpress =
            b.Control<vcl::TSpeedButton>("btnCancelExpress", c.pnlBQEditBar, vcl::alNone, 2, 4, 30, 20);
        c.btnApplyExpress =
            b.Control<vcl::TSpeedButton>("btnApplyExpress", c.pnlBQEditBar, vcl::alNone, 34, 4, 30, 20);
        // Both buttons start disabled and the edit below starts read-only, so the code that opens
        // an expression for editing has to switch all three.
        for (vcl::TSpeedButton* button : {c.btnCancelExpress, c.btnApplyExpress}) {
            button->SetEnabled(false);
            button->SetFlat(true);
        }
        // The edit starts at 68 and is 70 narrower than the form, which leaves 2 pixels free on
        // the right.
        c.edtExpress = b.Control<vcl::TEdit>("edtExpress", c.pnlBQEditBar, vcl::alNone, 68, 4,
                                             BQMainFormDesignWidth - 70, 21);
        c.edtExpress->SetReadOnly(true);
        c.edtExpress->SetColor(vcl::clInfoBk);
        // Anchored left and right, the edit grows with its panel and keeps that margin of 2
        // pixels. The panel already has its full design width at this point, which the anchors
        // need as their starting measure.
        c.edtExpress->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight);

        // This toolbar is aligned to the form's bottom edge without a dock, so it goes through
        // Control and gets bounds. Its height of 22 is the same 22 that BuildClient subtracts.
        c.tbxStatus = b.Control<tbx::TTBXToolbar>("tbxStatus", &form, vcl::alBottom, 0,
                                                  BQMainFormDesignHeight - 22, BQMainFormDesignWidth, 22);
        c.tbxStatus->SetFullSize(true);
        c.tbxStatus->SetBorderVisible(false);
        c.lblStatus = b.Hosted<vcl::TLabel>("lblStatus", 400, 12);
        c.lblStatus->Font().SetColor(vcl::clNavy);
        c.tbcStatus = b.Host(c.tbxStatus->Items(), "tbcStatus", c.lblStatus);

        // Comes last because it uses pmBq and fills the area that the bars above and below leave
        // free.
        BuildClient(b, form, c);
    }
    // Runs after the block on purpose: by now the locks are gone and the controls have their final
    // bounds, so a Loaded method that reads sizes sees the real ones.
    RunLoaded(form);
}

} // namespace quantor
