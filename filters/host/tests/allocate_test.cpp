// Scratch memory: every request gets at least what it asked for, aligned as malloc's answers,
// under the allocation limit of the tests; on Windows the block given back last serves the next
// request it covers.
#include "allocate.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

} // namespace
