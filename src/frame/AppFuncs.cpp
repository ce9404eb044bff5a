#include "frame/AppFuncs.h"

#include "rtl/Convert.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quantor {

std::string FormatNumber(int Digits, bool ShowZero, double X) {
    if (!ShowZero && iodata::IsZero(X)) return {};
    const int decimals = (Digits >= 0 && Digits <= 6) ? Digits : 6;
    return FormatAmount(RoundTo(Digits, X), decimals);
}

std::string FormatAmount(double X, int Decimals) {
    constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    constexpr double kBound = 1099511627776.0;    // 2^40
    constexpr double kShift = 6755399441055744.0; // 1.5 * 2^52
    if (Decimals < 0 || Decimals > 9) return rtl::FormatFixed(X, Decimals);
    // Below 2^40 the product is off the exact X * 10^Decimals by at most 2^-13, so an integer
    // within a quarter of it is within half of the exact value: the correctly rounded text,
    // never a tie. NaN and infinities fail the bound test.
    const double scaled = std::fabs(X * kPowers[Decimals]);
    if (!(scaled < kBound)) return rtl::FormatFixed(X, Decimals);
    const double whole = (scaled + kShift) - kShift;
    if (std::fabs(scaled - whole) > 0.25) return rtl::FormatFixed(X, Decimals);

    auto n = static_cast<std::uint64_t>(whole);
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    for (int i = 0; i < Decimals; ++i, n /= 10)
        *--p = static_cast<char>('0' + n % 10);
    if (Decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    // A value that prints as zero has no sign, as rtl::FormatFixed prints it.
    if (X < 0 && whole != 0) *--p = '-';
    return std::string(p, end);
}

void AdjustMarkText(int Flags, std::string& Text) {
    Text.clear();
    if (Flags & 2)
        Text = "扩 ";
    else if (Flags & 4)
        Text = "换 ";
    else if (Flags & (1 | 8 | 16))
        Text = "调 ";
}

std::string AdjustMarkText(int Flags) {
    std::string text;
    AdjustMarkText(Flags, text);
    return text;
}

bool IsSpecialResCode(std::string_view Code) {
    if (Code.empty() || Code.back() == 'Y') return false;
    return Code >= std::string_view("70010001") && Code <= std::string_view("72450001");
}

bool IsEarthworkRation(std::string_view Code) {
    return Code.starts_with("A1-") || Code.starts_with("D1-1");
}

bool IsZJFCode(std::string_view Code) {
    return Code == "ZJF-0";
}

int CodeCategory(std::string_view Code) {
    if (Code.empty()) return -1;
    switch (Code.front()) {
    case 'A':
    case 'a':
        return 1;
    case 'B':
    case 'b':
        return 2;
    case 'C':
    case 'c':
        return 3;
    case 'D':
    case 'd':
    case 'W':
    case 'w':
        return 4;
    case 'E':
    case 'e':
        return 5;
    default:
        return -1;
    }
}

void CopyResourceRec(const iodata::TResourceRec& Src, iodata::TResourceRec& Dst) {
    // The record holds only values (strings, numbers, a vector of value records), so a copy
    // assignment is already a deep copy.
    Dst = Src;
}

} // namespace quantor
