#pragma once
// Text <-> number conversion that never depends on the process locale: '.' is always the
// decimal separator and no thousands separators are read or written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// Whole text (leading and trailing blanks allowed) as a decimal number; no hex, inf or nan.
std::optional<double> TryStrToFloat(std::string_view s);
// Whether the whole text (blanks around it allowed) has the form TryStrToFloat reads: sign,
// digits with at most one '.', an optional exponent. True also where the value is out of range
// ("1e999"), which TryStrToFloat refuses.
bool IsDecimalText(std::string_view s);
double StrToFloatDef(std::string_view s, double def);
std::optional<std::int64_t> TryStrToInt(std::string_view s);
int StrToIntDef(std::string_view s, int def);

std::string IntToStr(std::int64_t v);
// Shortest text that reads back to exactly v ("1.5", "0.1", "100").
std::string FloatToStr(double v);
// Like C's "%.Nf": fixed notation with `digits` decimals (0..15; clamped), rounded on the exact
// binary value (an exact tie such as 12.5 goes to the even neighbour, as printf does), "-0"
// printed as "0". Amounts are rounded with RoundTo before they are formatted, so no tie is left.
std::string FormatFixed(double v, int digits);
// The subset of printf formats the module uses: %s %d %i %u %f %.Nf %g %x %%, in the C locale.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Text typed through a Chinese input method with its number characters as ASCII: the full-width
// digits, point, plus, minus, star, slash, comma, round and square brackets (U+FF10-FF19 and their
// neighbours), the ideographic space, the ideographic full stop "。" (a point typed in Chinese
// punctuation mode), "×", "÷" and the minus sign U+2212. Every other byte is kept as it is, so
// the result is as valid UTF-8 as the input.
std::string NormalizeNumberText(std::string_view s);

} // namespace rtl
