/*
 * Checks that one filter instance restarted between runs gives the same bytes as a new instance
 * for each run. It builds a clip of seeded random frames and sets the helper thread count through
 * the environment. It runs the restarted way and then the fresh way, each on a short-lived thread
 * of its own, and gathers every destination frame in run order into two lists. It then clears the
 * thread count and compares the lists entry by entry, so entry k is run k / frames, frame k %
 * frames.
 */
#include "restart_runs.h"

#include "test_files.h"
#include "thread_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

using Outputs = std::vector<std::vector<std::uint8_t>>;

// A new thread for each way: a filter whose sequence belongs to the calling thread (a random
// generator, say) starts both ways from the same place.
template <class Work> void on_new_thread(Work work) {
    // The join comes before the call returns, so the lambda's references to the caller's locals
    // stay valid, and its results are read only after the thread has ended.
    std::thread thread(work);
    thread.join();
}

} // namespace

void expect_restarts_give_fresh_runs(const fh::PluginModule& module, int w, int h, int pad,
                                     int frames, int runs, int threads,
                                     const std::function<void(fh::FilterInstance&)>& prepare) {
    // Each frame's seed depends on w, h and f (w=8, h=4, f=2 gives 8042), so every size and frame
    // has its own data while both ways see the same clip.
    std::vector<std::vector<std::uint8_t>> clip;
    for (int f = 0; f < frames; ++f)
        clip.push_back(random_bytes(static_cast<std::size_t>(w) * h * 4,
                                    static_cast<std::uint32_t>(1000 * w + 10 * h + f)));
    // Set before both ways so that both see the same count; a failure inside the lambdas only
    // clears a flag, so the reset at the end still happens.
    set_thread_count(threads);
    Outputs restarted, fresh;
    bool restarted_ok = true, fresh_ok = true;
    on_new_thread([&] {
        fh::FilterInstance instance(module);
        prepare(instance);
        // A failed start ends this way with fewer outputs; the flag makes the first assertion fail
        // before the sizes are compared.
        if (instance.start(w, h, pad) != 0) {
            restarted_ok = false;
            return;
        }
        for (int run = 0; run < runs; ++run) {
            // The first run uses start alone; restart only goes between runs.
            if (run > 0 && instance.restart() != 0) {
                restarted_ok = false;
                return;
            }
            for (const auto& frame : clip) {
                instance.load_source(frame.data());
                // A failed frame still records its output, so the positions of later frames stay
                // aligned with the fresh way.
                if (instance.run() != 0) restarted_ok = false;
                restarted.push_back(instance.read_destination());
            }
        }
    });
    on_new_thread([&] {
        for (int run = 0; run < runs; ++run) {
            fh::FilterInstance instance(module);
            prepare(instance);
            if (instance.start(w, h, pad) != 0) {
                fresh_ok = false;
                return;
            }
            for (const auto& frame : clip) {
                instance.load_source(frame.data());
                if (instance.run() != 0) fresh_ok = false;
                fresh.push_back(instance.read_destination());
            }
        }
    });
    set_thread_count(0);
    ASSERT_TRUE(restarted_ok && fresh_ok) << "a start or a frame failed";
    ASSERT_EQ(restarted.size(), fresh.size());
    // With frames=3, entry k=7 is reported as run 2, frame 1.
    for (std::size_t k = 0; k < fresh.size(); ++k)
        ASSERT_EQ(restarted[k], fresh[k])
            << w << "x" << h << " pad " << pad << ", " << threads << " threads: run "
            << k / static_cast<std::size_t>(frames) << " frame "
            << k % static_cast<std::size_t>(frames);
}

} // namespace testing_support
