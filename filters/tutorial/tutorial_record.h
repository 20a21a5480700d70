// The instance record of the auto-adjust filter. Its layout is fixed: tools outside the
// plug-in read it.
#pragma once

#include <cstdint>

struct TutorialRecord {
    std::int32_t* upper_table; // 512 integers from startProc to endProc, owned; null outside a run
    std::int32_t* lower_table; // the second half of the same block
    std::uint8_t expand;       // 1: the output is twice as wide (the source shown beside it)
    std::uint8_t third;        // 1: the correction at a third of its strength
};
