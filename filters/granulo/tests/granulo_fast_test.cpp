// The fast paths against the plain, draw-by-draw ones: random settings, frame sizes and row
// padding, several frames in a row on one generator, on the calling thread alone and in bands
// over 2, 3 and 5 threads; every byte and the generator state after each frame must match.
#include "granulo_pixels.h"
#include "granulo_random.h"
#include "granulo_stains.h"
#include "granulo_tables.h"
#include "test_files.h"
#include "worker_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace granulo;

struct Kind {
    std::vector<double> y = std::vector<double>(kTableSize), u = y, v = y;
    KindTables view() const { return {y.data(), u.data(), v.data()}; }
};

// An amount from a mix of ordinary, edge and absurd values.
std::int32_t pick_amount(Random& pick) {
    static const std::int32_t special[] = {0, 1, -3, 255, 100000, INT32_MAX, INT32_MIN, 1 << 28};
    int r = pick.draw();
    return r % 3 == 0 ? special[r % 8] : r % 60;
}

struct Frames {
    int w, h, pad;
    std::vector<std::uint8_t> bytes;
    Frames(int w_, int h_, int pad_, std::uint32_t seed)
        : w(w_), h(h_), pad(pad_),
          bytes(testing_support::random_bytes(static_cast<std::size_t>(4 * w + pad) * h, seed)) {}
    Frame frame() { return {bytes.data(), w, h, 4 * w + pad}; }
};

// No pool (the calling thread alone), then pools of 2, 3 and 5 threads.
struct Pools {
    vdf::WorkerPool two{2}, three{3}, five{5};
    std::vector<vdf::WorkerPool*> all() { return {nullptr, &two, &three, &five}; }
};

int threads_of(const vdf::WorkerPool* pool) {
    return pool ? pool->threads() : 1;
}

// A run builds its tables at every start, so they have a fast form too: the same values, bit
// for bit (NaN-free, so == holds them), and the generator left where the plain form leaves it,
// with the normal tables' AVX2 sums (where the processor has them) and without.
TEST(GranuloFastPath, TablesMatchPlainForEveryAmountAndState) {
    const std::int32_t edges[] = {0,     1,     -1,      2,         16383,     16384, 32767,
                                  32768, 65535, 1 << 28, INT32_MAX, INT32_MIN, 100000};
    Random pick{77u};
    for (int round = 0; round < 40; ++round) {
        const Amounts amounts =
            round < 13 ? Amounts{edges[round], edges[(round + 5) % 13], 20}
                       : Amounts{pick_amount(pick), pick.draw() % 20000, pick_amount(pick)};
        const std::uint32_t high = static_cast<std::uint32_t>(pick.draw());
        const std::uint32_t start = round == 0 ? 1u : (high << 17) ^ pick.draw();
        for (bool white : {true, false}) {
            Kind plain, fast;
            Random plain_random{start}, fast_random{start};
            if (white) {
                build_white_tables_plain(plain_random, amounts, plain.y.data(), plain.u.data(),
                                         plain.v.data());
                build_white_tables(fast_random, amounts, fast.y.data(), fast.u.data(),
                                   fast.v.data());
            } else {
                build_normal_tables_plain(plain_random, amounts, plain.y.data(), plain.u.data(),
                                          plain.v.data());
                build_normal_tables(fast_random, amounts, fast.y.data(), fast.u.data(),
                                    fast.v.data());
                Kind base;
                Random base_random{start};
                build_normal_tables(base_random, amounts, base.y.data(), base.u.data(),
                                    base.v.data(), Kernel::sse2);
                ASSERT_EQ(base_random.state, plain_random.state) << round;
                ASSERT_EQ(base.y, plain.y) << round;
                ASSERT_EQ(base.u, plain.u) << round;
                ASSERT_EQ(base.v, plain.v) << round;
            }
            ASSERT_EQ(fast_random.state, plain_random.state) << round << " " << white;
            ASSERT_EQ(fast.y, plain.y) << round << " " << white;
            ASSERT_EQ(fast.u, plain.u) << round << " " << white;
            ASSERT_EQ(fast.v, plain.v) << round << " " << white;
        }
    }
}

