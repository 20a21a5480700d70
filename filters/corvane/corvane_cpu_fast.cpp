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

inline vf splat(float v) {
    return vf{} + v;
}
inline vi splat_i(int v) {
    return vi{} + v;
}
inline vf load(const float* p) {
    vf v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline vf select(vi mask, vf yes, vf no) {
    return mask ? yes : no;
}
inline vi select_i(vi mask, vi yes, vi no) {
    return mask ? yes : no;
}
// The same bits, read as floats.
inline vf bits(vi v) {
    return (vf)v;
}
inline vf power_of_two(vi e) {
    return bits((e + 127) << 23);
}

// Each statement below it runs for u = 0 … N − 1: N independent vectors, step by step.
#define CORVANE_EACH _Pragma("GCC unroll 8") for (int u = 0; u < N; ++u)

// exp_f32, lane by lane, for the kernels' arguments −(d²·k + offset), which are never positive
// (d², k and the offset never are negative) or NaN: the scalar function's overflow and
// large-power cases cannot occur there, so leaving them out changes no bit. For x <= 0 (and the
// 0 that stands in for NaN and underflow) the rounding of x / ln2 always takes the "− 0.5" side:
// at ±0 both sides truncate to 0. N vectors at once, step by step side by side: the exponential
// is a long chain of dependent operations, and N independent chains keep the processor busy
// while each waits.
//
// With kInRange the caller guarantees -87 <= x <= 0 (no NaN): then neither the underflow nor the
// two-step scale can occur (n >= -126, and the second factor would be 2^0, an exact 1), so the
// plain scale gives the same bits with a dozen fewer operations.
template <bool kInRange, int N> inline void exp_nonpositive(vf (&x)[N]) {
    vi nan[N], under[N], n[N];
    vf xc[N], fn[N], r[N], z[N], p[N];
    CORVANE_EACH {
        if constexpr (kInRange) {
            xc[u] = x[u];
        } else {
            nan[u] = x[u] != x[u];
            under[u] = x[u] < -103.972084f;
            xc[u] = select(nan[u] | under[u], splat(0.0f), x[u]);
        }
    }
    CORVANE_EACH n[u] = __builtin_convertvector(xc[u] * 1.44269504f - 0.5f, vi);
    CORVANE_EACH fn[u] = __builtin_convertvector(n[u], vf);
    CORVANE_EACH r[u] = xc[u] - fn[u] * 0.693359375f;
    CORVANE_EACH r[u] = r[u] - fn[u] * -2.12194440e-4f;
    CORVANE_EACH z[u] = r[u] * r[u];
    CORVANE_EACH p[u] = splat(1.9875691500e-4f) * r[u] + 1.3981999507e-3f;
    CORVANE_EACH p[u] = p[u] * r[u] + 8.3334519073e-3f;
    CORVANE_EACH p[u] = p[u] * r[u] + 4.1665795894e-2f;
    CORVANE_EACH p[u] = p[u] * r[u] + 1.6666665459e-1f;
    CORVANE_EACH p[u] = p[u] * r[u] + 5.0000001201e-1f;
    CORVANE_EACH p[u] = p[u] * z[u] + r[u] + 1.0f;
    CORVANE_EACH {
        if constexpr (kInRange) {
            x[u] = p[u] * power_of_two(n[u]);
        } else {
            const vi low = n[u] < -126;
            const vi a = select_i(low, n[u] + 64, n[u]);
            const vi b = select_i(low, splat_i(-64), splat_i(0));
            const vf result = p[u] * power_of_two(a) * power_of_two(b);
            x[u] = select(nan[u], x[u], select(under[u], splat(0.0f), result));
        }
    }
}

template <class F> inline F scaled_distance(F d2, float k) {
    return d2 == 0.0f ? F{} : d2 * k;
}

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
    for (int lane = 0; lane < kLanes && x0 + lane < w; ++lane)
        row[x0 + lane] = static_cast<unsigned>(px[lane]);
}

