// The buffers of a run: taken by startProc, given back by endProc. A host that seeks, scrubs
// or draws frames on several threads ends and starts a run before almost every frame, and
// taking and clearing the planes afresh (some hundred megabytes at 1080p, every page faulted in
// again) cost many frames' time. So the buffers of an ended run are kept aside, a few sets for
// the whole process, and a run of the same grid takes them back: only what a run carries from
// frame to frame is cleared again (keenor::clear_carried_state), which gives the next run
// exactly what zero-filled buffers would give it.
#pragma once

#include "keenor_record.h"

namespace keenor {

// Sets the record's buffers for the grid `g` (nx, ny, padded_w, padded_h already in the
// record): a kept set of the same grid, or new zero-filled buffers. False, with no buffer held,
// when memory cannot be had.
bool take_run_buffers(KeenorRecord* r, const Geometry& g);

// Gives the record's buffers back (kept aside, or freed where no place is free) and clears
// its pointers. Nothing when the record holds none.
void give_back_run_buffers(KeenorRecord* r);

} // namespace keenor