TEST(GranuloFastPath, PixelNoiseMatchesPlainOnRandomSettings) {
    Pools pools;
    Random pick{2024u};
    for (int round = 0; round < 60; ++round) {
        const bool white = round % 3 != 1, pink = round % 3 != 0;
        Kind w, p;
        Random setup{static_cast<std::uint32_t>(round * 977)};
        build_white_tables(setup, {pick_amount(pick), pick_amount(pick), pick_amount(pick)},
                           w.y.data(), w.u.data(), w.v.data());
        build_normal_tables(setup, {pick_amount(pick), pick_amount(pick), pick_amount(pick)},
                            p.y.data(), p.u.data(), p.v.data());
        const KindTables wv = w.view(), pv = p.view();
        const int width = 1 + pick.draw() % 37, height = 1 + pick.draw() % 9, pad = pick.draw() % 9;
        const std::uint32_t start = static_cast<std::uint32_t>(pick.draw());
        for (Kernel kernel : {Kernel::automatic, Kernel::sse2}) {
            for (vdf::WorkerPool* pool : pools.all()) {
                Frames plain(width, height, pad, round), fast(width, height, pad, round);
                Random plain_random{start}, fast_random{start};
                for (int f = 0; f < 3; ++f) {
                    if (white) add_pixel_noise_plain(plain.frame(), wv, plain_random);
                    if (pink) add_pixel_noise_plain(plain.frame(), pv, plain_random);
                    ASSERT_TRUE(add_pixel_noise(fast.frame(), white ? &wv : nullptr,
                                                pink ? &pv : nullptr, fast_random, kernel, pool));
                    ASSERT_EQ(plain.bytes, fast.bytes)
                        << "round " << round << " frame " << f << " " << width << "x" << height
                        << " pad " << pad << " kernel " << static_cast<int>(kernel) << ", "
                        << threads_of(pool) << " threads";
                    ASSERT_EQ(plain_random.state, fast_random.state);
                }
            }
        }
    }
}

// Rows longer than the pieces the wide kernel draws at a time, and of every length modulo four.
TEST(GranuloFastPath, PixelNoiseMatchesPlainOnWiderFrames) {
    Pools pools;
    Kind w, p;
    Random setup;
    build_white_tables(setup, {20, 20, 20}, w.y.data(), w.u.data(), w.v.data());
    build_normal_tables(setup, {20, 10, 10}, p.y.data(), p.u.data(), p.v.data());
    const KindTables wv = w.view(), pv = p.view();
    for (int width : {255, 256, 257, 515, 770}) {
        for (Kernel kernel : {Kernel::automatic, Kernel::sse2}) {
            for (vdf::WorkerPool* pool : pools.all()) {
                Frames plain(width, 5, 8, width), fast(width, 5, 8, width);
                Random plain_random{3u}, fast_random{3u};
                for (int f = 0; f < 2; ++f) {
                    add_pixel_noise_plain(plain.frame(), wv, plain_random);
                    add_pixel_noise_plain(plain.frame(), pv, plain_random);
                    ASSERT_TRUE(add_pixel_noise(fast.frame(), &wv, &pv, fast_random, kernel, pool));
                    ASSERT_EQ(plain.bytes, fast.bytes)
                        << width << " kernel " << static_cast<int>(kernel) << ", "
                        << threads_of(pool) << " threads";
                    ASSERT_EQ(plain_random.state, fast_random.state);
                }
            }
        }
    }
}

