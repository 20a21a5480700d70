// The corner pass: smoothing luma around the corners where four 8x8 blocks meet, along the less
// textured diagonal.
#pragma once

#include "deblock_plane_rows.h"

#include <cstdint>

namespace deblock {

// Reach of a corner's neighbourhood, in rows and columns from the corner sample.
constexpr int kCornerRowsAbove = 4;
constexpr int kCornerRowsBelow = 3;
constexpr int kCornerColumnsLeft = 3;
constexpr int kCornerColumnsRight = 4;

// Whether the corners of grid row y fit a plane of h rows.
inline bool corner_row_fits(int y, int h) {
    return y < h - 1 && y + kCornerRowsBelow < h;
}

// The corners of grid row y of a plane of h rows, left to right (those whose neighbourhood fits
// the plane): corner_pass's steps for one row, compiled as straight code for speed.
void corner_row(const PlaneRows& plane, int h, int y);

// Every corner of the 8-grid of a w x h plane, rows outer, columns inner, each step read from
// its table. A corner whose neighbourhood would leave the plane is skipped.
void corner_pass(std::int32_t* plane, int w, int h);

} // namespace deblock
