// Rows of a plane, w samples each. Row y lies at base + (y & mask) * w: with the mask -1 that is
// the whole plane; with a power of two minus one, a ring of mask + 1 rows that later rows reuse.
#pragma once

#include <cstddef>
#include <cstdint>

namespace deblock {

struct PlaneRows {
    std::int32_t* base;
    int w;
    int mask = -1;
    std::int32_t* row(int y) const {
        return base + static_cast<std::ptrdiff_t>(y & mask) * static_cast<std::ptrdiff_t>(w);
    }
};

} // namespace deblock
