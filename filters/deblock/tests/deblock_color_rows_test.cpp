// The colour conversion rows of every vector level against the plain rows: every colour of the
// cube, every sample triple of 0 ... 255, samples the filter pushed anywhere, every row length.
#include "deblock_color.h"
#include "deblock_levels.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using namespace deblock;

struct PlaneRow {
    std::vector<std::int32_t> y, u, v;
    explicit PlaneRow(int n) : y(n), u(n), v(n) {}
    bool operator==(const PlaneRow& o) const { return y == o.y && u == o.u && v == o.v; }
};

void expect_plain_samples(const std::vector<std::uint8_t>& pixels, const char* what) {
    const int n = static_cast<int>(pixels.size() / 4);
    PlaneRow plain(n);
    frame_row_to_planes_plain(pixels.data(), n, plain.y.data(), plain.u.data(), plain.v.data());
    deblock_test::at_every_vector_level([&](VectorLevel) {
        PlaneRow fast(n);
        frame_row_to_planes(pixels.data(), n, fast.y.data(), fast.u.data(), fast.v.data());
        ASSERT_TRUE(plain == fast) << what << ", " << n << " pixels";
    });
}

void expect_plain_bytes(const PlaneRow& row, const char* what) {
    const int n = static_cast<int>(row.y.size());
    std::vector<std::uint8_t> plain(4u * n, 7);
    planes_row_to_frame_plain(row.y.data(), row.u.data(), row.v.data(), n, plain.data());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(plain[4u * i + 3], 0);
    deblock_test::at_every_vector_level([&](VectorLevel) {
        std::vector<std::uint8_t> fast(4u * n, 9);
        planes_row_to_frame(row.y.data(), row.u.data(), row.v.data(), n, fast.data());
        ASSERT_EQ(plain, fast) << what << ", " << n << " pixels";
    });
}

// Every colour, one red value per row (the fourth byte set too, which the conversion ignores).
TEST(DeblockColourRows, EveryColourGivesThePlainSamples) {
    std::vector<std::uint8_t> pixels(4u << 16);
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 1 << 16; ++c) {
            const std::uint8_t px[4] = {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(r),
                                        std::uint8_t(c * 7)};
            std::memcpy(&pixels[4u * c], px, 4);
        }
        expect_plain_samples(pixels, "red row");
        if (HasFatalFailure()) return;
    }
}

// Every triple of samples from 0 ... 255, one Y value per row.
TEST(DeblockColourRows, EverySampleTripleGivesThePlainBytes) {
    PlaneRow row(1 << 16);
    for (int y = 0; y < 256; ++y) {
        for (int c = 0; c < 1 << 16; ++c) {
            row.y[c] = y;
            row.u[c] = c & 0xFF;
            row.v[c] = c >> 8;
        }
        expect_plain_bytes(row, "Y row");
        if (HasFatalFailure()) return;
    }
}

// Samples from random bytes: in 0 ... 255, anywhere in -4096 ... 4095 (past the luma range
// the vector rows compute themselves, -2048 ... 2047), or bytes with the edges of those ranges,
// of 16 bits (where the rows narrow the samples) and of 32 bits mixed in.
std::vector<std::int32_t> samples(int n, int kind, std::uint32_t seed) {
    static const std::int32_t edges[] = {std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::min() + 1,
                                         -65536 + 153,
                                         -32769,
                                         -32768,
                                         -2049,
                                         -2048,
                                         -1,
                                         256,
                                         2047,
                                         2048,
                                         32767,
                                         32768,
                                         65536 + 153,
                                         std::numeric_limits<std::int32_t>::max()};
    const auto bytes = testing_support::random_bytes(4u * n, seed);
    std::vector<std::int32_t> out(n);
    for (int i = 0; i < n; ++i) {
        std::uint32_t r;
        std::memcpy(&r, &bytes[4u * i], 4);
        const auto byte = static_cast<std::int32_t>(r & 0xFF);
        out[i] = kind == 0      ? byte
                 : kind == 1    ? static_cast<std::int32_t>(r % 8192) - 4096
                 : r >> 29 != 0 ? byte
                                : edges[(r >> 13) % std::size(edges)];
    }
    return out;
}

// Every row length up to 40 and a long one (whole vectors of each width and every remainder),
// random pixels, and planes of each kind of samples.
TEST(DeblockColourRows, EveryLengthAndSampleGivesThePlainRow) {
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n)
        lengths.push_back(n);
    lengths.push_back(4099);
    for (int n : lengths) {
        const auto seed = static_cast<std::uint32_t>(n);
        expect_plain_samples(testing_support::random_bytes(4u * n, seed), "random pixels");
        for (int kind = 0; kind < 3; ++kind) {
            PlaneRow row(n);
            row.y = samples(n, kind, 3 * seed);
            row.u = samples(n, kind, 3 * seed + 1);
            row.v = samples(n, kind, 3 * seed + 2);
            expect_plain_bytes(row, kind == 0 ? "bytes" : kind == 1 ? "wide" : "edges");
        }
        if (HasFatalFailure()) return;
    }
}

// Every Y from -4096 to 4095 with every byte V (and U running through the bytes too), so every
// whole number of red the rows compute for themselves, and the luma range's edges.
TEST(DeblockColourRows, EveryLumaWithEveryChromaByteGivesThePlainBytes) {
    PlaneRow row(256 * 64);
    for (int y0 = -4096; y0 < 4096; y0 += 64) {
        for (int k = 0; k < 256 * 64; ++k) {
            row.y[k] = y0 + k / 256;
            row.v[k] = k % 256;
            row.u[k] = (k * 7 + k / 256) % 256;
        }
        expect_plain_bytes(row, "luma rows");
        if (HasFatalFailure()) return;
    }
}

// Many triples of wide luma and byte chroma, then of wide samples in all three planes.
TEST(DeblockColourRows, WideSamplesGiveThePlainBytes) {
    const int n = 1 << 16;
    for (std::uint32_t seed = 0; seed < 8; ++seed) {
        for (int chroma : {0, 1}) {
            PlaneRow row(n);
            row.y = samples(n, 1, 100 + 3 * seed);
            row.u = samples(n, chroma, 101 + 3 * seed);
            row.v = samples(n, chroma, 102 + 3 * seed);
            expect_plain_bytes(row, chroma == 0 ? "wide luma" : "wide");
        }
        if (HasFatalFailure()) return;
    }
}

} // namespace
