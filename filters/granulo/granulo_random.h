// The noise filter's random generator: a 32-bit linear congruential sequence. Every draw the
// filter makes, while building its tables and while running frames, takes the next value of
// the calling thread's generator, so the order of draws is part of the output.
#pragma once

#include <cstdint>

namespace granulo {

constexpr std::uint32_t kRandomMultiplier = 214013;
constexpr std::uint32_t kRandomIncrement = 2531011;

// state -> mul * state + add (modulo 2^32): k steps of the sequence folded into one.
struct RandomJump {
    std::uint32_t mul;
    std::uint32_t add;
    std::uint32_t apply(std::uint32_t state) const { return mul * state + add; }
};

// The jump that advances a state by `steps` draws, built in O(log steps).
RandomJump random_jump(std::uint64_t steps);

struct Random {
    std::uint32_t state = 1; // a thread's generator starts at 1 and is never reseeded

    // Advances the state and returns its bits 16..30: a value from 0 to 32767.
    int draw() {
        state = state * kRandomMultiplier + kRandomIncrement;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    // The same state as `steps` calls of draw(), without making them.
    void skip(std::uint64_t steps) { state = random_jump(steps).apply(state); }
};

} // namespace granulo
