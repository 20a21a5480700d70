// Pixels into planes and back: the colour conversions and the gray picture of the area map.
#include "keenor_rows.h"
#include "keenor_wide.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keenor {

namespace {

// The colour differences of one pixel: each integer sum is formed first and then scaled.
double chroma_u(const std::uint8_t* px) {
    return (-169 * px[2] - 331 * px[1] + 500 * px[0]) * 0.001;
}
double chroma_v(const std::uint8_t* px) {
    return (500 * px[2] - 419 * px[1] - 81 * px[0]) * 0.001;
}

#ifdef __SSE2__
// The weights of two pixels' bytes (blue, green, red, fourth) for luma and the colour
// differences.
__m128i luma_weights() {
    return _mm_setr_epi16(114, 587, 299, 0, 114, 587, 299, 0);
}
__m128i u_weights() {
    return _mm_setr_epi16(500, -331, -169, 0, 500, -331, -169, 0);
}
__m128i v_weights() {
    return _mm_setr_epi16(-81, -419, 500, 0, -81, -419, 500, 0);
}

// The integer sums of two pixels whose bytes (blue, green, red, fourth) were widened to 16
// bits, for the weights (blue, green, red, 0): exact 32-bit sums, then scaled by 0.001.
__m128d weighted_pair(__m128i pixels, __m128i weights) {
    const __m128i pairs = _mm_madd_epi16(pixels, weights);
    const __m128i sums = _mm_add_epi32(pairs, _mm_srli_epi64(pairs, 32));
    return _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 3, 2, 0))),
                      _mm_set1_pd(0.001));
}
#endif

} // namespace

void convert_colours(const Geometry& g, const std::uint8_t* src, std::ptrdiff_t pitch,
                     const Buffers& b, Kernels kernels, bool fill_sharp) {
    convert_colours(g, src, pitch, b, kernels, fill_sharp, true, frame_rows(g));
}

void convert_colours(const Geometry& g, const std::uint8_t* src, std::ptrdiff_t pitch,
                     const Buffers& b, Kernels kernels, bool fill_sharp, bool fill_chroma,
                     Rows frame) {
    for (int y = frame.first; y < frame.end(); ++y) {
        const std::uint8_t* p = src + y * pitch;
        const std::ptrdiff_t row = g.at(0, y);
        int x = 0;
#ifdef __SSE2__
        if (kernels == Kernels::fast) {
            const __m128i luma_w = luma_weights(), u_w = u_weights(), v_w = v_weights();
            // The row's pointers in locals: stores through intrinsics may alias anything,
            // so the compiler would read them from the buffers again at every store.
            double* const luma_out = b.luma + row;
            double* const sharp_out = fill_sharp ? b.sharp_luma + row : nullptr;
            double* const u_out = fill_chroma ? b.chroma_u + row : nullptr;
            double* const v_out = fill_chroma ? b.chroma_v + row : nullptr;
            const int w = g.w;
            if (wide::avx2()) x = wide::colour_row_avx2(p, w, luma_out, sharp_out, u_out, v_out);
            for (; x + 1 < w; x += 2) {
                const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * x));
                const __m128i wide = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
                const __m128d luma = weighted_pair(wide, luma_w);
                _mm_storeu_pd(luma_out + x, luma);
                if (sharp_out) _mm_storeu_pd(sharp_out + x, luma);
                if (u_out) {
                    _mm_storeu_pd(u_out + x, weighted_pair(wide, u_w));
                    _mm_storeu_pd(v_out + x, weighted_pair(wide, v_w));
                }
            }
        }
#endif
        for (; x < g.w; ++x) {
            const std::uint8_t* px = p + 4 * x;
            const int blue = px[0], green = px[1], red = px[2];
            // Each integer sum is formed first and then scaled.
            const double luma = (299 * red + 587 * green + 114 * blue) * 0.001;
            b.luma[row + x] = luma;
            if (fill_sharp) b.sharp_luma[row + x] = luma;
            if (fill_chroma) {
                b.chroma_u[row + x] = chroma_u(px);
                b.chroma_v[row + x] = chroma_v(px);
            }
        }
    }
}

namespace {

constexpr double kRedFromV = 1.4016868, kRedFromU = 0.0009267;
constexpr double kGreenFromU = 0.3436954, kGreenFromV = 0.714169;
constexpr double kBlueFromU = 1.7721604, kBlueFromV = 0.0009902;

void output_pixel(double luma, double u, double v, std::uint8_t* p) {
    const double red = luma + kRedFromV * v - kRedFromU * u;
    const double green = luma - kGreenFromU * u - kGreenFromV * v;
    const double blue = luma + kBlueFromU * u + kBlueFromV * v;
    p[0] = static_cast<std::uint8_t>(clamp_to_byte(blue));
    p[1] = static_cast<std::uint8_t>(clamp_to_byte(green));
    p[2] = static_cast<std::uint8_t>(clamp_to_byte(red));
    p[3] = 0;
}

#ifdef __SSE2__
// clamp_to_byte on two lanes: max with 0 first (a lane that is not a number gives 0, as
// maxpd returns its second operand then), then min with 255, then truncation.
__m128i clamp_pair(__m128d v) {
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0)));
}

