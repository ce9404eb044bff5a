// FormatAmount must print exactly what rtl::FormatFixed prints, for every value and number of
// decimals: amounts, values next to the halves, the bound of its quick path, signs of values
// that print as zero, non-finite values, under every rounding mode.
#include "frame/AppFuncs.h"
#include "rtl/Convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

using namespace quantor;

namespace {

// Collects differences instead of asserting on each value: all are counted, but only the first ten
// are described, so a mistake that hits many of the two million values still gives a readable
// message.
class TTextMismatches {
public:
    void Check(double x, int decimals) {
        const std::string got = FormatAmount(x, decimals), want = rtl::FormatFixed(x, decimals);
        if (got == want) return;
        if (++count_ <= 10)
            text_ << "decimals " << decimals << " x " << std::hexfloat << x << " got " << got << " want "
                  << want << "\n";
    }
    // Tests x and -x, each with its nearest representable neighbours on both sides. With steps 3
    // that is 7 values per sign, 14 in all. Infinity and NaN may be passed: stepping outward from
    // infinity stays there, and NaN stays NaN.
    void CheckAround(double x, int decimals, int steps) {
        for (double s : {x, -x}) {
            double up = s, down = s;
            Check(s, decimals);
            for (int i = 0; i < steps; ++i) {
                up = std::nextafter(up, std::numeric_limits<double>::infinity());
                down = std::nextafter(down, -std::numeric_limits<double>::infinity());
                Check(up, decimals);
                Check(down, decimals);
            }
        }
    }
    long count() const { return count_; }
    std::string text() const { return text_.str(); }

private:
    long count_ = 0;
    std::ostringstream text_;
};

// Powers of ten up to 10^22 are exact in a double, so for the exponents used here the product is
// the same under every rounding mode.
double Power(int decimals) {
    double f = 1;
    for (int i = 0; i < decimals; ++i)
        f *= 10;
    return f;
}

void CheckHardValues(TTextMismatches& m) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0,
                               -0.0,
                               1e-300,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               inf,
                               std::numeric_limits<double>::quiet_NaN(),
                               1e15,
                               1e20};
    for (int decimals = -1; decimals <= 16; ++decimals) {
        for (double v : specials)
            m.CheckAround(v, decimals, 2);
        // The loop goes one past each end of 0 to 15; the clamp keeps the scale usable there, so
        // -1 takes 1 and 16 takes 10^15.
        const double f = Power(std::clamp(decimals, 0, 15));
        // Integers, halves and quarters in the last decimal: the quick path's own limits.
        for (double k : {0.0, 1.0, 2.0, 5.0, 9.0, 10.0, 99.0, 12345.0, 999999.0, 123456789.0, 1e11}) {
            // For example k 2, frac 0.5 and 2 decimals give 0.025, where one step up or down can
            // change the last printed digit.
            for (double frac : {0.0, 0.25, 0.5, 0.75, 0.2, 0.3})
                m.CheckAround((k + frac) / f, decimals, 3);
        }
        // The bound 2^40 of the scaled value.
        m.CheckAround(std::ldexp(1.0, 40) / f, decimals, 4);
        m.CheckAround((std::ldexp(1.0, 40) - 0.5) / f, decimals, 4);
    }
}

// The fixed seed lets a failure be repeated with the same build. Even rounds draw decimal amounts,
// odd rounds draw arbitrary bit patterns.
void CheckRandom(TTextMismatches& m, std::uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> decimalsOf(0, 10), exponent(-30, 45);
    std::uniform_int_distribution<std::int64_t> amount(-100'000'000'000'000, 100'000'000'000'000);
    for (int i = 0; i < count; ++i) {
        const int decimals = decimalsOf(rng);
        double x = 0;
        if (i % 2 == 0) {
            // An amount with as many decimals as shown, or one or two more.
            x = static_cast<double>(amount(rng) % 1'000'000'000'000) /
                Power(decimals + static_cast<int>(rng() % 3));
        } else {
            // Exponent field 1023 with 52 random mantissa bits gives a double from 1 up to but not
            // including 2; the next line adds a sign and a power of two from -30 to 45, which
            // crosses the 2^40 bound.
            const double frac = std::bit_cast<double>((std::uint64_t{1023} << 52) | (rng() >> 12));
            x = (rng() & 1 ? -frac : frac) * std::ldexp(1.0, exponent(rng));
        }
        m.Check(x, decimals);
    }
}

} // namespace

TEST(FormatAmount, PrintsWhatFormatFixedPrints) {
    TTextMismatches m;
    CheckHardValues(m);
    CheckRandom(m, 99, 2'000'000);
    EXPECT_EQ(m.count(), 0) << m.text();
}

TEST(FormatAmount, PrintsWhatFormatFixedPrintsUnderEveryRoundingMode) {
    const int saved = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        TTextMismatches m;
        std::fesetround(mode);
        CheckHardValues(m);
        CheckRandom(m, 5 + static_cast<std::uint64_t>(mode), 50'000);
        // Restored before the expectation, so reporting runs in the saved mode and a failure does
        // not leave the changed one behind for later tests.
        std::fesetround(saved);
        EXPECT_EQ(m.count(), 0) << "mode " << mode << "\n" << m.text();
    }
}

TEST(FormatAmount, AmountsAndZeros) {
    const struct {
        double x;
        int decimals;
        const char* want;
    } cases[] = {
        {1234.5, 2, "1234.50"}, {0.05, 2, "0.05"}, {-0.05, 2, "-0.05"}, {-0.001, 2, "0.00"},
        {-0.4, 0, "0"},         {7.0, 0, "7"},     {2.675, 2, "2.67"},  {1e11, 3, "100000000000.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatAmount(c.x, c.decimals), c.want) << c.x << " " << c.decimals;
}
