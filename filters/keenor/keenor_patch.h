// The bicubic patch of a grid cell: its coefficients from the corner values and derivatives,
// and the cubic in t it gives at a fixed u. The formulas are templates over the number type so
// that one cell's patches, or two cells', are formed side by side in vector lanes with, lane
// by lane, exactly the operations of the scalar form in the same order.
//
// Everything here is in an unnamed namespace: each file gets its own copy, so a copy built for
// AVX2 never stands in for one of a file built for the base instruction set.
#pragma once

namespace keenor {
namespace {

// p(t, u) = sum of c[b][a] * t^a * u^b over one grid cell, t along the row and u across rows,
// both 0 at the cell's first node and 1 at the next node line. Rows hold one power of u, so
// the four coefficients that meet one power of t at a fixed u lie side by side. V is double, or
// a vector type whose lanes hold several patches at once (the gain and the mean patch of a cell,
// or of two cells).
template <class V> struct PatchOf { V c[4][4]; };

// Corner values and derivatives of one cell: index 0 = (t 0, u 0), 1 = (1, 0), 2 = (1, 1),
// 3 = (0, 1). Cross derivatives are 0.
template <class V> struct CornersOf { V f[4], ft[4], fu[4]; };

// One application of M, the change from the Hermite basis to powers: from the values at 0 and
// 1 and the derivatives at 0 and 1 of a cubic, its coefficients of powers 0 to 3.
template <class V> struct PowersOf { V p[4]; };
template <class V>
[[gnu::always_inline]] inline PowersOf<V> hermite_powers(const V& f0, const V& f1, const V& d0,
                                                         const V& d1) {
    return {{f0, d0, -3.0 * f0 + 3.0 * f1 - 2.0 * d0 - d1, 2.0 * f0 - 2.0 * f1 + d0 + d1}};
}

// The patch from the first product M * G by columns: column `col` of G (the Hermite data
// along t) turned into powers of t. Columns 0 and 2 (values and derivatives across rows at
// u = 0) come from the cell's first node line alone, columns 1 and 3 from its second: a row of
// cells can take those of the row before it.
template <class V>
[[gnu::always_inline]] inline PatchOf<V> patch_of_columns(const PowersOf<V> (&column)[4]) {
    PatchOf<V> p;
    for (int a = 0; a < 4; ++a) {
        const PowersOf<V> across =
            hermite_powers(column[0].p[a], column[1].p[a], column[2].p[a], column[3].p[a]);
        for (int b = 0; b < 4; ++b)
            p.c[b][a] = across.p[b];
    }
    return p;
}

// The unique coefficients for the corners: C = M * G * M^T, with G the Hermite data (values
// at 0 and 1, then derivatives at 0 and 1, along t in rows and along u in columns) and M the
// change from the Hermite basis to powers.
// Inlined: a patch and its corners stay in registers instead of passing through memory.
template <class V> [[gnu::always_inline]] inline PatchOf<V> make_patch(const CornersOf<V>& k) {
    const V zero(0.0);
    const PowersOf<V> column[4] = {
        hermite_powers(k.f[0], k.f[1], k.ft[0], k.ft[1]),
        hermite_powers(k.f[3], k.f[2], k.ft[3], k.ft[2]),
        hermite_powers(k.fu[0], k.fu[1], zero, zero),
        hermite_powers(k.fu[3], k.fu[2], zero, zero),
    };
    return patch_of_columns(column);
}

// The patch at a fixed u: four coefficients of a cubic in t.
template <class V> struct CubicOf { V q[4]; };

template <class V> [[gnu::always_inline]] inline CubicOf<V> at_u(const PatchOf<V>& p, V u) {
    CubicOf<V> c;
    for (int a = 0; a < 4; ++a)
        c.q[a] = ((p.c[3][a] * u + p.c[2][a]) * u + p.c[1][a]) * u + p.c[0][a];
    return c;
}

} // namespace
} // namespace keenor
