/*
 * Converts frames between three planes (red, green, blue) and packed host pixels of blue, green,
 * red and a fourth byte, stored bottom row first. Each row goes through the chosen path from
 * widest to narrowest: AVX2 in 32-pixel steps, then SSE2 in 16-pixel steps from where AVX2
 * stopped, then the plain per-pixel loop for what is left. All paths write the same bytes. The
 * path is picked once by fastest_convert_path() unless a call names one, and plane row y always
 * maps to host row h − 1 − y.
 */
#include "frame_convert.h"

#if defined(VSB_AVX2_KERNEL)
#include "frame_convert_avx2.h"
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vsb {
namespace {

#if defined(__SSE2__)
// 16 pixels at a time: the three planes' bytes interleaved with the fourth byte into four
// registers of B, G, R, X.
int planes_to_host_row_sse2(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                            std::uint8_t* out, int w) {
    const __m128i fourth = _mm_set1_epi8(static_cast<char>(kInputFourthByte));
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
        // unpacklo interleaves pixels 0-7 as B0 G0 B1 G1 …, and R0 X0 R1 X1 …; unpackhi does
        // pixels 8-15.
        const __m128i bg_lo = _mm_unpacklo_epi8(vb, vg), bg_hi = _mm_unpackhi_epi8(vb, vg);
        const __m128i rx_lo = _mm_unpacklo_epi8(vr, fourth), rx_hi = _mm_unpackhi_epi8(vr, fourth);
        __m128i* o = reinterpret_cast<__m128i*>(out + 4 * x);
        // Pairing the 16-bit BG and RX units gives B G R X per pixel: pixels 0-3 here, 4-7, 8-11
        // and 12-15 in the next three stores.
        _mm_storeu_si128(o, _mm_unpacklo_epi16(bg_lo, rx_lo));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg_lo, rx_lo));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg_hi, rx_hi));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg_hi, rx_hi));
    }
    // A multiple of 16: w 37 returns 32, leaving 5 pixels for the caller.
    return x;
}

// 16 pixels at a time: each lane of B, G, R masked out of the 32-bit pixels and packed down.
int host_to_planes_row_sse2(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g,
                            std::uint8_t* b, int w) {
    const __m128i low = _mm_set1_epi32(0xFF);
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m128i* p = reinterpret_cast<const __m128i*>(in + 4 * x);
        const __m128i v0 = _mm_loadu_si128(p), v1 = _mm_loadu_si128(p + 1);
        const __m128i v2 = _mm_loadu_si128(p + 2), v3 = _mm_loadu_si128(p + 3);
        // Shift 0 picks blue, 8 green, 16 red. After the mask every value is at most 255, so
        // neither saturating pack changes it; packs gives pixels 0-7 and 8-15 as 16-bit values,
        // and packus narrows them to bytes in order.
        auto lane = [&](int shift) {
            const __m128i a = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(v0, shift), low),
                                              _mm_and_si128(_mm_srli_epi32(v1, shift), low));
            const __m128i c = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(v2, shift), low),
                                              _mm_and_si128(_mm_srli_epi32(v3, shift), low));
            return _mm_packus_epi16(a, c);
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), lane(0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), lane(8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r + x), lane(16));
    }
    return x;
}
#endif

// The row functions of a path: each does what it can of a row in its steps and returns how far
// it got; the rest of the row is left to the narrower paths.
int planes_to_host_wide(ConvertPath path, const std::uint8_t* r, const std::uint8_t* g,
                        const std::uint8_t* b, std::uint8_t* out, int w) {
    int x = 0;
#if defined(VSB_AVX2_KERNEL)
    // With w 60, AVX2 does 32, the SSE2 step adds 16 (x 48), and the plain loop does the last 12.
    // With w 100, AVX2 does 96, SSE2 nothing, and the plain loop does 4.
    if (path == ConvertPath::avx2) x = avx2::planes_to_host_row(r, g, b, out, w, kInputFourthByte);
#endif
#if defined(__SSE2__)
    // True for avx2 as well, so SSE2 takes a 16-pixel block that AVX2 left over.
    if (path != ConvertPath::plain)
        x += planes_to_host_row_sse2(r + x, g + x, b + x, out + 4 * x, w - x);
#endif
    // Keeps `path` used when neither wide path is built.
    static_cast<void>(path);
    return x;
}

int host_to_planes_wide(ConvertPath path, const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g,
                        std::uint8_t* b, int w) {
    int x = 0;
#if defined(VSB_AVX2_KERNEL)
    if (path == ConvertPath::avx2) x = avx2::host_to_planes_row(in, r, g, b, w);
#endif
#if defined(__SSE2__)
    if (path != ConvertPath::plain)
        x += host_to_planes_row_sse2(in + 4 * x, r + x, g + x, b + x, w - x);
#endif
    static_cast<void>(path);
    return x;
}

} // namespace

// Asked in this file, which is not built for AVX2, so the question itself runs on any processor.
bool convert_path_available(ConvertPath path) {
    switch (path) {
    case ConvertPath::plain:
        return true;
    case ConvertPath::sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case ConvertPath::avx2:
#if defined(VSB_AVX2_KERNEL)
        // A run-time check of the processor, built into GCC and Clang.
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

ConvertPath fastest_convert_path() {
    // A function-local static is initialised once, even when several threads call this first.
    static const ConvertPath fastest = convert_path_available(ConvertPath::avx2) ? ConvertPath::avx2
                                       : convert_path_available(ConvertPath::sse2)
                                           ? ConvertPath::sse2
                                           : ConvertPath::plain;
    return fastest;
}

void planes_to_host(const RgbPlanes& in, int w, int h, std::uint8_t* base, std::ptrdiff_t pitch,
                    ConvertPath path) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* r = in.plane[0] + y * in.stride[0];
        const std::uint8_t* g = in.plane[1] + y * in.stride[1];
        const std::uint8_t* b = in.plane[2] + y * in.stride[2];
        // Plane row 0 is written to the host row at base + (h − 1) × pitch.
        std::uint8_t* out = base + (h - 1 - y) * pitch;
        for (int x = planes_to_host_wide(path, r, g, b, out, w); x < w; ++x) {
            out[4 * x] = b[x];
            out[4 * x + 1] = g[x];
            out[4 * x + 2] = r[x];
            out[4 * x + 3] = kInputFourthByte;
        }
    }
}

void host_to_planes(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h,
                    const RgbPlanes& out, ConvertPath path) {
    for (int y = 0; y < h; ++y) {
        // The same flip read back: host row h − 1 − y becomes plane row y.
        const std::uint8_t* in = base + (h - 1 - y) * pitch;
        std::uint8_t* r = out.plane[0] + y * out.stride[0];
        std::uint8_t* g = out.plane[1] + y * out.stride[1];
        std::uint8_t* b = out.plane[2] + y * out.stride[2];
        for (int x = host_to_planes_wide(path, in, r, g, b, w); x < w; ++x) {
            b[x] = in[4 * x];
            g[x] = in[4 * x + 1];
            r[x] = in[4 * x + 2];
        }
    }
}

} // namespace vsb
