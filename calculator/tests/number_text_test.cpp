/*
 * Checks the number text helpers against fixed tables: what text ParseNumber and ParseInteger
 * read, how RoundHalfEven breaks ties, and the 15-significant-digit positional text FormatNumber
 * writes. ExactDecimal is an independent reference that expands a double exactly by decimal digit
 * arithmetic. Thousands of random doubles must format the same way through it and through
 * FormatNumber. A last test parses formatted text back and expects the value within the kept
 * precision.
 */
#include "number_text.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using ratewise::FormatNumber;
using ratewise::ParseInteger;
using ratewise::ParseNumber;
using ratewise::RoundHalfEven;

// The expected value wherever an overflowing text must read as infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ParseNumber, ReadsTexts) {
    struct Case {
        const char* text;
        double expected;
    };
    // "1,5" reads 15 because the comma is skipped. "1.2.3" reads 1.2, so a second point ends the
    // number. An exponent marker not followed by digits ("5e", "1e 5") is ignored. 2^53 + 1
    // ("9007199254740993") has no double and must round to 2^53. "1e22" and "1e23" must equal the
    // correctly rounded literals.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"15", 15},
        {"1.5", 1.5},
        {"-2.5", -2.5},
        {"1,5", 15},
        {"1.2.3", 1.2},
        {"1e3", 1000},
        {"1.5E2", 150},
        {"2e-1", 0.2},
        {"5e+2", 500},
        {"5e", 5},
        {"12abc3", 123},
        {"1-2", 12},
        {"--5", -5},
        {"-", 0},
        {".", 0},
        {"e", 0},
        {"e5", 0},
        {".5", 0.5},
        {"0.3", 0.3},
        {"1e22", 1e22},
        {"1e23", 1e23},
        {"7e-3", 0.007},
        {"Привет", 0},
        {"12 Мб", 12},
        {"1e 5", 1},
        {"3.e2", 300},
        {"0e999999", 0},
        {"1e-999999", 0},
        {"1e999999", kInf},
        {"-1e999999", -kInf},
        {"1e2147483647", kInf},
        {"1e-2147483648", 0},
        {"123456789012345", 123456789012345.0},
        {"9007199254740993", 9007199254740992.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.expected) << '"' << c.text << '"';
}

// Texts far outside a double's range read as an infinity or zero, never NaN, and never crash.
TEST(ParseNumber, ExtremeTexts) {
    const std::string nines(400, '9');
    // 400 nines exceed the double range and must give infinity, not an error.
    EXPECT_EQ(ParseNumber(nines), kInf);
    EXPECT_EQ(ParseNumber("-" + nines), -kInf);
    EXPECT_EQ(ParseNumber(nines + "e-999999"), kInf); // the exponent does not turn inf into NaN
    // A one after 400 zeros lies below the smallest subnormal and reads as 0.
    EXPECT_EQ(ParseNumber("0." + std::string(400, '0') + "1"), 0);
    // 100000 digits must still give 1/3 to within the 4 ULPs EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(ParseNumber("0." + std::string(100000, '3')), 1.0 / 3.0);
    // 100000 skipped letters before a digit still read as that digit.
    EXPECT_EQ(ParseNumber(std::string(100000, 'x') + "7"), 7);
    EXPECT_NEAR(ParseNumber("1e308"), 1e308, 1e294);
    // A subnormal value must be read within 1e-322 of its literal.
    EXPECT_NEAR(ParseNumber("1.5e-320"), 1.5e-320, 1e-322);
    // One string holding bytes 1 through 255, with no NUL, whatever characters they happen to
    // form.
    std::string every_byte;
    for (int b = 1; b < 256; ++b)
        every_byte.push_back(static_cast<char>(b));
    EXPECT_FALSE(std::isnan(ParseNumber(every_byte)));
}

TEST(ParseInteger, ReadsTexts) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Only a leading sign and digits count, and the first other character ends the number. So
    // "12ab3" gives 12, "1.9" gives 1, and a leading space gives 0. Values beyond the int32 range
    // clamp to 2147483647 or -2147483648.
    const Case cases[] = {
        {"", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"12ab3", 12},
        {" 5", 0},
        {"-", 0},
        {"+", 0},
        {"0042", 42},
        {"1.9", 1},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1},
        {"99999999999999999999999999999", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.expected) << '"' << c.text << '"';
}

