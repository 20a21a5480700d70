// Frames in and out of the filter host: raw 32-bit BGRA (top row first), .bmp images, and the
// generated noisy frames the benchmark and demos use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fh {

struct Image {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> pixels; // BGRA, top row first, w * h * 4 bytes
};

// Reads an uncompressed 24- or 32-bit .bmp; throws HostError on anything else.
Image read_bmp(const std::string& path);
// Writes a 32-bit .bmp (the fourth byte is kept).
void write_bmp(std::FILE* file, const Image& image);

bool has_extension(const std::string& path, const char* extension);

// fopen with a UTF-8 path on every system.
std::FILE* open_file(const std::string& path, const char* mode);

// Frame `index` of a generated clip: a smooth picture with moving shapes and per-frame noise,
// the same bytes for the same arguments on every system. A frame of more bytes than any host
// frame may hold (2 GiB less one) throws HostError, in 32-bit builds as in 64-bit ones.
std::vector<std::uint8_t> generate_frame(int w, int h, int index, std::uint32_t seed);

// The frames a benchmark times: the raw 32-bit frames of w × h in `path`, or, for an empty
// path, eight generated ones of `seed`. Throws HostError for a file that cannot be read or is
// not a whole number of such frames.
std::vector<std::vector<std::uint8_t>> bench_clip(const std::string& path, int w, int h,
                                                  std::uint32_t seed);

} // namespace fh
