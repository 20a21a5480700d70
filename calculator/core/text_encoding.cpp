/*
 * Converts text between UTF-8, wide strings and the Windows-1251 code page. NextCodePoint is the
 * only UTF-8 reader, behind every conversion from UTF-8 and behind Utf8Length, so malformed input
 * is handled the same everywhere: each bad byte becomes one U+FFFD. AppendUtf8 is the only UTF-8
 * writer. kHighHalf serves both directions of the code page, by index when decoding and by search
 * when encoding.
 */
#include "text_encoding.h"

#include <array>
#include <cstdint>

namespace ratewise {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of the Windows-1251 bytes 0x80 to 0xBF (0x98 is undefined); 0xC0 to 0xFF are
// U+0410 to U+044F and bytes below 0x80 are ASCII.
constexpr std::array<char16_t, 64> kHighHalf{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Reads one code point from `text` at `pos` and moves `pos` past it. Malformed, overlong or
// surrogate sequences give U+FFFD and consume one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // Counts the continuation bytes after the lead: 0xC2 to 0xDF take one, 0xE0 to 0xEF two and
    // 0xF0 to 0xF4 three. A stray continuation byte, 0xC0, 0xC1 or a lead above 0xF4 is rejected.
    int extra = lead > 0xF4 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    // The last byte of the sequence would sit at pos + extra, which must lie inside the text; for
    // example, a three-byte lead in the second-to-last position fails here.
    if (extra < 0 || pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return kReplacement;
    }
    // Keeps the lead's payload bits: 0x1F for two-byte sequences, 0x0F for three-byte and 0x07 for
    // four-byte. The bytes D0 94 give 0x10, then (0x10 << 6) | 0x14 = 0x414.
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(pos + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // These are the smallest values each length may encode. Anything lower used more bytes than
    // needed, as E0 80 80 does for zero.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char ToWindows1251(char32_t cp) {
    if (cp < 0x80) return static_cast<char>(cp);
    // The 64 code points of this range map in order onto 0xC0 to 0xFF, so 0x0414 becomes 0xC4.
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<char>(0xC0 + (cp - 0x0410));
    for (std::size_t i = 0; i < kHighHalf.size(); ++i)
        if (cp != kReplacement && kHighHalf[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

std::string Utf8ToWindows1251(std::string_view utf8) {
    std::string out;
    // Each code point takes at least one input byte and gives exactly one output byte, so the
    // output never exceeds this size.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();)
        out.push_back(ToWindows1251(NextCodePoint(utf8, pos)));
    return out;
}

std::string Windows1251ToUtf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        char32_t cp = b < 0x80    ? b
                      : b >= 0xC0 ? char32_t(0x0410 + (b - 0xC0))
                                  : kHighHalf[b - 0x80];
        AppendUtf8(out, cp);
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view utf8) {
    std::wstring out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = NextCodePoint(utf8, pos);
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0x10000) {
                cp -= 0x10000;
                // With a 16-bit wchar_t, code points above 0xFFFF become a surrogate pair: 0x1F600
                // less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
                out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

std::string WideToUtf8(std::wstring_view wide) {
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto cp = static_cast<char32_t>(wide[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // A high surrogate combines only with a low one directly after it; otherwise each half
            // falls through to the replacement below.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
                auto low = static_cast<char32_t>(wide[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
        }
        // This also catches values above 0x10FFFF, which a 32-bit wchar_t can hold.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
        AppendUtf8(out, cp);
    }
    return out;
}

std::size_t Utf8Length(std::string_view utf8) {
    std::size_t count = 0;
    // Counts the reader's steps, so each malformed byte counts as one character.
    for (std::size_t pos = 0; pos < utf8.size(); ++count)
        NextCodePoint(utf8, pos);
    return count;
}

} // namespace ratewise
