/*
 * Converts the held value to the type asked for by testing which alternative is present; nothing
 * is stored back. A value of none of the four tested types gives an empty string, zero or false.
 */
#include "rtl/Variant.h"

#include "rtl/Convert.h"
#include "rtl/Utf8.h"

#include <cmath>

namespace rtl {

std::string Variant::AsString() const {
    if (auto s = std::get_if<std::string>(&v_)) return *s;
    if (auto b = std::get_if<bool>(&v_)) return *b ? "True" : "False";
    if (auto i = std::get_if<std::int64_t>(&v_)) return IntToStr(*i);
    if (auto d = std::get_if<double>(&v_)) return FloatToStr(*d);
    return {};
}

double Variant::AsFloat() const {
    if (auto d = std::get_if<double>(&v_)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (auto b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
    if (auto s = std::get_if<std::string>(&v_)) return StrToFloatDef(*s, 0.0);
    return 0.0;
}

std::int64_t Variant::AsInt() const {
    if (auto i = std::get_if<std::int64_t>(&v_)) return *i;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (auto d = std::get_if<double>(&v_)) return static_cast<std::int64_t>(std::llround(*d));
    if (auto b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (auto s = std::get_if<std::string>(&v_)) return TryStrToInt(*s).value_or(0);
    return 0;
}

bool Variant::AsBool() const {
    if (auto b = std::get_if<bool>(&v_)) return *b;
    // Only these two texts are true, so the text "2" is false although the number 2 is true.
    if (auto s = std::get_if<std::string>(&v_)) return SameTextAscii(*s, "True") || *s == "1";
    // Floats are rounded by AsInt first, so 0.4 is false and 0.5 is true.
    return AsInt() != 0;
}

} // namespace rtl
