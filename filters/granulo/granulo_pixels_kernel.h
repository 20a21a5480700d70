// Shared between the pixel noise front end and its vector kernels: the table layout the
// kernels read and the wider kernel's entry point. Nothing here is inline code, so the kernel
// file, built for a wider instruction set, shares no function bodies with the rest.
#pragma once

#include "granulo_random.h"

#include <cstddef>
#include <cstdint>

namespace granulo::kernel {

// Table entries laid out for two-lane arithmetic, 16 bytes per index:
//   yy = (Y, Y), uu = (2.032 U, -(0.395 U)), vv = (-(0.581 V), 1.14 V).
// (Y, Y) + uu gives (blue, Y - 0.395 U); (Y - 0.395 U, Y) + vv gives (green, red), the very
// sums and roundings of colour_offsets (a - b and a + (-b) are the same double).
struct PairTables {
    const double* yy;
    const double* uu;
    const double* vv;
};

// One kind's place in the draw sequence for a frame: the state before its first draw.
struct KindDraws {
    const PairTables* tables; // null: the kind is off
    std::uint32_t state;
};

// True when the processor and the build allow noise_rows_avx2.
bool avx2_available();

// White then pink over the frame with eight-lane draws and two pixels per double operation.
// `scratch` holds 3 * (w + 4) indices per kind.
void noise_rows_avx2(std::uint8_t* data, int w, int h, std::ptrdiff_t pitch, KindDraws white,
                     KindDraws pink, std::uint32_t* scratch);

} // namespace granulo::kernel
