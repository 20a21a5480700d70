// The kernels on the CPU device, with small pictures.
#include "corvane_cpu_device.h"
#include "corvane_cpu_fast.h"
#include "corvane_kernels.h"
#include "worker_pool.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace corvane;

// A picture as the CPU device's image array holds it, borders filled for the fast path.
struct Picture {
    int w, h;
    CpuImage image;
    Picture(int w_, int h_, const std::vector<unsigned>& pixels, int array_rows = 0)
        : w(w_), h(h_) {
        EXPECT_TRUE(image.create(w, array_rows > h ? array_rows : h));
        for (int y = 0; y < h; ++y)
            image.set_row(y, pixels.data() + static_cast<size_t>(y) * w, w);
        image.clamp_borders(w, h);
    }
    CpuTexture texture() const { return image.texture(); }
};

std::vector<unsigned> random_pixels(int count, std::uint32_t seed) {
    auto bytes = testing_support::random_bytes(static_cast<size_t>(count) * 4, seed);
    std::vector<unsigned> pixels(static_cast<size_t>(count));
    std::memcpy(pixels.data(), bytes.data(), bytes.size());
    return pixels;
}

unsigned grey(unsigned v) {
    return v | (v << 8) | (v << 16);
}

std::vector<unsigned> denoise(int method, const Picture& p, float noise, float blend,
                              vdf::WorkerPool* pool = nullptr) {
    std::vector<unsigned> out(static_cast<size_t>(p.w) * p.h, 0xab000000u);
    cpu_denoise(method, p.texture(), out.data(), p.w, p.h, 1.0f / (noise * noise), blend, pool);
    return out;
}

float ulp_distance(float a, double exact) {
    const float nearest = static_cast<float>(exact);
    const float ulp = std::nextafter(nearest, std::numeric_limits<float>::infinity()) - nearest;
    return static_cast<float>(std::fabs(a - exact) / ulp);
}

TEST(CorvaneExp, StaysWithinTwoUlpOfTheTrueValue) {
    float worst = 0.0f;
    for (float x = -87.0f; x <= 88.0f; x += 0.0137f) {
        const float e = exp_f32(x);
        const float d = ulp_distance(e, std::exp(static_cast<double>(x)));
        worst = d > worst ? d : worst;
        ASSERT_LE(d, 2.0f) << "x = " << x;
    }
    EXPECT_LT(worst, 2.0f);
}

TEST(CorvaneExp, LimitsAndSpecialValues) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        float expected;
    } cases[] = {{0.0f, 1.0f}, {-0.0f, 1.0f},   {-inf, 0.0f},    {inf, inf},
                 {89.0f, inf}, {-104.0f, 0.0f}, {-1000.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(exp_f32(c.x), c.expected) << c.x;
    EXPECT_TRUE(std::isnan(exp_f32(std::numeric_limits<float>::quiet_NaN())));
    // Tiny results fall off gradually through the subnormals instead of stopping at once.
    EXPECT_GT(exp_f32(-100.0f), 0.0f);
    EXPECT_LT(exp_f32(-100.0f), std::numeric_limits<float>::min());
    EXPECT_LE(std::fabs(exp_f32(-100.0f) - std::exp(-100.0)), std::ldexp(1.0, -149));
}

// The weighted mean of a KNN window, in double precision, for the centre of a 7 × 7 picture.
double knn_mean_blue(const std::vector<unsigned>& pixels, float k) {
    const double c = (pixels[24] & 0xff) / 255.0;
    double s = 0, sum = 0;
    for (int j = -3; j <= 3; ++j) {
        for (int i = -3; i <= 3; ++i) {
            const double p = (pixels[static_cast<size_t>((3 + j) * 7 + 3 + i)] & 0xff) / 255.0;
            const double w = std::exp(-(3 * (p - c) * (p - c) * k + (i * i + j * j) / 49.0));
            s += w * p;
            sum += w;
        }
    }
    return s / sum * 255.0;
}

// Blend 0: with at least 39 of 49 weights above 0.02 the pixel becomes the weighted mean, with
// 38 or fewer it keeps its colour. The centre is 128, its neighbours 138 (weights well above
// 0.02) except `far` positions at 255 (weight 0 at a noise level of 0.05).
TEST(CorvaneKnn, BlendZeroChoosesMeanOrOwnColourByTheCount) {
    const float noise = 0.05f, k = 1.0f / (noise * noise);
    for (int far = 0; far <= 14; ++far) {
        std::vector<unsigned> pixels(49, grey(138));
        pixels[24] = grey(128);
        // Spread over the window: every fifth position, the centre excluded.
        for (int f = 0, index = 0; f < far; index += 5) {
            if (index % 49 == 24) continue;
            pixels[static_cast<size_t>(index % 49)] = grey(255);
            ++f;
        }
        int above = 0;
        for (unsigned p : pixels)
            above += p != grey(255);
        Picture picture(7, 7, pixels);
        const unsigned centre = denoise(kMethodKnn, picture, noise, 0.0f)[24];
        if (above >= 39) {
            const double mean = knn_mean_blue(pixels, k);
            EXPECT_GT(mean, 130.0);
            EXPECT_NEAR(static_cast<double>(centre & 0xff), mean, 1.0) << above << " above";
        } else {
            EXPECT_EQ(centre, grey(128)) << above << " above";
        }
    }
}

TEST(CorvaneKnn, BlendMixesMeanAndOwnColour) {
    // Every weight above 0.02: the result is (1 − blend)·R + blend·C.
    std::vector<unsigned> pixels(49, grey(140));
    pixels[24] = grey(100);
    Picture picture(7, 7, pixels);
    const double mean = knn_mean_blue(pixels, 1.0f);
    for (float blend : {0.0f, 0.2f, 0.33f, 1.0f}) {
        const unsigned centre = denoise(kMethodKnn, picture, 1.0f, blend)[24];
        EXPECT_NEAR(centre & 0xff, (1 - blend) * mean + blend * 100.0, 1.0) << blend;
    }
}

// A uniform picture stays as it is with both methods at any setting, and a noise level of 0
// (k = +infinity) keeps every pixel of a random picture: no pixel has an identical neighbour.
TEST(CorvaneDenoise, UniformAndZeroNoisePicturesKeepTheirPixels) {
    for (int method : {kMethodKnn, kMethodQnlm}) {
        for (float blend : {0.0f, 0.2f, 1.0f}) {
            Picture uniform(11, 9, std::vector<unsigned>(99, 0x00405060u));
            for (unsigned p : denoise(method, uniform, 0.3f, blend))
                ASSERT_EQ(p, 0x00405060u);
            auto pixels = random_pixels(13 * 10, 3);
            Picture random(13, 10, pixels);
            auto out = denoise(method, random, 0.0f, blend);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], pixels[i] & 0xffffffu) << "method " << method << " pixel " << i;
        }
    }
}

