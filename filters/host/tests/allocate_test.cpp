// Scratch memory: every request gets at least what it asked for, aligned as malloc's answers,
// under the allocation limit of the tests; on Windows the block given back last serves the next
// request it covers.
#include "allocate.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Sizes in the order a run may ask for them: growing, shrinking, growing past a kept block.
TEST(Scratch, EveryRequestGetsItsWholeSize) {
    const std::size_t sizes[] = {0, 1, 100, 1u << 20, 4u << 20, 1000, (4u << 20) + 1, 3};
    for (std::size_t size : sizes) {
        auto* p = static_cast<unsigned char*>(vdf::allocate_scratch(size));
        ASSERT_NE(p, nullptr) << size;
        // What every heap gives: 16 bytes on 64-bit systems, 8 on 32-bit Windows.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (2 * sizeof(void*)), 0u) << size;
        std::memset(p, 0x5A, size); // the sanitizer build sees any byte beyond the block
        if (size > 0) {
            EXPECT_EQ(p[size - 1], 0x5A);
        }
        vdf::release_scratch(p);
    }
    vdf::release_scratch(nullptr);
}

TEST(Scratch, TheLimitHoldsEvenWhereAKeptBlockWouldServe) {
    vdf::release_scratch(vdf::allocate_scratch(1u << 20));
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "1000");
    void* refused = vdf::allocate_scratch(2000);
    void* granted = vdf::allocate_scratch(1000);
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(granted, nullptr);
    vdf::release_scratch(granted);
}

#ifdef _WIN32
TEST(Scratch, TheBlockGivenBackServesTheNextRequestItCovers) {
    void* big = vdf::allocate_scratch(2u << 20);
    ASSERT_NE(big, nullptr);
    vdf::release_scratch(big);
    void* smaller = vdf::allocate_scratch(1u << 20);
    EXPECT_EQ(smaller, big);
    void* other = vdf::allocate_scratch(16); // the kept block is in use: fresh memory
    EXPECT_NE(other, big);
    vdf::release_scratch(other);
    vdf::release_scratch(smaller);
    void* larger = vdf::allocate_scratch((2u << 20) + 1); // too small now: not used
    EXPECT_NE(larger, nullptr);
    std::memset(larger, 0, (2u << 20) + 1);
    vdf::release_scratch(larger);
}
#endif

// A restart takes back the block of the same size that the ended run gave back, with its bytes,
// so its pages are not faulted in again; other sizes get blocks of their own, and the test
// limit holds for kept blocks too.
TEST(RunMemory, ARestartTakesBackTheBlockOfItsSize) {
    const std::size_t big = 3u << 20, small = 1000;
    auto* a = static_cast<unsigned char*>(vdf::allocate_run(big));
    auto* b = static_cast<unsigned char*>(vdf::allocate_run(small));
    ASSERT_TRUE(a && b);
    std::memset(a, 0x5A, big);
    std::memset(b, 0x33, small);
    vdf::release_run(a);
    vdf::release_run(b);
    vdf::release_run(nullptr);
    auto* b2 = static_cast<unsigned char*>(vdf::allocate_run(small));
    auto* a2 = static_cast<unsigned char*>(vdf::allocate_run(big));
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(a2[big - 1], 0x5A);
    auto* c = static_cast<unsigned char*>(vdf::allocate_run(big)); // the kept one is taken
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, a2);
    std::memset(c, 0, big);
    vdf::release_run(c);
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "4096");
    EXPECT_EQ(vdf::allocate_run(big), nullptr);
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    // More blocks than are kept: the oldest go back to the system (the sanitizer build sees any
    // that is lost or freed twice).
    std::vector<void*> blocks;
    for (int i = 0; i < vdf::kKeptRunBlocks + 3; ++i)
        blocks.push_back(vdf::allocate_run(100 + static_cast<std::size_t>(i)));
    for (void* p : blocks)
        vdf::release_run(p);
    vdf::release_run(a2);
    vdf::release_run(b2);
}

} // namespace
