/*
 * Builds and throws the platform exception; Raise takes the location as a default argument, so it
 * records the caller's line.
 */
#include "rtl/Error.h"

namespace rtl {

EPlatformError::EPlatformError(const std::string& message, std::source_location where)
    : std::runtime_error(message), where_(where) {}

std::string EPlatformError::Describe() const {
    return std::string(what()) + " (" + where_.file_name() + ":" + std::to_string(where_.line()) + ")";
}

void Raise(const std::string& message, std::source_location where) {
    throw EPlatformError(message, where);
}

} // namespace rtl
