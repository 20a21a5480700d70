// The area map of the additional stage: every 2 × 2 block rated by the luma energy around it.
#include "keenor_area_rows.h"
#include "keenor_rows.h"
#include "keenor_wide.h"

#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keenor {

namespace {

double map_value(std::int64_t energy, int strength, int pixel_threshold) {
    const std::int64_t t = pixel_threshold;
    // With a threshold of 0 or less every energy reaches 2T: no division by it happens.
    if (energy >= 2 * t) return 15.0;
    const std::int64_t distance = t > energy ? t - energy : energy - t;
    return static_cast<double>(distance) / static_cast<double>(t) * (15.0 - strength) + strength;
}

// The block's value from its 16 truncated window values, row after row.
double block_value(const std::int64_t* v, const std::int32_t* squares, int strength,
                   int threshold) {
    std::int64_t sum = 0;
    for (int k = 0; k < 16; ++k)
        sum += v[k];
    const std::int64_t mu = sum >> 4; // arithmetic: rounds towards minus infinity
    std::int64_t energy = 0;
    for (int k = 0; k < 16; ++k) {
        const std::int64_t d = v[k] - mu;
        // Deviations beyond the table arise only on far out-of-range sharpened luma; their
        // plain square is used.
        energy += (d >= -kSquareReach && d <= kSquareReach) ? squares[d] : d * d;
    }
    return map_value(energy, strength, threshold);
}

void write_centre(const Geometry& g, const Buffers& b, int a, int c, double e) {
    const std::ptrdiff_t pw = g.padded_w;
    double* centre = b.area_map + (2 * a + 1) * pw + 2 * c + 1;
    centre[0] = centre[1] = centre[pw] = centre[pw + 1] = e;
}

// Measured values are luma or sharpened luma: far inside 64 bits.
std::int64_t truncated(double v) {
    return static_cast<std::int64_t>(v);
}

} // namespace

double block_map_value(std::int64_t energy, int strength, int pixel_threshold) {
    return map_value(energy, strength, pixel_threshold);
}

namespace {

// The values the fast measurement takes: wide enough for the overshoot of strong corrections.
constexpr double kBinLow = -2048.0, kBinHigh = 2047.0;

// `count` values of the measured plane as 16-bit integers: each value kept within
// kBinLow..kBinHigh (a value that is not a number gives kBinLow) and truncated. False when any
// value had to be kept.
bool convert_to_bins(const double* values, std::size_t count, std::int16_t* out) {
    bool ok = true;
    std::size_t n = wide::avx2() ? wide::bins_avx2(values, count, kBinLow, kBinHigh, out, ok) : 0;
#ifdef __SSE2__
    __m128d same = _mm_castsi128_pd(_mm_set1_epi32(-1));
    const __m128d bottom = _mm_set1_pd(kBinLow), top = _mm_set1_pd(kBinHigh);
    for (; n + 8 <= count; n += 8) {
        __m128i ints[2];
        for (int h = 0; h < 2; ++h) {
            __m128i part[2];
            for (int q = 0; q < 2; ++q) {
                const __m128d value = _mm_loadu_pd(values + n + 4 * h + 2 * q);
                // maxpd gives its second operand for a value that is not a number
                const __m128d kept = _mm_min_pd(_mm_max_pd(value, bottom), top);
                same = _mm_and_pd(same, _mm_cmpeq_pd(kept, value));
                part[q] = _mm_cvttpd_epi32(kept);
            }
            ints[h] = _mm_unpacklo_epi64(part[0], part[1]);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_packs_epi32(ints[0], ints[1]));
    }
    ok = ok && _mm_movemask_pd(same) == 3;
#endif
    for (; n < count; ++n) {
        const double value = values[n];
        const double kept = value > kBinLow ? (value < kBinHigh ? value : kBinHigh) : kBinLow;
        ok &= kept == value;
        out[n] = static_cast<std::int16_t>(kept);
    }
    return ok;
}

// Per pair of columns 2m and 2m + 1 of a block row (four plane rows of values within
// kBinLow..kBinHigh): the sum of its eight values and the sum of their squares. Four values sum
// to at most 8192 in magnitude (16 bits); a square is at most 2^22, eight of them 2^25.
void column_pair_sums(const std::int16_t* const rows[4], std::size_t pairs, std::int32_t* sums,
                      std::int32_t* squares) {
    std::size_t m = 0;
#ifdef __SSE2__
    // Even and odd 32-bit entries of two registers, added: four pair sums.
    auto add_pairs = [](__m128i low, __m128i high) {
        const __m128 l = _mm_castsi128_ps(low), h = _mm_castsi128_ps(high);
        return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0))),
                             _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1))));
    };
    for (; m + 4 <= pairs; m += 4) {
        __m128i v[4];
        for (int r = 0; r < 4; ++r)
            v[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + 2 * m));
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(v[0], v[1]), _mm_add_epi16(v[2], v[3]));
        const __m128i a_lo = _mm_unpacklo_epi16(v[0], v[1]), a_hi = _mm_unpackhi_epi16(v[0], v[1]);
        const __m128i b_lo = _mm_unpacklo_epi16(v[2], v[3]), b_hi = _mm_unpackhi_epi16(v[2], v[3]);
        // The 16-bit sums widened with their signs.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + m),
                         add_pairs(_mm_srai_epi32(_mm_unpacklo_epi16(sum, sum), 16),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(sum, sum), 16)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(squares + m),
            add_pairs(_mm_add_epi32(_mm_madd_epi16(a_lo, a_lo), _mm_madd_epi16(b_lo, b_lo)),
                      _mm_add_epi32(_mm_madd_epi16(a_hi, a_hi), _mm_madd_epi16(b_hi, b_hi))));
    }
