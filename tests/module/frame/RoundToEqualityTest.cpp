// RoundTo against the straightforward form of its rule (lift, scale, round half to even with
// nearbyintl under round-to-nearest, multiply by the reciprocal, two fallbacks): the quick
// path must give the same bits for every input, hard cases and random ones alike.
#include "frame/AppFuncs.h"

#include <gtest/gtest.h>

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

long double NearestEven(long double v) {
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyintl(v);
    if (saved != FE_TONEAREST) std::fesetround(saved);
    return r;
}

bool FitsInt64(long double v) {
    return v >= -9223372036854775808.0L && v < 9223372036854775808.0L;
}

// The rule in its plain form, step by step.
double RoundToReference(int Digits, double X) {
    volatile double lifted = X + 5e-11;
    const double x = lifted;
    long double factor = 1000000.0L, reciprocal = 1e-6L;
    switch (Digits) {
    case 0:
        factor = 1.0L, reciprocal = 1.0L;
        break;
    case 1:
        factor = 10.0L, reciprocal = 0.1L;
        break;
    case 2:
        factor = 100.0L, reciprocal = 0.01L;
        break;
    case 3:
        factor = 1000.0L, reciprocal = 0.001L;
        break;
    case 4:
        factor = 10000.0L, reciprocal = 1e-4L;
        break;
    case 5:
        factor = 100000.0L, reciprocal = 1e-5L;
        break;
    default:
        break;
    }
    const long double scaled = static_cast<long double>(x) * factor;
    if (FitsInt64(scaled)) {
        const auto n = static_cast<std::int64_t>(NearestEven(scaled));
        if (Digits == 0) return static_cast<double>(n);
        return static_cast<double>(static_cast<long double>(n) * reciprocal);
    }
    const long double whole = static_cast<long double>(x);
    if (FitsInt64(whole)) return static_cast<double>(static_cast<std::int64_t>(NearestEven(whole)));
    return x;
}

constexpr int kDigitCounts[] = {-3, -1, 0, 1, 2, 3, 4, 5, 6, 7, 10};

double PowerOfTen(int digits) {
    const int d = (digits >= 0 && digits <= 5) ? digits : 6;
    double f = 1;
    for (int i = 0; i < d; ++i)
        f *= 10;
    return f;
}

// Every mismatch (as bit patterns) of RoundTo against the reference, up to a few reported.
class TMismatches {
public:
    void Check(int digits, double x) {
        ++checked_;
        const double got = RoundTo(digits, x), want = RoundToReference(digits, x);
        if (std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want)) return;
        if (++count_ <= 10)
            text_ << "digits " << digits << " x " << std::hexfloat << x << " got " << got << " want " << want
                  << std::defaultfloat << "\n";
    }
    // x and a few neighbours either side, and the same for -x.
    void CheckAround(int digits, double x, int steps = 3) {
        for (double s : {x, -x}) {
            double up = s, down = s;
            Check(digits, s);
            for (int i = 0; i < steps; ++i) {
                up = std::nextafter(up, std::numeric_limits<double>::infinity());
                down = std::nextafter(down, -std::numeric_limits<double>::infinity());
                Check(digits, up);
                Check(digits, down);
            }
        }
    }
    long count() const { return count_; }
    long checked() const { return checked_; }
    std::string text() const { return text_.str(); }

private:
    long count_ = 0, checked_ = 0;
    std::ostringstream text_;
};

// Scaled integers k where rounding is delicate: small ones, powers of two and of ten and
// their neighbours (among them the bound of the quick path, 2^51, and of the 64-bit range).
std::vector<double> HardIntegers() {
    std::vector<double> ks;
    for (int k = 0; k <= 2000; ++k)
        ks.push_back(k);
    for (int j = 10; j <= 66; ++j)
        for (int d = -3; d <= 3; ++d)
            ks.push_back(std::ldexp(1.0, j) + d);
    double p = 1;
    for (int j = 1; j <= 20; ++j) {
        p *= 10;
        for (int d = -3; d <= 3; ++d)
            ks.push_back(p + d);
    }
    return ks;
}

