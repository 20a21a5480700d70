// What the plug-in tests share about the two kinds of host they run under (see host_mode.cpp).
#pragma once

#include "filter_instance.h"

#include <cstdint>
#include <vector>

namespace testing_support {

// True when this test program runs filters without paramProc with separate buffers.
bool separate_buffers_expected();

// The destination after a run, in memory order with its row padding. A separate destination's
// padding belongs to no frame, so there the source's padding stands in for it: a test can then
// compare the whole buffer, padding included, in either mode.
std::vector<std::uint8_t> frame_result(fh::FilterInstance& instance);

} // namespace testing_support
