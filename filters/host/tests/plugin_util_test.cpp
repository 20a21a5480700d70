// The helpers every plug-in shares: reading script arguments as hosts pass them, passing a
// frame on when the host hands over separate buffers, and callbacks that let no exception out.
#include "plugin_util.h"
#include "worker_pool.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

CScriptValue value_of(std::int32_t type, std::int64_t bits) {
    CScriptValue v;
    std::memset(&v, 0xA5, sizeof v); // whatever the host left in the parts that carry nothing
    v.type = type;
    std::memcpy(&v.u, &bits, sizeof bits);
    return v;
}

TEST(ScriptInt, ReadsEachArgumentAsItsTypeGivesIt) {
    // An integer is the low 32 bits alone: the upper half is noise.
    const std::int64_t noisy_seven = (std::int64_t{0x5A5A5A5A} << 32) | 7;
    const std::int64_t noisy_minus_two = (std::int64_t{0x01234567} << 32) | 0xFFFFFFFEu;
    double half = 0.5;
    std::int64_t half_bits;
    std::memcpy(&half_bits, &half, sizeof half);
    struct Case {
        CScriptValue value;
        int expected;
    } cases[] = {
        {value_of(kScriptInt, noisy_seven), 7},
        {value_of(kScriptInt, noisy_minus_two), -2},
        {value_of(kScriptLong, 123456), 123456},
        {value_of(kScriptLong, -99), -99},
        {value_of(kScriptLong, std::int64_t{1} << 40), INT_MAX},
        {value_of(kScriptLong, -(std::int64_t{1} << 40)), INT_MIN},
        {value_of(kScriptDouble, half_bits), 0},
        {value_of(kScriptVoid, 5), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vdf::script_int(&c.value, 1, 0), c.expected) << "type " << c.value.type;
}

TEST(ScriptInt, ArgumentsStepByTheHostsValueSizeAndMissingOnesAreZero) {
    std::vector<CScriptValue> argv;
    for (int i = 0; i < 7; ++i)
        argv.push_back(value_of(kScriptInt, (std::int64_t{i + 1} << 32) | (10 * (i + 1))));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(vdf::script_int(argv.data(), 7, i), 10 * (i + 1));
    EXPECT_EQ(vdf::script_int(argv.data(), 3, 3), 0);
    EXPECT_EQ(vdf::script_int(argv.data(), 7, -1), 0);
    EXPECT_EQ(vdf::script_int(nullptr, 7, 0), 0);
    EXPECT_EQ(sizeof(CScriptValue), sizeof(void*) == 8 ? 24u : 16u);
}

VFBitmap frame_over(std::vector<std::uint8_t>& memory, int w, int h, int pitch) {
    VFBitmap bm{};
    bm.data = reinterpret_cast<Pixel32*>(memory.data());
    bm.w = w;
    bm.h = h;
    bm.pitch = pitch;
    bm.modulo = pitch - 4 * w;
    return bm;
}

TEST(PassThrough, CopiesThePictureIntoASeparateDestinationOnly) {
    const int w = 3, h = 2, pitch = 4 * w + 5;
    std::vector<std::uint8_t> source(pitch * h), destination(pitch * h, 0xEE);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i + 1);
    const VFBitmap src = frame_over(source, w, h, pitch);
    vdf::pass_through(src, frame_over(destination, w, h, pitch));
    for (int y = 0; y < h; ++y)
        for (int k = 0; k < pitch; ++k)
            EXPECT_EQ(destination[y * pitch + k], k < 4 * w ? source[y * pitch + k] : 0xEE);
    const std::vector<std::uint8_t> before = source;
    vdf::pass_through(src, src); // in place: nothing to do
    EXPECT_EQ(source, before);
    // A smaller destination gets what fits, and nothing beyond it.
    std::vector<std::uint8_t> small(4 * 2 * 1, 0);
    vdf::pass_through(src, frame_over(small, 2, 1, 8));
    EXPECT_EQ(0, std::memcmp(small.data(), source.data(), small.size()));
}

// On a pool the rows are copied in bands: the same bytes, row padding untouched, for heights
// below, at and above the number of bands.
TEST(PassThrough, BandsOnAPoolCopyTheSameBytes) {
    for (int threads : {2, 3, 5}) {
        vdf::WorkerPool pool(threads);
        ASSERT_TRUE(pool.ok());
        for (int h : {1, 2, 7, 64}) {
            const int w = 5, pitch = 4 * w + 3;
            std::vector<std::uint8_t> source(static_cast<size_t>(pitch * h));
            for (size_t i = 0; i < source.size(); ++i)
                source[i] = static_cast<std::uint8_t>(i * 7 + 1);
            std::vector<std::uint8_t> alone(source.size(), 0xEE), banded = alone;
            VFBitmap src = frame_over(source, w, h, pitch);
            vdf::pass_through(src, frame_over(alone, w, h, pitch));
            vdf::pass_through(src, frame_over(banded, w, h, pitch), &pool);
            EXPECT_EQ(alone, banded) << threads << " threads, " << h << " rows";
            EXPECT_EQ(0xEE, banded[4 * w]) << "row padding written";
        }
    }
}

int VDF_CDECL run_answering(const FilterActivation* fa, const FilterFunctions*) {
    if (!fa) throw std::bad_alloc();
    return fa->filter_data ? 7 : 0;
}

int VDF_CDECL start_throwing(FilterActivation*, const FilterFunctions*) {
    throw std::runtime_error("no start");
}

TEST(Guarded, PassesAnswersThroughAndTurnsExceptionsIntoFailures) {
    FilterActivation fa{};
    const FilterRunProc run = vdf::guarded<run_answering>;
    EXPECT_EQ(run(&fa, nullptr), 0);
    int data = 0;
    fa.filter_data = &data;
    EXPECT_EQ(run(&fa, nullptr), 7);
    EXPECT_EQ(run(nullptr, nullptr), 1);
    const FilterStartProc start = vdf::guarded<start_throwing>;
    EXPECT_EQ(start(&fa, nullptr), 1);
}

} // namespace