void CheckHardCases(TMismatches& m) {
    const std::vector<double> ks = HardIntegers();
    for (int digits : kDigitCounts) {
        const double f = PowerOfTen(digits);
        for (double k : ks) {
            // The integer, the half above it, and both as the lift sees them (5e-11 lower).
            for (double scaled : {k, k + 0.5, k - 0.5}) {
                const double x = scaled / f;
                m.CheckAround(digits, x);
                m.CheckAround(digits, x - 5e-11);
            }
        }
        // The bounds themselves, approached from the unscaled side.
        for (double bound : {std::ldexp(1.0, 51), std::ldexp(1.0, 53), std::ldexp(1.0, 63)})
            m.CheckAround(digits, bound / f, 8);
    }
}

void CheckSpecialValues(TMismatches& m) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0,
                               -0.0,
                               5e-11,
                               -5e-11,
                               1e-10,
                               -1e-10,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(),
                               1e15,
                               1e17,
                               9.2e18,
                               9.3e18,
                               1e19,
                               1e300,
                               inf,
                               std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN(),
                               std::bit_cast<double>(std::uint64_t{0x7ff8000000001234})};
    for (int digits : kDigitCounts)
        for (double v : specials)
            m.CheckAround(digits, v, 2);
}

// Random inputs of three shapes: any bit pattern whose scaled size lies between 2^-12 and
// 2^66, decimal amounts with one or two decimals more than kept, and products of an amount
// and a quantity as the roll-up forms them.
void CheckRandom(TMismatches& m, int digits, std::uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::uint64_t> mantissa(0, (std::uint64_t{1} << 52) - 1);
    std::uniform_int_distribution<int> exponent(-12, 66);
    std::uniform_int_distribution<std::int64_t> cents(-10'000'000'000'000, 10'000'000'000'000);
    std::uniform_int_distribution<std::int64_t> qty(0, 10'000'000);
    std::uniform_int_distribution<int> extra(1, 2);
    const double f = PowerOfTen(digits);
    for (int i = 0; i < count; ++i) {
        double x = 0;
        switch (i % 3) {
        case 0: {
            const double unit = std::ldexp(1.0, exponent(rng)) / f;
            const double frac = std::bit_cast<double>((std::uint64_t{1023} << 52) | mantissa(rng));
            x = (rng() & 1 ? -frac : frac) * unit;
            break;
        }
        case 1:
            x = static_cast<double>(cents(rng)) / (f * (extra(rng) == 1 ? 10 : 100));
            break;
        default:
            x = static_cast<double>(cents(rng) % 100'000'000) / 100 * (static_cast<double>(qty(rng)) / 1000);
            break;
        }
        m.Check(digits, x);
    }
}

// Runs Body with the processor's rounding mode set to Mode, restored afterwards.
template <typename Body> void WithRoundingMode(int Mode, const Body& body) {
    const int saved = std::fegetround();
    std::fesetround(Mode);
    struct TRestore {
        int mode;
        ~TRestore() { std::fesetround(mode); }
    } restore{saved};
    body();
}

} // namespace

TEST(RoundToEquality, HardCasesMatchThePlainRuleBitForBit) {
    TMismatches m;
    CheckHardCases(m);
    CheckSpecialValues(m);
    EXPECT_EQ(m.count(), 0) << m.text();
    EXPECT_GT(m.checked(), 1'000'000);
}

class RoundToRandom : public ::testing::TestWithParam<int> {};

TEST_P(RoundToRandom, MatchesThePlainRuleBitForBit) {
    TMismatches m;
    CheckRandom(m, GetParam(), 20240611 + static_cast<std::uint64_t>(GetParam() + 10), 3'000'000);
    EXPECT_EQ(m.count(), 0) << m.text();
}

INSTANTIATE_TEST_SUITE_P(EachDigitCount, RoundToRandom, ::testing::ValuesIn(kDigitCounts));

TEST(RoundToEquality, OtherRoundingModesMatchThePlainRule) {
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        TMismatches m;
        WithRoundingMode(mode, [&] {
            CheckSpecialValues(m);
            for (int digits : kDigitCounts)
                CheckRandom(m, digits, 7 + static_cast<std::uint64_t>(mode), 20'000);
        });
        EXPECT_EQ(m.count(), 0) << "mode " << mode << "\n" << m.text();
    }
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}
