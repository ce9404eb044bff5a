// Undo and redo on the real module object: the bill reloads, the grids show the restored
// rows and the right item is focused; a detail-page edit comes back on its page; steps do
// not outlive the module object that they would reload.
#include "ModuleFixture.h"

#include "iodata/IoFileTable.h"
#include "iodata/IoMemTree.h"
#include "pages/NxPageControl.h"
#include "support/FakeSiblings.h"
#include "support/UndoState.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/KvSplitter.h"

namespace moduletest {
namespace {

using testsupport::UndoState;
using testsupport::UndoStateIs;

constexpr const char* Prefix = "分部分项 - ";

// A measure-item bill: answers to module ID 122 and records its reloads.
class FakeMeasureModule : public quantor::TIntfBQ {
public:
    int GetModuleID() override { return quantor::MeasureItemsModuleID; }
    std::vector<std::string> Reloads;
    int Reload(const std::string& FocusID, const std::string& Caption, bool FromFile) override {
        Reloads.push_back(FocusID + "|" + Caption + "|" + (FromFile ? "file" : "table"));
        return 1;
    }
};

// root
//   d1 土方工程
//     b1 挖土方
//     b2 回填
//   d2 砌筑
class ReloadFixture : public ModuleFixture {
protected:
    void SetUp() override {
        root = AddItem("0", 0, 0);
        d1 = AddItem(root, 1, 1, "土方工程");
        b1 = AddItem(d1, 3, 1, "挖土方");
        b2 = AddItem(d1, 3, 2, "回填");
        d2 = AddItem(root, 1, 2, "砌筑");
        CreateAndOpen();
        Grid().FullExpand();
    }

    treelist::TdxTreeList& Grid() { return *module->MainForm()->tlBQ; }
    quantor::TBQTreeMan& Man() { return *module->TreeMan; }
    treelist::TdxTreeListNode* RowOf(const std::string& id) {
        for (treelist::TdxTreeListNode* row = Grid().TopNode(); row; row = row->GetNext())
            if (auto* node = static_cast<iodata::TIoMemNode*>(row->Data()); node && node->ID() == id)
                return row;
        return nullptr;
    }
    void Focus(const std::string& id) {
        treelist::TdxTreeListNode* row = RowOf(id);
        ASSERT_NE(row, nullptr) << id;
        row->SetFocused(true);
    }
    // Focuses the row and makes its item the tree manager's focused item, as the grid's
    // navigation does.
    void FocusItem(const std::string& id) {
        Focus(id);
        Man().FocusedNode = module->GetMemTree()->FindNode(id);
        Man().FocusedItem = Man().FocusedNode->Item();
        Man().FocusedRow = treelist::TNodeRef(RowOf(id));
    }
    std::string FocusedID() {
        std::string id;
        quantor::TBQTreeMan::GetFocusedID(&Grid(), id);
        return id;
    }
    // The name as the tree, the grid and the table hold it; "<none>" where it is missing.
    struct Names {
        std::string Tree, Grid, Table;
        bool operator==(const Names&) const = default;
    };
    Names NamesOf(const std::string& id) {
        Names n{"<none>", "<none>", "<none>"};
        if (iodata::TIoMemNode* node = module->GetMemTree()->FindNode(id); node && node->Item())
            n.Tree = node->Item()->Name;
        if (treelist::TdxTreeListNode* row = RowOf(id)) n.Grid = row->Strings(quantor::bqcol::Name);
        if (auto stored = Items().LoadItem(id)) n.Table = stored->Name;
        return n;
    }
    Names Everywhere(const std::string& name) { return {name, name, name}; }

    // Renames the item inside one undo group of the tree manager, the way a cell edit does:
    // the group starts on `before`, the rename happens with `after` focused.
    void RenameInGroup(const std::string& before, const std::string& after, const std::string& name) {
        Focus(before);
        quantor::TBQCommandScope undo(Man(), "修改名称");
        ASSERT_TRUE(undo.Opened());
        Focus(after);
        iodata::TBQItem* item = module->GetMemTree()->FindNode(after)->Item();
        item->Name = name;
        ASSERT_TRUE(item->Save()) << io.LastError();
        Man().FillRow(RowOf(after), item);
        ASSERT_TRUE(undo.Commit());
    }

