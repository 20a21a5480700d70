// Built twice: with CORVANE_LANES 4 for every x86 processor (SSE2), and with CORVANE_LANES 8
// and AVX2 where the build offers it. Lanes are neighbouring pixels (or threads) of one row of a
// block; each lane repeats the scalar kernel's operations exactly, selects standing in for its
// branches.
#include "corvane_cpu_fast.h"

#include <cstring>

#ifndef CORVANE_LANES
#define CORVANE_LANES 4
#endif

namespace corvane {
#if CORVANE_LANES == 8
namespace fast8 {
#else
namespace fast4 {
#endif
namespace {

constexpr int kLanes = CORVANE_LANES;
constexpr int kChunks = 8 / kLanes;
typedef float vf __attribute__((vector_size(kLanes * 4)));
typedef int vi __attribute__((vector_size(kLanes * 4)));

inline vf splat(float v) { return vf{} + v; }
inline vi splat_i(int v) { return vi{} + v; }
inline vf load(const float* p) {
    vf v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline vf select(vi mask, vf yes, vf no) { return mask ? yes : no; }
inline vi select_i(vi mask, vi yes, vi no) { return mask ? yes : no; }
inline vf bits(vi v) { return (vf)v; } // the same bits, read as floats
inline vf power_of_two(vi e) { return bits((e + 127) << 23); }

// exp_f32, lane by lane.
inline vf exp_v(vf x) {
    const vi nan = x != x;
    const vi over = x > 88.7228394f;
    const vi under = x < -103.972084f;
    // Lanes that leave early in the scalar function compute on a harmless value here.
    const vf xc = select(nan | over | under, splat(0.0f), x);
    const vf scaled = xc * 1.44269504f;
    const vi n = __builtin_convertvector(select(scaled < 0.0f, scaled - 0.5f, scaled + 0.5f), vi);
    const vf fn = __builtin_convertvector(n, vf);
    vf r = xc - fn * 0.693359375f;
    r = r - fn * -2.12194440e-4f;
    const vf z = r * r;
    vf p = splat(1.9875691500e-4f);
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * z + r + 1.0f;
    // The scalar function's three cases: 2^127·2^(n−127), 2^(n+64)·2^−64, or 2^n (·2^0).
    const vi high = n > 127, low = n < -126;
    const vi a = select_i(high, splat_i(127), select_i(low, n + 64, n));
    const vi b = select_i(high, n - 127, select_i(low, splat_i(-64), splat_i(0)));
    vf result = p * power_of_two(a) * power_of_two(b);
    result = select(over, bits(splat_i(0x7f800000)), result);
    result = select(under, splat(0.0f), result);
    return select(nan, x, result);
}

inline vf scaled_distance(vf d2, float k) { return select(d2 == 0.0f, splat(0.0f), d2 * k); }

inline vi to_byte(vf value) {
    const vf s = value * 255.0f + 0.5f;
    vi byte = __builtin_convertvector(select(s >= 255.0f, splat(255.0f), s), vi);
    return select_i(s > 0.0f, byte, splat_i(0));
}

struct Planes {
    const float* b;
    const float* g;
    const float* r;
    std::ptrdiff_t stride;
    std::ptrdiff_t at(int u, int v) const { return v * stride + u; }
};

// Stores the lanes of pixels inside the picture.
inline void store(unsigned* dst, int w, int y, int x0, vf ob, vf og, vf orr) {
    const vi px = to_byte(ob) | (to_byte(og) << 8) | (to_byte(orr) << 16);
    unsigned* row = dst + static_cast<long long>(y) * w;
    for (int lane = 0; lane < kLanes && x0 + lane < w; ++lane) row[x0 + lane] = static_cast<unsigned>(px[lane]);
}

void knn_lanes(const Planes& t, unsigned* dst, int w, int x0, int y, float k, float blend) {
    const std::ptrdiff_t c = t.at(x0, y);
    const vf cb = load(t.b + c), cg = load(t.g + c), cr = load(t.r + c);
    vf sb = splat(0.0f), sg = splat(0.0f), sr = splat(0.0f), sum = splat(0.0f), count = splat(0.0f);
    for (int j = -3; j <= 3; ++j) {
        for (int i = -3; i <= 3; ++i) {
            const std::ptrdiff_t at = t.at(x0 + i, y + j);
            const vf pb = load(t.b + at), pg = load(t.g + at), pr = load(t.r + at);
            const vf db = pb - cb, dg = pg - cg, dr = pr - cr;
            const vf d2 = db * db + dg * dg + dr * dr;
            const float offset = static_cast<float>(i * i + j * j) * kStep;
            const vf weight = exp_v(-(scaled_distance(d2, k) + offset));
            sb += weight * pb;
            sg += weight * pg;
            sr += weight * pr;
            sum += weight;
            count += select(weight > 0.02f, splat(kStep), splat(0.0f));
        }
    }
    const vf q = select(count > 0.79f, splat(blend), splat(1.0f - blend));
    const vf inv = 1.0f / sum;
    const vf rb = sb * inv, rg = sg * inv, rr = sr * inv;
    store(dst, w, y, x0, rb + (cb - rb) * q, rg + (cg - rg) * q, rr + (cr - rr) * q);
}

void knn_block_row(const Planes& t, unsigned* dst, int w, int rows, int by, float k, float blend) {
    for (int ty = 0; ty < 8; ++ty) {
        const int y = 8 * by + ty;
        if (y >= rows) break;
        for (int x0 = 0; x0 < w; x0 += kLanes) knn_lanes(t, dst, w, x0, y, k, blend);
    }
}

void nlm2_block(const Planes& t, unsigned* dst, int w, int rows, int bx, int by, float k,
                float blend) {
    const int cx = 8 * bx + 3, cy = 8 * by + 3;
    alignas(32) float table[64];
    for (int ty = 0; ty < 8; ++ty) {
        for (int chunk = 0; chunk < kChunks; ++chunk) {
            const int tx0 = chunk * kLanes;
            vf d = splat(0.0f);
            for (int n = -3; n <= 3; ++n) {
                for (int m = -3; m <= 3; ++m) {
                    const std::ptrdiff_t at = t.at(8 * bx + tx0 + m, 8 * by + ty + n);
                    const std::ptrdiff_t ref = t.at(cx + m, cy + n);
                    const vf db = load(t.b + at) - t.b[ref], dg = load(t.g + at) - t.g[ref],
                             dr = load(t.r + at) - t.r[ref];
                    d += db * db + dg * dg + dr * dr;
                }
            }
            vf g;
            for (int lane = 0; lane < kLanes; ++lane) {
                const int tx = tx0 + lane;
                g[lane] = static_cast<float>((tx - 3) * (tx - 3) + (ty - 3) * (ty - 3));
            }
            const vf weight = exp_v(-(scaled_distance(d, k) + g * kStep));
            std::memcpy(&table[ty * 8 + tx0], &weight, sizeof weight);
        }
    }
    // The sums over the table are the same for every pixel of the block.
    float sum = 0.0f, count = 0.0f;
    for (int e = 0; e < 64; ++e) {
        sum += table[e];
        if (table[e] > 0.1f) count += kStep;
    }
    const float q = count > 0.1f ? blend : 1.0f - blend;
    const float inv = 1.0f / sum;
    for (int ty = 0; ty < 8; ++ty) {
        const int y = 8 * by + ty;
        if (y >= rows) break;
        for (int chunk = 0; chunk < kChunks; ++chunk) {
            const int x0 = 8 * bx + chunk * kLanes;
            if (x0 >= w) break;
            vf sb = splat(0.0f), sg = splat(0.0f), sr = splat(0.0f);
            for (int i = -3; i <= 4; ++i) {
                for (int j = -3; j <= 4; ++j) {
                    const float weight = table[(i + 3) * 8 + (j + 3)];
                    const std::ptrdiff_t at = t.at(x0 + j, y + i);
                    sb += weight * load(t.b + at);
                    sg += weight * load(t.g + at);
                    sr += weight * load(t.r + at);
                }
            }
            const std::ptrdiff_t c = t.at(x0, y);
            const vf cb = load(t.b + c), cg = load(t.g + c), cr = load(t.r + c);
            const vf rb = sb * inv, rg = sg * inv, rr = sr * inv;
            store(dst, w, y, x0, rb + (cb - rb) * q, rg + (cg - rg) * q, rr + (cr - rr) * q);
        }
    }
}

} // namespace

void denoise_block_rows(int method, const CpuTexture& texture, unsigned* dst, int w, int rows,
                        float k, float blend, int by_begin, int by_end) {
    const Planes t{texture.b, texture.g, texture.r, texture.stride};
    for (int by = by_begin; by < by_end; ++by) {
        if (method == kMethodKnn) {
            knn_block_row(t, dst, w, rows, by, k, blend);
        } else if (method == kMethodQnlm) {
            for (int bx = 0; bx * 8 < w; ++bx) nlm2_block(t, dst, w, rows, bx, by, k, blend);
        }
    }
}

} // namespace fast4 / fast8
} // namespace corvane
