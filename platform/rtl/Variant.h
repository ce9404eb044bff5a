#pragma once
// A grid cell value: empty, Boolean, integer, number or text.
#include <cstdint>
#include <string>
#include <variant>

namespace rtl {

class Variant {
public:
    Variant() = default;
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(std::int64_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v ? v : "")) {}
    Variant(std::string v) : v_(std::move(v)) {}

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsBool() const { return std::holds_alternative<bool>(v_); }
    bool IsInt() const { return std::holds_alternative<std::int64_t>(v_); }
    bool IsFloat() const { return std::holds_alternative<double>(v_); }
    bool IsString() const { return std::holds_alternative<std::string>(v_); }

    // Conversions: empty gives "", 0, 0.0, false. Text converts in the C locale; text that
    // does not parse gives 0. A Boolean reads as text "True"/"False".
    std::string AsString() const;
    double AsFloat() const;
    std::int64_t AsInt() const;
    bool AsBool() const;

    bool operator==(const Variant& o) const { return v_ == o.v_; }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string> v_;
};

} // namespace rtl
