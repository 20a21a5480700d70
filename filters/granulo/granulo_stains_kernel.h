// Shared between the stains front end and its AVX2 kernels: one write of the subdivision and
// the wider kernels' entry points. Nothing here is inline code, so the kernel file, built for a
// wider instruction set, shares no function bodies with the rest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace granulo {

// One write of a subdivision level, by entry position: the first entries of P, A, B and N,
// the entry written, and the second entry written for an odd gap (or -1).
struct SubdivisionStep {
    std::int32_t p, a, b, q, out, out2;
};

namespace kernel {

// (5 (a + b) - (p + q)) >> 3 over `count` lanes, eight at a time.
void step_lanes_avx2(std::int32_t* out, const std::int32_t* p, const std::int32_t* a,
                     const std::int32_t* b, const std::int32_t* q, std::size_t count);

// Every step of `plan` over a line of two interleaved rows: entry e is the eight lanes 8 e ...
// 8 e + 7 (a cell of each row), so one step is one eight-lane operation.
void subdivide_pair_avx2(std::int32_t* line, const SubdivisionStep* plan, std::size_t steps);

} // namespace kernel

} // namespace granulo
