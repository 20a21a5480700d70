// The calculator's number helpers: reading numbers from box texts and writing them back.
// Every box of the calculator goes through these three functions, so that the window, the
// command-line front end and the report read and write numbers the same way on every system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ratewise {

// Text to a number, read left to right: an optional first '-', digits for the whole part, the
// first '.' starts the fraction, a second '.' ends the reading, 'E' or 'e' ends it and the rest
// (read with ParseInteger) is a power of ten; every other character is skipped ("1,5" is 15).
// Empty text gives 0. Text too large for a double gives +/-infinity; the result is never NaN.
double ParseNumber(std::string_view text);

// Text to a 32-bit integer: an optional '-' or '+', then digits up to the first other
// character; no digits gives 0. Values beyond the 32-bit range stop at its ends.
std::int32_t ParseInteger(std::string_view text);

// A number to text: rounded to 15 significant digits (halves to even) and written positionally
// with '.' and no exponent, trailing fraction zeros dropped ("1.5", "0.333333333333333").
// Zero gives "0"; infinities give "inf" / "-inf" and NaN gives "nan" (ParseNumber reads all
// three as 0).
std::string FormatNumber(double x);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double x);

} // namespace ratewise
