#include "frame/InstBqArch.h"

namespace quantor {

TInstBqArch::TInstBqArch() = default;
TInstBqArch::~TInstBqArch() = default;

} // namespace quantor
