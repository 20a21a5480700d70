// The worker pool the threaded plug-ins share: every task once, bands that tile a frame, the
// thread count a run takes from the environment, and the per-instance pools that start no
// thread outliving its run.
#include "instance_pools.h"
#include "process_threads.h"
#include "test_files.h"
#include "worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::process_thread_count;
using testing_support::set_environment;
using testing_support::settled_process_thread_count;

TEST(WorkerPool, RunsEveryTaskExactlyOnce) {
    for (int threads : {1, 2, 3, 5}) {
        vdf::WorkerPool pool(threads);
        ASSERT_TRUE(pool.ok());
        EXPECT_EQ(pool.threads(), threads);
        for (int count : {0, 1, 2, 7, 1000}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            auto work = [&](int i) { runs[static_cast<size_t>(i)].fetch_add(1); };
            // Twice on the same pool: a second run starts clean.
            for (int round = 0; round < 2; ++round)
                vdf::run_tasks(&pool, count, work);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 2)
                    << threads << " threads, task " << i << " of " << count;
        }
    }
}

// Runs that follow at once (a helper may not yet be back at its event), runs after a pause in
// which every helper went to sleep, and tasks slow enough that the caller waits long for the
// last one must all finish every task, with every plain write of a task seen by the caller
// once run() returns.
TEST(WorkerPool, EveryRunEndsHoweverItsRunsFollowEachOther) {
    using namespace std::chrono_literals;
    for (int threads : {2, 3, 5}) {
        vdf::WorkerPool pool(threads);
        ASSERT_TRUE(pool.ok());
        std::vector<int> results(16);
        for (int round = 0; round < 30; ++round) {
            const int kind = round % 3; // 0: back to back, 1: after a pause, 2: slow tasks
            if (kind == 1) std::this_thread::sleep_for(20ms);
            auto work = [&](int i) {
                if (kind == 2) std::this_thread::sleep_for(2ms);
                results[static_cast<size_t>(i)] = 100 * round + i;
            };
            vdf::run_tasks(&pool, static_cast<int>(results.size()), work);
            for (int i = 0; i < static_cast<int>(results.size()); ++i)
                ASSERT_EQ(results[static_cast<size_t>(i)], 100 * round + i)
                    << threads << " threads, round " << round;
        }
    }
}

// A task that throws, on a helper or on the caller: every other task still runs once, run()
// throws that exception on the caller only after all of them, and the pool runs again.
TEST(WorkerPool, AThrowingTaskFailsTheRunOnTheCallerAfterAllTasks) {
    for (int threads : {2, 3, 5}) {
        vdf::WorkerPool pool(threads);
        ASSERT_TRUE(pool.ok());
        for (int thrower : {0, 13, 39}) {
            std::vector<std::atomic<int>> runs(40);
            auto work = [&](int i) {
                runs[static_cast<size_t>(i)].fetch_add(1);
                if (i == thrower) throw std::runtime_error("task " + std::to_string(i));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            };
            try {
                vdf::run_tasks(&pool, 40, work);
                ADD_FAILURE() << "the run did not throw";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "task " + std::to_string(thrower));
            }
            for (const auto& r : runs)
                EXPECT_EQ(r.load(), 1) << threads << " threads, task " << thrower << " threw";
            std::vector<std::atomic<int>> again(9);
            auto rerun = [&](int i) { again[static_cast<size_t>(i)].fetch_add(1); };
            vdf::run_tasks(&pool, 9, rerun);
            for (const auto& r : again)
                EXPECT_EQ(r.load(), 1);
        }
    }
}

TEST(WorkerPool, WithoutAPoolTasksRunInOrderOnTheCaller) {
    std::vector<int> order;
    auto work = [&](int i) { order.push_back(i); };
    vdf::run_tasks(nullptr, 4, work);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(WorkerPool, BandsTileTheRowsEvenly) {
    for (int rows : {1, 2, 3, 7, 31, 1080}) {
        for (int threads : {1, 2, 3, 5, 64}) {
            vdf::WorkerPool pool(threads);
            const int bands = vdf::band_count(&pool, rows);
            const int wanted = vdf::kBandsPerThread * threads;
            EXPECT_EQ(bands, wanted < rows ? wanted : rows);
            int next = 0, smallest = rows, largest = 0;
            for (int b = 0; b < bands; ++b) {
                const vdf::Band band = vdf::band_of(rows, bands, b);
                ASSERT_EQ(band.first, next) << rows << " rows, band " << b << " of " << bands;
                next += band.count;
                smallest = band.count < smallest ? band.count : smallest;
                largest = band.count > largest ? band.count : largest;
            }
            EXPECT_EQ(next, rows);
            EXPECT_LE(largest - smallest, 1);
            EXPECT_GE(smallest, 1);
        }
        EXPECT_EQ(vdf::band_count(nullptr, rows), 1);
    }
}

TEST(WorkerPool, ThreadCountComesFromTheEnvironment) {
    const int processors = vdf::sys::processor_count();
    ASSERT_GE(processors, 1);
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"1", 1},           {"3", 3},           {"64", 64},           {"0", processors},
        {"65", processors}, {"-2", processors}, {"many", processors}, {nullptr, processors}};
    for (const auto& c : cases) {
        set_environment("TOOLKIT_THREADS", c.value);
        EXPECT_EQ(vdf::thread_count(), c.expected > 64 ? 64 : c.expected)
            << (c.value ? c.value : "(unset)");
    }
    set_environment("TOOLKIT_THREADS", nullptr);
}

TEST(InstancePools, OnePoolPerRunningInstanceAndNoneWithOneThread) {
    int first = 0, second = 0;
    set_environment("TOOLKIT_THREADS", "1");
    vdf::start_instance_pool(&first);
    EXPECT_EQ(vdf::instance_pool(&first), nullptr);
    vdf::end_instance_pool(&first);

    set_environment("TOOLKIT_THREADS", "3");
    vdf::start_instance_pool(&first);
    vdf::start_instance_pool(&second);
    vdf::WorkerPool* a = vdf::instance_pool(&first);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(vdf::instance_pool(&second), nullptr);
    EXPECT_NE(a, vdf::instance_pool(&second));
    EXPECT_EQ(a->threads(), 3);
    vdf::start_instance_pool(&first); // a second startProc keeps the pool it has
    EXPECT_EQ(vdf::instance_pool(&first), a);
    vdf::end_instance_pool(&first);
    EXPECT_EQ(vdf::instance_pool(&first), nullptr);
    EXPECT_NE(vdf::instance_pool(&second), nullptr);
    vdf::end_instance_pool(&second);
    vdf::end_instance_pool(&second); // endProc without a pool does nothing
    EXPECT_EQ(vdf::instance_pool(&second), nullptr);
    set_environment("TOOLKIT_THREADS", nullptr);
}

TEST(InstancePools, EveryThreadIsJoinedAtTheEndOfItsRun) {
    set_environment("TOOLKIT_THREADS", "4");
    const int before = settled_process_thread_count();
    ASSERT_GT(before, 0);
    int instance = 0;
    std::atomic<int> done{0};
    auto work = [&](int) { done.fetch_add(1); };
    for (int run = 0; run < 1000; ++run) {
        vdf::start_instance_pool(&instance);
        vdf::run_tasks(vdf::instance_pool(&instance), 8, work);
        if (run == 0) {
            EXPECT_EQ(process_thread_count(), before + 3);
        }
        vdf::end_instance_pool(&instance);
    }
    EXPECT_EQ(done.load(), 8000);
    EXPECT_EQ(settled_process_thread_count(), before);
    set_environment("TOOLKIT_THREADS", nullptr);
}

} // namespace
