#include "quietra_algorithm.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quietra {
namespace {

std::uint8_t* row_at(std::uint8_t* base, std::ptrdiff_t pitch, int y) {
    return base + pitch * y;
}
const std::uint8_t* row_at(const std::uint8_t* base, std::ptrdiff_t pitch, int y) {
    return base + pitch * y;
}

// s - (d >> 1) with d = s - n: the average of s and n rounded up.
std::uint8_t blend(int s, int n) {
    return static_cast<std::uint8_t>(s - ((s - n) >> 1));
}

// The fast passes share one rule: a byte is blended when |s - n| > limit, with one limit
// byte per lane. Each documented comparison becomes such a limit without changing a byte:
//   |d| > T  is |d| > clamp(T, 0, 255), and  |d| >= T  is |d| > clamp(T - 1, 0, 255).
// A negative limit would blend every byte, and clamping it to 0 spares only the bytes with
// d = 0, whose blend is the byte itself; |d| never exceeds 255, so 255 blends nothing.
struct LaneLimits {
    std::uint8_t lane[4];
};

std::uint8_t clamp_limit(int value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// One row of `count` bytes (a whole number of pixels): dst[k] from s = src[k] and the byte
// n = above[k] of the row above.
void blend_row(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* above,
               std::size_t count, const LaneLimits& limits) {
    std::size_t k = 0;
#if defined(__SSE2__)
    std::uint32_t packed = 0;
    std::memcpy(&packed, limits.lane, 4);
    const __m128i limit = _mm_set1_epi32(static_cast<int>(packed));
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= count; k += 16) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + k));
        __m128i d = _mm_or_si128(_mm_subs_epu8(s, n), _mm_subs_epu8(n, s));
        __m128i keep = _mm_cmpeq_epi8(_mm_subs_epu8(d, limit), zero); // |d| <= limit
        __m128i average = _mm_avg_epu8(s, n);                         // (s + n + 1) >> 1
        __m128i out = _mm_or_si128(_mm_and_si128(keep, s), _mm_andnot_si128(keep, average));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), out);
    }
#endif
    for (; k < count; ++k) {
        int s = src[k], n = above[k];
        int d = s > n ? s - n : n - s;
        dst[k] = d > limits.lane[k & 3] ? static_cast<std::uint8_t>((s + n + 1) >> 1) : src[k];
    }
}

void blend_rows(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch, int rows,
                int columns, const LaneLimits& limits) {
    if (columns <= 0) return;
    const std::size_t count = 4 * static_cast<std::size_t>(columns);
    for (int y = 0; y < rows; ++y) {
        blend_row(row_at(dst, pitch, y), row_at(src, pitch, y), row_at(src, pitch, y + 1), count,
                  limits);
    }
}

void copy_row(std::uint8_t* dst, const std::uint8_t* src, std::size_t count) {
    if (dst != src) std::memcpy(dst, src, count);
}

void copy_buffer(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch, int h) {
    if (h > 0) copy_row(dst, src, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h));
}

} // namespace

void denoise_mmx_mode_plain(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch, int w,
                            int h, const LaneThresholds& thresholds) {
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y + 1 < h; ++y) {
        const std::uint8_t* s_row = row_at(src, pitch, y);
        const std::uint8_t* n_row = row_at(src, pitch, y + 1);
        std::uint8_t* d_row = row_at(dst, pitch, y);
        for (int x = 0; x < w; ++x) {
            for (int lane = 0; lane < 4; ++lane) {
                const int k = 4 * x + lane;
                const std::int16_t s = s_row[k], n = n_row[k];
                const std::int16_t d = static_cast<std::int16_t>(s - n);
                const std::int16_t magnitude = static_cast<std::int16_t>(d < 0 ? -d : d);
                d_row[k] = magnitude > thresholds.lane[lane] ? blend(s, n) : s_row[k];
            }
        }
    }
    copy_row(row_at(dst, pitch, h - 1), row_at(src, pitch, h - 1), 4 * static_cast<std::size_t>(w));
}

void denoise_mmx_mode(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch, int w,
                      int h, const LaneThresholds& thresholds) {
    if (w <= 0 || h <= 0) return;
    LaneLimits limits{};
    for (int lane = 0; lane < 4; ++lane)
        limits.lane[lane] = clamp_limit(thresholds.lane[lane]);
    blend_rows(dst, src, pitch, h - 1, w, limits);
    copy_row(row_at(dst, pitch, h - 1), row_at(src, pitch, h - 1), 4 * static_cast<std::size_t>(w));
}

void denoise_byte_mode_plain(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch,
                             int w, int h, const LaneThresholds& thresholds) {
    if (w <= 0 || h <= 0) return;
    copy_buffer(dst, src, pitch, h);
    for (int y = 0; y + 2 < h; ++y) {
        const std::uint8_t* s_row = row_at(src, pitch, y);
        const std::uint8_t* n_row = row_at(src, pitch, y + 1);
        std::uint8_t* d_row = row_at(dst, pitch, y);
        for (int x = 0; x + 1 < w; ++x) {
            for (int lane = 0; lane < 3; ++lane) {
                const int k = 4 * x + lane;
                const int s = s_row[k], n = n_row[k];
                const int d = s - n;
                if ((d < 0 ? -d : d) >= thresholds.lane[lane]) d_row[k] = blend(s, n);
            }
        }
    }
}

void denoise_byte_mode(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch, int w,
                       int h, const LaneThresholds& thresholds) {
    if (w <= 0 || h <= 0) return;
    LaneLimits limits{};
    for (int lane = 0; lane < 3; ++lane)
        limits.lane[lane] = clamp_limit(thresholds.lane[lane] - 1);
    limits.lane[3] = 255; // the fourth byte keeps the source's value
    // One pass instead of a copy of the frame and then the blend: each blended row gets the
    // bytes the blend leaves (its last pixel and the row's padding) copied after it, and the
    // last two rows are copied whole, so a separate destination ends as a copy with the blended
    // bytes in it, and the frame is read once.
    const std::size_t row_bytes = static_cast<std::size_t>(pitch);
    const std::size_t blended = 4 * static_cast<std::size_t>(w - 1);
    const int rows = h > 2 ? h - 2 : 0;
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* d_row = row_at(dst, pitch, y);
        const std::uint8_t* s_row = row_at(src, pitch, y);
        blend_row(d_row, s_row, row_at(src, pitch, y + 1), blended, limits);
        copy_row(d_row + blended, s_row + blended, row_bytes - blended);
    }
    copy_row(row_at(dst, pitch, rows), row_at(src, pitch, rows),
             row_bytes * static_cast<std::size_t>(h - rows));
}

} // namespace quietra