// output_pixel on two pixels: their eight bytes in the low half.
__m128i output_pair(__m128d l, __m128d u, __m128d v) {
    const __m128d red = _mm_sub_pd(_mm_add_pd(l, _mm_mul_pd(_mm_set1_pd(kRedFromV), v)),
                                   _mm_mul_pd(_mm_set1_pd(kRedFromU), u));
    const __m128d green = _mm_sub_pd(_mm_sub_pd(l, _mm_mul_pd(_mm_set1_pd(kGreenFromU), u)),
                                     _mm_mul_pd(_mm_set1_pd(kGreenFromV), v));
    const __m128d blue = _mm_add_pd(_mm_add_pd(l, _mm_mul_pd(_mm_set1_pd(kBlueFromU), u)),
                                    _mm_mul_pd(_mm_set1_pd(kBlueFromV), v));
    return _mm_or_si128(clamp_pair(blue), _mm_or_si128(_mm_slli_epi32(clamp_pair(green), 8),
                                                       _mm_slli_epi32(clamp_pair(red), 16)));
}
#endif

} // namespace

void output_conversion(const Geometry& g, const Buffers& b, std::uint8_t* dst, std::ptrdiff_t pitch,
                       Kernels kernels) {
    output_conversion(g, b, dst, pitch, kernels, frame_rows(g));
}

void output_conversion(const Geometry& g, const Buffers& b, std::uint8_t* dst, std::ptrdiff_t pitch,
                       Kernels kernels, Rows frame) {
    for (int y = frame.first; y < frame.end(); ++y) {
        std::uint8_t* p = dst + y * pitch;
        const std::ptrdiff_t row = g.at(0, y);
        const double* luma = b.sharp_luma + row;
        const double* cu = b.chroma_u + row;
        const double* cv = b.chroma_v + row;
        int x = 0;
#ifdef __SSE2__
        if (kernels == Kernels::fast) {
            const int w = g.w; // in a local: the stores below may alias anything
            for (; x + 1 < w; x += 2) {
                const __m128d l = _mm_loadu_pd(luma + x), u = _mm_loadu_pd(cu + x),
                              v = _mm_loadu_pd(cv + x);
                const __m128i pixels = output_pair(l, u, v);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 4 * x), pixels);
            }
        }
#endif
        for (; x < g.w; ++x)
            output_pixel(luma[x], cu[x], cv[x], p + 4 * x);
    }
}

// The colour differences come from the source again, by the arithmetic of convert_colours:
// the values it would have stored. Each pixel pair is read before its bytes are written, so
// the source may be the destination.
void output_from_source(const Geometry& g, const double* sharp, std::ptrdiff_t sharp_stride,
                        const std::uint8_t* src, std::ptrdiff_t src_pitch, std::uint8_t* dst,
                        std::ptrdiff_t dst_pitch, Rows frame) {
    const bool avx2 = wide::avx2();
    const wide::OutputWeights weights{kRedFromV,   kRedFromU,  kGreenFromU,
                                      kGreenFromV, kBlueFromU, kBlueFromV};
    for (int k = 0; k < frame.count; ++k) {
        const double* luma = sharp + k * sharp_stride;
        const std::uint8_t* in = src + (frame.first + k) * src_pitch;
        std::uint8_t* out = dst + (frame.first + k) * dst_pitch;
        int x = avx2 ? wide::output_row_avx2(luma, in, out, g.w, weights) : 0;
#ifdef __SSE2__
        const int w = g.w; // in a local: the stores below may alias anything
        const __m128i u_w = u_weights(), v_w = v_weights();
        for (; x + 1 < w; x += 2) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * x));
            const __m128i wide = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
            const __m128i pixels = output_pair(_mm_loadu_pd(luma + x), weighted_pair(wide, u_w),
                                               weighted_pair(wide, v_w));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), pixels);
        }
#endif
        for (; x < g.w; ++x) {
            const double u = chroma_u(in + 4 * x), v = chroma_v(in + 4 * x);
            output_pixel(luma[x], u, v, out + 4 * x);
        }
    }
}

void show_area_map(const Geometry& g, const Buffers& b, std::uint8_t* dst, std::ptrdiff_t pitch) {
    show_area_map(g, b, dst, pitch, frame_rows(g));
}

void show_area_map(const Geometry& g, const Buffers& b, std::uint8_t* dst, std::ptrdiff_t pitch,
                   Rows frame) {
    for (int y = frame.first; y < frame.end(); ++y) {
        std::uint8_t* p = dst + y * pitch;
        const std::ptrdiff_t row = g.at(0, y);
        for (int x = 0; x < g.w; ++x, p += 4) {
            const double e = b.area_map[row + x];
            int gray = 0;
            // A value of 4 or less is an entry no map block reached (see sharpen_pixels): it
            // means no additional sharpening and shows black like every other such entry.
            if (e < 14.5 && e > 4.0) {
                // Map values stay well inside 64 bits; the low 8 bits are kept.
                const double level = (15.0 - e) * 240.0 * (1.0 / 15.0);
                gray = static_cast<int>(static_cast<std::int64_t>(level) & 0xff);
            }
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(gray);
            p[3] = 0;
        }
    }
}

} // namespace keenor
