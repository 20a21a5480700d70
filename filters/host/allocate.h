// Memory a plug-in takes for a run. Allocation failures are returned to the host, never thrown.
#pragma once

#include <cstddef>

namespace vdf {

// malloc, except that it answers null for any request above the limit in the environment
// variable TOOLKIT_ALLOC_LIMIT (bytes), when that is set. The limit lets the tests reach each
// plug-in's refused-allocation path on every system without starving the whole process.
void* allocate(std::size_t size);

} // namespace vdf