TEST(RoundHalfEven, HalvesGoToEven) {
    struct Case {
        double x, expected;
    };
    // Exact halves go to the even neighbour. The doubles just either side of 2.5 are not ties and
    // round normally. 4503599627370497 is 2^52 + 1: every double that large is already whole and
    // must stay unchanged.
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999999999999996, 2},
        {2.5000000000000004, 3},
        {-0.49999999999999994, 0},
        {4094.5, 4094},
        {4095.5, 4096},
        {4503599627370497.0, 4503599627370497.0},
        {1e300, 1e300},
        {0.0, 0.0},
        {7.0, 7.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.x), c.expected) << c.x;
}

TEST(FormatNumber, Texts) {
    struct Case {
        double x;
        const char* expected;
    };
    // Digits beyond the 15th are rounded off and written as zeros, as in 123456789012345678 →
    // 123456789012346000. There is never an exponent form. Trailing fraction zeros are dropped.
    // -0.0 prints "0", and 0.1 + 0.2 prints "0.3".
    const Case cases[] = {
        {1.5, "1.5"},
        {1.0 / 3.0, "0.333333333333333"},
        {8796093022208.0, "8796093022208"},
        {0.0, "0"},
        {-0.0, "0"},
        {-2.5, "-2.5"},
        {2.0 / 3.0, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {1280.0 / (1920.0 / 1080.0), "720"},
        {0.0078125, "0.0078125"},
        {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"},
        {123456789012345678.0, "123456789012346000"},
        {1000000000000005.0, "1000000000000000"}, // an exact tie goes to the even digit
        {1000000000000015.0, "1000000000000020"},
        {999999999999999.5, "1000000000000000"}, // rounding carries into a new digit
        {90.5, "90.5"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {std::nan(""), "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.x), c.expected) << c.x;
}

TEST(FormatNumber, RangeEnds) {
    // DBL_MAX has 309 integer digits: the 15 kept ones followed by 294 zeros.
    EXPECT_EQ(FormatNumber(DBL_MAX), "179769313486232" + std::string(294, '0'));
    EXPECT_EQ(FormatNumber(-DBL_MAX), "-179769313486232" + std::string(294, '0'));
    // The smallest subnormal has 323 zeros after the point before its first significant digit.
    EXPECT_EQ(FormatNumber(4.9406564584124654e-324),
              "0." + std::string(323, '0') + "494065645841247");
}

// An independent exact conversion: the double's full decimal expansion by big-number
// arithmetic, rounded to 15 significant digits with ties to even, written positionally.
std::string ExactDecimal(double x) {
    int exponent = 0;
    // frexp splits |x| into m × 2^exponent with m in [0.5, 1).
    double mantissa = std::frexp(std::fabs(x), &exponent); // |x| = m * 2^e, 0.5 <= m < 1
    // Scaling m by 2^53 gives a whole number holding every significand bit. Lowering the exponent
    // by 53 keeps |x| = m × 2^exponent.
    auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    exponent -= 53;
    std::vector<int> digits; // most significant first
    for (char c : std::to_string(m))
        digits.push_back(c - '0');
    // Multiplies the decimal digit vector in place by a small factor, from the last digit up. Any
    // remaining carry becomes new leading digits.
    auto multiply = [&digits](int factor) {
        int carry = 0;
        for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
            int v = *it * factor + carry;
            *it = v % 10;
            carry = v / 10;
        }
        while (carry) {
            digits.insert(digits.begin(), carry % 10);
            carry /= 10;
        }
    };
    int point = 0; // digits after the decimal point
    // A positive exponent doubles the digits that many times. A negative one multiplies by 5 and
    // moves the point one place each time, because 1/2 = 5/10. For example, 3 × 2^-2 becomes 75
    // with two digits after the point, so 0.75.
    for (int i = 0; i < exponent; ++i)
        multiply(2);
    for (int i = 0; i < -exponent; ++i)
        multiply(5), ++point; // m / 2^k = m * 5^k / 10^k
    // Leading zeros away; the decimal exponent of the first digit.
    while (digits.size() > 1 && digits.front() == 0)
        digits.erase(digits.begin());
    // first_exp is the power of ten of the leading digit. For 75 with the point at 2, it is 2 - 1
    // - 2 = -1, meaning 0.75 starts at the tenths.
    int first_exp = static_cast<int>(digits.size()) - 1 - point;
    if (digits.size() > 15) {
        bool more = false;
        for (std::size_t i = 16; i < digits.size(); ++i)
            more = more || digits[i] != 0;
        // digits[15] is the first digit dropped. Above 5 rounds up. A 5 followed by any nonzero
        // digit rounds up. A 5 followed only by zeros is a tie and rounds up only when digits[14]
        // is odd.
        bool up = digits[15] > 5 || (digits[15] == 5 && (more || digits[14] % 2 == 1));
        digits.resize(15);
        // The carry runs leftward while digits turn from 9 to 0.
        for (int i = 14; up && i >= 0; --i) {
            up = ++digits[static_cast<std::size_t>(i)] == 10;
            if (up) digits[static_cast<std::size_t>(i)] = 0;
        }
        // If all 15 digits were 9, a carry remains. A leading 1 is inserted, the extra zero
        // dropped and the exponent raised, so 999999999999999.5 becomes 1000000000000000.
        if (up) digits.insert(digits.begin(), 1), digits.pop_back(), ++first_exp;
    }
    // Trailing zeros go. For whole numbers the positional loop pads them back up to the units
    // place.
    while (digits.size() > 1 && digits.back() == 0)
        digits.pop_back();
    std::string text = x < 0 ? "-" : "";
    if (first_exp < 0) {
        // Values below 1 start with "0." and -first_exp - 1 zeros. For first_exp = -3 that gives
        // "0.00" before the digits.
        text += "0." + std::string(static_cast<std::size_t>(-first_exp - 1), '0');
        for (int d : digits)
            text.push_back(static_cast<char>('0' + d));
        return text;
    }
    // Writes one position at a time, with '0' padding past the stored digits and the point after
    // position first_exp. Digits 123 with first_exp 4 give "12300"; digits 905 with first_exp 1
    // give "90.5".
    for (int i = 0; i <= first_exp || i < static_cast<int>(digits.size()); ++i) {
        if (i == first_exp + 1) text.push_back('.');
        text.push_back(i < static_cast<int>(digits.size())
                           ? static_cast<char>('0' + digits[static_cast<std::size_t>(i)])
                           : '0');
    }
    return text;
}

// The same digits as the exact conversion, for random doubles of every size the calculator
// meets and many that lie close to a rounding boundary.
TEST(FormatNumber, MatchesExactConversion) {
    // 24000 random bytes from a fixed seed, eight per double, so any failure repeats on the next
    // run.
    const std::vector<std::uint8_t> bytes = testing_support::random_bytes(3000 * 8, 20261216);
    for (std::size_t i = 0; i < 3000; ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &bytes[i * 8], 8);
        // Keep the binary exponent within 2^-100 .. 2^100 so the expansion stays short.
        bits =
            (bits & 0x800FFFFFFFFFFFFFull) | (std::uint64_t(1023 - 100 + (bits >> 52) % 200) << 52);
        // x keeps the sign bit and 52 fraction bits of the random word. Its exponent field becomes
        // 1023 - 100 + r, with r from 0 to 199.
        double x = 0;
        std::memcpy(&x, &bits, 8);
        ASSERT_EQ(FormatNumber(x), ExactDecimal(x)) << x;
        // Whole numbers and short decimals, as the calculator's results are.
        const double whole = static_cast<double>(bits % 100000000000000000ull);
        // Whole numbers below 10^17, many of which need more than 15 digits and so exercise the
        // rounding.
        ASSERT_EQ(FormatNumber(whole), ExactDecimal(whole)) << whole;
        // Up to eight digits divided by 1000, giving short decimals that have no exact binary
        // form.
        const double decimal = static_cast<double>(bits % 100000000) / 1000.0;
        if (decimal != 0) {
            ASSERT_EQ(FormatNumber(decimal), ExactDecimal(decimal)) << decimal;
        }
    }
}

// What FormatNumber writes, ParseNumber reads back to within the 15 digits kept.
TEST(FormatNumber, ReadsBack) {
    const double values[] = {1.5,        1.0 / 3.0,     5734400.0 / 8192.0,
                             123.456e10, 9.87654321e-5, 6.02214076e23};
    // A relative tolerance of 1e-14 fits text that keeps 15 significant digits.
    for (double x : values)
        EXPECT_NEAR(ParseNumber(FormatNumber(x)), x, std::fabs(x) * 1e-14) << x;
}

} // namespace
