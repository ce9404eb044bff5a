#include "ui/BQBookMarks.h"

#include "rtl/Error.h"
#include "tbx/TBX.h"

#include <string>

namespace quantor {

TBQBookMarks::TBQBookMarks(int Count) : count_(Count < 0 ? 0 : Count) {}

void TBQBookMarks::BuildBookMarkMenus() {
    if (!GUITree || !BookMarkMenu || !GotoBookMarkMenu || !SetupBookMarkMenu)
        rtl::Raise("lack GUITree/BookMarkMenu/GotoBookMarkMen/SetupBookMarkMenu !");
    GotoBookMarkMenu->Clear();
    SetupBookMarkMenu->Clear();
    for (int i = 0; i < count_; ++i) {
        const std::string digit = std::to_string((i + 1) % 10);
        auto* gotoItem = GotoBookMarkMenu->AddNew<tbx::TTBXItem>();
        gotoItem->Tag = i;
        gotoItem->SetOptions(tbx::tboShowHint);
        gotoItem->SetHint("快捷键: CTRL + " + digit);
        auto* setItem = SetupBookMarkMenu->AddNew<tbx::TTBXItem>();
        setItem->Tag = i;
        setItem->SetOptions(tbx::tboShowHint);
        setItem->SetHint("快捷键: CTRL + SHIFT + " + digit);
    }
}

} // namespace quantor
