// The denoiser's kernels, written once. The GPU back end runs these functions from thin CUDA
// kernels, the CPU device's plain path calls them directly, and its vector fast path repeats
// them lane by lane (the tests hold it to them byte for byte). They use only
// single-precision additions, subtractions, multiplications, correctly rounded divisions
// and comparisons, evaluated in the written order, so every back end computes the same bits
// (the host build forbids contraction; the device code is built without fused multiply-add,
// with IEEE division and with denormals kept).
//
// Pixel buffers hold one 32-bit pixel per element (bytes blue, green, red, fourth byte), rows of
// W elements one after another. The picture being denoised is read through a texture: any type
// with `Rgb at(int u, int v) const` for a texel inside the picture, channels as floats 0 … 1.
#pragma once

#ifdef __CUDACC__
#define CORVANE_FN __host__ __device__ inline
#else
#define CORVANE_FN inline
#include <cstring>
#endif

namespace corvane {

struct Rgb {
    float x, y, z; // blue, green, red
};

// The step of the window counters, and the distance weight per squared pixel offset: 1/49.
constexpr float kStep = 0.020408163f;

// Method values of the instance record.
constexpr int kMethodKnn = 0;
constexpr int kMethodQnlm = 1;

// A byte channel as a normalised float, exactly as a texture unit's 8-bit unorm read.
CORVANE_FN float unorm8(unsigned byte) {
    return static_cast<float>(byte) / 255.0f;
}

CORVANE_FN float bits_to_float(unsigned bits) {
#ifdef __CUDA_ARCH__
    return __uint_as_float(bits);
#else
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
#endif
}

// 2^e as a float for e in -126 … 127.
CORVANE_FN float power_of_two(int e) {
    return bits_to_float(static_cast<unsigned>(e + 127) << 23);
}

// Single-precision e^x with range reduction: x = n·ln2 + r with |r| <= ln2/2 (ln2 split in a
// short high part, so n·high is exact, and a low part), e^r by a degree-7 polynomial, then the
// scale by 2^n in at most two steps. Normal results lie within 2 ulp of the true value (the
// tests hold it to that); tiny results fall to subnormals and 0, large ones reach +infinity.
CORVANE_FN float exp_f32(float x) {
    if (!(x == x)) return x;                                // NaN stays NaN
    if (x > 88.7228394f) return bits_to_float(0x7f800000u); // overflow: +infinity
    if (x < -103.972084f) return 0.0f;                      // below the smallest subnormal
    const float scaled = x * 1.44269504f;                   // x / ln2
    const int n = static_cast<int>(scaled < 0.0f ? scaled - 0.5f : scaled + 0.5f);
    const float fn = static_cast<float>(n);
    float r = x - fn * 0.693359375f; // ln2, high part (9 significant bits)
    r = r - fn * -2.12194440e-4f;    // ln2, low part
    const float z = r * r;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * z + r + 1.0f;
    if (n > 127) return p * power_of_two(127) * power_of_two(n - 127);
    if (n < -126) return p * power_of_two(n + 64) * power_of_two(-64);
    return p * power_of_two(n);
}

// Point sampling with clamp addressing: a texel outside the W × H picture reads as the nearest
// edge texel.
template <class Texture> CORVANE_FN Rgb sample(const Texture& t, int u, int v, int w, int h) {
    u = u < 0 ? 0 : (u >= w ? w - 1 : u);
    v = v < 0 ? 0 : (v >= h ? h - 1 : v);
    return t.at(u, v);
}

CORVANE_FN float squared_distance(const Rgb& a, const Rgb& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// d² · k, where a distance of 0 counts as 0 even for k = +infinity (a zero noise level): an
// identical texel keeps its full distance weight, any other one gets the weight 0.
CORVANE_FN float scaled_distance(float d2, float k) {
    return d2 == 0.0f ? 0.0f : d2 * k;
}

// A channel 0 … 1 to a byte, rounded to nearest and held to 0 … 255 (NaN gives 0), so that a
// byte read through the texture and written back unchanged keeps its value.
CORVANE_FN unsigned to_byte(float value) {
    const float s = value * 255.0f + 0.5f;
    if (!(s > 0.0f)) return 0;
    if (s >= 255.0f) return 255;
    return static_cast<unsigned>(s);
}

// Bytes blue, green, red in their places and 0 as the fourth byte.
CORVANE_FN unsigned pack_pixel(const Rgb& o) {
    return to_byte(o.x) | (to_byte(o.y) << 8) | (to_byte(o.z) << 16);
}

CORVANE_FN Rgb blend_result(const Rgb& s, float sum, const Rgb& c, float q) {
    const float inv = 1.0f / sum;
    const Rgb r = {s.x * inv, s.y * inv, s.z * inv};
    return Rgb{r.x + (c.x - r.x) * q, r.y + (c.y - r.y) * q, r.z + (c.z - r.z) * q};
}

// KNN: the pixel (x, y) of a W × H picture, a 7 × 7 window.
template <class Texture>
CORVANE_FN unsigned knn_pixel(const Texture& t, int x, int y, int w, int h, float k, float blend) {
    const Rgb c = sample(t, x, y, w, h);
    Rgb s = {0.0f, 0.0f, 0.0f};
    float sum = 0.0f, count = 0.0f;
    for (int j = -3; j <= 3; ++j) {
        for (int i = -3; i <= 3; ++i) {
            const Rgb p = sample(t, x + i, y + j, w, h);
            const float d2 = squared_distance(p, c);
            const float weight =
                exp_f32(-(scaled_distance(d2, k) + static_cast<float>(i * i + j * j) * kStep));
            s.x += weight * p.x;
            s.y += weight * p.y;
            s.z += weight * p.z;
            sum += weight;
            if (weight > 0.02f) count += kStep;
        }
    }
    const float q = count > 0.79f ? blend : 1.0f - blend;
    return pack_pixel(blend_result(s, sum, c, q));
}

// QNLM, first half: the weight that thread (tx, ty) of the 8 × 8 block with reference point
// (cx, cy) stores in the block's table at ty·8 + tx. Threads of pixels beyond the picture
// compute their weight the same way from clamped texels, so the table is always complete.
template <class Texture>
CORVANE_FN float nlm2_weight(const Texture& t, int x, int y, int cx, int cy, int tx, int ty, int w,
                             int h, float k) {
    float d = 0.0f;
    for (int n = -3; n <= 3; ++n) {
        for (int m = -3; m <= 3; ++m) {
            d += squared_distance(sample(t, x + m, y + n, w, h), sample(t, cx + m, cy + n, w, h));
        }
    }
    const int g = (tx - 3) * (tx - 3) + (ty - 3) * (ty - 3);
    return exp_f32(-(scaled_distance(d, k) + static_cast<float>(g) * kStep));
}

// QNLM, second half, after the block's 64 weights are stored: the pixel (x, y).
template <class Texture>
CORVANE_FN unsigned nlm2_pixel(const Texture& t, const float* table, int x, int y, int w, int h,
                               float blend) {
    Rgb s = {0.0f, 0.0f, 0.0f};
    float sum = 0.0f, count = 0.0f;
    for (int i = -3; i <= 4; ++i) {
        for (int j = -3; j <= 4; ++j) {
            const Rgb p = sample(t, x + j, y + i, w, h);
            const float weight = table[(i + 3) * 8 + (j + 3)];
            s.x += weight * p.x;
            s.y += weight * p.y;
            s.z += weight * p.z;
            sum += weight;
            if (weight > 0.1f) count += kStep;
        }
    }
    const float q = count > 0.1f ? blend : 1.0f - blend;
    return pack_pixel(blend_result(s, sum, sample(t, x, y, w, h), q));
}

// The diagnostic variant of QNLM: the same block weights, shown as a grey picture (each pixel
// the weight its own thread stored), so the weights of a block can be looked at.
CORVANE_FN unsigned nlm2diag_pixel(const float* table, int tx, int ty) {
    const float weight = table[ty * 8 + tx];
    return pack_pixel(Rgb{weight, weight, weight});
}

// The field kernels cover this many threads per launch (512 blocks of 256), each taking runs of
// 16 pixel indices; a frame with more pixels is covered by further rounds of the same threads.
constexpr int kFieldThreads = 512 * 256;
constexpr int kFieldRun = 16;

// `_FieldsSplit` for thread g: even rows (in memory order) to field A, odd rows to field B.
CORVANE_FN void fields_split_thread(const unsigned* frame, unsigned* field_a, unsigned* field_b,
                                    int w, int h, int g) {
    const long long total = static_cast<long long>(w) * h;
    for (long long base = static_cast<long long>(g) * kFieldRun; base < total;
         base += static_cast<long long>(kFieldThreads) * kFieldRun) {
        for (long long p = base; p < base + kFieldRun && p < total; ++p) {
            const long long row = p / w, column = p % w;
            if (row % 2 == 0)
                field_a[(row / 2) * w + column] = frame[p];
            else
                field_b[((row - 1) / 2) * w + column] = frame[p];
        }
    }
}

// `_FieldsMux` for thread g: even rows from `first`, odd rows from `second`.
CORVANE_FN void fields_mux_thread(unsigned* frame, const unsigned* first, const unsigned* second,
                                  int w, int h, int g) {
    const long long total = static_cast<long long>(w) * h;
    for (long long base = static_cast<long long>(g) * kFieldRun; base < total;
         base += static_cast<long long>(kFieldThreads) * kFieldRun) {
        for (long long p = base; p < base + kFieldRun && p < total; ++p) {
            const long long row = p / w, column = p % w;
            frame[p] =
                row % 2 == 0 ? first[(row / 2) * w + column] : second[((row - 1) / 2) * w + column];
        }
    }
}

} // namespace corvane
