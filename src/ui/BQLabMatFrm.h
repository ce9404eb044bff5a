#pragma once
// TBQLabMatForm: the page "清单工料" with its grid of a bill item's labour and materials; it has
// no behaviour of its own and stays empty. Docked, shown and freed by the main window.
#include "vcl/Forms.h"

namespace tbx {
class TTBXDock;
class TTBXItem;
class TTBXToolbar;
} // namespace tbx
namespace treelist {
class TdxTreeList;
}

namespace quantor {

class TBQLabMatForm : public vcl::TForm {
public:
    TBQLabMatForm();
    treelist::TdxTreeList* tlLabMat = nullptr;
    // The toolbar "清单工料工具栏" with the label "本分项单价文件："; its items 选择 and 取消
    // have no command and show disabled.
    tbx::TTBXDock* dckLabMat = nullptr;
    tbx::TTBXToolbar* tbLabMat = nullptr;
    tbx::TTBXItem* btnLabMatSelect = nullptr;
    tbx::TTBXItem* btnLabMatCancel = nullptr;
};

} // namespace quantor
