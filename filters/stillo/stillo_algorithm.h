// The dynamic noise reduction step over a flat run of bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stillo {

// For every byte k in order: d = |src[k] - reference[k]|; d >= threshold takes the new value,
// d > threshold / 2 (rounded down) moves to (reference + 2 * new) / 3 rounded down, anything
// smaller keeps the reference. The reference byte is updated and copied to dst[k].
// dst may be the same buffer as src. A threshold of 0 or less takes every new value.
void filter_bytes_plain(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* src,
                        std::size_t count, int threshold);

// The same bytes as filter_bytes_plain, 32 or 16 at a time where the processor allows.
void filter_bytes(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* src,
                  std::size_t count, int threshold);

// filter_bytes against a reference that is taken as black: the first frame of a run. The
// reference is written as usual and its old bytes are never read, so a run needs no pass of its
// own to clear it.
void filter_bytes_from_black(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* src,
                             std::size_t count, int threshold);

// The 16-byte kernel alone (threshold 1..255): filters the longest whole number of 16-byte
// blocks and returns its length (0 where SSE2 is not available). Exposed for the tests.
std::size_t filter_bytes_sse2(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* src,
                              std::size_t count, int threshold);

} // namespace stillo
