// Node statistics of the base stage: the mean and the spread of luma in the window around
// every node, as the node bytes.
#include "keenor_rows.h"
#include "keenor_wide.h"

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef __SSE2__
#include "keenor_phases.h"
#endif

namespace keenor {

namespace {

// Band end for the node bytes: above 255 gives 255, at or below 0 gives 0, else truncated.
std::uint8_t band_byte(double v) {
    return static_cast<std::uint8_t>(clamp_to_byte(v));
}

// The node bytes from a window's mean and its spread (the sum of count times squared
// deviation over the histogram's bins).
void store_node(const Geometry& g, const Buffers& b, std::size_t node, double mean,
                std::int64_t spread) {
    const int k = 2 * g.radius + 1;
    const double variance = static_cast<double>(spread) / (static_cast<double>(k) * k);
    const int s = static_cast<int>(std::sqrt(variance));
    b.node_mean[node] = static_cast<std::uint8_t>(static_cast<int>(mean));
    b.node_low[node] = band_byte(mean - 10.0 * s / k);
    b.node_high[node] = band_byte(mean + 10.0 * s / k);
}

// Window values straight from the plane and a pass over all 256 bins: the reference.
void node_statistics_plain(const Geometry& g, const Buffers& b, Rows nodes) {
    const int k = 2 * g.radius + 1;
    const double count = static_cast<double>(k) * k;
    std::int64_t histogram[256];
    for (int i = nodes.first; i < nodes.end(); ++i) {
        for (int j = 0; j < g.nx; ++j) {
            std::fill(histogram, histogram + 256, 0);
            std::int64_t sum = 0;
            const double* window =
                b.luma + static_cast<std::ptrdiff_t>(i) * g.step * g.padded_w + j * g.step;
            for (int wy = 0; wy < k; ++wy, window += g.padded_w) {
                for (int wx = 0; wx < k; ++wx) {
                    // luma holds only converted values and copies of them: 0..255.
                    const int bin = static_cast<int>(window[wx]) & 0xff;
                    ++histogram[bin];
                    sum += bin;
                }
            }
            const double mean = static_cast<double>(sum) / count;
            std::int64_t spread = 0; // integers: the order of the bins cannot change the sum
            for (int bin = 0; bin < 256; ++bin)
                spread += histogram[bin] * b.squares[static_cast<int>(bin - mean)];
            store_node(g, b, static_cast<std::size_t>(i) * g.nx + j, mean, spread);
        }
    }
}

#ifdef __SSE2__
// The spread of a window without its histogram. With `below` = trunc(mean), `above` the
// smallest whole number not below the mean and d = v - below for a window value v:
// trunc(v - mean) is d for v <= below and d - 1 for v > below when the mean is not whole (the
// mean is a fraction with denominator N, so the double quotient never moves past a whole
// number). The sum of count times squared deviation over the bins is the sum over the window's
// values, so
//   spread = sum of d^2 - [mean not whole] * sum over v > below of (2 d - 1),
// all in exact integers, from the window's sum, sum of squares and the count and sum of its
// values above `below`.
//
// Windows of eight neighbouring nodes (sixteen with AVX2) are taken at once: each band row is
// split into its `step` phases (columns step * q + r go to phase r at q), so the value at
// window column dx of node j lies at position j + dx / step of phase dx % step and eight
// nodes' values are eight neighbouring 16-bit entries. Window sums stay below 32768 up to a
// side of 9 (81 * 255).
class NodeRowStatistics {
  public:
    // Entries per group of nodes: eight for the two-lane forms, sixteen for AVX2.
    static constexpr int kLanes = 8, kWideLanes = 16;
    static constexpr int kMaxSide = 9;

    explicit NodeRowStatistics(const Geometry& g)
        : g_(g), k_(2 * g.radius + 1),
          length_((g.nx + kWideLanes - 1) / kWideLanes * kWideLanes + (k_ - 1) / g.step + 1),
          phases_(static_cast<std::size_t>(k_) * g.step * length_, 0),
          sums_(static_cast<std::size_t>(length_)), squares_(static_cast<std::size_t>(length_)),
          below_(static_cast<std::size_t>(length_)),
          above_count_(static_cast<std::size_t>(length_)),
          above_sum_(static_cast<std::size_t>(length_)), means_(static_cast<std::size_t>(length_)),
          spreads_(static_cast<std::size_t>(length_)) {}

