// The main window's component tree as the layout builds it.
#include "forms/BQMainFrmLayout.h"
#include "pages/NxPageControl.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/KvSplitter.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace quantor;
using treelist::TColumnKind;

// Builds the main window's component tree into a bare form before each test and compares it with
// the designed one. SetUp hands the form and the component record to BuildBQMainFormLayout, and
// the tests then reach the result in two ways: by name through the form's Find, and through the
// pointers the builder left in c. Most of the checking is table-driven: a row holds the expected
// values, and a scoped trace puts the row's name into the failure message. Googletest makes a new
// fixture object for each test, so a state changed in one test does not reach the next.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { BuildBQMainFormLayout(form, c); }
    // The lookup goes by component name and class together. Callers compare the result with
    // nullptr before using it, so a component that was renamed or dropped shows up as a failed
    // assertion and not as a crash.
    vcl::TControl* Control(const std::string& name) { return form.Find<vcl::TControl>(name); }
    tbx::TTBCustomItem* Item(const std::string& name) { return form.Find<tbx::TTBCustomItem>(name); }

    // Declared before c, so it is destroyed after c: members go in reverse order, and the record
    // of pointers is gone before the form they were built on.
    vcl::TForm form;
    TBQMainFormComponents c;
};

// Lets a table row carry the expected class as plain data, since a C++ type cannot be stored in a
// row. A new enumerator also needs its case in IsKind.
enum class Kind {
    Dock,
    Toolbar,
    Panel,
    Splitter,
    Grid,
    PageControl,
    Sheet,
    Edit,
    Memo,
    Label,
    Bevel,
    Check,
    Speed
};

// The pointer from dynamic_cast turns into the bool result: non-null means the object is of that
// class or of one derived from it. An exact class match is therefore not demanded, and a null x
// gives false for any kind.
bool IsKind(vcl::TComponent* x, Kind k) {
    switch (k) {
    case Kind::Dock:
        return dynamic_cast<tbx::TTBXDock*>(x);
    case Kind::Toolbar:
        return dynamic_cast<tbx::TTBXToolbar*>(x);
    case Kind::Panel:
        return dynamic_cast<vcl::TPanel*>(x);
    case Kind::Splitter:
        return dynamic_cast<TKvSplitter*>(x);
    case Kind::Grid:
        return dynamic_cast<treelist::TdxTreeList*>(x);
    case Kind::PageControl:
        return dynamic_cast<pages::TNxPageControl*>(x);
    case Kind::Sheet:
        return dynamic_cast<pages::TNxTabSheet*>(x);
    case Kind::Edit:
        return dynamic_cast<vcl::TEdit*>(x);
    case Kind::Memo:
        return dynamic_cast<vcl::TMemo*>(x);
    case Kind::Label:
        return dynamic_cast<vcl::TLabel*>(x);
    case Kind::Bevel:
        return dynamic_cast<vcl::TBevel*>(x);
    case Kind::Check:
        return dynamic_cast<vcl::TCheckBox*>(x);
    case Kind::Speed:
        return dynamic_cast<vcl::TSpeedButton*>(x);
    }
    // Reached only by a Kind value without a case above; the row that uses it then fails its kind
    // check.
    return false;
}

TEST_F(LayoutTest, FormCaptionFontAndDesignSize) {
    EXPECT_EQ(form.Caption(), "清单");
    EXPECT_EQ(form.Font().Name(), "宋体");
    // A negative height in VCL is the character height in pixels without the internal leading. At
    // 96 dots per inch, 12 pixels make 12 * 72 / 96 = 9 points.
    EXPECT_EQ(form.Font().Height(), -12);
    EXPECT_EQ(form.Width(), 1189);
    EXPECT_EQ(form.Height(), 659);
}

