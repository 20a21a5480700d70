// What the tests of the threaded plug-ins share: the thread count of a run, and the check that
// no thread a plug-in starts outlives its run.
#pragma once

#include "filter_instance.h"
#include "plugin_module.h"

#include <functional>

namespace testing_support {

// Sets TOOLKIT_THREADS for the runs started from now on (0 clears it).
void set_thread_count(int threads);

// `runs` start/run/end cycles (at most 40 in emulated runs, see run_budget.h) of the module's
// filter on a small frame with `threads` threads, each instance set up by `prepare` before its
// start. Fails the test when the first run does not add `added` threads to the process while it
// is open (its helpers, and any thread of the filter's own), or when the process has more
// threads after the last run than before the first.
void expect_no_thread_outlives_its_run(const fh::PluginModule& module, int runs, int threads,
                                       int added,
                                       const std::function<void(fh::FilterInstance&)>& prepare);

} // namespace testing_support
