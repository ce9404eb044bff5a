// Focus on the real module object: a row focused in the bill grid reaches the host as the
// focused item, and the module remembers it as the last focused item.
#include "../frame/module/ModuleFixture.h"

#include "iodata/IoMemTree.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace navtest {
namespace {

class ModuleFocusTest : public moduletest::ModuleFixture {
protected:
    void SetUp() override {
        root = AddItem("0", 0, 0);
        d1 = AddItem(root, 1, 1, "土方工程");
        b1 = AddItem(d1, 3, 1, "挖土方");
        CreateAndOpen();
        module->OnItemFocused = [this](quantor::TIntfMod*, iodata::TBQItem* item, int kind) {
            focused.emplace_back(item ? item->ID : std::string(), kind);
        };
        Grid().FullExpand();
    }
    treelist::TdxTreeList& Grid() { return *module->MainForm()->tlBQ; }
    treelist::TdxTreeListNode* RowOf(const std::string& id) {
        iodata::TIoMemNode* node = module->GetMemTree()->FindNode(id);
        return node ? static_cast<treelist::TdxTreeListNode*>(node->GridRow) : nullptr;
    }

    std::string root, d1, b1;
    std::vector<std::pair<std::string, int>> focused;
};

TEST_F(ModuleFocusTest, AFocusedBillRowReachesTheHost) {
    ASSERT_NE(RowOf(b1), nullptr);
    RowOf(b1)->SetFocused(true);
    ASSERT_FALSE(focused.empty());
    EXPECT_EQ(focused.back(), std::make_pair(b1, 3));
    EXPECT_EQ(module->TreeMan->FocusedItem, module->GetMemTree()->FindNode(b1)->Item());
    EXPECT_EQ(module->TreeMan->FocusedID, b1);

    RowOf(d1)->SetFocused(true);
    EXPECT_EQ(focused.back(), std::make_pair(d1, 1));
}

} // namespace
} // namespace navtest
