// The patches of pairs of whole grid cells, and rows of pairs of whole grid cells of step 4 (built
// with AVX2 in x86 builds; see CMakeLists.txt, and chosen at load by what the processor offers).
// Exactly the values of the two-lane form: the same cubics in u and in t, the same additions and
// multiplications in the same order, only two cells to an instruction, except for the cubics at
// u = 0 and t = 0, which are left out where they cannot change a bit (see pairs_of_cells).
// Nothing here is inline code shared with other files.
#include "keenor_wide.h"

#if defined(KEENOR_AVX2)
#include "keenor_patch.h"

#include <cmath>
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

void line_powers_avx2(const NodeLine& line, int pairs, double step, double* powers) {
    const __m256d s = _mm256_set1_pd(step);
    const Quad zero(0.0);
    for (int p = 0; p < pairs; ++p, powers += kLineValues) {
        const int j = 2 * p; // the pair's cells start on nodes j and j + 1
        const Quad f0(node_pair(line.gain, line.mean, j)),
            f1(node_pair(line.gain, line.mean, j + 1));
        const Quad ft0(_mm256_mul_pd(node_pair(line.gain_dx, line.mean_dx, j), s));
        const Quad ft1(_mm256_mul_pd(node_pair(line.gain_dx, line.mean_dx, j + 1), s));
        const Quad fu0(_mm256_mul_pd(node_pair(line.gain_dy, line.mean_dy, j), s));
        const Quad fu1(_mm256_mul_pd(node_pair(line.gain_dy, line.mean_dy, j + 1), s));
        const PowersOf<Quad> along = hermite_powers(f0, f1, ft0, ft1);
        const PowersOf<Quad> across = hermite_powers(fu0, fu1, zero, zero);
        for (int a = 0; a < 4; ++a) {
            _mm256_storeu_pd(powers + 4 * a, along.p[a].v);
            _mm256_storeu_pd(powers + 4 * (4 + a), across.p[a].v);
        }
    }
}

void pair_patches_avx2(const double* top, const double* bottom, int pairs, double* patches) {
    for (int p = 0; p < pairs; ++p, top += kLineValues, bottom += kLineValues, patches += 64) {
        // Columns 0 and 2 of the cells' Hermite data lie on the top node line, 1 and 3 on the
        // bottom one (make_patch).
        PowersOf<Quad> column[4];
        for (int a = 0; a < 4; ++a) {
            column[0].p[a] = Quad(_mm256_loadu_pd(top + 4 * a));
            column[1].p[a] = Quad(_mm256_loadu_pd(bottom + 4 * a));
            column[2].p[a] = Quad(_mm256_loadu_pd(top + 4 * (4 + a)));
            column[3].p[a] = Quad(_mm256_loadu_pd(bottom + 4 * (4 + a)));
        }
        const PatchOf<Quad> patch = patch_of_columns(column);
        for (int b = 0; b < 4; ++b)
            for (int a = 0; a < 4; ++a)
                _mm256_storeu_pd(patches + 4 * (4 * b + a), patch.c[b][a].v);
    }
}