// KNN shares the weight of every pair of pixels: the weight pixel p gives its neighbour p + o
// equals the weight p + o gives p at the offset −o (the same squared distance, the same
// offset term), bit for bit. A tile first computes, for every pixel it needs, the weights of
// the 24 offsets of one half of the window, then each pixel takes the other half from its
// neighbours, so the window costs 24 exponentials per pixel instead of 48.
struct HalfOffset {
    int i, j;
};
constexpr HalfOffset kHalf[24] = {{1, 0},  {2, 0},  {3, 0}, {-3, 1}, {-2, 1}, {-1, 1},
                                  {0, 1},  {1, 1},  {2, 1}, {3, 1},  {-3, 2}, {-2, 2},
                                  {-1, 2}, {0, 2},  {1, 2}, {2, 2},  {3, 2},  {-3, 3},
                                  {-2, 3}, {-1, 3}, {0, 3}, {1, 3},  {2, 3},  {3, 3}};

// Index of offset (i, j) in kHalf, or −1 when it lies in the other half (or is the centre).
constexpr int half_index(int i, int j) {
    if (j < 0 || (j == 0 && i <= 0)) return -1;
    return j == 0 ? i - 1 : 3 + (j - 1) * 7 + (i + 3);
}

// The weights live in a ring of four weight rows: pixel row y takes its own half from weight row
// y and the other half from rows y − 3 … y, so once row y is computed the pixel row can be
// summed and row y − 3 is no longer needed. The ring (24 planes of a row each) stays in the
// core's own cache however tall the tile is.
struct KnnRing {
    int wx0, wy0;   // first position with weights: 3 before the tile in each direction
    int wcolumns;   // weights per row and plane
    float* weights; // [row % 4][offset][column]
    float* ones;    // a row of ones: the centre's weight, exp(−0) = 1 at any k
    float* row(int y, int o) const {
        return weights + (static_cast<size_t>((y - wy0) & 3) * 24 + o) * wcolumns;
    }
};

// KNN's exponents are -(d²·k + offset) with d² <= 3 and an offset below 0.37: from 0 to -87 as
// long as 0 <= k <= 28 (noise levels from about 0.19 up), the exponential's range without its
// special cases. There d²·k also needs no care for d² = 0 (k is finite).
bool knn_in_range(float k) {
    return k >= 0.0f && k <= 28.0f;
}

// The weights of one offset for N vectors of pixels from (x, y) on, stored from `to` on.
template <bool kInRange, int N>
inline void knn_weights(const Planes& t, int x, int y, HalfOffset h, float offset, float k,
                        float* to) {
    vf weight[N];
    CORVANE_EACH {
        const std::ptrdiff_t cat = t.at(x + u * kLanes, y),
                             pat = t.at(x + u * kLanes + h.i, y + h.j);
        const vf db = load(t.b + pat) - load(t.b + cat), dg = load(t.g + pat) - load(t.g + cat),
                 dr = load(t.r + pat) - load(t.r + cat);
        const vf d2 = db * db + dg * dg + dr * dr;
        weight[u] = -((kInRange ? d2 * k : scaled_distance(d2, k)) + offset);
    }
    exp_nonpositive<kInRange, N>(weight);
    CORVANE_EACH std::memcpy(to + u * kLanes, &weight[u], sizeof weight[u]);
}

constexpr int kInterleave = 3;

template <bool kInRange> void knn_weight_row(const Planes& t, const KnnRing& ring, int y, float k) {
    for (int o = 0; o < 24; ++o) {
        const HalfOffset h = kHalf[o];
        const float offset = static_cast<float>(h.i * h.i + h.j * h.j) * kStep;
        float* plane = ring.row(y, o);
        int c = 0;
        for (; c + kInterleave * kLanes <= ring.wcolumns; c += kInterleave * kLanes)
            knn_weights<kInRange, kInterleave>(t, ring.wx0 + c, y, h, offset, k, plane + c);
        for (; c < ring.wcolumns; c += kLanes)
            knn_weights<kInRange, 1>(t, ring.wx0 + c, y, h, offset, k, plane + c);
    }
}

void knn_weight_row(const Planes& t, const KnnRing& ring, int y, float k) {
    if (knn_in_range(k))
        knn_weight_row<true>(t, ring, y, k);
    else
        knn_weight_row<false>(t, ring, y, k);
}

