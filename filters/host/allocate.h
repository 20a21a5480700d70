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

// Memory of a run, taken by startProc and given back by endProc: release_run(p) gives back what
// allocate_run answered (null is allowed); the same limit applies. Hosts that seek end and
// start a run before nearly every frame that is not the next one, and a large block given back
// to the system comes back at the next start as fresh pages that the system maps and clears on
// first touch: for the denoiser's buffers at 1080p, more than half a frame's time. glibc's
// heaps of other threads and the Windows heap do give such blocks back. So the blocks a run
// gives back are kept, in this plug-in, for a later start that asks for a block of the same
// size: at most kKeptRunBlocks blocks and kKeptRunBytes bytes, the longest kept freed first
// when more come. They are freed when the plug-in unloads; until then an ended run's memory
// stays taken, the price of cheap restarts. A block comes back with the bytes it had: a run
// must write what it reads.
void* allocate_run(std::size_t size);
void release_run(void* p);
constexpr int kKeptRunBlocks = 16;
constexpr std::size_t kKeptRunBytes = sizeof(void*) == 8 ? std::size_t{1} << 30 : 256u << 20;

} // namespace vdf
