// The fast builders of the noise tables; granulo_tables.cpp has the plain forms they equal.
#include "granulo_frame.h"
#include "granulo_pixels_kernel.h"
#include "granulo_tables.h"
#include "granulo_tables_core.h"

#include <cmath>

namespace granulo {

namespace {

// A draw is below 2^15, so for a divisor d of 1 … 32767 the quotient is (v × m) >> 32 with
// m = ceil(2^32 / d): m × d = 2^32 + e with e < d, and v × e < 2^30 keeps the error below 1/d.
struct Remainder {
    std::int64_t amount;  // 0 or below: the value is 0
    std::uint32_t range;  // 2 A, when it is below 32768
    std::uint64_t factor; // ceil(2^32 / range)
    bool small;           // a range of 32768 or more leaves every draw as it is

    explicit Remainder(std::int32_t a) : amount(a) {
        const std::int64_t r = 2 * static_cast<std::int64_t>(a);
        small = a > 0 && r < 32768;
        range = small ? static_cast<std::uint32_t>(r) : 1;
        factor = ((std::uint64_t{1} << 32) + range - 1) / range;
    }
    double value(std::uint32_t draw) const {
        if (amount <= 0) return 0.0;
        std::uint32_t rest = draw;
        if (small) rest = draw - static_cast<std::uint32_t>((draw * factor) >> 32) * range;
        return static_cast<double>(static_cast<std::int64_t>(rest) - amount);
    }
};

using tables_core::kDrawsPerNormal;
using tables_core::kLanes;
constexpr int kEntries = 3 * kTableSize; // Y, U, V of each index in turn
static_assert(kEntries % kLanes == 0);

} // namespace

#if defined(GRANULO_AVX2_KERNEL)
// In granulo_tables_avx2.cpp.
void sum_draws_avx2(const std::uint32_t (&start)[kLanes], std::int32_t (&sum)[kLanes]);
#endif

void build_white_tables(Random& random, Amounts amounts, double* y, double* u, double* v) {
    const Remainder ry(amounts.y), ru(amounts.u), rv(amounts.v);
    std::uint32_t state = random.state;
    auto draw = [&state] {
        state = state * kRandomMultiplier + kRandomIncrement;
        return (state >> 16) & 0x7FFF;
    };
    for (int i = 0; i < kTableSize; ++i) {
        y[i] = ry.value(draw());
        u[i] = ru.value(draw());
        v[i] = rv.value(draw());
    }
    random.state = state;
}

void build_normal_tables(Random& random, Amounts amounts, double* y, double* u, double* v,
                         Kernel kernel) {
#if defined(GRANULO_AVX2_KERNEL)
    const bool avx2 = kernel == Kernel::automatic && kernel::avx2_available();
#else
    (void)kernel;
#endif
    const double scale[3] = {std::sqrt((amounts.y > 0 ? amounts.y : 0) * 0.6000000000000001),
                             std::sqrt((amounts.u > 0 ? amounts.u : 0) * 0.6000000000000001),
                             std::sqrt((amounts.v > 0 ? amounts.v : 0) * 0.6000000000000001)};
    double* const tables[3] = {y, u, v};
    // Lane j starts at entry j: its state is the generator's after 20 j draws, and each group
    // moves every lane on by kLanes entries.
    std::uint32_t start[kLanes];
    const RandomJump entry = random_jump(kDrawsPerNormal);
    std::uint32_t s = random.state;
    for (int j = 0; j < kLanes; ++j) {
        start[j] = s;
        s = entry.apply(s);
    }
    const RandomJump group = random_jump(static_cast<std::uint64_t>(kDrawsPerNormal) * kLanes);
    for (int first = 0; first < kEntries; first += kLanes) {
        std::int32_t sum[kLanes];
#if defined(GRANULO_AVX2_KERNEL)
        if (avx2)
            sum_draws_avx2(start, sum);
        else
#endif
            tables_core::sum_draws(start, sum);
        for (int j = 0; j < kLanes; ++j)
            start[j] = group.apply(start[j]);
        for (int j = 0; j < kLanes; ++j) {
            const int e = first + j;
            tables[e % 3][e / 3] = (sum[j] * (1.0 / 32767) - 10) * scale[e % 3] + 0.5;
        }
    }
    random.skip(static_cast<std::uint64_t>(kDrawsPerNormal) * kEntries);
}

void build_normal_tables(Random& random, Amounts amounts, double* y, double* u, double* v) {
    build_normal_tables(random, amounts, y, u, v, Kernel::automatic);
}

} // namespace granulo
