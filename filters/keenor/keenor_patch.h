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

// The unique coefficients for the corners: C = M * G * M^T, with G the Hermite data (values
// at 0 and 1, then derivatives at 0 and 1, along t in rows and along u in columns) and M the
// change from the Hermite basis to powers.
// Inlined: a patch and its corners stay in registers instead of passing through memory.
template <class V> [[gnu::always_inline]] inline PatchOf<V> make_patch(const CornersOf<V>& k) {
    const V zero(0.0);
    const V data[4][4] = {
        {k.f[0], k.f[3], k.fu[0], k.fu[3]},
        {k.f[1], k.f[2], k.fu[1], k.fu[2]},
        {k.ft[0], k.ft[3], zero, zero},
        {k.ft[1], k.ft[2], zero, zero},
    };
    V q[4][4];
    for (int col = 0; col < 4; ++col) {
        q[0][col] = data[0][col];
        q[1][col] = data[2][col];
        q[2][col] = -3.0 * data[0][col] + 3.0 * data[1][col] - 2.0 * data[2][col] - data[3][col];
        q[3][col] = 2.0 * data[0][col] - 2.0 * data[1][col] + data[2][col] + data[3][col];
    }
    PatchOf<V> p;
    for (int a = 0; a < 4; ++a) {
        p.c[0][a] = q[a][0];
        p.c[1][a] = q[a][2];
        p.c[2][a] = -3.0 * q[a][0] + 3.0 * q[a][1] - 2.0 * q[a][2] - q[a][3];
        p.c[3][a] = 2.0 * q[a][0] - 2.0 * q[a][1] + q[a][2] + q[a][3];
    }
    return p;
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
