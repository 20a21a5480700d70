/*
 * Converts a duration between a single number of minutes or seconds and its hour, minute and
 * second texts. Every number is read with ParseNumber and written with FormatNumber, and WholePart
 * supplies the whole quotients that the split needs.
 */
#include "time_format.h"

#include "number_text.h"
#include "text_encoding.h"

namespace ratewise {

const char* JoinCaption(TimeUnit unit) {
    return unit == TimeUnit::Minutes ? "-> Минуты" : "-> Секунды";
}

double WholePart(double v, double d) {
    double r = RoundHalfEven(v / d);
    // Rounding can land one above the whole part: 90 / 60 = 1.5 rounds to 2, and since 90 < 120
    // the result is 1.
    return v < r * d ? r - 1.0 : r;
}

DurationParts SplitDuration(std::string_view duration_text, TimeUnit unit) {
    const double v = ParseNumber(duration_text);
    if (unit == TimeUnit::Minutes) {
        const double h = WholePart(v, 60.0);
        return {FormatNumber(h), FormatNumber(v - 60.0 * h), std::string(1, '0')};
    }
    const double h = WholePart(v, 3600.0);
    const double r = v - 3600.0 * h;
    const double m = WholePart(r, 60.0);
    // For example, 3725 seconds split into 1 hour with 125 left, then 2 minutes and 5 seconds; any
    // fraction stays in the last part.
    return {FormatNumber(h), FormatNumber(m), FormatNumber(r - 60.0 * m)};
}

JoinedDuration JoinDuration(std::string_view hours_text, std::string_view minutes_text,
                            std::string_view seconds_text, TimeUnit unit) {
    JoinedDuration out;
    const double h = ParseNumber(hours_text);
    double m = ParseNumber(minutes_text);
    double s = ParseNumber(seconds_text);
    // Only values above 59 are limited; hours keep whatever size they have.
    if (m > 59.0) {
        m = 59.0;
        out.MinutesText = "59";
    }
    if (s > 59.0) {
        s = 59.0;
        out.SecondsText = "59";
    }
    const double seconds_total = 3600.0 * h + 60.0 * m + s;
    out.DurationText =
        FormatNumber(unit == TimeUnit::Minutes ? seconds_total / 60.0 : seconds_total);
    return out;
}

std::optional<std::string> ShortenDurationForMinutes(std::string_view duration_text) {
    if (Utf8Length(duration_text) <= 4) return std::nullopt;
    std::string text(duration_text);
    for (int k = 0; k < 2; ++k) {
        // One character: its continuation bytes, then its lead byte.
        while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80 && text.size() > 1)
            text.pop_back();
        text.pop_back();
    }
    return text;
}

int DurationMaxLength(TimeUnit unit, bool split_mode) {
    if (!split_mode) return 10;
    return unit == TimeUnit::Minutes ? 4 : 6;
}

} // namespace ratewise
