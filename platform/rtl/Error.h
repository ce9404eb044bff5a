#pragma once
// The one exception type of the platform layer. It carries the place it was raised;
// operation boundaries turn it into a false result plus a message.
#include <source_location>
#include <stdexcept>
#include <string>

namespace rtl {

class EPlatformError : public std::runtime_error {
public:
    explicit EPlatformError(const std::string& message,
                            std::source_location where = std::source_location::current());
    const std::source_location& Where() const noexcept { return where_; }
    // Message with "file:line" appended, for logs.
    std::string Describe() const;

private:
    std::source_location where_;
};

[[noreturn]] void Raise(const std::string& message,
                        std::source_location where = std::source_location::current());

} // namespace rtl