// Checks parent, alignment and class together, because a control with the right name under the
// wrong parent would still be found by Find, which searches from the form.
TEST_F(LayoutTest, ComponentTree) {
    struct Row {
        const char* name;
        Kind kind;
        const char* parent; // "" = the form
        vcl::TAlign align;
        const char* caption; // nullptr: not checked
    };
    // The rows follow the nesting for the reader only; parents are looked up by name, so their
    // order has no effect. The table is a selection: memRatDesc names tsRatDesc as its parent
    // although that sheet has no row here. Note that tbxStatus sits directly on the form, while
    // dckStatus belongs to pnlBottom.
    const Row rows[] = {
        {"dckTop", Kind::Dock, "", vcl::alTop, nullptr},
        {"tbxTop", Kind::Toolbar, "dckTop", vcl::alNone, nullptr},
        {"edtFind", Kind::Edit, "tbxTop", vcl::alNone, nullptr},
        {"bvlTop", Kind::Bevel, "tbxTop", vcl::alNone, nullptr},
        {"lbBillCount", Kind::Label, "tbxTop", vcl::alNone, "清单:150"},
        {"lbRationCount", Kind::Label, "tbxTop", vcl::alNone, "定额:300"},
        {"pnlBQEditBar", Kind::Panel, "", vcl::alTop, nullptr},
        {"btnCancelExpress", Kind::Speed, "pnlBQEditBar", vcl::alNone, nullptr},
        {"btnApplyExpress", Kind::Speed, "pnlBQEditBar", vcl::alNone, nullptr},
        {"edtExpress", Kind::Edit, "pnlBQEditBar", vcl::alNone, nullptr},
        {"pnlClient", Kind::Panel, "", vcl::alClient, nullptr},
        {"pnlAttr", Kind::Panel, "pnlClient", vcl::alRight, nullptr},
        {"sptAttr", Kind::Splitter, "pnlClient", vcl::alRight, nullptr},
        {"pnlBQ", Kind::Panel, "pnlClient", vcl::alClient, nullptr},
        {"tlBQ", Kind::Grid, "pnlBQ", vcl::alClient, nullptr},
        {"sptBottom", Kind::Splitter, "pnlBQ", vcl::alBottom, nullptr},
        {"pnlBottom", Kind::Panel, "pnlBQ", vcl::alBottom, nullptr},
        {"pgcBottom", Kind::PageControl, "pnlBottom", vcl::alClient, nullptr},
        {"tsDetail", Kind::Sheet, "pgcBottom", vcl::alClient, "单价计算"},
        {"pnlDetail", Kind::Panel, "tsDetail", vcl::alClient, nullptr},
        {"pnlRation", Kind::Panel, "pnlDetail", vcl::alClient, nullptr},
        {"dckRation", Kind::Dock, "pnlRation", vcl::alTop, nullptr},
        {"tbxRation", Kind::Toolbar, "dckRation", vcl::alNone, "子目信息"},
        {"ckbRationLev", Kind::Check, "tbxRation", vcl::alNone, "添加为分部同级 "},
        {"bvlRation", Kind::Bevel, "tbxRation", vcl::alNone, nullptr},
        {"pgcRation", Kind::PageControl, "pnlRation", vcl::alClient, nullptr},
        {"tsRation", Kind::Sheet, "pgcRation", vcl::alClient, " 定额 "},
        {"tlRation", Kind::Grid, "tsRation", vcl::alClient, nullptr},
        {"pnlRatDesc", Kind::Panel, "tsRation", vcl::alBottom, nullptr},
        {"memRatDesc1", Kind::Memo, "pnlRatDesc", vcl::alClient, nullptr},
        {"sptRatDesc", Kind::Splitter, "tsRation", vcl::alBottom, nullptr},
        {"tsBqOnline1", Kind::Sheet, "pgcRation", vcl::alClient, "在线报价"},
        {"sptRatDetail", Kind::Splitter, "pnlDetail", vcl::alRight, nullptr},
        {"pnlRatDetail", Kind::Panel, "pnlDetail", vcl::alRight, nullptr},
        {"dckRatDetail", Kind::Dock, "pnlRatDetail", vcl::alTop, nullptr},
        {"tbxRatDetail", Kind::Toolbar, "dckRatDetail", vcl::alNone, nullptr},
        {"pgcRatDetail", Kind::PageControl, "pnlRatDetail", vcl::alClient, nullptr},
        {"memRatDesc", Kind::Memo, "tsRatDesc", vcl::alClient, nullptr},
        {"tsLabMat", Kind::Sheet, "pgcBottom", vcl::alClient, "清单工料"},
        {"tsPriceElem", Kind::Sheet, "pgcBottom", vcl::alClient, "单价组成"},
        {"dckStatus", Kind::Dock, "pnlBottom", vcl::alBottom, nullptr},
        {"tbxStatus", Kind::Toolbar, "", vcl::alBottom, nullptr},
        {"lblStatus", Kind::Label, "tbxStatus", vcl::alNone, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vcl::TControl* x = Control(row.name);
        // Must be an ASSERT: x is dereferenced below. It leaves the whole test, so rows after the
        // first missing component are not examined in that run.
        ASSERT_NE(x, nullptr);
        EXPECT_TRUE(IsKind(x, row.kind));
        // Tests the first character of the parent name: for "" it is the terminating zero, which
        // selects the form itself, and for "dckTop" it is 'd', which selects the lookup.
        vcl::TWinControl* expectedParent =
            *row.parent ? form.Find<vcl::TWinControl>(row.parent) : static_cast<vcl::TWinControl*>(&form);
        EXPECT_EQ(x->Parent(), expectedParent);
        EXPECT_EQ(x->Align(), row.align);
        // Only a null pointer skips the check; a row with "" would demand an empty caption. The
        // trailing or leading blanks in captions such as " 定额 " are part of the comparison.
        if (row.caption) {
            EXPECT_EQ(x->Caption(), row.caption);
        }
    }
}

// Reads through the pointers in c and not by name, so it also depends on the builder having filled
// each of the fields used here.
TEST_F(LayoutTest, DesignedSizesAndStates) {
    EXPECT_EQ(c.pnlBQEditBar->Height(), 28);
    EXPECT_EQ(c.pnlAttr->Width(), 180);
    EXPECT_EQ(c.pnlBottom->Height(), 300);
    EXPECT_EQ(c.sptBottom->Height(), 8);
    EXPECT_EQ(c.pnlRatDetail->Width(), 353);
    EXPECT_EQ(c.pnlRatDesc->Height(), 73);
    // Hidden at design time, yet its height above must already be 73, so that the pane has its
    // designed size once it is shown.
    EXPECT_FALSE(c.pnlRatDesc->Visible());
    EXPECT_EQ(c.dckStatus->Height(), 9);
    EXPECT_FALSE(c.dckStatus->AllowDrag());
    EXPECT_EQ(c.btnApplyExpress->Width(), 30);
    EXPECT_EQ(c.btnApplyExpress->Height(), 20);
    EXPECT_FALSE(c.btnApplyExpress->Enabled());
    EXPECT_FALSE(c.btnCancelExpress->Enabled());
    EXPECT_TRUE(c.edtExpress->ReadOnly());
    EXPECT_EQ(c.edtExpress->Color(), vcl::clInfoBk);
    // Anchored to both the left and the right edge, the edit stretches with its parent; without
    // akRight it would keep its designed width.
    EXPECT_EQ(c.edtExpress->Anchors(), vcl::akLeft | vcl::akTop | vcl::akRight);
    EXPECT_FALSE(c.ckbRationLev->Visible());
    EXPECT_TRUE(c.tbxStatus->FullSize());
    EXPECT_FALSE(c.tbxStatus->BorderVisible());
    EXPECT_EQ(c.lblStatus->Font().Color(), vcl::clNavy);
    // The three controls share one expectation, so the streamed Name is what tells which of them
    // failed.
    for (pages::TNxPageControl* pc : {c.pgcBottom, c.pgcRation, c.pgcRatDetail})
        EXPECT_FALSE(pc->ShowTabs()) << pc->Name;
    // Both grids must point to the same popup menu object. A change to an item or a shortcut in
    // pmBq therefore affects the upper and the lower list alike.
    for (treelist::TdxTreeList* grid : {c.tlBQ, c.tlRation}) {
        SCOPED_TRACE(grid->Name);
        EXPECT_EQ(grid->PopupMenu, c.pmBq);
        EXPECT_EQ(grid->DefaultRowHeight, 20);
        EXPECT_TRUE(grid->ShowGrid);
        EXPECT_TRUE(grid->ShowIndicator);
        EXPECT_EQ(grid->DragMode, treelist::TDragMode::dmAutomatic);
    }
}

TEST_F(LayoutTest, LayoutPlacesPanesWhereDesigned) {
    // The bottom splitter sits right above the bottom pane, the attribute splitter left of
    // its pane: the splitters found them as the panes they size.
    EXPECT_EQ(c.sptBottom->Top() + c.sptBottom->Height(), c.pnlBottom->Top());
    // Adjacent coordinates alone do not show which pane the splitter will resize, so the neighbour
    // it resolved is compared as well.
    EXPECT_EQ(c.sptBottom->NeighbourAfter(), c.pnlBottom);
    EXPECT_EQ(c.sptAttr->Left() + c.sptAttr->Width(), c.pnlAttr->Left());
    EXPECT_EQ(c.sptAttr->NeighbourAfter(), c.pnlAttr);
    EXPECT_EQ(c.sptRatDetail->NeighbourAfter(), c.pnlRatDetail);
    // The client panel takes what the top-aligned controls leave over. With the edit bar 28 high,
    // its top must lie 28 below the top of the bar.
    EXPECT_EQ(c.pnlClient->Top(), c.pnlBQEditBar->Top() + c.pnlBQEditBar->Height());
    // Measured against ClientHeight, because Height also includes the window's frame and title
    // bar, where no child is placed.
    EXPECT_EQ(c.tbxStatus->Top() + c.tbxStatus->Height(), form.ClientHeight());
}

// The position of a page is part of the contract here, so pages are compared index by index.
// Inserting a page in the middle shifts all later ones and fails from that index on.
TEST_F(LayoutTest, DetailPagesByIndexAndTheirItems) {
    const char* pages[] = {"tsResUseage", "tsResUseageMain", "tsBQConv",     "tsBQCost",  "tsBQIncFee",
                           "tsRatDesc",   "tsRatBPrice",     "tsCalcResult", "tsExpress", "tsBqOnline"};
    // Page captions are not the same strings as the item captions below: the first page is "子目工料机
    // " with a trailing blank, while its button has none.
    const char* captions[] = {"子目工料机 ", "子目主材设备", "定额调整 ", "子目取费",     "子目增加费",
                              "定额说明",    "定额基价",     "计算结果",  "工程量计算表", "在线报价"};
    // Stops the test before Pages(i) could be asked for an index that does not exist.
    ASSERT_EQ(c.pgcRatDetail->PageCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(c.pgcRatDetail->Pages(i)->Name, pages[i]);
        EXPECT_EQ(c.pgcRatDetail->Pages(i)->Caption(), captions[i]);
    }
    struct Row {
        const char* name;
        const char* caption;
        // Not the page index for every item. Up to btnBQIncFee the two agree (0 to 4), but
        // tsRatDesc is page 5 and its button has tag 6, and tsBqOnline is page 9 with tag 10. Code
        // that turns a tag into a page has to allow for that gap.
        int tag;
        bool visible;
    };
    const Row items[] = {
        {"btnResUseage", "子目工料机", 0, true}, {"btnResUseageMain", "子目主材设备", 1, true},
        {"btnBQConv", "定额调整", 2, true},      {"btnBQCost", "子目取费", 3, true},
        {"btnBQIncFee", "子目增加费", 4, false}, {"btnRatDesc", "定额说明", 6, false},
        {"btnRatBPrice", "定额基价", 7, true},   {"btnExpress", "工程量计算表", 9, true},
        {"btnBqOnline", "在线报价", 10, false}};
    for (const Row& row : items) {
        SCOPED_TRACE(row.name);
        tbx::TTBCustomItem* item = Item(row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Parent(), &c.tbxRatDetail->Items());
        EXPECT_EQ(item->Caption(), row.caption);
        EXPECT_EQ(item->Tag, row.tag);
        EXPECT_EQ(item->Visible(), row.visible);
        // Zero means no group in the toolbar library, so an item with it would take no part in the
        // exclusive checking tried below.
        EXPECT_NE(item->GroupIndex(), 0);
    }
    // One radio group: checking one item unchecks the others.
    c.btnBQCost->SetChecked(true);
    EXPECT_FALSE(c.btnResUseage->Checked());
}

// Fixes the order of the columns as well as their properties: the row number in the table is the
// column index in the grid, and the test for the lower list relies on the same indexes.
TEST_F(LayoutTest, BillGridColumns) {
    struct Row {
        const char* name;
        // Not unique: "类别" stands at index 2 (hidden) and 3 (visible), and "锁定单价" at 6 (visible,
        // Wrapper) and 38 (hidden, Check). Only the name tells such columns apart.
        const char* caption;
        TColumnKind kind;
        bool visible;
    };
    using K = TColumnKind;
    // Sized by the constant the builder's header supplies. Extra rows do not compile, while
    // missing ones are zero-filled, leaving a null name, so a changed count has to go together
    // with a changed table.
    const Row rows[BQGridColumnCount] = {
        {"tlcBQDefSeq", "自定义序号", K::Plain, true},
        {"tlcBQCode", "编码", K::Wrapper, true},
        {"tlcBQKind", "类别", K::Plain, false},
        {"tlcBQKindStr", "类别", K::Plain, true},
        {"tlcBQAdjust", "调整", K::Plain, true},
        {"tlcBQDecFlag", "降效", K::Check, true},
        {"tlcBqLockPriceDisplay", "锁定单价", K::Wrapper, true},
        {"tlcBQName", "名称", K::Memo, true},
        {"tlcBqAttrstr", "项目特征", K::Memo, true},
        {"tlcBQUnt", "单位", K::Plain, true},
        {"tlcBQQuantity", "工程量", K::Plain, true},
        {"tlcBqBase", "计算基础", K::Button, true},
        {"tlcBQPrice", "单价", K::Plain, true},
        {"tlBQHighestPrice", "最高限价", K::Plain, true},
        {"tlcBqRate", "费率(%)", K::Button, true},
        {"tlcBQTotal", "合价", K::Plain, true},
        {"tlcBQPrimaryBQ", "主要清单", K::Check, true},
        {"tlcBqCostCalcID", "取费方式", K::Image, true},
        {"tlcBqRefCode", "引用号", K::Plain, true},
        {"tlcBqR", "人工", K::Plain, false},
        {"tlcBqC", "材料", K::Plain, false},
        {"tlcBqJ", "机械", K::Plain, false},
        {"tlBQZCSB", "主材设备", K::Plain, false},
        {"tlcBqGLF", "管理费", K::Plain, false},
        {"tlcBqLR", "利润", K::Plain, false},
        {"tlcBQRemark", "备注", K::Memo, true},
        {"tlcBqCodeSeq", "流水号", K::Plain, true},
        {"tlcBQDirectFlag", "直接条目", K::Check, false},
        {"tlcBQReadOnly", "只读", K::Check, false},
        {"tlcBQCollect", "不汇总", K::Check, false},
        {"tlcBqPosKind", "章节", K::Image, false},
        {"tlBQSumType", "工程量类型", K::Image, true},
        {"tlcBqZGJ", "暂估价", K::Plain, false},
        {"tlcBQOutPut", "报表类型", K::Pick, false},
        {"tlcBQOutPutRoad", "专项暂定", K::Check, false},
        {"tlcBQCodeBranch", "分部", K::Popup, false},
        {"tlcBQCodeBq", "清单", K::Button, false},
        {"tlcBQCodeRation", "子目", K::Popup, false},
        {"tlcBqLockPrice", "锁定单价", K::Check, false},
    };
    ASSERT_EQ(c.tlBQ->ColumnCount(), BQGridColumnCount);
    for (int i = 0; i < BQGridColumnCount; ++i) {
        SCOPED_TRACE(rows[i].name);
        treelist::TdxTreeListColumn* column = c.tlBQ->Columns(i);
        EXPECT_EQ(column->Name, rows[i].name);
        EXPECT_EQ(column->Caption(), rows[i].caption);
        EXPECT_EQ(column->Kind(), rows[i].kind);
        EXPECT_EQ(column->Visible(), rows[i].visible);
    }
}

// Compares the lower grid with the bill grid built beside it, not with a second table. A kind or
// caption changed in one grid alone fails here, unless its index is among the exceptions.
TEST_F(LayoutTest, LowerListTakesTheFirstColumnsWithItsOwnKinds) {
    ASSERT_EQ(c.tlRation->ColumnCount(), RationGridColumnCount);
    for (int i = 0; i < RationGridColumnCount; ++i) {
        SCOPED_TRACE(i);
        // Needs RationGridColumnCount to be no greater than the bill grid's column count, since
        // the same index is used in both.
        treelist::TdxTreeListColumn* bill = c.tlBQ->Columns(i);
        treelist::TdxTreeListColumn* lower = c.tlRation->Columns(i);
        // Searching backwards from position 0 can match only at position 0, so this is a "starts
        // with" test. Two prefixes are accepted because names like tlRationSumType lack the c.
        EXPECT_TRUE(lower->Name.rfind("tlcRation", 0) == 0 || lower->Name.rfind("tlRation", 0) == 0)
            << lower->Name;
        // Index 1 is the code column: a Wrapper captioned "编码" in the bill grid, a Popup captioned
        // "编号" here.
        if (i == 1) {
            EXPECT_EQ(lower->Kind(), TColumnKind::Popup);
            EXPECT_EQ(lower->Caption(), "编号");
        } else if (i == 14) {
            // Index 14 is the rate column, which has a button in the bill grid but none here. Its
            // caption is left unchecked.
            EXPECT_EQ(lower->Kind(), TColumnKind::Plain);
        } else if (i == 31) {
            // Index 31 is the quantity type: an Image column with a fixed list in the bill grid, a
            // plain one without a caption here.
            EXPECT_EQ(lower->Kind(), TColumnKind::Plain);
            EXPECT_EQ(lower->Caption(), "");
        } else {
            EXPECT_EQ(lower->Kind(), bill->Kind());
            EXPECT_EQ(lower->Caption(), bill->Caption());
        }
    }
    // Names other units look up.
    for (const char* name :
         {"tlcRationAttrStr", "tlcRationDecFlag", "tlcRationCodeSeq", "tlcRationPosKind", "tlcRationCollect",
          "tlcRationReadOnly", "tlRationSumType", "tlcRationBase", "tlcRationCode", "tlcRationCostCalcID"})
        EXPECT_NE(c.tlRation->ColumnByName(name), nullptr) << name;
}

// These columns translate a stored value, kept as text, into a description, so the lookups go by
// value string and not by position.
TEST_F(LayoutTest, FixedListsOfTheImageAndPickColumns) {
    EXPECT_EQ(c.tlcBqPosKind->DescriptionOf("-1"), "部分");
    EXPECT_EQ(c.tlcBqPosKind->DescriptionOf("3"), "细目");
    // The list opens with the negative values, so position and value differ: "-2" is entry 0.
    EXPECT_EQ(c.tlcBqPosKind->IndexOfValue("-2"), 0);
    EXPECT_EQ(c.tlBQSumType->DescriptionOf("1"), "土(石)方开挖");
    EXPECT_EQ(c.tlBQSumType->DescriptionOf("8"), "路面");
    // -1 is the answer for a value not in the list; "8" above is still known, "9" is not.
    EXPECT_EQ(c.tlBQSumType->IndexOfValue("9"), -1);
    // Asserted first because Items[2] below needs three entries.
    ASSERT_EQ(c.tlcBQOutPut->Items.Count(), 3);
    EXPECT_EQ(c.tlcBQOutPut->Items[2], "格式二");
    EXPECT_EQ(c.tlcBqBase->Buttons.size(), 1u);
    EXPECT_EQ(c.tlcBqBase->ButtonStyle, treelist::TShowButtonStyle::sbAlways);
}

// Covers toolbar items, submenu items and popup items in one table, since they share one item
// class and differ only in what their parent is.
TEST_F(LayoutTest, ItemsWithCaptionsShortcutsAndStates) {
    struct Row {
        const char* name;
        const char* parent; // item or toolbar/popup name
        const char* caption;
        // The real shortcut, not what the caption says: "删除(Ctrl+Del)" and "块粘贴(ALT+V)" mention
        // keys in their text, but their rows expect no shortcut on the item.
        const char* key;
        bool enabled;
        bool visible;
    };
    const Row rows[] = {
        {"btnLocateTo", "tbxTop", "定位至", "", true, true},
        {"btnViewToRoot", "btnViewTo", "章", "", true, true},
        {"mnuBookMark", "tbxTop", "书签", "", true, true},
        {"ItemDelBookMark", "mnuBookMark", "删除当前书签", "", true, true},
        {"btnFind", "tbxTop", "查找", "", true, true},
        {"btnStyle", "tbxTop", "风格", "F5", true, true},
        {"btnNewStyle", "btnStyle", "新风格", "", true, true},
        {"btnOldStyle", "btnStyle", "旧风格", "", true, true},
        {"btnAddMainDevice2", "btnInsert", "设备", "", true, true},
        {"btnBqDelete2", "tbxTop", "删除", "", true, true},
        {"btnBQAttr", "tbxTop", "<<特征描述", "F2", true, true},
        {"btnSaveBQScheme", "btnBQScheme", "保存组价", "F9", true, true},
        {"btnReadBQScheme", "btnBQScheme", "调用组价", "F10", true, true},
        {"btnDirector", "pmBq", "项目指引", "F4", true, true},
        {"btnDriect2", "pmBq", "设置成普通条目", "", true, false},
        {"btnAddBranch", "mnuInsert", "插入分部", "Ctrl+B", true, true},
        {"btnAddBq", "mnuInsert", "插入清单", "Ctrl+Q", true, true},
        {"btnAddSysBqContent", "mnuInsert", "插入系统工程内容", "Ctrl+R", false, true},
        {"btnAddRation", "mnuInsert", "插入子目", "Ctrl+M", true, true},
        {"btnAddMainRes", "mnuInsert", "插入主材", "Ins", true, false},
        {"btnAddMainDevice", "mnuInsert", "插入设备", "Ctrl+Ins", true, false},
        {"btnBqDelete", "pmBq", "删除(Ctrl+Del)", "", true, true},
        {"btnBlockPaste", "btnBlock", "块粘贴(ALT+V)", "", false, true},
        {"btnCopyBQ", "btnBlock", "复制清单组价", "F7", true, true},
        {"btnPasteBQ", "btnBlock", "粘贴清单组价", "F8", true, true},
        {"btnSaveBQScheme1", "pmBq", "保存清单单价", "F9", true, true},
        {"btnReadBQScheme1", "pmBq", "套用清单单价", "F10", true, true},
        {"btnPreMat", "mnuAssist", "采用预拌砂浆(此功能仅适用于2006年定额)", "", true, true},
        {"btnCheckHighesetPrice", "pmBq", "最高限价检查", "", true, true},
        {"btnAdjust300Cancel", "mnuAdjust", "建筑面积在300m2以下的取消调整", "", true, false},
        {"btnShowColumn", "pmBq", "显示列控制", "", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tbx::TTBCustomItem* item = Item(row.name);
        ASSERT_NE(item, nullptr);
        tbx::TTBCustomItem* parent = nullptr;
        // A parent name may mean three things, tried in turn. Toolbars and popup menus are not
        // items themselves, so their root item from Items() is the parent to compare. For
        // "btnStyle" both lookups give null and the name is resolved as an item, which is the
        // submenu case.
        if (auto* bar = form.Find<tbx::TTBXToolbar>(row.parent))
            parent = &bar->Items();
        else if (auto* pm = form.Find<tbx::TTBXPopupMenu>(row.parent))
            parent = &pm->Items();
        else
            parent = Item(row.parent);
        EXPECT_EQ(item->Parent(), parent);
        EXPECT_EQ(item->Caption(), row.caption);
        // Both sides pass through ShortCutToText, so the spelling in the table need not match the
        // library's own. An empty key goes the same way and stands for no shortcut.
        EXPECT_EQ(vcl::ShortCutToText(item->ShortCut()), vcl::ShortCutToText(vcl::TextToShortCut(row.key)));
        EXPECT_EQ(item->Enabled(), row.enabled);
        EXPECT_EQ(item->Visible(), row.visible);
    }
    // Tags have no column in the table, since just these few items are checked for one.
    EXPECT_EQ(c.btnCheckHighesetPrice->Tag, 1);
    EXPECT_EQ(c.btnUniteByName->Tag, 1);
    EXPECT_EQ(c.btnViewToMat->Tag, 6);
}

// Searches from the root of the popup, without opening it. The hit may lie deeper: btnAddBranch is
// inside mnuInsert and btnCopyBQ inside btnBlock, while btnDirector is directly in pmBq.
TEST_F(LayoutTest, PopupShortcutsReachTheirItems) {
    struct Row {
        vcl::TKey key;
        vcl::TShiftState shift;
        const char* item;
    };
    // For letters the key code equals the upper-case character, hence 'B' and not 'b'. F9 is also
    // the shortcut of btnSaveBQScheme on the toolbar side; a search that starts in pmBq has to end
    // at btnSaveBQScheme1.
    const Row rows[] = {{'B', vcl::ssCtrl, "btnAddBranch"}, {'Q', vcl::ssCtrl, "btnAddBq"},
                        {'M', vcl::ssCtrl, "btnAddRation"}, {vcl::VK_F4, 0, "btnDirector"},
                        {vcl::VK_F7, 0, "btnCopyBQ"},       {vcl::VK_F9, 0, "btnSaveBQScheme1"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        EXPECT_EQ(c.pmBq->Items().FindShortCut(vcl::ShortCut(row.key, row.shift)), Item(row.item));
    }
    // A disabled item does not answer its key.
    EXPECT_EQ(c.pmBq->Items().FindShortCut(vcl::ShortCut('R', vcl::ssCtrl)), nullptr);
}

} // namespace
