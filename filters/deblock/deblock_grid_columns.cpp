// Gathering the samples around a row's vertical grid lines into arrays and scattering them
// back: eight grid columns per 8x8 AVX2 transpose at the AVX2 and AVX-512 vector levels (see
// deblock_vector_level.h), otherwise loops the compiler vectorizes where it pays.
#include "deblock_edge_rows.h"
#include "deblock_vector_level.h"

#include <cstddef>

#if DEBLOCK_X86_LEVELS
#include <immintrin.h>
#endif

namespace deblock {

namespace {

inline void gather_places(const std::int32_t* __restrict row, int n, std::int32_t* __restrict l0,
                          std::int32_t* __restrict l1, std::int32_t* __restrict l2,
                          std::int32_t* __restrict l3, std::int32_t* __restrict l4,
                          std::int32_t* __restrict l5, std::int32_t* __restrict l6,
                          std::int32_t* __restrict l7) {
    for (int j = 0; j < n; ++j) {
        const std::int32_t* p = row + 8 * j + 5;
        l0[j] = p[0];
        l1[j] = p[1];
        l2[j] = p[2];
        l3[j] = p[3];
        l4[j] = p[4];
        l5[j] = p[5];
        l6[j] = p[6];
        l7[j] = p[7];
    }
}

inline void scatter_places(std::int32_t* __restrict row, int n, const std::int32_t* __restrict l0,
                           const std::int32_t* __restrict l1, const std::int32_t* __restrict l2,
                           const std::int32_t* __restrict l3, const std::int32_t* __restrict l4,
                           const std::int32_t* __restrict l5, const std::int32_t* __restrict l6,
                           const std::int32_t* __restrict l7) {
    for (int j = 0; j < n; ++j) {
        std::int32_t* p = row + 8 * j + 5;
        p[0] = l0[j];
        p[1] = l1[j];
        p[2] = l2[j];
        p[3] = l3[j];
        p[4] = l4[j];
        p[5] = l5[j];
        p[6] = l6[j];
        p[7] = l7[j];
    }
}

// On the 16-grid the places cover only half of every 16 samples; plain loads and stores beat the
// vector shuffles the compiler would otherwise use for them.
#if defined(__GNUC__) && !defined(__clang__)
#define DEBLOCK_SCALAR __attribute__((optimize("no-tree-vectorize")))
#else
#define DEBLOCK_SCALAR
#endif

DEBLOCK_SCALAR void gather_sparse(const std::int32_t* __restrict row, int n, const GridLines& l) {
    for (int j = 0; j < n; ++j) {
        const std::int32_t* p = row + 16 * j + 13;
        for (std::size_t k = 0; k < kGridPlaces; ++k)
            l[k][j] = p[k];
    }
}

DEBLOCK_SCALAR void scatter_sparse(std::int32_t* __restrict row, int n, const GridLines& l) {
    for (int j = 0; j < n; ++j) {
        std::int32_t* p = row + 16 * j + 13;
        for (std::size_t k = 0; k < kGridPlaces; ++k)
            p[k] = l[k][j];
    }
}

#if DEBLOCK_X86_LEVELS

#define DEBLOCK_AVX2 __attribute__((target("avx2")))

// Rows r[0..7] become columns: afterwards r[k] holds element k of every former row.
DEBLOCK_AVX2 inline void transpose8(__m256i r[8]) {
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        r[k] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x20);
        r[k + 4] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x31);
    }
}

// The eight places of eight grid columns at a time: one load per column, one transpose. The
// last group of fewer than eight columns takes zeros for the columns after n, which go to the
// arrays' room beyond n.
DEBLOCK_AVX2 inline void gather8(const std::int32_t* row, int grid, int j, int columns,
                                 const GridLines& l) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = i < columns ? _mm256_loadu_si256(
                                 reinterpret_cast<const __m256i*>(row + grid * (j + i) + grid - 3))
                           : _mm256_setzero_si256();
    transpose8(r);
    for (std::size_t k = 0; k < kGridPlaces; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(l[k] + j), r[k]);
}

// The lines are copied into locals first: a vector store may write anything as far as the
// compiler knows, so it would load every array's address again for each group.
DEBLOCK_AVX2 void gather_avx2(const std::int32_t* row, int grid, int n, const GridLines& l) {
    const GridLines lines = l;
    int j = 0;
    for (; j + 8 <= n; j += 8)
        gather8(row, grid, j, 8, lines);
    if (j < n) gather8(row, grid, j, n - j, lines);
}

// The last group of fewer than eight columns reads the arrays' room beyond n and writes only
// the columns before n.
DEBLOCK_AVX2 inline void scatter8(std::int32_t* row, int grid, int j, int columns,
                                  const GridLines& l) {
    __m256i r[8];
    for (std::size_t k = 0; k < kGridPlaces; ++k)
        r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l[k] + j));
    transpose8(r);
    for (int i = 0; i < columns; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + grid * (j + i) + grid - 3), r[i]);
}

DEBLOCK_AVX2 void scatter_avx2(std::int32_t* row, int grid, int n, const GridLines& l) {
    const GridLines lines = l; // see gather_avx2
    int j = 0;
    for (; j + 8 <= n; j += 8)
        scatter8(row, grid, j, 8, lines);
    if (j < n) scatter8(row, grid, j, n - j, lines);
}

bool has_avx2() {
    return vector_level() >= VectorLevel::avx2;
}

#endif

} // namespace

void gather_grid(const std::int32_t* row, int grid, int n, const GridLines& lines) {
#if DEBLOCK_X86_LEVELS
    if (has_avx2()) { // every column, the last group too
        gather_avx2(row, grid, n, lines);
        return;
    }
#endif
    const GridLines& l = lines;
    if (grid == 8)
        gather_places(row, n, l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]);
    else
        gather_sparse(row, n, l);
}

void scatter_grid(std::int32_t* row, int grid, int n, const GridLines& lines) {
#if DEBLOCK_X86_LEVELS
    if (has_avx2()) { // every column, the last group too
        scatter_avx2(row, grid, n, lines);
        return;
    }
#endif
    const GridLines& l = lines;
    if (grid == 8)
        scatter_places(row, n, l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]);
    else
        scatter_sparse(row, n, l);
}

} // namespace deblock
