/*
 * Builds the component tree of a form in code and stores pointers to its parts in the caller's
 * TBQAttrFormComponents. A small builder holds the repeated creation steps, and two functions use
 * it: one for the top panel and the splitter, one for the page control that takes the remaining
 * space. Parents are created before their children, since each call needs the parent's pointer. No
 * event handlers are attached and no rows are filled in here.
 */
#include "forms/BQAttrFrmLayout.h"

#include "pages/NxPageControl.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/KvPanel.h"
#include "ui/KvSplitter.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <type_traits>

namespace quantor {

namespace {

// Passes the form as owner to what it makes, so the returned pointers are for use and not for
// deleting. It keeps a reference to the form, which must outlive it.
class TBuilder {
public:
    explicit TBuilder(vcl::TForm& form) : form_(form) {}

    template <typename T>
    T* Control(const char* name, vcl::TWinControl* parent, vcl::TAlign align, int width, int height) {
        // Name, bounds and alignment are set before the parent, so the control enters its parent
        // already configured. The position is 0,0 in each case; a control that needs another one,
        // such as sptAttr, is set up by hand.
        T* c = vcl::Make<T>(&form_);
        c->Name = name;
        c->SetBounds(0, 0, width, height);
        if (align != vcl::alNone) c->SetAlign(align);
        c->SetParent(parent);
        return c;
    }

    pages::TNxPageControl* PageControl(const char* name, vcl::TWinControl* parent, vcl::TAlign align,
                                       int width, int height, bool bottomTabs) {
        auto* pc = Control<pages::TNxPageControl>(name, parent, align, width, height);
        pc->SetTabHeight(18);
        // Without bottomTabs the tab position stays at the control's own default. The upper half
        // and the outer control of the lower half use that, the two nested ones put their tabs at
        // the bottom.
        if (bottomTabs) pc->SetTabPosition(pages::tpBottom);
        return pc;
    }

    pages::TNxTabSheet* Page(const char* name, pages::TNxPageControl* pc, const char* caption) {
        // The page control creates the sheet itself, so a page takes neither bounds nor alignment
        // here, unlike what Control makes.
        pages::TNxTabSheet* sheet = pc->AddPage(&form_, caption);
        sheet->Name = name;
        return sheet;
    }

    tbx::TTBXToolbar* Toolbar(const char* name, vcl::TWinControl* parent, const char* caption) {
        auto* bar = Control<tbx::TTBXToolbar>(name, parent, vcl::alTop, 260, 24);
        bar->SetCaption(caption);
        return bar;
    }

    // The parent may be a toolbar's or popup menu's root or another item, which is how entries get
    // into a submenu. T selects the item class, for instance TTBXSubmenuItem for an item that
    // holds others.
    template <typename T = tbx::TTBXItem>
    T* Item(tbx::TTBCustomItem& parent, const char* name, const char* caption, const char* hint) {
        T* item = vcl::Make<T>(&form_);
        item->Name = name;
        item->SetCaption(caption);
        item->SetHint(hint);
        parent.Add(item);
        return item;
    }

    // Settings shared by the three grids: one row selected at a time, no indicator, and the
    // selection still shown when the grid loses focus.
    treelist::TdxTreeList* Grid(const char* name, vcl::TWinControl* parent) {
        auto* grid = Control<treelist::TdxTreeList>(name, parent, vcl::alClient, 260, 160);
        grid->MultiSelect = false;
        grid->ShowIndicator = false;
        grid->HideSelection = false;
        return grid;
    }

    template <typename T = treelist::TdxTreeListColumn>
    T* Column(treelist::TdxTreeList& grid, const char* name, const char* caption, int width) {
        // The name goes in through CreateColumn, so it is not assigned afterwards as for the other
        // components. T decides the kind of cell: plain, pick list, check box or memo.
        T* column = grid.CreateColumn<T>(name);
        column->SetCaption(caption);
        column->SetWidth(width);
        return column;
    }