    // Node row i from padded rows i * step to i * step + 2 * radius of luma.
    void run(const Buffers& b, int i) {
        split_band(b.luma, i * g_.step);
        place_window(i * g_.step);
        const double count = static_cast<double>(k_) * k_;
        if (avx2_)
            wide::window_sums_avx2(window(), g_.nx, sums_.data(), squares_.data());
        else
            window_sums();
        int j = avx2_ ? wide::window_means_avx2(sums_.data(), g_.nx, count, means_.data(),
                                                below_.data())
                      : 0;
        for (; j < g_.nx; ++j) {
            const double mean = static_cast<double>(sums_[static_cast<std::size_t>(j)]) / count;
            means_[static_cast<std::size_t>(j)] = mean;
            below_[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(static_cast<int>(mean));
        }
        if (avx2_)
            wide::counts_above_avx2(window(), g_.nx, below_.data(), above_count_.data(),
                                    above_sum_.data());
        else
            counts_above();
        const std::size_t first = static_cast<std::size_t>(i) * g_.nx;
        const int done = avx2_ ? wide::node_bytes_avx2(totals(), g_.nx, k_, b.node_mean + first,
                                                       b.node_low + first, b.node_high + first)
                               : 0;
        const std::int64_t n = static_cast<std::int64_t>(k_) * k_;
        for (j = done; j < g_.nx; ++j) {
            const std::size_t at = static_cast<std::size_t>(j);
            const std::int64_t below = below_[at], sum = sums_[at];
            std::int64_t spread = squares_[at] - 2 * below * sum + n * below * below;
            if (static_cast<double>(below) != means_[at]) {
                const std::int64_t above = above_count_[at];
                spread -= 2 * (above_sum_[at] - above * below) - above;
            }
            spreads_[at] = static_cast<std::int32_t>(spread); // at most 81 * 255^2
        }
        store_nodes(b, first, static_cast<std::size_t>(done));
    }

  private:
    // store_node for the row's nodes, two at a time, in the same order of operations.
    // From node `from` of the row on.
    void store_nodes(const Buffers& b, std::size_t first, std::size_t from) const {
        const double k = k_;
        const __m128d count = _mm_set1_pd(k * k), side = _mm_set1_pd(k);
        const std::size_t nodes = static_cast<std::size_t>(g_.nx);
        std::size_t j = from;
        for (; j + 2 <= nodes; j += 2) {
            const __m128d mean = _mm_loadu_pd(&means_[j]);
            const __m128d variance = _mm_div_pd(
                _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&spreads_[j]))),
                count);
            const __m128d s = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_sqrt_pd(variance)));
            const __m128d reach = _mm_div_pd(_mm_mul_pd(_mm_set1_pd(10.0), s), side);
            // clamp_to_byte on two lanes: maxpd gives 0 for a lane that is not a number
            auto band = [](__m128d v) {
                return _mm_cvttpd_epi32(
                    _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0)));
            };
            const __m128i means = _mm_cvttpd_epi32(mean);
            const __m128i lows = band(_mm_sub_pd(mean, reach));
            const __m128i highs = band(_mm_add_pd(mean, reach));
            alignas(16) std::int32_t values[3][4];
            _mm_store_si128(reinterpret_cast<__m128i*>(values[0]), means);
            _mm_store_si128(reinterpret_cast<__m128i*>(values[1]), lows);
            _mm_store_si128(reinterpret_cast<__m128i*>(values[2]), highs);
            for (std::size_t lane = 0; lane < 2; ++lane) {
                b.node_mean[first + j + lane] = static_cast<std::uint8_t>(values[0][lane]);
                b.node_low[first + j + lane] = static_cast<std::uint8_t>(values[1][lane]);
                b.node_high[first + j + lane] = static_cast<std::uint8_t>(values[2][lane]);
            }
        }
        for (; j < nodes; ++j)
            store_node(g_, b, first + j, means_[j], spreads_[j]);
    }

  private:
    // Where window value (wy, dx) of node 0 lies in the phases, for wy and dx in order, with the
    // band from plane row `first`.
    void place_window(int first) {
        std::size_t* at = offsets_.data();
        for (int wy = 0; wy < k_; ++wy)
            for (int dx = 0; dx < k_; ++dx)
                *at++ = (static_cast<std::size_t>(slot(first + wy)) * g_.step +
                         static_cast<std::size_t>(dx % g_.step)) *
                            length_ +
                        static_cast<std::size_t>(dx / g_.step);
    }

    // The phases of plane row `row`: the band's rows lie in a ring of k slots, so the rows
    // shared by neighbouring node rows are split once.
    int slot(int row) const { return row % k_; }

    // Bins (truncated luma, low 8 bits) of the band of plane rows from `first` into their
    // phases; rows the band before split are still in their slots.
    void split_band(const double* luma, int first) {
        const std::size_t pw = static_cast<std::size_t>(g_.padded_w);
        for (int wy = 0; wy < k_; ++wy) {
            const int r = first + wy;
            if (split_first_ >= 0 && r >= split_first_ && r < split_first_ + k_) continue;
            const double* row = luma + static_cast<std::size_t>(r) * pw;
            std::int16_t* out =
                phases_.data() + static_cast<std::size_t>(slot(r)) * g_.step * length_;
            std::size_t q = 0;
            if (g_.step == 4 && avx2_) {
                const std::size_t groups = pw / 32; // as many as the loop below takes
                wide::split_32_avx2(row, out, static_cast<std::size_t>(length_), groups);
                q = 8 * groups;
            } else if (g_.step == 4) {
                for (; 4 * q + 32 <= pw; q += 8)
                    split_32(row + 4 * q, out + q);
            }
            for (std::size_t x = q * g_.step; x < pw; ++x)
                out[x % g_.step * length_ + x / g_.step] = bin(row[x]);
        }
        split_first_ = first;
    }

    static std::int16_t bin(double v) {
        return static_cast<std::int16_t>(static_cast<int>(v) & 0xff);
    }

    // 32 values, eight whole cells of step 4, into 8 entries of each of the four phases.
    void split_32(const double* values, std::int16_t* out) const {
        __m128i v[4]; // 16-bit bins, phases 0 to 3 of two cells each
        for (int k = 0; k < 4; ++k) {
            __m128i half[2];
            for (int h = 0; h < 2; ++h) {
                const double* at = values + 8 * k + 4 * h;
                const __m128i pair = _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_loadu_pd(at)),
                                                        _mm_cvttpd_epi32(_mm_loadu_pd(at + 2)));
                half[h] = _mm_and_si128(pair, _mm_set1_epi32(0xff));
            }
            v[k] = _mm_packs_epi32(half[0], half[1]);
        }
        store_phases(v, out, static_cast<std::size_t>(length_));
    }

    void window_sums() {
        const __m128i zero = _mm_setzero_si128();
        for (int j = 0; j < g_.nx; j += kLanes) {
            __m128i sum = zero, squares_low = zero, squares_high = zero;
            const std::int16_t* nodes = phases_.data() + j;
            for (const std::size_t offset : offsets_) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nodes + offset));
                sum = _mm_add_epi16(sum, v);
                const __m128i low = _mm_unpacklo_epi16(v, zero);
                const __m128i high = _mm_unpackhi_epi16(v, zero);
                squares_low = _mm_add_epi32(squares_low, _mm_madd_epi16(low, low));
                squares_high = _mm_add_epi32(squares_high, _mm_madd_epi16(high, high));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums_.data() + j), sum);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(squares_.data() + j), squares_low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(squares_.data() + j + 4), squares_high);
        }
    }

    void counts_above() {
        for (int j = 0; j < g_.nx; j += kLanes) {
            const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&below_[j]));
            __m128i count = _mm_setzero_si128(), sum = _mm_setzero_si128();
            const std::int16_t* nodes = phases_.data() + j;
            for (const std::size_t offset : offsets_) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nodes + offset));
                const __m128i is_above = _mm_cmpgt_epi16(v, below);
                count = _mm_sub_epi16(count, is_above);
                sum = _mm_add_epi16(sum, _mm_and_si128(v, is_above));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&above_count_[j]), count);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&above_sum_[j]), sum);
        }
    }

    wide::WindowTotals totals() const {
        return {sums_.data(),  squares_.data(),     means_.data(),
                below_.data(), above_count_.data(), above_sum_.data()};
    }

    wide::Window window() const {
        return {phases_.data(), offsets_.data(), static_cast<int>(offsets_.size())};
    }

    const Geometry& g_;
    const bool avx2_ = wide::avx2();
    const int k_;
    const int length_; // entries per phase: the nodes rounded up to whole lanes, and the reach
    std::vector<std::int16_t> phases_;
    std::vector<std::size_t> offsets_ = std::vector<std::size_t>(static_cast<std::size_t>(k_) * k_);
    int split_first_ = -1; // the first plane row of the band split last, -1 before the first
    std::vector<std::int16_t> sums_;
    std::vector<std::int32_t> squares_;
    std::vector<std::int16_t> below_, above_count_, above_sum_;
    std::vector<double> means_;
    std::vector<std::int32_t> spreads_;
};
#endif

// The same node bytes as the plain statistics. A step wider than the plane (a frame one pixel
// across) would make the phases far larger than the plane: such grids, and windows too wide
// for 16-bit sums, take the plain statistics.
void node_statistics_fast(const Geometry& g, const Buffers& b, Rows nodes) {
#ifdef __SSE2__
    if (2 * g.radius + 1 <= NodeRowStatistics::kMaxSide && g.step <= g.padded_w) {
        NodeRowStatistics rows(g);
        for (int i = nodes.first; i < nodes.end(); ++i)
            rows.run(b, i);
        return;
    }
#endif
    node_statistics_plain(g, b, nodes);
}

} // namespace

void node_statistics(const Geometry& g, const Buffers& b, Kernels kernels) {
    node_statistics(g, b, kernels, node_rows(g));
}

void node_statistics(const Geometry& g, const Buffers& b, Kernels kernels, Rows nodes) {
    if (kernels == Kernels::fast)
        node_statistics_fast(g, b, nodes);
    else
        node_statistics_plain(g, b, nodes);
}

} // namespace keenor