// The window counter adds kStep once per weight above 0.02, always in the same order, so its
// value depends only on how many there are: `count > 0.79` holds exactly from this many on (50:
// never).
int knn_blend_threshold() {
    float count = 0.0f;
    for (int n = 0; n <= 49; ++n) {
        if (count > 0.79f) return n;
        count += kStep;
    }
    return 50;
}

void knn_tile(const Planes& t, unsigned* dst, int w, int x0, int y0, int x1, int y1, float k,
              float blend, float* scratch) {
    static_assert(kTileScratchColumns % kLanes == 0, "scratch rows hold whole vectors");
    KnnRing ring;
    ring.wx0 = x0 - 3;
    ring.wy0 = y0 - 3;
    const int columns = (x1 - x0 + kLanes - 1) / kLanes * kLanes;
    ring.wcolumns = (columns + 6 + kLanes - 1) / kLanes * kLanes; // <= kTileScratchColumns
    ring.weights = scratch;
    ring.ones = scratch + static_cast<size_t>(4 * 24) * ring.wcolumns;
    for (int c = 0; c < ring.wcolumns; ++c)
        ring.ones[c] = 1.0f;
    const vi hits_needed = splat_i(-knn_blend_threshold());
    for (int y = ring.wy0; y < y0; ++y)
        knn_weight_row(t, ring, y, k);
    for (int y = y0; y < y1; ++y) {
        knn_weight_row(t, ring, y, k);
        // Where each of the 49 window positions finds the weights of this row, from x0 on: its
        // own plane, or the plane of the opposite offset at the neighbour it points to.
        const float* origin[49];
        for (int j = -3; j <= 3; ++j) {
            for (int i = -3; i <= 3; ++i) {
                const int own = half_index(i, j), other = half_index(-i, -j);
                origin[(j + 3) * 7 + (i + 3)] = own >= 0     ? ring.row(y, own) + 3
                                                : other >= 0 ? ring.row(y + j, other) + 3 + i
                                                             : ring.ones + 3;
            }
        }
        for (int x = x0; x < x1; x += kLanes) {
            const std::ptrdiff_t c = t.at(x, y);
            const vf cb = load(t.b + c), cg = load(t.g + c), cr = load(t.r + c);
            vf sb = splat(0.0f), sg = splat(0.0f), sr = splat(0.0f), sum = splat(0.0f);
            vi hits = splat_i(0); // minus the weights above 0.02
            for (int j = -3; j <= 3; ++j) {
                for (int i = -3; i <= 3; ++i) {
                    const vf weight = load(origin[(j + 3) * 7 + (i + 3)] + (x - x0));
                    const std::ptrdiff_t at = t.at(x + i, y + j);
                    sb += weight * load(t.b + at);
                    sg += weight * load(t.g + at);
                    sr += weight * load(t.r + at);
                    sum += weight;
                    hits += weight > 0.02f;
                }
            }
            const vf q = select(hits <= hits_needed, splat(blend), splat(1.0f - blend));
            const vf inv = 1.0f / sum;
            const vf rb = sb * inv, rg = sg * inv, rr = sr * inv;
            store(dst, w, y, x, rb + (cb - rb) * q, rg + (cg - rg) * q, rr + (cr - rr) * q);
        }
    }
}

// The weights of the block's table: every thread's distance sums the 49 terms in the kernel's
// order, the eight rows side by side so that each reference texel is read once and eight
// independent sums are under way at a time.
void nlm2_table(const Planes& t, int bx, int by, float k, float* table) {
    constexpr int N = 4; // exponentials side by side
    const std::ptrdiff_t ref0 = t.at(8 * bx + 3, 8 * by + 3);
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        const int tx0 = chunk * kLanes;
        const std::ptrdiff_t at0 = t.at(8 * bx + tx0, 8 * by);
        vf d[8];
        _Pragma("GCC unroll 8") for (int ty = 0; ty < 8; ++ty) d[ty] = splat(0.0f);
        for (int n = -3; n <= 3; ++n) {
            for (int m = -3; m <= 3; ++m) {
                const std::ptrdiff_t ref = ref0 + t.at(m, n);
                const vf rb = splat(t.b[ref]), rg = splat(t.g[ref]), rr = splat(t.r[ref]);
                _Pragma("GCC unroll 8") for (int ty = 0; ty < 8; ++ty) {
                    const std::ptrdiff_t at = at0 + t.at(m, ty + n);
                    const vf db = load(t.b + at) - rb, dg = load(t.g + at) - rg,
                             dr = load(t.r + at) - rr;
                    d[ty] += db * db + dg * dg + dr * dr;
                }
            }
        }
        for (int half = 0; half < 8; half += N) {
            vf x[N];
            CORVANE_EACH {
                const int ty = half + u;
                vf g;
                for (int lane = 0; lane < kLanes; ++lane) {
                    const int tx = tx0 + lane;
                    g[lane] = static_cast<float>((tx - 3) * (tx - 3) + (ty - 3) * (ty - 3));
                }
                x[u] = -(scaled_distance(d[ty], k) + g * kStep);
            }
            exp_nonpositive<false, N>(x);
            CORVANE_EACH std::memcpy(&table[(half + u) * 8 + tx0], &x[u], sizeof x[u]);
        }
    }
}

