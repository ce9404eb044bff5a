#pragma once
// TBQLabMatForm: the page "清单工料"; it has no behaviour of its own and stays empty.
// Docked, shown and freed by the main window.
#include "vcl/Forms.h"

namespace quantor {

class TBQLabMatForm : public vcl::TForm {
public:
    TBQLabMatForm();
};

} // namespace quantor
