// The check that a restarted run is a fresh run. Hosts that seek end and start a run before
// every frame that is not the next one (endProc, then startProc on the same activation and
// frames), so a plug-in that keeps anything across that, or makes its start cheap by leaving
// work for later, must still give exactly the bytes of a run that starts anew.
#pragma once

#include "filter_instance.h"
#include "plugin_module.h"

#include <functional>

namespace testing_support {

// Runs `runs` runs of `frames` random w × h frames (rows `pad` bytes apart beyond the pixels)
// twice, each time on a thread of its own with `threads` threads for the runs: once on one
// instance restarted by calling endProc and startProc directly between its runs, once on a
// new instance for each run, started and ended by the host as usual. Every frame must give the
// same bytes both ways. `prepare` sets up each instance before its first start.
void expect_restarts_give_fresh_runs(const fh::PluginModule& module, int w, int h, int pad,
                                     int frames, int runs, int threads,
                                     const std::function<void(fh::FilterInstance&)>& prepare);

} // namespace testing_support
