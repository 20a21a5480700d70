#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ratewise {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// 10^n for 0 <= n <= 22, all exact in a double.
double ExactPowerOfTen(int n) {
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    return p;
}

// value x 10^exponent, applied in exact steps of at most 10^22 so that every platform rounds
// the same way. Beyond the range of a double the value becomes infinity or zero; a zero or
// infinite value stays as it is (so no text reads as NaN).
double ApplyPowerOfTen(double value, std::int32_t exponent) {
    if (value == 0.0 || !std::isfinite(value)) return value;
    // No double survives more than about 650 decimal orders of change.
    long long steps = exponent;
    if (steps > 700) steps = 700;
    if (steps < -700) steps = -700;
    while (steps != 0 && value != 0.0 && std::isfinite(value)) {
        int chunk = static_cast<int>(std::llabs(steps) > 22 ? 22 : std::llabs(steps));
        double power = ExactPowerOfTen(chunk);
        if (steps > 0) {
            value *= power;
            steps -= chunk;
        } else {
            value /= power;
            steps += chunk;
        }
    }
    return value;
}

} // namespace

std::int32_t ParseInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Saturate at the 32-bit ends instead of wrapping: "99999999999" reads as 2147483647.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

double ParseNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        i = 1;
    }
    double value = 0.0;
    bool in_fraction = false;
    double fraction_scale = 1.0; // 10^k for the k-th fraction digit
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (IsDigit(c)) {
            int digit = c - '0';
            if (!in_fraction) {
                value = value * 10.0 + digit;
            } else {
                fraction_scale *= 10.0;
                // digit x 10^-k, taken as one division so each digit adds its correctly
                // rounded share ("0.3" reads as the double nearest 0.3).
                value += digit / fraction_scale;
            }
        } else if (c == '.') {
            if (in_fraction) break;
            in_fraction = true;
        } else if (c == 'E' || c == 'e') {
            value = ApplyPowerOfTen(value, ParseInteger(text.substr(i + 1)));
            break;
        }
        // Any other character is skipped.
    }
    if (value == 0.0) return 0.0; // "-" and "-0" read as plain 0
    return negative ? -value : value;
}

std::string FormatNumber(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    if (x == 0.0) return "0";

    // 15 significant digits, correctly rounded from the exact binary value with ties to even:
    // std::to_chars does its own digit generation, so every C runtime gives the same digits.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                   std::chars_format::scientific, 14);
    (void)ec; // 64 characters always hold "d.dddddddddddddde-ddd"
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    std::size_t e_pos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_pos))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    std::from_chars(text.data() + e_pos + 1 + (text[e_pos + 1] == '+'), text.data() + text.size(),
                    exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (x < 0) out.push_back('-');
    const int count = static_cast<int>(digits.size());
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else if (exponent + 1 >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
        out.push_back('.');
        out += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

double RoundHalfEven(double x) {
    if (!std::isfinite(x)) return x;
    // Work on the magnitude: for a >= 0 the difference a - floor(a) is exact (a below 1 is its
    // own rest, above 1 the two operands are within a factor of two).
    double a = std::fabs(x);
    double lower = std::floor(a);
    double rest = a - lower;
    double rounded = lower;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(lower, 2.0) != 0.0)) rounded = lower + 1.0;
    return x < 0 ? -rounded : rounded;
}

} // namespace ratewise
