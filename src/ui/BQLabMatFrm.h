#pragma once
// TBQLabMatForm: the page "清单工料" with its grid of a bill item's labour and materials; it has
// no behaviour of its own and stays empty. Docked, shown and freed by the main window.
#include "vcl/Forms.h"

namespace treelist {
class TdxTreeList;
}

namespace quantor {

class TBQLabMatForm : public vcl::TForm {
public:
    TBQLabMatForm();
    treelist::TdxTreeList* tlLabMat = nullptr;
};

} // namespace quantor
