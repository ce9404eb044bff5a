// The library items of the bill popup menu: "添加清单到清单库" and "添加定额到定额库" hand the
// focused item to the library module only for their kind (or with no item at all), and are
// disabled where they would not; "统计当前节点数" shows the counts of the bill's rows.
#include "../../frame/module/ModuleFixture.h"

#include "common/ScriptedDialogService.h"
#include "iodata/IoMemTree.h"
#include "support/FakeSiblings.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace moduletest {
namespace {

class SupplyItemsFixture : public ModuleFixture {
protected:
    SupplyItemsFixture() : guard(dialogs) {}
    void SetUp() override {
        root = AddItem("0", 0, 0);
        d1 = AddItem(root, 1, 1, "土建");
        b1 = AddItem(d1, 3, 1, "平整场地");
        n1 = AddItem(b1, 5, 1, "人工平整场地");
        library = AddSibling<testsupport::FakeLibrary>();
        StoreWindowStyle(false); // the norm item is a row of the bill grid
        CreateAndOpen();
        form = module->MainForm();
        form->tlBQ->FullExpand();
    }
    void Focus(const std::string& id) {
        for (treelist::TdxTreeListNode* row = form->tlBQ->TopNode(); row; row = row->GetNext())
            if (row->Data() == module->GetMemTree()->FindNode(id)) row->SetFocused(true);
        form->pmBq->SetPopupComponent(form->tlBQ);
        form->pmBq->Popup(0, 0);
        library->ClearCalls();
    }

    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard;
    std::string root, d1, b1, n1;
    testsupport::FakeLibrary* library = nullptr;
    quantor::TBQMainForm* form = nullptr;
};

TEST_F(SupplyItemsFixture, EachItemHandsOverItsKindOnlyAndIsDisabledForOthers) {
    struct Case {
        std::string* id;
        bool bill, norm; // enabled
    };
    const Case cases[] = {{&b1, true, false}, {&n1, false, true}, {&d1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.id);
        Focus(*c.id);
        EXPECT_EQ(form->btnSupplyBQ->Enabled(), c.bill);
        EXPECT_EQ(form->btnSupplyRat->Enabled(), c.norm);
        form->btnSupplyBQ->Click();
        form->btnSupplyRat->Click();
        std::vector<std::string> expected;
        if (c.bill) expected.push_back("AddToLibrary 1|" + *c.id);
        if (c.norm) expected.push_back("AddToLibrary 2|" + *c.id);
        EXPECT_EQ(library->Calls, expected);
        // The command itself refuses too, for a caller that does not look at the item.
        library->ClearCalls();
        form->SupplyToLibrary(1);
        form->SupplyToLibrary(2);
        EXPECT_EQ(library->Calls, expected);
    }
    // Without a focused item both go to the library with none: it asks for a new entry.
    form->GetTreeMan()->FocusedItem = nullptr;
    form->SupplyToLibrary(1);
    form->SupplyToLibrary(2);
    EXPECT_EQ(library->Calls, (std::vector<std::string>{"AddToLibrary 1|nil", "AddToLibrary 2|nil"}));
}

TEST_F(SupplyItemsFixture, TheNodeCountShowsTheRowsByKind) {
    Focus(b1);
    ASSERT_TRUE(form->btnBqCount->Enabled());
    ASSERT_TRUE(form->btnBqCount->Visible());
    form->btnBqCount->Click();
    const std::vector<std::string> shown = dialogs.Texts(common::TMsgKind::Information);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("分部节点    : 1\r\n清单节点    : 1\r\n"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("子目节点    : 1"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("总计        : 3"), std::string::npos) << shown[0];
    // On the lower list the item is hidden.
    form->pmBq->SetPopupComponent(form->tlRation);
    form->pmBq->Popup(0, 0);
    EXPECT_FALSE(form->btnBqCount->Visible());
}

} // namespace
} // namespace moduletest

namespace moduletest {
namespace {

// Without the library module the items that go to it are disabled, Ctrl+R included.
class NoLibraryFixture : public ModuleFixture {
protected:
    void SetUp() override {
        root = AddItem("0", 0, 0);
        d1 = AddItem(root, 1, 1, "土建");
        b1 = AddItem(d1, 3, 1, "平整场地");
        CreateAndOpen();
        form = module->MainForm();
    }
    std::string root, d1, b1;
    quantor::TBQMainForm* form = nullptr;
};

TEST_F(NoLibraryFixture, TheLibraryItemsAreDisabled) {
    for (treelist::TdxTreeListNode* row = form->tlBQ->TopNode(); row; row = row->GetNext())
        if (row->Data() == module->GetMemTree()->FindNode(b1)) row->SetFocused(true);
    form->pmBq->SetPopupComponent(form->tlBQ);
    form->pmBq->Popup(0, 0);
    for (tbx::TTBXItem* item : {form->btnSupplyBQ, form->btnSupplyRat, form->btnAddSysBqContent,
                                form->btnDirector, form->btnBqCount}) {
        SCOPED_TRACE(item->Name);
        EXPECT_FALSE(item->Enabled());
    }
}

} // namespace
} // namespace moduletest
