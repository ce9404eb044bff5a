#pragma once
// Forms and the process-wide Application and Screen objects.
#include "vcl/Controls.h"

namespace vcl {

class TForm : public TWinControl {
public:
    TForm() : TWinControl(nullptr) {}
    ~TForm() override = default;
};

class TApplication {
public:
    virtual ~TApplication() = default;
    std::string Title;
};

class TScreen {
public:
    virtual ~TScreen() = default;
};

// The process-wide objects. A module records them at creation and writes them back when
// it is destroyed; whoever replaces them keeps ownership of the replacement.
extern TApplication* Application;
extern TScreen* Screen;

} // namespace vcl