void nlm2_block(const Planes& t, unsigned* dst, int w, int rows, int bx, int by, float k,
                float blend) {
    alignas(32) float table[64];
    nlm2_table(t, bx, by, k, table);
    // The sums over the table are the same for every pixel of the block.
    float sum = 0.0f, count = 0.0f;
    for (int e = 0; e < 64; ++e) {
        sum += table[e];
        if (table[e] > 0.1f) count += kStep;
    }
    const float q = count > 0.1f ? blend : 1.0f - blend;
    const float inv = 1.0f / sum;
    // Four rows at a time, each weight read once for them (rows past the picture are summed
    // from the clamped border, never stored).
    constexpr int N = 4;
    for (int ty0 = 0; ty0 < 8 && 8 * by + ty0 < rows; ty0 += N) {
        for (int chunk = 0; chunk < kChunks; ++chunk) {
            const int x0 = 8 * bx + chunk * kLanes;
            if (x0 >= w) break;
            const int y0 = 8 * by + ty0;
            vf sb[N], sg[N], sr[N];
            CORVANE_EACH sb[u] = sg[u] = sr[u] = splat(0.0f);
            for (int i = -3; i <= 4; ++i) {
                for (int j = -3; j <= 4; ++j) {
                    const vf weight = splat(table[(i + 3) * 8 + (j + 3)]);
                    CORVANE_EACH {
                        const std::ptrdiff_t at = t.at(x0 + j, y0 + u + i);
                        sb[u] += weight * load(t.b + at);
                        sg[u] += weight * load(t.g + at);
                        sr[u] += weight * load(t.r + at);
                    }
                }
            }
            for (int u = 0; u < N && y0 + u < rows; ++u) {
                const std::ptrdiff_t c = t.at(x0, y0 + u);
                const vf cb = load(t.b + c), cg = load(t.g + c), cr = load(t.r + c);
                const vf rb = sb[u] * inv, rg = sg[u] * inv, rr = sr[u] * inv;
                store(dst, w, y0 + u, x0, rb + (cb - rb) * q, rg + (cg - rg) * q,
                      rr + (cr - rr) * q);
            }
        }
    }
}

} // namespace

void denoise_tile(int method, const CpuTexture& texture, unsigned* dst, int w, int rows, float k,
                  float blend, int tile, float* scratch) {
    const Planes t{texture.b, texture.g, texture.r, texture.stride};
    const int per_row = (w + kTileColumns - 1) / kTileColumns;
    const int x0 = (tile % per_row) * kTileColumns, y0 = (tile / per_row) * kTileRows;
    const int x1 = x0 + kTileColumns < w ? x0 + kTileColumns : w;
    const int y1 = y0 + kTileRows < rows ? y0 + kTileRows : rows;
    if (method == kMethodKnn) {
        knn_tile(t, dst, w, x0, y0, x1, y1, k, blend, scratch);
    } else if (method == kMethodQnlm) {
        for (int by = y0 / 8; by * 8 < y1; ++by)
            for (int bx = x0 / 8; bx * 8 < x1; ++bx)
                nlm2_block(t, dst, w, rows, bx, by, k, blend);
    }
}

} // namespace fast4 / fast8
} // namespace corvane
