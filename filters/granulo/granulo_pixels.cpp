#include "granulo_pixels.h"

#include "allocate.h"
#include "granulo_pixels_kernel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace granulo {

namespace kernel {

// Asked in this file, which is not built for AVX2, so the question itself runs on any processor.
bool avx2_available() {
#if defined(GRANULO_AVX2_KERNEL)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace kernel

void add_pixel_noise_plain(const Frame& frame, const KindTables& tables, Random& random) {
    for (int y = 0; y < frame.h; ++y) {
        std::uint8_t* pixel = frame.row(y);
        for (int x = 0; x < frame.w; ++x, pixel += 4)
            add_offsets(pixel, draw_offsets(random, tables));
    }
}

#if defined(__SSE2__)

namespace {

using kernel::PairTables;

// Pair tables the front end fills (the kernels only read them).
struct PairStorage {
    double* yy;
    double* uu;
    double* vv;
    PairTables view() const { return {yy, uu, vv}; }
};

constexpr std::size_t kPairDoubles = 2 * kTableSize;

// Fills the pair layout; false when an entry is so large (or not a number) that a sum could
// leave the range in which truncation needs no cut, which only absurd white amounts reach.
bool prepare_pairs(const KindTables& t, const PairStorage& p) {
    constexpr double kSmall = 268435456.0; // 2^28: |sum| stays below 3.1 * 2^28 < 2^30
    bool small = true;
    for (int i = 0; i < kTableSize; ++i) {
        const double y = t.y[i], u = t.u[i], v = t.v[i];
        small = small && std::fabs(y) <= kSmall && std::fabs(u) <= kSmall && std::fabs(v) <= kSmall;
        p.yy[2 * i] = y;
        p.yy[2 * i + 1] = y;
        p.uu[2 * i] = 2.032 * u;
        p.uu[2 * i + 1] = -(0.395 * u);
        p.vv[2 * i] = -(0.581 * v);
        p.vv[2 * i + 1] = 1.14 * v;
    }
    return small;
}

inline __m128i mullo32(__m128i a, __m128i b) {
    __m128i even = _mm_mul_epu32(a, b);
    __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

constexpr RandomJump jump_of(int steps) {
    RandomJump j{1, 0};
    for (int k = 0; k < steps; ++k)
        j = {kRandomMultiplier * j.mul, kRandomMultiplier * j.add + kRandomIncrement};
    return j;
}

// The draws of one kind, twelve at a time: lane k of vector g holds the state after
// 4 g + k + 1 further draws, and one multiply-add moves every lane twelve draws on.
class DrawStream {
  public:
    explicit DrawStream(std::uint32_t state) : state_(state) {}

    // Byte offsets (index * 16) into pair tables of the next `count` draws.
    void fill(std::uint32_t* out, std::size_t count) {
        static constexpr RandomJump j1 = jump_of(1), j2 = jump_of(2), j3 = jump_of(3),
                                    j4 = jump_of(4), j5 = jump_of(5), j6 = jump_of(6),
                                    j7 = jump_of(7), j8 = jump_of(8), j9 = jump_of(9),
                                    j10 = jump_of(10), j11 = jump_of(11), j12 = jump_of(12);
        const __m128i base = _mm_set1_epi32(static_cast<int>(state_));
        auto lanes = [&](RandomJump a, RandomJump b, RandomJump c, RandomJump d) {
            __m128i mul = _mm_setr_epi32(static_cast<int>(a.mul), static_cast<int>(b.mul),
                                         static_cast<int>(c.mul), static_cast<int>(d.mul));
            __m128i add = _mm_setr_epi32(static_cast<int>(a.add), static_cast<int>(b.add),
                                         static_cast<int>(c.add), static_cast<int>(d.add));
            return _mm_add_epi32(mullo32(base, mul), add);
        };
        __m128i s0 = lanes(j1, j2, j3, j4);
        __m128i s1 = lanes(j5, j6, j7, j8);
        __m128i s2 = lanes(j9, j10, j11, j12);
        const __m128i mul12 = _mm_set1_epi32(static_cast<int>(j12.mul));
        const __m128i add12 = _mm_set1_epi32(static_cast<int>(j12.add));
        const __m128i mask = _mm_set1_epi32(kTableMask << 4);
        std::size_t i = 0;
        for (; i + 12 <= count; i += 12) {
            auto* o = reinterpret_cast<__m128i*>(out + i);
            _mm_storeu_si128(o, _mm_and_si128(_mm_srli_epi32(s0, 12), mask));
            _mm_storeu_si128(o + 1, _mm_and_si128(_mm_srli_epi32(s1, 12), mask));
            _mm_storeu_si128(o + 2, _mm_and_si128(_mm_srli_epi32(s2, 12), mask));
            s0 = _mm_add_epi32(mullo32(s0, mul12), add12);
            s1 = _mm_add_epi32(mullo32(s1, mul12), add12);
            s2 = _mm_add_epi32(mullo32(s2, mul12), add12);
        }
        Random rest{state_};
        rest.skip(i);
        for (; i < count; ++i)
            out[i] = static_cast<std::uint32_t>(rest.draw() & kTableMask) << 4;
        state_ = random_jump(count).apply(state_);
    }

  private:
    std::uint32_t state_;
};

inline __m128d load_pair(const double* table, std::uint32_t byte_offset) {
    return _mm_loadu_pd(
        reinterpret_cast<const double*>(reinterpret_cast<const char*>(table) + byte_offset));
}

// (blue, green, red, 0) of one sample.
inline __m128i sample_offsets(const PairTables& p, const std::uint32_t* idx) {
    const __m128d yy = load_pair(p.yy, idx[0]);
    const __m128d t = _mm_add_pd(yy, load_pair(p.uu, idx[1])); // blue, Y - 0.395 U
    const __m128d x = _mm_add_pd(_mm_shuffle_pd(t, yy, 1), load_pair(p.vv, idx[2])); // green, red
    const __m128i blue = _mm_and_si128(_mm_cvttpd_epi32(t), _mm_setr_epi32(-1, 0, 0, 0));
    return _mm_or_si128(blue, _mm_slli_si128(_mm_cvttpd_epi32(x), 4));
}

// Adds two pixels' offsets (16-bit lanes) to two unpacked pixels and clamps to 0..255.
inline __m128i add_clamped(__m128i pixels, __m128i offsets) {
    __m128i sum = _mm_adds_epi16(pixels, offsets);
    return _mm_min_epi16(_mm_max_epi16(sum, _mm_setzero_si128()), _mm_set1_epi16(255));
}

inline void add_kind4(__m128i& lo, __m128i& hi, const PairTables& p, const std::uint32_t* idx) {
    // Offsets beyond the 16-bit range saturate there, which clamps a byte just the same.
    lo = add_clamped(lo, _mm_packs_epi32(sample_offsets(p, idx), sample_offsets(p, idx + 3)));
    hi = add_clamped(hi, _mm_packs_epi32(sample_offsets(p, idx + 6), sample_offsets(p, idx + 9)));
}

template <bool kWhite, bool kPink>
void noise_rows(const Frame& frame, const PairTables& white, const PairTables& pink,
                DrawStream& white_draws, DrawStream& pink_draws, std::uint32_t* white_idx,
                std::uint32_t* pink_idx) {
    const std::size_t draws = 3 * static_cast<std::size_t>(frame.w);
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < frame.h; ++y) {
        if (kWhite) white_draws.fill(white_idx, draws);
        if (kPink) pink_draws.fill(pink_idx, draws);
        std::uint8_t* row = frame.row(y);
        int x = 0;
        for (; x + 4 <= frame.w; x += 4) {
            auto* at = reinterpret_cast<__m128i*>(row + 4 * x);
            const __m128i px = _mm_loadu_si128(at);
            __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
            if (kWhite) add_kind4(lo, hi, white, white_idx + 3 * x);
            if (kPink) add_kind4(lo, hi, pink, pink_idx + 3 * x);
            _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
        }
        for (; x < frame.w; ++x) {
            std::int32_t bytes;
            std::memcpy(&bytes, row + 4 * x, 4);
            __m128i px = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero);
            if (kWhite)
                px = add_clamped(px,
                                 _mm_packs_epi32(sample_offsets(white, white_idx + 3 * x), zero));
            if (kPink)
                px = add_clamped(px, _mm_packs_epi32(sample_offsets(pink, pink_idx + 3 * x), zero));
            bytes = _mm_cvtsi128_si32(_mm_packus_epi16(px, zero));
            std::memcpy(row + 4 * x, &bytes, 4);
        }
    }
}

} // namespace

namespace {

// Rows of the frame: the band a task works on.
Frame band_frame(const Frame& frame, vdf::Band band) {
    return {frame.row(band.first), frame.w, band.count, frame.pitch};
}

// Both kinds over one band, each from its state before the band's first draw. `indices` holds
// 2 * (3 w + 12) indices.
void noise_band(const Frame& band, const PairTables* white, std::uint32_t white_state,
                const PairTables* pink, std::uint32_t pink_state, std::uint32_t* indices,
                Kernel kernel) {
    if (kernel == Kernel::automatic && kernel::avx2_available()) {
        kernel::noise_rows_avx2(band.data, band.w, band.h, band.pitch, {white, white_state},
                                {pink, pink_state}, indices);
        return;
    }
    static const PairTables kNone{};
    DrawStream white_draws(white_state), pink_draws(pink_state);
    std::uint32_t* white_idx = indices;
    std::uint32_t* pink_idx = indices + 3 * static_cast<std::size_t>(band.w) + 12;
    if (white && pink)
        noise_rows<true, true>(band, *white, *pink, white_draws, pink_draws, white_idx, pink_idx);
    else if (white)
        noise_rows<true, false>(band, *white, kNone, white_draws, pink_draws, white_idx, pink_idx);
    else
        noise_rows<false, true>(band, kNone, *pink, white_draws, pink_draws, white_idx, pink_idx);
}

} // namespace

bool add_pixel_noise(const Frame& frame, const KindTables* white, const KindTables* pink,
                     Random& random, Kernel kernel, vdf::WorkerPool* pool) {
    if ((!white && !pink) || frame.w <= 0 || frame.h <= 0) return true;
    const int bands = vdf::band_count(pool, frame.h);
    // Indices for a row of each kind, with room for a four-pixel tail, for every band.
    const std::size_t indices = 2 * (3 * static_cast<std::size_t>(frame.w) + 12);
    const std::size_t bytes = 6 * kPairDoubles * sizeof(double) +
                              static_cast<std::size_t>(bands) * indices * sizeof(std::uint32_t);
    auto* scratch = static_cast<unsigned char*>(vdf::allocate_scratch(bytes));
    if (!scratch) return false;
    auto* doubles = reinterpret_cast<double*>(scratch);
    const PairStorage white_pairs{doubles, doubles + kPairDoubles, doubles + 2 * kPairDoubles};
    const PairStorage pink_pairs{doubles + 3 * kPairDoubles, doubles + 4 * kPairDoubles,
                                 doubles + 5 * kPairDoubles};
    auto* band_indices = reinterpret_cast<std::uint32_t*>(doubles + 6 * kPairDoubles);

    bool fast = true;
    if (white) fast = prepare_pairs(*white, white_pairs) && fast;
    if (pink) fast = prepare_pairs(*pink, pink_pairs) && fast;

    // Each kind starts at its own place in the sequence: pink after all of white's draws, and
    // each band of rows 3 w draws per row above it further on.
    const std::uint64_t per_row = 3 * static_cast<std::uint64_t>(frame.w);
    const std::uint64_t per_kind = per_row * static_cast<std::uint64_t>(frame.h);
    const std::uint32_t white_start = random.state;
    const std::uint32_t pink_start = white ? random_jump(per_kind).apply(white_start) : white_start;
    random.state = pink ? random_jump(per_kind).apply(pink_start) : pink_start;

    const PairTables white_view = white_pairs.view(), pink_view = pink_pairs.view();
    auto run_band = [&](int b) {
        const vdf::Band rows = vdf::band_of(frame.h, bands, b);
        const Frame band = band_frame(frame, rows);
        const RandomJump skip = random_jump(per_row * static_cast<std::uint64_t>(rows.first));
        if (!fast) {
            // Only absurd white amounts get here: the plain path, band by band.
            Random white_random{skip.apply(white_start)}, pink_random{skip.apply(pink_start)};
            if (white) add_pixel_noise_plain(band, *white, white_random);
            if (pink) add_pixel_noise_plain(band, *pink, pink_random);
            return;
        }
        noise_band(band, white ? &white_view : nullptr, skip.apply(white_start),
                   pink ? &pink_view : nullptr, skip.apply(pink_start),
                   band_indices + static_cast<std::size_t>(b) * indices, kernel);
    };
    vdf::run_tasks(pool, bands, run_band);
    vdf::release_scratch(scratch);
    return true;
}

#else

bool add_pixel_noise(const Frame& frame, const KindTables* white, const KindTables* pink,
                     Random& random, Kernel, vdf::WorkerPool*) {
    if (white) add_pixel_noise_plain(frame, *white, random);
    if (pink) add_pixel_noise_plain(frame, *pink, random);
    return true;
}

#endif

} // namespace granulo