// Every pixel of the picture is written, with a fourth byte 0, and nothing beyond it: a picture
// 719 wide has 90 blocks per row, whose threads for column 719 on write nothing.
TEST(CorvaneDenoise, WritesEveryPixelWithFourthByteZeroAndNothingBeyond) {
    for (int method : {kMethodKnn, kMethodQnlm}) {
        const int w = 719, h = 10;
        Picture picture(w, h, random_pixels(w * h, 11));
        std::vector<unsigned> out(static_cast<size_t>(w) * h + 64, 0xab000000u);
        cpu_denoise(method, picture.texture(), out.data(), w, h, 4.0f, 0.2f, nullptr);
        for (size_t i = 0; i < out.size(); ++i) {
            if (i < static_cast<size_t>(w) * h)
                ASSERT_EQ(out[i] >> 24, 0u) << i;
            else
                ASSERT_EQ(out[i], 0xab000000u) << "written beyond the picture at " << i;
        }
    }
}

// QNLM's window reaches one texel further right and down than left and up.
TEST(CorvaneQnlm, WindowReachesFourRightAndThreeLeft) {
    struct Case {
        int column;   // the bright column
        bool changes; // whether pixel (8, 8) changes
    } cases[] = {{12, true}, {4, false}, {5, true}};
    for (const Case& c : cases) {
        std::vector<unsigned> pixels(16 * 16, grey(100));
        for (int y = 0; y < 16; ++y)
            pixels[static_cast<size_t>(y * 16 + c.column)] = grey(200);
        // A very high noise level: every offset weighs in, the far ones too.
        auto out = denoise(kMethodQnlm, Picture(16, 16, pixels), 100.0f, 0.0f);
        EXPECT_EQ(out[8 * 16 + 8] != grey(100), c.changes) << "column " << c.column;
    }
}

