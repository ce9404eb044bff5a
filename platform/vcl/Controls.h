#pragma once
// Components and controls of the headless widget model.
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    std::string Name;
    int Tag = 0;

private:
    TComponent* owner_ = nullptr;
};

class TControl : public TComponent {
public:
    using TComponent::TComponent;
};

class TWinControl : public TControl {
public:
    using TControl::TControl;
};

} // namespace vcl