    std::string root, d1, b1, b2, d2;
};

TEST_F(ReloadFixture, UndoRestoresTheNameEverywhereAndFocusesTheItemOfTheStart) {
    RenameInGroup(d2, b1, "挖基坑");
    ASSERT_EQ(NamesOf(b1), Everywhere("挖基坑"));
    EXPECT_TRUE(UndoStateIs(io, UndoState{true, std::string(Prefix) + "修改名称", false, ""}));

    ASSERT_TRUE(io.Undo()) << io.LastError();
    EXPECT_EQ(NamesOf(b1), Everywhere("挖土方"));
    EXPECT_EQ(FocusedID(), d2);
    EXPECT_TRUE(Man().Filled);
    EXPECT_EQ(module->MainForm()->lbBillCount->Caption(), "清单：2");

    ASSERT_TRUE(io.Redo()) << io.LastError();
    EXPECT_EQ(NamesOf(b1), Everywhere("挖基坑"));
    EXPECT_EQ(FocusedID(), b1);
}

TEST_F(ReloadFixture, ReloadFocusesTheNamedRowOrElseTheFirst) {
    const struct Case {
        const char* what;
        std::string id;
        std::string want;
    } cases[] = {
        {"existing", b2, b2},
        {"unknown", "99999", root},
        {"empty", "", root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Focus(d1);
        EXPECT_EQ(module->Reload(c.id, "", false), 1);
        EXPECT_EQ(FocusedID(), c.want);
        EXPECT_TRUE(RowOf(c.want)->Selected());
    }
}

TEST_F(ReloadFixture, ReloadShowsRowsWrittenBehindTheTreeAndRecounts) {
    // Written straight to the table: the tree and the grid do not know the row yet.
    const std::string b3 = AddItem(d2, 3, 1, "砖墙");
    ASSERT_EQ(RowOf(b3), nullptr);
    EXPECT_EQ(module->Reload(b3, "", false), 1);
    Grid().FullExpand();
    EXPECT_EQ(NamesOf(b3), Everywhere("砖墙"));
    EXPECT_EQ(FocusedID(), b3);
    EXPECT_EQ(Man().BQCount, 3);
    EXPECT_EQ(module->MainForm()->lbBillCount->Caption(), "清单：3");
    // The locate menu lists every division again.
    EXPECT_EQ(module->MainForm()->btnLocateTo->Count(), 2);
}

TEST_F(ReloadFixture, TheFeeSiblingHearsOfEveryReloadAndTheMeasureBillOfTheAddiFeeCommand) {
    FreeModule();
    auto* fee = AddSibling<testsupport::FakeFeeCalc>();
    auto* measure = AddSibling<FakeMeasureModule>();
    CreateAndOpen();

    const struct Case {
        std::string caption;
        bool measureReloads;
    } cases[] = {
        {std::string(Prefix) + "修改名称", false},
        {std::string(Prefix) + "应用子目增加费", true},
        {"应用子目增加费", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        fee->ClearCalls();
        measure->Reloads.clear();
        EXPECT_EQ(module->Reload(b1, c.caption, false), 1);
        EXPECT_EQ(fee->LastOf("ModuleReloaded"), "ModuleReloaded 120");
        EXPECT_EQ(measure->Reloads,
                  c.measureReloads ? std::vector<std::string>{"||table"} : std::vector<std::string>{});
    }
}

TEST_F(ReloadFixture, ReloadFromFileReadsTheTableFileOfAFileTableBill) {
    FreeModule();
    ASSERT_TRUE(io.SetBillInTableFile(true)) << io.LastError();
    {
        iodata::TIoMemTreeEx tree(&Items());
        ASSERT_TRUE(tree.LoadFromTable());
        ASSERT_TRUE(tree.SaveTableFile(tmp.File("proj/BQITEM.TABLE")));
    }
    ReopenProject();
    CreateAndOpen();
    ASSERT_NE(dynamic_cast<iodata::TIoFileTable*>(module->GetMemTree()->ItemTable()), nullptr);
    Grid().FullExpand();
    // The edit reaches the database rows; the file keeps the name of the last save.
    iodata::TBQItem* item = module->GetMemTree()->FindNode(b1)->Item();
    item->Name = "只在库中";
    ASSERT_TRUE(item->Save());

    EXPECT_EQ(module->Reload(b1, "", true), 1);
    Grid().FullExpand();
    EXPECT_EQ(NamesOf(b1).Tree, "挖土方");
    EXPECT_EQ(NamesOf(b1).Grid, "挖土方");
    EXPECT_EQ(FocusedID(), b1);
    EXPECT_EQ(module->GetMemTree()->Count(), 5u);
}

// ---- detail pages

TEST_F(ReloadFixture, ADetailEditIsOneStepCaptionedByItsFormOrAsACompositionChange) {
    const struct Case {
        std::string caption;
        std::string want;
    } cases[] = {
        {"", std::string(Prefix) + "组成修改"},
        {"调整消耗量", "调整消耗量"},
    };
    quantor::TBQMainForm& form = *module->MainForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        io.ClearUndo();
        Focus(b2);
        form.DoDetailUndo(nullptr, 2, true, c.caption);
        iodata::TBQItem* item = module->GetMemTree()->FindNode(b2)->Item();
        item->Quantity += 1;
        ASSERT_TRUE(item->Save());
        form.DoDetailUndo(nullptr, 2, false, c.caption);
        EXPECT_EQ(io.UndoDepth(), 0);
        EXPECT_TRUE(UndoStateIs(io, UndoState{true, c.want, false, ""}));
    }
}

TEST_F(ReloadFixture, UndoOfADetailEditOpensItsPageAndRefocusesItsItem) {
    quantor::TBQMainForm& form = *module->MainForm();
    const struct Case {
        int page;
        tbx::TTBCustomItem* item; // the page's toolbar item; nullptr: none is checked
    } cases[] = {{0, form.btnResUseage}, {3, form.btnBQCost}, {4, form.btnBQIncFee}, {7, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        for (tbx::TTBCustomItem* item :
             {form.btnResUseage, form.btnResUseageMain, form.btnBQConv, form.btnBQCost, form.btnBQIncFee})
            item->SetChecked(false);
        form.pgcRatDetail->SetActivePageIndex(5);
        form.pgcBottom->SetActivePageIndex(1);
        form.sptBottom->Collapse();

        FocusItem(b2);
        form.DoDetailUndo(nullptr, c.page, true, "");
        iodata::TBQItem* item = module->GetMemTree()->FindNode(b2)->Item();
        item->Name = "回填土";
        ASSERT_TRUE(item->Save());
        form.DoDetailUndo(nullptr, c.page, false, "");
        Focus(d2);

        ASSERT_TRUE(io.Undo()) << io.LastError();
        Grid().FullExpand();
        EXPECT_EQ(NamesOf(b2), Everywhere("回填"));
        EXPECT_EQ(FocusedID(), b2);
        EXPECT_TRUE(form.sptBottom->Opened());
        EXPECT_EQ(form.pgcBottom->ActivePageIndex(), 0);
        EXPECT_EQ(form.pgcRatDetail->ActivePageIndex(), c.page);
        if (c.item) {
            EXPECT_TRUE(c.item->Checked());
        }
        // Redo refocuses the same item: the step holds one item.
        Focus(d1);
        ASSERT_TRUE(io.Redo()) << io.LastError();
        EXPECT_EQ(NamesOf(b2).Table, "回填土");
        EXPECT_EQ(FocusedID(), b2);
        ASSERT_TRUE(io.Undo());
        io.ClearUndo();
    }
}

// ---- the module object goes away before the data module

TEST_F(ReloadFixture, StepsOfAFreedModuleAreDroppedAndOtherStepsStay) {
    // A step of another module, then one of each kind of this module, one of them undone.
    {
        iodata::TIoUndoGroup other(io, iodata::UndoClassOf<iodata::TIoUndo>(), 122, "措施项目 - 修改");
        auto item = Items().LoadItem(d2);
        item->Name = "砌体";
        ASSERT_TRUE(item->Save());
    }
    RenameInGroup(d1, b1, "挖基坑");
    module->MainForm()->DoDetailUndo(nullptr, 1, true, "");
    iodata::TBQItem* item = module->GetMemTree()->FindNode(b2)->Item();
    item->Quantity = 7;
    ASSERT_TRUE(item->Save());
    module->MainForm()->DoDetailUndo(nullptr, 1, false, "");
    ASSERT_TRUE(io.Undo());
    ASSERT_TRUE(io.CanRedo());

    FreeModule();
    EXPECT_TRUE(UndoStateIs(io, UndoState{true, "措施项目 - 修改", false, ""}));
    ASSERT_TRUE(io.Undo()) << io.LastError();
    EXPECT_EQ(Items().LoadItem(d2)->Name, "砌筑");
    ASSERT_TRUE(io.Redo()) << io.LastError();
    EXPECT_EQ(Items().LoadItem(d2)->Name, "砌体");
    // The bill's own changes stay as they were when the module went.
    EXPECT_EQ(Items().LoadItem(b1)->Name, "挖基坑");
}

} // namespace
} // namespace moduletest