// The fast paths (four and eight lanes, pooled over any number of threads) give the plain
// path's bytes, on random pictures at any noise level, inside larger arrays as fields are. The
// black-and-white picture takes the largest distances: at noise 0.19 KNN's exponents come near
// the edge of the range its weights are computed without the exponential's special cases.
TEST(CorvaneDenoise, FastPathsMatchThePlainPath) {
    struct Size {
        int w, h, array_rows;
        bool black_and_white = false;
    } sizes[] = {{1, 1, 1}, {9, 7, 9},     {64, 33, 33},      {130, 17, 35},
                 {5, 1, 3}, {300, 70, 70}, {45, 19, 19, true}};
    std::vector<FastDenoise> paths = {fast4::denoise_tile, fast_denoise()};
#if defined(CORVANE_HAVE_FAST8)
    paths.push_back(fast8::denoise_tile);
#endif
    for (const Size& s : sizes) {
        auto pixels = random_pixels(s.w * s.h, static_cast<std::uint32_t>(s.w * 7 + s.h));
        if (s.black_and_white)
            for (unsigned& p : pixels)
                p = (p >> 7) & 1 ? 0xffffffu : 0u;
        Picture picture(s.w, s.h, pixels, s.array_rows);
        for (int method : {kMethodKnn, kMethodQnlm}) {
            for (float noise : {0.0f, 0.05f, 0.19f, 0.4f, 1.0f}) {
                const float k = 1.0f / (noise * noise);
                const auto plain = denoise(method, picture, noise, 0.2f);
                for (FastDenoise path : paths) {
                    std::vector<unsigned> out(plain.size(), 0xab000000u);
                    // Scratch left as the previous tile wrote it, as a pool thread's is.
                    std::vector<float> scratch(kTileScratchFloats, -1.0f);
                    for (int tile = 0; tile < tile_count(s.w, s.h); ++tile)
                        path(method, picture.texture(), out.data(), s.w, s.h, k, 0.2f, tile,
                             scratch.data());
                    ASSERT_EQ(out, plain)
                        << s.w << "x" << s.h << " method " << method << " noise " << noise;
                }
                for (int threads : {1, 2, 3, 5}) {
                    vdf::WorkerPool pool(threads);
                    ASSERT_TRUE(pool.ok());
                    ASSERT_EQ(denoise(method, picture, noise, 0.2f, &pool), plain)
                        << s.w << "x" << s.h << " method " << method << " threads " << threads;
                }
            }
        }
    }
}

TEST(CorvaneQnlm, DiagnosticShowsTheBlockWeights) {
    Picture uniform(8, 8, std::vector<unsigned>(64, grey(90)));
    std::vector<unsigned> out(64);
    cpu_nlm2diag(uniform.texture(), out.data(), 8, 8, 1.0f);
    // Identical patches: the weight rests on the offset alone, 1 at the reference point.
    EXPECT_EQ(out[3 * 8 + 3], grey(255));
    EXPECT_EQ(out[0], grey(to_byte(exp_f32(-(18 * kStep)))));
    EXPECT_LT(out[0] & 0xff, out[2 * 8 + 2] & 0xff);
}

// Split then mux restores the frame; a mux with the fields exchanged swaps rows 2j and 2j + 1.
// Every row lands in its field whatever the size (up to frames larger than one graphics launch's
// 2,097,152 pixels, which the CPU device splits by rows instead), and odd heights keep their
// last row.
TEST(CorvaneFields, SplitAndMuxRoundTripAndSwap) {
    struct Size {
        int w, h;
    } sizes[] = {{1, 1}, {3, 2}, {5, 7}, {720, 576}, {2048, 1101}};
    vdf::WorkerPool pool(2);
    for (const Size& s : sizes) {
        const size_t n = static_cast<size_t>(s.w) * s.h;
        const size_t field = static_cast<size_t>(s.w) * ((s.h + 1) / 2);
        auto frame = random_pixels(static_cast<int>(n), static_cast<std::uint32_t>(s.h));
        std::vector<unsigned> a(field, 0), b(field, 0), back(n, 0);
        cpu_split_fields(frame.data(), a.data(), b.data(), s.w, s.h, &pool);
        cpu_mux_fields(back.data(), a.data(), b.data(), s.w, s.h, &pool);
        EXPECT_EQ(back, frame) << s.w << "x" << s.h;
        for (int y = 0; y < s.h; ++y) {
            const std::vector<unsigned>& from = y % 2 == 0 ? a : b;
            ASSERT_EQ(std::memcmp(&from[static_cast<size_t>(y / 2) * s.w],
                                  &frame[static_cast<size_t>(y) * s.w],
                                  static_cast<size_t>(s.w) * 4),
                      0)
                << "row " << y;
        }
        if (s.h % 2 == 1) continue; // the lone last row has no partner
        cpu_mux_fields(back.data(), b.data(), a.data(), s.w, s.h, &pool);
        for (int y = 0; y < s.h; ++y) {
            const int partner = y ^ 1;
            ASSERT_EQ(std::memcmp(&back[static_cast<size_t>(y) * s.w],
                                  &frame[static_cast<size_t>(partner) * s.w],
                                  static_cast<size_t>(s.w) * 4),
                      0)
                << s.w << "x" << s.h << " row " << y;
        }
    }
}

} // namespace
