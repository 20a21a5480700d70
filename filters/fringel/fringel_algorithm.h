// The border step: black, smeared and faded rows at the top and the bottom of a frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fringel {

// The seven settings, as the instance record holds them. Any 32-bit values are accepted.
struct Settings {
    std::int32_t top_smear;    // first row from the top that is not smeared
    std::int32_t bottom_smear; // the same from the bottom
    std::int32_t top_black;    // black rows at the top
    std::int32_t bottom_black; // black rows at the bottom
    std::int32_t top_fade;     // first row from the top that is not faded
    std::int32_t bottom_fade;  // the same from the bottom
    std::int32_t stretch;      // widens both smears and stretches the rows they copy
};

// A frame of 32-bit pixels (blue, green, red, fourth byte). `data` is the picture's bottom row;
// row m, `pitch` bytes per row on, lies m rows higher. Bytes between rows are never touched.
struct Frame {
    std::uint8_t* data;
    int w;
    int h;
    std::ptrdiff_t pitch;
};

// The reference: every pixel of dst by the rules in their order, reading only src. dst must
// not overlap src. Settings that put a smear source outside the frame take the nearest row of
// the frame instead: a source beyond the far edge repeats the far edge's row, a source before
// the near edge (only reachable with negative settings) repeats the near edge's row.
void border_step_plain(const Frame& src, const Frame& dst, const Settings& settings);

// The same bytes as border_step_plain from separate buffers, visiting only the rows the
// settings reach; the other rows are copied.
void border_step_separate(const Frame& src, const Frame& dst, const Settings& settings);

// The same bytes as border_step_plain with the frame as both source and destination. Smear
// sources are read as they were before the step: the rows that are both read and rewritten are
// kept first in memory taken with `allocate` (released with std::free before returning), and
// only the rows the settings reach are visited. Returns false, leaving the frame unchanged,
// when `allocate` refuses.
using Allocate = void* (*)(std::size_t);
bool border_step_in_place(const Frame& frame, const Settings& settings, Allocate allocate);

} // namespace fringel