TEST(GranuloFastPath, StainsMatchPlainOnRandomSettings) {
    Pools pools;
    Random pick{7u};
    for (int round = 0; round < 60; ++round) {
        Kind s;
        Random setup{static_cast<std::uint32_t>(round + 1)};
        build_normal_tables(setup, {pick_amount(pick), pick_amount(pick), pick_amount(pick)},
                            s.y.data(), s.u.data(), s.v.data());
        const KindTables sv = s.view();
        const int spacing = round < 5 ? round + 1 : 1 + pick.draw() % 40;
        const int width = 1 + pick.draw() % 50, height = 1 + pick.draw() % 20,
                  pad = pick.draw() % 9;
        const std::uint32_t start = static_cast<std::uint32_t>(pick.draw());
        for (Kernel kernel : {Kernel::automatic, Kernel::sse2}) {
            for (vdf::WorkerPool* pool : pools.all()) {
                Frames plain(width, height, pad, round), fast(width, height, pad, round);
                Random plain_random{start}, fast_random{start};
                for (int f = 0; f < 3; ++f) {
                    add_stains_plain(plain.frame(), sv, spacing, plain_random);
                    ASSERT_TRUE(add_stains(fast.frame(), sv, spacing, fast_random, kernel, pool));
                    ASSERT_EQ(plain.bytes, fast.bytes)
                        << "round " << round << " frame " << f << " S=" << spacing << " " << width
                        << "x" << height << ", " << threads_of(pool) << " threads"
                        << (kernel == Kernel::sse2 ? ", SSE2" : "");
                    ASSERT_EQ(plain_random.state, fast_random.state);
                }
            }
        }
    }
}

// A frame wider than a few hundred pixels with the default spacing: long rows, many levels of
// node columns, rows of every length modulo four.
TEST(GranuloFastPath, StainsMatchPlainOnWiderFrames) {
    Pools pools;
    Kind s;
    Random setup;
    build_normal_tables(setup, {20, 10, 10}, s.y.data(), s.u.data(), s.v.data());
    for (int width : {317, 318, 319, 320}) {
        for (int spacing : {9, 64}) {
            for (Kernel kernel : {Kernel::automatic, Kernel::sse2}) {
                for (vdf::WorkerPool* pool : pools.all()) {
                    Frames plain(width, 45, 4, width), fast(width, 45, 4, width);
                    Random plain_random{5u}, fast_random{5u};
                    add_stains_plain(plain.frame(), s.view(), spacing, plain_random);
                    ASSERT_TRUE(
                        add_stains(fast.frame(), s.view(), spacing, fast_random, kernel, pool));
                    ASSERT_EQ(plain.bytes, fast.bytes)
                        << width << " S=" << spacing << ", " << threads_of(pool) << " threads"
                        << (kernel == Kernel::sse2 ? ", SSE2" : "");
                }
            }
        }
    }
}

// Stains read from a separate source (another pitch) into a destination holding anything: the
// destination's frame gets exactly the bytes of a copy with the stains added in place, and the
// source stays as it was.
TEST(GranuloFastPath, StainsFromASeparateSourceMatchACopyStainedInPlace) {
    Pools pools;
    Kind s;
    Random setup;
    build_normal_tables(setup, {20, 10, 10}, s.y.data(), s.u.data(), s.v.data());
    // Destination pads of 7 bytes start its rows at every alignment (some not on a pixel); 4
    // keeps every row on whole pixels.
    for (int dst_pad : {7, 4}) {
        for (int width : {1, 3, 6, 319}) {
            for (int spacing : {1, 9}) {
                for (vdf::WorkerPool* pool : pools.all()) {
                    const int height = 13;
                    Frames plain(width, height, 4, width), source(width, height, 4, width),
                        dst(width, height, dst_pad, 99);
                    const std::vector<std::uint8_t> original = source.bytes;
                    Random plain_random{5u}, fast_random{5u};
                    add_stains_plain(plain.frame(), s.view(), spacing, plain_random);
                    ASSERT_TRUE(add_stains(dst.frame(), s.view(), spacing, fast_random,
                                           Kernel::automatic, pool, source.bytes.data(),
                                           4 * width + 4));
                    for (int y = 0; y < height; ++y)
                        ASSERT_EQ(0, std::memcmp(plain.frame().row(y), dst.frame().row(y),
                                                 4 * static_cast<std::size_t>(width)))
                            << width << " S=" << spacing << ", pad " << dst_pad << ", row " << y
                            << ", " << threads_of(pool) << " threads";
                    EXPECT_EQ(source.bytes, original);
                    EXPECT_EQ(plain_random.state, fast_random.state);
                }
            }
        }
    }
}

} // namespace
