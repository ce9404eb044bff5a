// "项目指引" (F4): the library's guide opens at the focused bill item or norm item.
#include "../../frame/module/ModuleFixture.h"

#include "iodata/IoMemTree.h"
#include "support/FakeSiblings.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace moduletest {
namespace {

// Builds a chain of root, division, bill item and norm item, and puts a fake library beside the
// module that records each call as text. Press moves the focus and sends F4, after which a test
// reads the recorded calls.
class LibraryGuideFixture : public ModuleFixture {
protected:
    void SetUp() override {
        root = AddItem("0", 0, 0);
        d1 = AddItem(root, 1, 1, "土建");
        b1 = AddItem(d1, 3, 1, "平整场地");
        n1 = AddItem(b1, 5, 1, "人工平整场地");
        library = AddSibling<testsupport::FakeLibrary>();
        StoreWindowStyle(false); // the classic single list: the norm item is a bill-grid row
        CreateAndOpen();
        form = module->MainForm();
        form->tlBQ->FullExpand();
        for (const auto& [id, code] : {std::pair{b1, "010101001001"}, std::pair{n1, "A1-1"}}) {
            // The guide call passes on these two fields, so they are set on the tree's own items.
            // The division keeps its fields as they are.
            iodata::TBQItem* item = module->GetMemTree()->FindNode(id)->Item();
            item->Code = code;
            item->SourceLib = "国标2013";
        }
    }
    void Press(const std::string& id) {
        for (treelist::TdxTreeListNode* row = form->tlBQ->TopNode(); row; row = row->GetNext())
            if (row->Data() == module->GetMemTree()->FindNode(id)) row->SetFocused(true);
        // Cleared after the focus has moved, so that only calls caused by the key remain.
        library->ClearCalls();
        form->HandleHostKey(nullptr, vcl::VK_F4, 0);
    }
    std::string root, d1, b1, n1;
    testsupport::FakeLibrary* library = nullptr;
    quantor::TBQMainForm* form = nullptr;
};

// The first field is 0 for the bill item and 1 for the norm item, followed by library and code.
// The division still opens the guide, with both texts empty.
TEST_F(LibraryGuideFixture, F4OpensTheGuideAtTheFocusedItem) {
    struct Case {
        std::string* id;
        const char* call;
    };
    const Case cases[] = {
        {&b1, "ShowGuide 0|国标2013|010101001001|0|1"},
        {&n1, "ShowGuide 1|国标2013|A1-1|0|1"},
        {&d1, "ShowGuide 0|||0|1"},
    };
    for (const Case& c : cases) {
        Press(*c.id);
        EXPECT_EQ(library->Calls, std::vector<std::string>{c.call});
    }
    form->pmBq->Popup(0, 0);
    EXPECT_TRUE(form->btnDirector->Enabled());
    library->ClearCalls();
    form->btnDirector->Click();
    EXPECT_EQ(library->Calls.size(), 1u);
}

} // namespace
} // namespace moduletest
