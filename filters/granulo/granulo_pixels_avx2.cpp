// The wide pixel noise kernel (built with AVX2 in every x86 build; see CMakeLists.txt). Exactly
// the bytes of the plain path: the same draws, the same double sums, the same truncations and
// clamps, only more of them per instruction.
#include "granulo_pixels_kernel.h"

#if defined(GRANULO_AVX2_KERNEL)
#include <immintrin.h>
#include <cstring>
#endif

namespace granulo::kernel {

#if defined(GRANULO_AVX2_KERNEL)

namespace {

constexpr std::uint32_t kIndexBytes = 4095u << 4;

// Byte offsets (index * 16) of the next `count` draws after `state`: four vectors of eight
// lanes, lane k of vector g holding the state 8 g + k + 1 draws on, each moved 32 draws on
// per round (four independent multiplies keep the multiplier busy).
void fill_draws(std::uint32_t state, std::uint32_t* out, std::size_t count, const RandomJump* lane,
                RandomJump step32) {
    __m256i s[4];
    for (int g = 0; g < 4; ++g) {
        alignas(32) std::uint32_t lanes[8];
        for (int k = 0; k < 8; ++k)
            lanes[k] = lane[8 * g + k].mul * state + lane[8 * g + k].add;
        s[g] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    }
    const __m256i mul = _mm256_set1_epi32(static_cast<int>(step32.mul));
    const __m256i add = _mm256_set1_epi32(static_cast<int>(step32.add));
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(kIndexBytes));
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        for (int g = 0; g < 4; ++g) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8 * g),
                                _mm256_and_si256(_mm256_srli_epi32(s[g], 12), mask));
            s[g] = _mm256_add_epi32(_mm256_mullo_epi32(s[g], mul), add);
        }
    }
    if (i < count) {
        alignas(32) std::uint32_t rest[32];
        for (int g = 0; g < 4; ++g)
            _mm256_store_si256(reinterpret_cast<__m256i*>(rest + 8 * g),
                               _mm256_and_si256(_mm256_srli_epi32(s[g], 12), mask));
        for (std::size_t k = 0; i < count; ++i, ++k)
            out[i] = rest[k];
    }
}

inline __m256d load_two(const double* table, std::uint32_t a, std::uint32_t b) {
    const char* base = reinterpret_cast<const char*>(table);
    return _mm256_insertf128_pd(
        _mm256_castpd128_pd256(_mm_loadu_pd(reinterpret_cast<const double*>(base + a))),
        _mm_loadu_pd(reinterpret_cast<const double*>(base + b)), 1);
}

// (blue, green, red, 0) of two samples as eight 16-bit lanes (saturated, which clamps a byte
// just the same).
inline __m128i two_samples(const PairTables& p, const std::uint32_t* idx) {
    const __m256d yy = load_two(p.yy, idx[0], idx[3]);
    const __m256d t = _mm256_add_pd(yy, load_two(p.uu, idx[1], idx[4])); // blue, Y - 0.395 U
    const __m256d x =
        _mm256_add_pd(_mm256_shuffle_pd(t, yy, 5), load_two(p.vv, idx[2], idx[5])); // green, red
    const __m128i words = _mm_packs_epi32(_mm256_cvttpd_epi32(t), _mm256_cvttpd_epi32(x));
    // words: bA, -, bB, -, gA, rA, gB, rB
    const __m128i order = _mm_setr_epi8(0, 1, 8, 9, 10, 11, -1, -1, 4, 5, 12, 13, 14, 15, -1, -1);
    return _mm_shuffle_epi8(words, order);
}

inline __m128i add_clamped(__m128i pixels, __m128i offsets) {
    const __m128i sum = _mm_adds_epi16(pixels, offsets);
    return _mm_min_epi16(_mm_max_epi16(sum, _mm_setzero_si128()), _mm_set1_epi16(255));
}

inline void four_pixels(std::uint8_t* at, const PairTables* white, const std::uint32_t* wi,
                        const PairTables* pink, const std::uint32_t* pi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
    if (white) {
        lo = add_clamped(lo, two_samples(*white, wi));
        hi = add_clamped(hi, two_samples(*white, wi + 6));
    }
    if (pink) {
        lo = add_clamped(lo, two_samples(*pink, pi));
        hi = add_clamped(hi, two_samples(*pink, pi + 6));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(lo, hi));
}

} // namespace

void noise_rows_avx2(std::uint8_t* data, int w, int h, std::ptrdiff_t pitch, KindDraws white,
                     KindDraws pink, std::uint32_t* scratch) {
    RandomJump lane[32];
    RandomJump j{1, 0};
    for (int k = 0; k < 32; ++k) {
        j = {kRandomMultiplier * j.mul, kRandomMultiplier * j.add + kRandomIncrement};
        lane[k] = j;
    }
    // Rows are worked in pieces of at most kPiece pixels, so both kinds' indices stay in the
    // first-level cache between being drawn and being used.
    constexpr int kPiece = 256;
    const int piece = w < kPiece ? w : kPiece;
    const std::size_t padded = 3 * static_cast<std::size_t>(piece) + 12;
    std::uint32_t* wi = scratch;
    std::uint32_t* pi = scratch + padded;
    const RandomJump full_jump = random_jump(3 * static_cast<std::uint64_t>(piece));
    const RandomJump last_jump =
        random_jump(3 * static_cast<std::uint64_t>(w - (w - 1) / piece * piece));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x0 = 0; x0 < w; x0 += piece) {
            const int n = w - x0 < piece ? w - x0 : piece;
            const std::size_t draws = 3 * static_cast<std::size_t>(n);
            const RandomJump& jump = n == piece ? full_jump : last_jump;
            if (white.tables) fill_draws(white.state, wi, draws, lane, lane[31]);
            if (pink.tables) fill_draws(pink.state, pi, draws, lane, lane[31]);
            // Written out rather than through the header's inline helpers, whose bodies this
            // file, built for a wider instruction set, must not provide to the rest.
            white.state = jump.mul * white.state + jump.add;
            pink.state = jump.mul * pink.state + jump.add;
            std::uint8_t* at = row + 4 * static_cast<std::size_t>(x0);
            int x = 0;
            for (; x + 4 <= n; x += 4)
                four_pixels(at + 4 * x, white.tables, wi + 3 * x, pink.tables, pi + 3 * x);
            if (x < n) {
                // The tail is worked four pixels wide in a copy, with the indices past the last
                // pixel pointing at entry 0, and only the real pixels are copied back.
                std::memset(wi + draws, 0, 12 * sizeof(std::uint32_t));
                std::memset(pi + draws, 0, 12 * sizeof(std::uint32_t));
                alignas(16) std::uint8_t tail[16] = {};
                const std::size_t bytes = 4 * static_cast<std::size_t>(n - x);
                std::memcpy(tail, at + 4 * x, bytes);
                four_pixels(tail, white.tables, wi + 3 * x, pink.tables, pi + 3 * x);
                std::memcpy(at + 4 * x, tail, bytes);
            }
        }
    }
}

#else

void noise_rows_avx2(std::uint8_t*, int, int, std::ptrdiff_t, KindDraws, KindDraws,
                     std::uint32_t*) {}

#endif

} // namespace granulo::kernel
