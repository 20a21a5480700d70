// Memory a plug-in takes for a run. Allocation failures are returned to the host, never thrown.
#pragma once

#include <cstddef>

namespace vdf {

// malloc, except that it answers null for any request above the limit in the environment
// variable TOOLKIT_ALLOC_LIMIT (bytes), when that is set. The limit lets the tests reach each
// plug-in's refused-allocation path on every system without starving the whole process.
void* allocate(std::size_t size);

// Whether allocate(size) would be let through by that limit: a plug-in that keeps memory from
// one run for the next asks it before reusing a block instead of allocating one.
bool allocation_allowed(std::size_t size);

// Scratch memory one call takes and gives back before it returns (the same limit applies):
// release_scratch(p) gives back what allocate_scratch answered (null is allowed). The Windows
// heap returns every block above about half a megabyte to the system when it is freed, so a
// frame's scratch would come back every frame as fresh pages to fault in and clear (about a
// third of a frame's time for some filters); there the last block given back is kept for the
// next request it is large enough for. glibc's malloc keeps such blocks by itself.
void* allocate_scratch(std::size_t size);
void release_scratch(void* p);

} // namespace vdf
