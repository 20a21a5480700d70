// The static-image denoise passes: every byte is compared with the same byte of the pixel one
// row higher (pitch bytes further on) and, where the two differ enough, replaced by their
// average rounded up. Frames lie bottom row first, four bytes per pixel: blue, green, red and a
// colourless fourth byte. Each pass reads every upper neighbour before that row is rewritten,
// so dst may be src (the host runs the filter in place) or a separate buffer of the same pitch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quietra {

// Thresholds of the four byte lanes in pixel byte order: blue, green, red, fourth.
struct LaneThresholds {
    std::int16_t lane[4];
};

// The threshold of the fourth byte in MMX mode.
constexpr std::int16_t kFourthThreshold = 100;

// MMX mode, one byte at a time as the host documents it: rows 0 to h - 2 (all but the top
// row), all w columns, all four bytes; a byte whose |s - n| (signed 16-bit) is greater than its
// lane's threshold becomes s - ((s - n) >> 1). The top row is copied; row padding is skipped.
void denoise_mmx_mode_plain(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch, int w,
                            int h, const LaneThresholds& thresholds);

// The same bytes as denoise_mmx_mode_plain, sixteen at a time where the processor allows.
void denoise_mmx_mode(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch, int w,
                      int h, const LaneThresholds& thresholds);

// Byte mode: the whole buffer (pitch × h bytes) is copied, then rows 0 to h - 3 and columns 0 to
// w - 2, colour bytes only: a byte whose |s - n| is at least its colour's threshold becomes the
// average rounded up. The fourth lane's threshold is not used.
void denoise_byte_mode_plain(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch,
                             int w, int h, const LaneThresholds& thresholds);

// The same bytes as denoise_byte_mode_plain, sixteen at a time where the processor allows.
void denoise_byte_mode(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t pitch, int w,
                       int h, const LaneThresholds& thresholds);

} // namespace quietra
