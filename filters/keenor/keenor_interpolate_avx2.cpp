// The patches of pairs of whole grid cells, and rows of pairs of whole grid cells of step 4 (built
// with AVX2 in x86 builds; see CMakeLists.txt, and chosen at load by what the processor offers).
// Exactly the values of the two-lane form: the same cubics in u and in t, the same additions and
// multiplications in the same order, only two cells to an instruction. Nothing here is inline code
// shared with other files.
#include "keenor_wide.h"

#if defined(KEENOR_AVX2)
#include "keenor_patch.h"

#include <immintrin.h>
#endif

namespace keenor::wide {

#if defined(KEENOR_AVX2)

namespace {

// ((q[3] t + q[2]) t + q[1]) t + q[0] on four lanes.
__m256d cubic(const __m256d q[4], __m256d t) {
    __m256d v = _mm256_add_pd(_mm256_mul_pd(q[3], t), q[2]);
    v = _mm256_add_pd(_mm256_mul_pd(v, t), q[1]);
    return _mm256_add_pd(_mm256_mul_pd(v, t), q[0]);
}

// Four doubles side by side, with the arithmetic the patch formulas use (each lane rounds as
// the scalar instruction does; nothing is contracted): the gain and the mean patch of one cell,
// then those of the next.
struct Quad {
    __m256d v;
    Quad() = default;
    explicit Quad(double d) : v(_mm256_set1_pd(d)) {}
    explicit Quad(__m256d d) : v(d) {}
};
Quad operator+(Quad a, Quad b) {
    return Quad(_mm256_add_pd(a.v, b.v));
}
Quad operator-(Quad a, Quad b) {
    return Quad(_mm256_sub_pd(a.v, b.v));
}
Quad operator*(Quad a, Quad b) {
    return Quad(_mm256_mul_pd(a.v, b.v));
}
Quad operator*(double a, Quad b) {
    return Quad(a) * b;
}

// (gain[j], mean[j], gain[j + 1], mean[j + 1]).
__m256d node_pair(const double* gain, const double* mean, int j) {
    return _mm256_permute4x64_pd(_mm256_loadu2_m128d(mean + j, gain + j), _MM_SHUFFLE(3, 1, 2, 0));
}

} // namespace

void pair_patches_avx2(const NodeLine& top, const NodeLine& bottom, int pairs, double step,
                       double* patches) {
    const __m256d s = _mm256_set1_pd(step);
    for (int p = 0; p < pairs; ++p, patches += 64) {
        // Corners 0 to 3 of cell j lie on nodes (top, j), (top, j + 1), (bottom, j + 1) and
        // (bottom, j); those of cell j + 1 one column on.
        const int j = 2 * p;
        const NodeLine* line[4] = {&top, &top, &bottom, &bottom};
        const int column[4] = {j, j + 1, j + 1, j};
        CornersOf<Quad> k;
        for (int c = 0; c < 4; ++c) {
            const NodeLine& n = *line[c];
            k.f[c] = Quad(node_pair(n.gain, n.mean, column[c]));
            k.ft[c] = Quad(_mm256_mul_pd(node_pair(n.gain_dx, n.mean_dx, column[c]), s));
            k.fu[c] = Quad(_mm256_mul_pd(node_pair(n.gain_dy, n.mean_dy, column[c]), s));
        }
        const PatchOf<Quad> patch = make_patch(k);
        for (int b = 0; b < 4; ++b)
            for (int a = 0; a < 4; ++a)
                _mm256_storeu_pd(patches + 4 * (4 * b + a), patch.c[b][a].v);
    }
}

void cell_pairs_avx2(const double* patches, int pairs, double u, const double* t, int offset,
                     const double* luma, double* out) {
    const __m256d u4 = _mm256_set1_pd(u);
    const __m256d off = _mm256_set1_pd(offset);
    // Pixels 0 and 1 of both cells, then pixels 2 and 3.
    const __m256d t01 = _mm256_setr_pd(t[0], t[1], t[0], t[1]);
    const __m256d t23 = _mm256_setr_pd(t[2], t[3], t[2], t[3]);
    for (int p = 0; p < pairs; ++p, patches += 64, luma += 8, out += 8) {
        // The patches at this u: the coefficient of t^a, the gain and the mean of both cells.
        __m256d gain[4], mean[4];
        for (int a = 0; a < 4; ++a) {
            __m256d q = _mm256_loadu_pd(patches + 4 * (12 + a));
            q = _mm256_add_pd(_mm256_mul_pd(q, u4), _mm256_loadu_pd(patches + 4 * (8 + a)));
            q = _mm256_add_pd(_mm256_mul_pd(q, u4), _mm256_loadu_pd(patches + 4 * (4 + a)));
            q = _mm256_add_pd(_mm256_mul_pd(q, u4), _mm256_loadu_pd(patches + 4 * a));
            gain[a] = _mm256_unpacklo_pd(q, q);
            mean[a] = _mm256_unpackhi_pd(q, q);
        }
        for (int half = 0; half < 2; ++half) {
            const __m256d tl = half ? t23 : t01;
            const int l = 2 * half;
            const __m256d gv = cubic(gain, tl);
            const __m256d mv = cubic(mean, tl);
            const __m256d stretch =
                _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu2_m128d(luma + 4 + l, luma + l), mv), gv);
            _mm256_storeu2_m128d(out + 4 + l, out + l,
                                 _mm256_add_pd(_mm256_add_pd(mv, off), stretch));
        }
    }
}

#else

void pair_patches_avx2(const NodeLine&, const NodeLine&, int, double, double*) {}

void cell_pairs_avx2(const double*, int, double, const double*, int, const double*, double*) {}

#endif

} // namespace keenor::wide