    vcl::TMemo* Memo(const char* name, vcl::TWinControl* parent) {
        auto* memo = Control<vcl::TMemo>(name, parent, vcl::alClient, 260, 160);
        // A memo starts without scroll bars; with word wrap on by default, a vertical one is
        // enough.
        memo->SetScrollBars(vcl::ssVertical);
        return memo;
    }

private:
    vcl::TForm& form_;
};

void BuildUpperHalf(TBuilder& b, vcl::TForm& form, TBQAttrFormComponents& c) {
    // The heights add up: 212 is 22 for the header, 24 for the toolbar and 166 for pcAttrs.
    c.pnlTop = b.Control<vcl::TPanel>("pnlTop", &form, vcl::alTop, 260, 212);
    c.pnlTop->SetCaption("");
    c.pnlHeader = b.Control<TKvPanel>("pnlHeader", c.pnlTop, vcl::alTop, 260, 22);
    c.pnlHeader->SetCaption("项目特征");
    c.pnlHeader->SetColorTo(vcl::clWindow);
    // The header is built but starts hidden; the toolbar below carries the same caption.
    c.pnlHeader->SetVisible(false);

    c.tbAttr = b.Toolbar("tbAttr", c.pnlTop, "项目特征");
    c.btnRatRefAttrs = b.Item(c.tbAttr->Items(), "btnRatRefAttrs", "刷新特征", "根据定额名称刷新项目特征");
    c.smDistillAttr = b.Item<tbx::TTBXSubmenuItem>(c.tbAttr->Items(), "smDistillAttr", "刷新全部特征",
                                                   "根据定额名称刷新所有清单项目特征");
    // Both entries hang under smDistillAttr and share one hint; their captions tell them apart,
    // with or without sequence numbers.
    c.btnDistillAttrSeq =
        b.Item(*c.smDistillAttr, "btnDistillAttrSeq", "有序号", "根据定额名称刷新所有清单项目特征");
    c.BtnDistillAttr =
        b.Item(*c.smDistillAttr, "BtnDistillAttr", "没序号", "根据定额名称刷新所有清单项目特征");

    c.pcAttrs = b.PageControl("pcAttrs", c.pnlTop, vcl::alClient, 260, 166, false);
    c.sheetDirectAttr = b.Page("sheetDirectAttr", c.pcAttrs, "特征描述");
    c.tlAttr = b.Grid("tlAttr", c.sheetDirectAttr);
    // The widths 90, 110 and 50 make 250, within the grid's initial 260.
    c.tlcAttrName = b.Column(*c.tlAttr, "tlcAttrName", "特征名称", 90);
    c.tlcAttrValue = b.Column<treelist::TdxTreeListPickColumn>(*c.tlAttr, "tlcAttrValue", "特征值", 110);
    c.tlcAttrUnit = b.Column(*c.tlAttr, "tlcAttrUnit", "单位", 50);
    c.sheetAttrMemo = b.Page("sheetAttrMemo", c.pcAttrs, "特征描述文本");
    c.memAtrrCon = b.Memo("memAtrrCon", c.sheetAttrMemo);

    // A menu has no bounds or parent control, so it is made directly and not through Control. It
    // is tied to the grid by the PopupMenu assignment, which needs both to exist.
    c.popmnuAttrTree = vcl::Make<tbx::TTBXPopupMenu>(&form);
    c.popmnuAttrTree->Name = "popmnuAttrTree";
    c.itemAddAttr = b.Item(c.popmnuAttrTree->Items(), "itemAddAttr", "增加特征", "");
    c.itemDelAttr = b.Item(c.popmnuAttrTree->Items(), "itemDelAttr", "删除当前特征", "");
    c.tlAttr->PopupMenu = c.popmnuAttrTree;

    c.sptAttr = vcl::Make<TKvSplitter>(&form);
    c.sptAttr->Name = "sptAttr";
    // Top 212 is the height of pnlTop, so the splitter starts right below the panel it follows;
    // Control would have placed it at 0.
    c.sptAttr->SetBounds(0, 212, 260, 7);
    c.sptAttr->SetAlign(vcl::alTop);
    c.sptAttr->SetParent(&form);
}

void BuildLowerHalf(TBuilder& b, vcl::TForm& form, TBQAttrFormComponents& c) {
    // Aligned to the client area, it takes what the panel and splitter docked above it leave free.
    c.NxPageControl1 = b.PageControl("NxPageControl1", &form, vcl::alClient, 260, 260, false);
    c.sheetContent = b.Page("sheetContent", c.NxPageControl1, "工程内容");
    c.tbContent = b.Toolbar("tbContent", c.sheetContent, "工程内容");
    c.btnRatRefCont =
        b.Item(c.tbContent->Items(), "btnRatRefCont", "刷新工程内容", "根据定额名称刷新清单工程内容");
    c.btnDistillCont =
        b.Item(c.tbContent->Items(), "btnDistillCont", "抽取全部工程内容", "根据定额抽取全部清单工程内容");
    // Nested in a page that already holds a toolbar: 236 is the outer 260 less the toolbar's 24.
    c.NxPageControl2 = b.PageControl("NxPageControl2", c.sheetContent, vcl::alClient, 260, 236, true);
    c.sheetContentList = b.Page("sheetContentList", c.NxPageControl2, "工程内容");
    c.tlContent = b.Grid("tlContent", c.sheetContentList);
    c.tlcContentCheck =
        b.Column<treelist::TdxTreeListCheckColumn>(*c.tlContent, "tlcContentCheck", "选择", 40);
    c.tlcContentName = b.Column(*c.tlContent, "tlcContentName", "内容名称", 200);
    c.sheetContentMemo = b.Page("sheetContentMemo", c.NxPageControl2, "工程内容文本");
    c.memContentStr = b.Memo("memContentStr", c.sheetContentMemo);

    c.sheetAttrHint = b.Page("sheetAttrHint", c.NxPageControl1, "特征说明");
    c.NxPageControl3 = b.PageControl("NxPageControl3", c.sheetAttrHint, vcl::alClient, 260, 260, true);
    c.sheetHint = b.Page("sheetHint", c.NxPageControl3, "特征指引");
    c.memAttrHint = b.Memo("memAttrHint", c.sheetHint);
    // Read-only makes the memo refuse UserEdit. memRule is treated alike, while memAtrrCon and
    // memContentStr stay editable.
    c.memAttrHint->SetReadOnly(true);
    c.sheetRule = b.Page("sheetRule", c.NxPageControl3, "工程量计算规则");
    c.memRule = b.Memo("memRule", c.sheetRule);
    c.memRule->SetReadOnly(true);

    c.sheetAttrCase = b.Page("sheetAttrCase", c.NxPageControl1, "特征案例");
    c.tlAttrCase = b.Grid("tlAttrCase", c.sheetAttrCase);
    // The single column uses memo cells and is read-only, so the cases can be read but not edited
    // in place.
    c.tlcAttrCase = b.Column<treelist::TdxTreeListMemoColumn>(*c.tlAttrCase, "tlcAttrCase", "案例特征", 240);
    c.tlcAttrCase->SetReadOnly(true);
}

} // namespace

// Meant to run once per form: a second call would create another set of components and overwrite
// the pointers in C. The lock is declared before the first control is made and lives until both
// halves are built.
void BuildBQAttrFormLayout(vcl::TForm& Form, TBQAttrFormComponents& C) {
    TBuilder b(Form);
    vcl::TAlignLock lock(Form);
    BuildUpperHalf(b, Form, C);
    BuildLowerHalf(b, Form, C);
}

} // namespace quantor
