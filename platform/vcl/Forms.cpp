#include "vcl/Forms.h"

namespace vcl {
namespace {
TApplication theApplication;
TScreen theScreen;
} // namespace

TApplication* Application = &theApplication;
TScreen* Screen = &theScreen;

TComponent::TComponent(TComponent* owner) : owner_(owner) {}
TComponent::~TComponent() = default;

} // namespace vcl
