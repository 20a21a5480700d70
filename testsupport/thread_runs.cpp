/*
 * set_thread_count passes the helper count to the plug-ins through TOOLKIT_THREADS.
 * expect_no_thread_outlives_its_run counts the process's threads once they have settled, then
 * during the first of its start/run/end cycles on a 5×4 frame, then once they have settled after
 * the last cycle.
 */
#include "thread_runs.h"

#include "process_threads.h"
#include "run_budget.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace testing_support {

void set_thread_count(int threads) {
    // Zero or a negative count removes the variable.
    set_environment("TOOLKIT_THREADS", threads > 0 ? std::to_string(threads).c_str() : nullptr);
}

void expect_no_thread_outlives_its_run(const fh::PluginModule& module, int runs, int threads,
                                       int added,
                                       const std::function<void(fh::FilterInstance&)>& prepare) {
    // Under an emulator every thread start costs milliseconds: a few dozen runs still show a
    // thread left behind, which any run would leave.
    runs = std::min(runs, run_budget(runs, 40));
    set_thread_count(threads);
    // Settled, so that threads of earlier tests still being taken down are not counted.
    const int before = settled_process_thread_count();
    ASSERT_GT(before, 0);
    // 4 × 5 × 4 bytes is a 5×4 frame at 4 bytes per pixel.
    const auto pixels = random_bytes(4 * 5 * 4, 7);
    for (int run = 0; run < runs; ++run) {
        fh::FilterInstance instance(module);
        prepare(instance);
        ASSERT_EQ(instance.start(5, 4), 0);
        instance.load_source(pixels.data());
        ASSERT_EQ(instance.run(), 0);
        if (run == 0) {
            // Taken without settling, while the helpers are alive; only the first run is checked.
            EXPECT_EQ(process_thread_count(), before + added) << "while the run is open";
        }
        instance.end();
    }
    // Cleared before the last count so that later tests start without it.
    set_thread_count(0);
    EXPECT_EQ(settled_process_thread_count(), before) << "after " << runs << " runs";
}

} // namespace testing_support
