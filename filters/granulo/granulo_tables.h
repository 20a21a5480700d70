// Noise values drawn once per run, and the colour coefficients that turn component offsets
// (Y, U, V) into red, green and blue offsets.
#pragma once

#include "granulo_random.h"

#include <cstdint>

namespace granulo {

enum class Kernel; // granulo_frame.h

// Entries per table. A table index is a draw masked with kTableSize - 1.
constexpr int kTableSize = 4096;
constexpr int kTableMask = kTableSize - 1;

// The Y, U and V tables of one kind of noise, kTableSize doubles each (owned elsewhere).
struct KindTables {
    const double* y;
    const double* u;
    const double* v;
};

// Amounts of one kind for Y, U and V.
struct Amounts {
    std::int32_t y, u, v;
};

// White noise: for each index in turn, Y, U, V = draw % (2 A) - A, a whole number from -A to
// A - 1. A draw is made for every entry whatever the amount; an amount of 0 or below (where
// the range is empty) gives 0, so a component can be switched off without moving the others'
// draws.
void build_white_tables_plain(Random& random, Amounts amounts, double* y, double* u, double* v);

// Pink noise and stains: for each index in turn, Y, U, V = (T / 32767 - 10) * s + 0.5 with T
// the sum of 20 draws and s = sqrt(A * 0.6000000000000001), close to a normal distribution of
// variance A. A negative amount (no variance) counts as 0, which gives the constant 0.5.
void build_normal_tables_plain(Random& random, Amounts amounts, double* y, double* u, double* v);

// The same tables and generator state as the plain forms above, built the fast way: every run
// start builds them, and a host that seeks restarts the run before each frame. White values
// take the remainder by a multiply instead of a division; normal values sum the draws of many
// entries side by side, each entry's sequence entered by a jump.
void build_white_tables(Random& random, Amounts amounts, double* y, double* u, double* v);
void build_normal_tables(Random& random, Amounts amounts, double* y, double* u, double* v);
// With a kernel: automatic (as above) sums with AVX2 where the processor has it, sse2 never does.
void build_normal_tables(Random& random, Amounts amounts, double* y, double* u, double* v,
                         Kernel kernel);

// Red, green and blue offsets of a pixel (byte order of the frame: blue, green, red).
struct Offsets {
    std::int32_t blue, green, red;
};

// A real offset truncated towards zero. Offsets beyond +-2^30 are cut to that bound (any offset
// past 255 already saturates a byte), so no conversion leaves the range of an int.
std::int32_t truncate_offset(double value);

// red = trunc(y + 1.14 v), green = trunc(y - 0.395 u - 0.581 v), blue = trunc(y + 2.032 u).
Offsets colour_offsets(double y, double u, double v);

// The offsets of one noise sample: three draws, Y then U then V, each masked to an index.
Offsets draw_offsets(Random& random, const KindTables& tables);
constexpr int kDrawsPerSample = 3; // the draws one call of draw_offsets takes

} // namespace granulo
