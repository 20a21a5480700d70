// Writes 8-bit RGB pictures as PNG files (stored, uncompressed deflate blocks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// `bgra` holds w × h pixels, top row first, 4 bytes each (blue, green, red, unused).
bool write_png(const std::string& path, int w, int h, const std::vector<std::uint8_t>& bgra);

} // namespace testing_support