#endif
    for (; m < pairs; ++m) {
        sums[m] = 0;
        squares[m] = 0;
        for (std::size_t x = 2 * m; x < 2 * m + 2; ++x) {
            for (int r = 0; r < 4; ++r) {
                sums[m] += rows[r][x];
                squares[m] += rows[r][x] * rows[r][x];
            }
        }
    }
}

#ifdef __SSE2__
// map_value of two blocks from their window sums and sums of squares. The energy
// Q - 2 mu S + 16 mu^2 is formed in doubles: every term is a whole number far below 2^53, so
// it is exact and equals the integer energy.
__m128d map_pair(__m128i sum, __m128i squares, int strength, int pixel_threshold) {
    const __m128d s = _mm_cvtepi32_pd(sum), q = _mm_cvtepi32_pd(squares);
    const __m128d mu = _mm_cvtepi32_pd(_mm_srai_epi32(sum, 4));
    const __m128d energy =
        _mm_add_pd(_mm_sub_pd(q, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), mu), s)),
                   _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(16.0), mu), mu));
    const __m128d t = _mm_set1_pd(pixel_threshold);
    const __m128d far = _mm_cmpge_pd(energy, _mm_set1_pd(2.0 * pixel_threshold));
    // |T - E| / T * (15 - St) + St; lanes that reach 2T (all of them when T <= 0) take 15.
    const __m128d distance = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(t, energy));
    const __m128d near = _mm_add_pd(
        _mm_mul_pd(_mm_div_pd(distance, t), _mm_set1_pd(15.0 - strength)), _mm_set1_pd(strength));
    return _mm_or_pd(_mm_and_pd(far, _mm_set1_pd(15.0)), _mm_andnot_pd(far, near));
}
#endif

} // namespace

AreaRows::AreaRows(const Geometry& g, const std::int32_t* squares, int strength,
                   int pixel_threshold)
    : pw_(static_cast<std::size_t>(g.padded_w)), squares_(squares), strength_(strength),
      threshold_(pixel_threshold), blocks_x_((g.padded_w - 2) / 2), blocks_y_((g.padded_h - 2) / 2),
      bins_(4 * pw_), pair_sum_(static_cast<std::size_t>(blocks_x_ > 0 ? blocks_x_ : 0) + 1),
      pair_squares_(pair_sum_.size()) {}

bool AreaRows::convert(int slot, const double* first, const double* second) {
    std::int16_t* out = bins_.data() + static_cast<std::size_t>(slot) * 2 * pw_;
    const bool first_fits = convert_to_bins(first, pw_, out);
    return convert_to_bins(second, pw_, out + pw_) && first_fits;
}

void AreaRows::rate_plainly(const double* const rows[4], double* values) const {
    std::int64_t v[16];
    for (int c = 0; c < blocks_x_; ++c) {
        for (int k = 0; k < 16; ++k)
            v[k] = truncated(rows[k >> 2][2 * c + (k & 3)]);
        values[c] = block_value(v, squares_, strength_, threshold_);
    }
}

