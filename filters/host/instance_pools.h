// The worker pool of each running filter instance. The instance records have fixed layouts with
// no room for it, so the pools are found by the instance's `filter_data`. startProc starts the
// pool, runProc shares each frame out over it, endProc joins its threads: no thread outlives its
// run. The table is read without locks: the host calls one callback at a time per instance, and
// a slot is only ever read by the instance that owns it.
#pragma once

#include "worker_pool.h"

namespace vdf {

// startProc: a pool of thread_count() threads for `instance`. With one thread, or when no
// thread can be started or every slot is taken, nothing is started and the run stays on the
// host's thread: the same bytes, only slower. A pool already there (startProc twice) is kept.
void start_instance_pool(const void* instance);

// runProc: the instance's pool, or null when the run has only the host's thread.
WorkerPool* instance_pool(const void* instance);

// endProc: ends and joins the instance's threads (nothing when it has none).
void end_instance_pool(const void* instance);

} // namespace vdf