namespace {

// One frame row through pairs of cells (see cell_pairs_avx2). SHORT_CUTS: the gains are
// bounded, and the row lies on the cells' first node line (2) or not (1); 0: no short cuts.
//
// Lanes hold the gain and the mean of the first cell, then those of the second: first the
// four coefficients of the cubics in t at this u, then their values at each pixel's t. With
// short cuts, at u = 0 the coefficients are the patches' c[0][a], and at t = 0 (every cell's
// first pixel) the values are the coefficients q[0], without the cubics the plain kernels
// evaluate there. That gives the same sharpened luma, bit for bit:
// - With the smoothed node gains and their slopes on both node lines below 1e290 in magnitude
//   (node means are bytes, their slopes at most 255), every patch coefficient is finite and
//   below 4e292: the corner data are values or 4 times slopes, each application of M sums
//   four of them with factors of at most 3, 2, 2 and 1 (9 in all), and 9 * 9 * 4e290 < 4e292. So
//   ((c3 0 + c2) 0 + c1) 0 + c0 is c0 as a real number: each product with 0 is a zero and each sum
//   with a zero is exact. The same holds for the cubic in t at t = 0, whose coefficients (sums of
//   four terms of at most a coefficient each, as u < 1) are below 2e293.
// - Additions, subtractions and multiplications of finite doubles round the exact result,
//   so operands equal as real numbers give equal results but for the sign of an exact zero;
//   gain and mean can therefore differ from the plain kernels' only as +0 against -0.
// - Neither sign reaches the sharpened luma (mean + offset) + (luma - mean) gain. Luma is a
//   non-negative integer sum times 0.001, so at least +0, and luma - mean does not depend on
//   the sign of a zero mean; mean + offset is +0 whenever it is zero (an integer offset is
//   +0 when it is 0, and x + -x is +0); and a zero stretch added to it changes nothing.
// Gains beyond that (a correction no control sets: infinite or not a number) take every cubic,
// as the plain kernels do.
template <int SHORT_CUTS>
void pairs_of_cells(const double* patches, int pairs, double u, const double* t, int offset,
                    const double* luma, double* out) {
    const __m256d u4 = _mm256_set1_pd(u);
    const __m256d off = _mm256_set1_pd(offset);
    const __m256d t0 = _mm256_set1_pd(t[0]), t1 = _mm256_set1_pd(t[1]);
    const __m256d t2 = _mm256_set1_pd(t[2]), t3 = _mm256_set1_pd(t[3]);
    for (int p = 0; p < pairs; ++p, patches += 64, luma += 8, out += 8) {
        // The coefficient of t^a of the gain and the mean of both cells at this u.
        __m256d q[4];
        for (int a = 0; a < 4; ++a) {
            if (SHORT_CUTS == 2) {
                q[a] = _mm256_loadu_pd(patches + 4 * a);
                continue;
            }
            __m256d c = _mm256_loadu_pd(patches + 4 * (12 + a));
            c = _mm256_add_pd(_mm256_mul_pd(c, u4), _mm256_loadu_pd(patches + 4 * (8 + a)));
            c = _mm256_add_pd(_mm256_mul_pd(c, u4), _mm256_loadu_pd(patches + 4 * (4 + a)));
            q[a] = _mm256_add_pd(_mm256_mul_pd(c, u4), _mm256_loadu_pd(patches + 4 * a));
        }
        // Gain and mean of both cells at pixels 0 to 3.
        const __m256d at[4] = {SHORT_CUTS ? q[0] : cubic(q, t0), cubic(q, t1), cubic(q, t2),
                               cubic(q, t3)};
        for (int l = 0; l < 4; l += 2) {
            // Pixels l and l + 1 of the first cell, then of the second.
            const __m256d gain = _mm256_unpacklo_pd(at[l], at[l + 1]);
            const __m256d mean = _mm256_unpackhi_pd(at[l], at[l + 1]);
            const __m256d stretch = _mm256_mul_pd(
                _mm256_sub_pd(_mm256_loadu2_m128d(luma + 4 + l, luma + l), mean), gain);
            _mm256_storeu2_m128d(out + 4 + l, out + l,
                                 _mm256_add_pd(_mm256_add_pd(mean, off), stretch));
        }
    }
}

} // namespace

bool below_bound_avx2(const double* v, int n) {
    const __m256d bound = _mm256_set1_pd(kGainBound), sign = _mm256_set1_pd(-0.0);
    __m256d beyond = _mm256_setzero_pd(); // lanes where a value was not below the bound
    int k = 0;
    for (; k + 3 < n; k += 4) {
        const __m256d size = _mm256_andnot_pd(sign, _mm256_loadu_pd(v + k));
        beyond = _mm256_or_pd(beyond, _mm256_cmp_pd(size, bound, _CMP_NLT_UQ));
    }
    bool bounded = _mm256_movemask_pd(beyond) == 0;
    for (; k < n; ++k)
        bounded = bounded && std::fabs(v[k]) < kGainBound;
    return bounded;
}

void cell_pairs_avx2(const double* patches, int pairs, double u, const double* t, int offset,
                     bool bounded, const double* luma, double* out) {
    if (!bounded)
        pairs_of_cells<0>(patches, pairs, u, t, offset, luma, out);
    else if (u == 0.0)
        pairs_of_cells<2>(patches, pairs, u, t, offset, luma, out);
    else
        pairs_of_cells<1>(patches, pairs, u, t, offset, luma, out);
}

#else

void line_powers_avx2(const NodeLine&, int, double, double*) {}

void pair_patches_avx2(const double*, const double*, int, double*) {}

void cell_pairs_avx2(const double*, int, double, const double*, int, bool, const double*, double*) {
}

#endif

} // namespace keenor::wide