// The plane values as 16-bit bins, each converted once: the bottom rows of one block row are
// the top rows of the next. Per pair of columns: the sum S of its eight window values and the
// sum Q of their squares; per block the same over its two pairs. A block's energy, the sum of
// (v - mu)^2 over its 16 values, is then Q - 2 mu S + 16 mu^2: the number the plain rule adds up
// value by value, as the table and the plain square both give d^2. Values within
// kBinLow..kBinHigh: |S| <= 32768, Q <= 2^26 and |mu| <= 2048, so every term and the energy
// (at most 16 * 4095^2) lie inside 32 bits. Block rows that meet a value outside that range
// (possible only on sharpened luma) are rated by the plain rule instead.
void AreaRows::rate(int a, const double* const rows[4], double* values) {
    const int top = a % 2, bottom = (a + 1) % 2;
    if (a != next_ || a == 0) fits_[top] = convert(top, rows[0], rows[1]);
    fits_[bottom] = convert(bottom, rows[2], rows[3]);
    next_ = a + 1;
    if (!fits_[top] || !fits_[bottom]) {
        rate_plainly(rows, values);
        return;
    }
    const std::int16_t* top_bins = bins_.data() + static_cast<std::size_t>(top) * 2 * pw_;
    const std::int16_t* bottom_bins = bins_.data() + static_cast<std::size_t>(bottom) * 2 * pw_;
    const std::int16_t* const bins[4] = {top_bins, top_bins + pw_, bottom_bins, bottom_bins + pw_};
    const int blocks = blocks_x_;
    std::int32_t* const sums = pair_sum_.data();
    std::int32_t* const squares = pair_squares_.data();
    column_pair_sums(bins, pair_sum_.size(), sums, squares);
    // Block c covers column pairs c and c + 1.
    int c = 0;
#ifdef __SSE2__
    for (; c + 1 < blocks; c += 2) {
        auto two = [](const std::int32_t* p) {
            return _mm_add_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 1)));
        };
        _mm_storeu_pd(values + c, map_pair(two(sums + c), two(squares + c), strength_, threshold_));
    }
#endif
    for (; c < blocks; ++c) {
        const std::int32_t sum = sums[c] + sums[c + 1];
        const std::int32_t square_sum = squares[c] + squares[c + 1];
        const std::int32_t mu = sum >> 4;
        values[c] = map_value(square_sum - 2 * mu * sum + 16 * mu * mu, strength_, threshold_);
    }
}

Rows block_rows(const Geometry& g) {
    return {0, (g.padded_h - 2) / 2};
}

void measure_areas(const Geometry& g, const Buffers& b, const double* measured, int strength,
                   int pixel_threshold, Kernels kernels) {
    measure_areas(g, b, measured, strength, pixel_threshold, kernels, block_rows(g));
}

// Blocks of 2 x 2 over the padded plane, each rated by its 4 x 4 window, written to the 2 x 2
// centre of the window.
void measure_areas(const Geometry& g, const Buffers& b, const double* measured, int strength,
                   int pixel_threshold, Kernels kernels, Rows blocks) {
    const std::size_t pw = static_cast<std::size_t>(g.padded_w);
    if (kernels == Kernels::plain) {
        const int blocks_x = (g.padded_w - 2) / 2;
        std::int64_t v[16];
        for (int a = blocks.first; a < blocks.end(); ++a) {
            for (int c = 0; c < blocks_x; ++c) {
                const double* window = measured + 2 * a * pw + 2 * c;
                for (int k = 0; k < 16; ++k)
                    v[k] = truncated(window[(k >> 2) * pw + (k & 3)]);
                write_centre(g, b, a, c, block_value(v, b.squares, strength, pixel_threshold));
            }
        }
        return;
    }
    AreaRows areas(g, b.squares, strength, pixel_threshold);
    std::vector<double> values(static_cast<std::size_t>(areas.blocks_x()) + 1);
    for (int a = blocks.first; a < blocks.end(); ++a) {
        const double* first = measured + 2 * static_cast<std::size_t>(a) * pw;
        const double* const rows[4] = {first, first + pw, first + 2 * pw, first + 3 * pw};
        areas.rate(a, rows, values.data());
        double* upper = b.area_map + (2 * a + 1) * pw + 1;
        double* lower = upper + pw;
        for (std::size_t c = 0; c < static_cast<std::size_t>(areas.blocks_x()); ++c)
            upper[2 * c] = upper[2 * c + 1] = lower[2 * c] = lower[2 * c + 1] = values[c];
    }
}

} // namespace keenor
