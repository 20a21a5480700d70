// The core of the fast normal-table builder: the twenty-draw sums of kLanes consecutive entries,
// side by side. Included by granulo_tables_fast.cpp and, built for AVX2, by
// granulo_tables_avx2.cpp; both give the same sums.
#pragma once

#include "granulo_random.h"

#include <cstdint>

namespace granulo {
namespace tables_core {

constexpr int kDrawsPerNormal = 20;
// Entries summed side by side: enough independent sequences to hide the multiply's latency.
constexpr int kLanes = 32;

// `state` holds each lane's generator state before its entry's first draw; `sum` gets the sums.
inline void sum_draws(const std::uint32_t (&start)[kLanes], std::int32_t (&sum)[kLanes]) {
    std::uint32_t state[kLanes];
    for (int j = 0; j < kLanes; ++j) {
        state[j] = start[j];
        sum[j] = 0;
    }
    for (int k = 0; k < kDrawsPerNormal; ++k) {
        for (int j = 0; j < kLanes; ++j) {
            state[j] = state[j] * kRandomMultiplier + kRandomIncrement;
            sum[j] += static_cast<std::int32_t>((state[j] >> 16) & 0x7FFF);
        }
    }
}

} // namespace tables_core
} // namespace granulo
