// The spatial denoiser through our filter host, on the CPU device, as the host program drives it.
#include "corvane_cpu_device.h"
#include "corvane_record.h"
#include "filter_instance.h"
#include "host_mode.h"
#include "host_error.h"
#include "plugin_module.h"
#include "test_files.h"
#include "thread_runs.h"
#include "restart_runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using fh::FilterInstance;
using fh::PluginModule;
using namespace corvane;

// Loads the plugin module once for the whole suite and shares the pointer with every test, which
// must not delete it. CORVANE_DEVICES is set to "cpu" before loading and left set, so each
// instance the tests create takes the CPU device, as NewInstanceHasDefaultsAndTheCpuDevice checks.
// Teardown deletes the module before clearing the variable.
class CorvanePlugin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing_support::set_environment("CORVANE_DEVICES", "cpu");
        module_ = new PluginModule(testing_support::plugin_path("Corvane.vdf"));
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
        testing_support::set_environment("CORVANE_DEVICES", nullptr);
    }
    static PluginModule* module_;
};
PluginModule* CorvanePlugin::module_ = nullptr;

// The pixels of a buffer in memory order, `rows` rows of w from `first_row` on, `step` rows apart.
std::vector<unsigned> rows_of(const std::vector<std::uint8_t>& buffer, int w, size_t pitch,
                              int first_row, int rows, int step) {
    // Each pixel is copied with memcpy, not read through a cast pointer, because a pitch padded by
    // 3 bytes puts rows at odd addresses. Example: w = 2, pitch = 11, first_row = 1, step = 2,
    // rows = 2 reads the rows starting at bytes 11 and 33, giving four pixels in memory order.
    std::vector<unsigned> pixels;
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = buffer.data() + static_cast<size_t>(first_row + r * step) * pitch;
        for (int x = 0; x < w; ++x) {
            unsigned p;
            std::memcpy(&p, row + 4 * x, 4);
            pixels.push_back(p);
        }
    }
    return pixels;
}

// A picture denoised on its own by the kernels, as the expected result.
std::vector<unsigned> denoised(const std::vector<unsigned>& pixels, int w, int rows, int method,
                               float noise, float blend) {
    // An interlaced frame of height 1 has a second field of h / 2 = 0 rows; returning early avoids
    // making a zero-row image and running the kernel on it.
    if (rows == 0) return {};
    CpuImage image;
    EXPECT_TRUE(image.create(w, rows));
    for (int y = 0; y < rows; ++y)
        image.set_row(y, pixels.data() + static_cast<size_t>(y) * w, w);
    std::vector<unsigned> out(pixels.size());
    // k is 1 / noise², so a noise level of 0 gives k = +infinity, which the kernels accept as the
    // zero-noise case.
    cpu_denoise(method, image.texture(), out.data(), w, rows, 1.0f / (noise * noise), blend,
                nullptr);
    return out;
}

// The expected frame in memory order: whole, or its fields denoised apart and interleaved.
std::vector<unsigned> expected_frame(const std::vector<std::uint8_t>& source, int w, int h,
                                     size_t pitch, const CorvaneRecord& r) {
    // Only method 1 takes the QNLM settings; any other value takes the KNN ones.
    const float noise = r.method == 1 ? r.qnlm_noise_level : r.knn_noise_level;
    const float blend = r.method == 1 ? r.qnlm_blend : r.knn_blend;
    if (!r.preserve_interlace)
        return denoised(rows_of(source, w, pitch, 0, h, 1), w, h, r.method, noise, blend);
    // The first field holds the even rows and the second the odd ones: h = 7 gives rows_a = 4
    // (rows 0, 2, 4, 6) and rows_b = 3.
    const int rows_a = (h + 1) / 2, rows_b = h / 2;
    auto a = denoised(rows_of(source, w, pitch, 0, rows_a, 2), w, rows_a, r.method, noise, blend);
    auto b = denoised(rows_of(source, w, pitch, 1, rows_b, 2), w, rows_b, r.method, noise, blend);
    std::vector<unsigned> frame;
    for (int y = 0; y < h; ++y) {
        // Swapped fields exchange the rows of each pair; an odd frame's last row stays.
        const bool from_a = (y % 2 == 0) != (r.invert_fields && y / 2 < rows_b);
        const auto& field = from_a ? a : b;
        // Copies the w pixels of row y / 2 of the chosen field.
        frame.insert(frame.end(), field.begin() + static_cast<long>(y / 2) * w,
                     field.begin() + static_cast<long>(y / 2 + 1) * w);
    }
    return frame;
}

// The module must expose exactly one filter, and its instance data size must equal
// sizeof(CorvaneRecord), because every test reads that data through record<CorvaneRecord>().
TEST_F(CorvanePlugin, RegistersItsDefinition) {
    ASSERT_EQ(module_->filters().size(), 1u);
    const fh::RegisteredFilter& f = module_->filters()[0];
    const FilterDefinition& d = *f.definition;
    EXPECT_STREQ(d.name, "Ostrel Corvane");
    const std::string desc = d.desc;
    // rfind with position 0 only matches at the start, so this is a starts-with test.
    EXPECT_EQ(
        desc.rfind("Spatial denoise filter. nVidia GeForce 8400/8500/8600/8800 is required.\n", 0),
        0u);
    EXPECT_NE(desc.find("Ostrel"), std::string::npos);
    EXPECT_NE(desc.find("2008"), std::string::npos);
    EXPECT_NE(desc.find("\nSite: "), std::string::npos);
    EXPECT_NE(desc.find("\nE-mail: "), std::string::npos);
    EXPECT_STREQ(d.maker, "Ostrel");
    EXPECT_EQ(d.inst_data_size, static_cast<int>(sizeof(CorvaneRecord)));
    EXPECT_EQ(f.definition_size, kFilterDefinitionLongSize);
    EXPECT_EQ(module_->version(), 8);
    EXPECT_EQ(module_->compat(), 4);
    // These six callbacks must be present, and paramProc and deinitProc must be absent.
    EXPECT_TRUE(d.initProc && d.runProc && d.stringProc && d.startProc && d.endProc && d.fssProc);
    EXPECT_FALSE(d.paramProc || d.deinitProc);
    ASSERT_TRUE(d.script_obj && d.script_obj->func_list);
    EXPECT_STREQ(d.script_obj->func_list[0].name, "Config");
    EXPECT_STREQ(d.script_obj->func_list[0].arg_list, "0iiiiiii");
#ifdef _WIN32
    // configProc is required only on Windows builds.
    EXPECT_TRUE(d.configProc);
#endif
}

// A fresh instance with no script applied must come up with these defaults. It has no worker
// thread and no frame rate until start and run are called.
TEST_F(CorvanePlugin, NewInstanceHasDefaultsAndTheCpuDevice) {
    FilterInstance instance(*module_);
    ASSERT_EQ(instance.init_result(), 0);
    const CorvaneRecord* r = instance.record<CorvaneRecord>();
    EXPECT_EQ(r->method, 0);
    EXPECT_EQ(r->preserve_interlace, 1);
    EXPECT_EQ(r->invert_fields, 0);
    EXPECT_EQ(r->knn_noise_level, 0.32f);
    EXPECT_EQ(r->qnlm_noise_level, 0.75f);
    EXPECT_EQ(r->knn_blend, 0.2f);
    EXPECT_EQ(r->qnlm_blend, 0.2f);
    // The device name must be the CPU device's own name, which begins with "CPU (".
    EXPECT_EQ(std::string(r->device_name), cpu_device_name());
    EXPECT_EQ(std::string(r->device_name).rfind("CPU (", 0), 0u);
    EXPECT_GT(r->device_memory, 0);
    EXPECT_EQ(r->frames_per_second, 0);
    EXPECT_EQ(r->worker_thread, nullptr);
    EXPECT_EQ(instance.list_text(), " (KNN, Noise = 0.32, Blend. quot. = 0.20, Interlaced)");
    // The list text shows the KNN noise 0.32, but the script line carries 31. Applying that line
    // back gives 0.31, as checked at the end of ConfigCallsLimitAndWriteBack.
    EXPECT_EQ(instance.script_line(), "Config(0, 1, 0, 31, 75, 20, 20)");
}

// The device is chosen when each instance initialises, not when the module loads. With "none" init
// returns -1. The variable is restored at once so the second instance finds the CPU device again.
TEST_F(CorvanePlugin, WithoutAnyDeviceInitFails) {
    testing_support::set_environment("CORVANE_DEVICES", "none");
    FilterInstance instance(*module_);
    testing_support::set_environment("CORVANE_DEVICES", "cpu");
    EXPECT_EQ(instance.init_result(), -1);
    FilterInstance again(*module_);
    EXPECT_EQ(again.init_result(), 0);
}

// The cases show how values are limited. Noise levels stay in 0..1 (150 becomes 100, -5 becomes
// 0), and blends stay in 0..0.33 (40 and 34 become 33, -1 becomes 0). Method, interlace and invert
// are kept as given, even 7 and -3. Any non-zero interlace lists as "Interlaced", and an unknown
// method such as 5 gives empty list text.
TEST_F(CorvanePlugin, ConfigCallsLimitAndWriteBack) {
    struct Case {
        const char* call;
        int method, interlace, invert;
        float knn_noise, qnlm_noise, knn_blend, qnlm_blend;
        const char* line;
        const char* list;
    } cases[] = {
        {"Config(1, 0, 0, 50, 150, 10, 40)", 1, 0, 0, 0.5f, 1.0f, 0.1f, 0.33f,
         "Config(1, 0, 0, 50, 100, 10, 33)",
         " (QNLM, Noise = 1.00, Blend. quot. = 0.33, Non-Interlaced)"},
        {"Config(0, 1, 0, 31, 75, 20, 20)", 0, 1, 0, 0.31f, 0.75f, 0.2f, 0.2f,
         "Config(0, 1, 0, 31, 75, 20, 20)",
         " (KNN, Noise = 0.31, Blend. quot. = 0.20, Interlaced)"},
        {"Config(0, 7, -3, -5, 0, -1, 0)", 0, 7, -3, 0.0f, 0.0f, 0.0f, 0.0f,
         "Config(0, 7, -3, 0, 0, 0, 0)", " (KNN, Noise = 0.00, Blend. quot. = 0.00, Interlaced)"},
        {"Config(1, 1, 1, 100, 33, 33, 34)", 1, 1, 1, 1.0f, 0.33f, 0.33f, 0.33f,
         "Config(1, 1, 1, 100, 33, 33, 33)",
         " (QNLM, Noise = 0.33, Blend. quot. = 0.33, Interlaced)"},
        {"Config(5, 0, 0, 10, 10, 10, 10)", 5, 0, 0, 0.1f, 0.1f, 0.1f, 0.1f,
         "Config(5, 0, 0, 10, 10, 10, 10)", ""},
        // Every argument distinct and non-zero: each is read from its own place.
        {"Config(1, 2, 3, 30, 60, 20, 10)", 1, 2, 3, 0.3f, 0.6f, 0.2f, 0.1f,
         "Config(1, 2, 3, 30, 60, 20, 10)",
         " (QNLM, Noise = 0.60, Blend. quot. = 0.10, Interlaced)"},
    };
    // A new instance for each case keeps one call's values from carrying into the next.
    for (const Case& c : cases) {
        FilterInstance instance(*module_);
        instance.apply_script(c.call);
        const CorvaneRecord* r = instance.record<CorvaneRecord>();
        EXPECT_EQ(r->method, c.method) << c.call;
        EXPECT_EQ(r->preserve_interlace, c.interlace) << c.call;
        EXPECT_EQ(r->invert_fields, c.invert) << c.call;
        EXPECT_EQ(r->knn_noise_level, c.knn_noise) << c.call;
        EXPECT_EQ(r->qnlm_noise_level, c.qnlm_noise) << c.call;
        EXPECT_EQ(r->knn_blend, c.knn_blend) << c.call;
        EXPECT_EQ(r->qnlm_blend, c.qnlm_blend) << c.call;
        EXPECT_EQ(instance.script_line(), c.line) << c.call;
        EXPECT_EQ(instance.list_text(), c.list) << c.call;
    }
    // The default 0.32 writes 31, which reads back as 0.31.
    FilterInstance instance(*module_);
    instance.apply_script(*instance.script_line());
    EXPECT_EQ(instance.record<CorvaneRecord>()->knn_noise_level, 0.31f);
    // A call with two arguments instead of seven must make the host throw.
    EXPECT_THROW(instance.apply_script("Config(1, 2)"), fh::HostError);
}

// The list text always shows the noise and blend of the method currently selected.
TEST_F(CorvanePlugin, QnlmNonInterlacedListText) {
    FilterInstance instance(*module_);
    instance.record<CorvaneRecord>()->method = 1;
    instance.record<CorvaneRecord>()->preserve_interlace = 0;
    EXPECT_EQ(instance.list_text(), " (QNLM, Noise = 0.75, Blend. quot. = 0.20, Non-Interlaced)");
    instance.record<CorvaneRecord>()->method = 0;
    EXPECT_EQ(instance.list_text(), " (KNN, Noise = 0.32, Blend. quot. = 0.20, Non-Interlaced)");
}

// Frames of every small size, with row padding, whole and in fields (swapped or not, odd
// heights included), come out as the kernels denoise the picture or each field on its own.
TEST_F(CorvanePlugin, FramesAndFieldsMatchTheKernels) {
    struct Mode {
        int method, interlace, invert;
        const char* call;
    } modes[] = {{0, 0, 0, "Config(0, 0, 0, 32, 75, 20, 20)"},
                 {1, 0, 0, "Config(1, 0, 0, 32, 40, 20, 10)"},
                 {0, 1, 0, "Config(0, 1, 0, 50, 75, 5, 20)"},
                 {1, 1, 1, "Config(1, 1, 1, 32, 75, 20, 33)"},
                 {0, 1, 1, "Config(0, 1, 1, 0, 75, 20, 20)"}};
    for (const Mode& m : modes) {
        for (int w = 1; w <= 9; ++w) {
            for (int h = 1; h <= 9; ++h) {
                // Padding of 3 bytes starts rows at odd addresses.
                const int pad = (w + h) % 3 == 0 ? 12 : (w + h) % 3 == 1 ? 3 : 0;
                FilterInstance instance(*module_);
                instance.apply_script(m.call);
                ASSERT_EQ(instance.start(w, h, pad), 0);
                auto& buffer = instance.source_buffer();
                // The padding bytes are filled with random data too, so the check below can tell
                // whether they were written.
                auto input = testing_support::random_bytes(buffer.size(),
                                                           static_cast<std::uint32_t>(w * 10 + h));
                std::memcpy(buffer.data(), input.data(), input.size());
                // This must match the layout passed to start, because rows_of and the padding
                // check both index by it.
                const size_t pitch = static_cast<size_t>(4 * w + pad);
                auto expected =
                    expected_frame(input, w, h, pitch, *instance.record<CorvaneRecord>());
                ASSERT_EQ(instance.run(), 0);
                ASSERT_EQ(rows_of(testing_support::frame_result(instance), w, pitch, 0, h, 1),
                          expected)
                    << m.call << " " << w << "x" << h;
                // Padding between rows is not touched.
                for (int y = 0; y < h; ++y)
                    for (int i = 0; i < pad; ++i) {
                        const size_t at =
                            static_cast<size_t>(y) * pitch + 4 * static_cast<size_t>(w) + i;
                        // This checks the source buffer: the padding between rows must still hold
                        // the bytes written before the run.
                        ASSERT_EQ(buffer[at], input[at]);
                    }
            }
        }
    }
}

// The CPU device shares its blocks out over 1, 2, 3 or 5 threads: the same frames every time.
TEST_F(CorvanePlugin, SameFramesForAnyNumberOfThreads) {
    const struct { int w, h, pad; } sizes[] = {{1, 1, 0}, {9, 7, 3}, {67, 45, 12}};
    for (const char* call :
         {"Config(0, 0, 0, 32, 75, 20, 20)", "Config(1, 1, 1, 32, 60, 20, 10)"}) {
        for (const auto& size : sizes) {
            for (int threads : {1, 2, 3, 5}) {
                // The thread count is set before the instance is created so that its run uses that
                // many threads.
                testing_support::set_thread_count(threads);
                FilterInstance instance(*module_);
                instance.apply_script(call);
                ASSERT_EQ(instance.start(size.w, size.h, size.pad), 0);
                // Two frames per run make the second frame reuse the buffers the first one filled.
                for (std::uint32_t frame = 0; frame < 2; ++frame) {
                    auto input =
                        testing_support::random_bytes(instance.source_buffer().size(), 60u + frame);
                    instance.source_buffer() = input;
                    const size_t pitch = static_cast<size_t>(4 * size.w + size.pad);
                    auto expected = expected_frame(input, size.w, size.h, pitch,
                                                   *instance.record<CorvaneRecord>());
                    ASSERT_EQ(instance.run(), 0);
                    ASSERT_EQ(rows_of(testing_support::frame_result(instance), size.w, pitch, 0,
                                      size.h, 1),
                              expected)
                        << call << " " << size.w << "x" << size.h << ", " << threads << " threads";
                }
                // Each instance ends its run before the next thread count is tried.
                instance.end();
            }
        }
    }
    // Puts the thread count back to 0 so later tests do not run with 5 threads.
    testing_support::set_thread_count(0);
}

// The run's worker and its helpers end with the run, however many runs there are.
TEST_F(CorvanePlugin, NoThreadOutlivesItsRun) {
    // The lambda changes nothing, so every run uses the default settings.
    testing_support::expect_no_thread_outlives_its_run(*module_, 2000, 3, 3,
                                                       [](FilterInstance&) {});
}

// The four frames go through non-interlaced KNN, interlaced KNN, non-interlaced QNLM and
// interlaced QNLM. The settings are changed between runs without restarting, and the frame rate
// becomes positive once a frame has run.
TEST_F(CorvanePlugin, SwitchingPreserveInterlaceTakesEffectWithTheNextFrame) {
    const int w = 21, h = 14;
    FilterInstance instance(*module_);
    ASSERT_EQ(instance.start(w, h), 0);
    CorvaneRecord* r = instance.record<CorvaneRecord>();
    void* worker = r->worker_thread;
    for (int frame = 0; frame < 4; ++frame) {
        r->preserve_interlace = frame % 2;
        r->method = frame / 2;
        auto input = testing_support::random_bytes(instance.source_buffer().size(), 40u + frame);
        instance.source_buffer() = input;
        // The expected frame is built from the settings just changed, so the run must apply them
        // to this very frame. The pitch is 4 * w because start was given no padding.
        auto expected = expected_frame(input, w, h, 4 * w, *r);
        ASSERT_EQ(instance.run(), 0);
        EXPECT_EQ(rows_of(testing_support::frame_result(instance), w, 4 * w, 0, h, 1), expected)
            << "frame " << frame;
        // Changing settings must not replace the worker started with the run.
        EXPECT_EQ(r->worker_thread, worker);
        EXPECT_GT(r->frames_per_second, 0);
    }
}

// With method 2 the whole result, padding included, must equal the input byte for byte.
TEST_F(CorvanePlugin, UnknownMethodPassesFramesUnchanged) {
    FilterInstance instance(*module_);
    instance.apply_script("Config(2, 1, 0, 32, 75, 20, 20)");
    ASSERT_EQ(instance.start(13, 6, 4), 0);
    auto input = testing_support::random_bytes(instance.source_buffer().size(), 9);
    instance.source_buffer() = input;
    ASSERT_EQ(instance.run(), 0);
    EXPECT_EQ(testing_support::frame_result(instance), input);
}

// Many runs leave no thread or buffer behind (the sanitizer build checks for leaks); endProc
// without startProc does nothing, and a second startProc keeps the running worker.
TEST_F(CorvanePlugin, StartEndCyclesAndEndWithoutStart) {
    FilterInstance instance(*module_);
    CorvaneRecord* r = instance.record<CorvaneRecord>();
    // Calling end without start must succeed and must not create a worker.
    EXPECT_EQ(instance.end(), 0);
    EXPECT_EQ(r->worker_thread, nullptr);
    for (int cycle = 0; cycle < 40; ++cycle) {
        // The widths cycle through 5..11 and the heights through 3..6. Cycles where cycle % 3 == 0
        // end without any run, covering end right after start.
        ASSERT_EQ(instance.start(5 + cycle % 7, 3 + cycle % 4), 0);
        EXPECT_NE(r->worker_thread, nullptr);
        if (cycle % 3 != 0) {
            ASSERT_EQ(instance.run(), 0);
        }
        EXPECT_EQ(instance.end(), 0);
        EXPECT_EQ(r->worker_thread, nullptr);
        // End must clear both events as well as the worker.
        EXPECT_EQ(r->start_event, nullptr);
        EXPECT_EQ(r->done_event, nullptr);
    }
    // startProc again while the worker exists: nothing changes.
    ASSERT_EQ(instance.start(8, 8), 0);
    void* worker = r->worker_thread;
    const FilterDefinition& d = instance.definition();
    // Calling startProc directly while a worker exists returns 0 and keeps the same worker and
    // frame width. The nullptr second argument is what the host would pass in its place.
    EXPECT_EQ(d.startProc(&instance.activation(), nullptr), 0);
    EXPECT_EQ(r->worker_thread, worker);
    EXPECT_EQ(r->frame_width, 8);
    EXPECT_EQ(instance.end(), 0);
}

TEST_F(CorvanePlugin, RefusedBuffersRefuseTheRun) {
    FilterInstance instance(*module_);
    // An allocation limit of 1000 bytes is below what a 64 × 64 start needs. start must return 1
    // and leave no worker, and once the limit is cleared the same instance must start normally.
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "1000");
    const int result = instance.start(64, 64); // the image array alone needs 48 KB
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(instance.record<CorvaneRecord>()->worker_thread, nullptr);
    EXPECT_EQ(instance.start(64, 64), 0);
}

// A host that seeks ends and starts the run before each frame that is not the next one: each
// restarted run must give exactly what a new run gives: the buffers a restart takes back still hold
// the last run's pictures, and no launch may read them before writing.
TEST_F(CorvanePlugin, RestartedRunsGiveFreshRunsBytes) {
    struct Case {
        int method, interlace, invert, w, h, pad, threads;
    };
    // Each case combines a method, the interlace and invert settings, a frame size with its
    // padding, and a thread count. Together they cover one-pixel frames, odd heights, swapped
    // fields and every method.
    const Case cases[] = {{0, 1, 0, 1, 1, 0, 1},
                          {0, 1, 1, 13, 7, 3, 2},
                          {1, 0, 0, 21, 10, 0, 3},
                          {1, 1, 1, 17, 9, 4, 5},
                          {0, 0, 0, 30, 16, 1, 2}};
    for (const Case& c : cases)
        testing_support::expect_restarts_give_fresh_runs(
            *module_, c.w, c.h, c.pad, 2, 3, c.threads, [&](FilterInstance& i) {
                // Sets the case's method and field settings on the instance the helper passes in,
                // leaving noise and blend at their defaults.
                CorvaneRecord* r = i.record<CorvaneRecord>();
                r->method = c.method;
                r->preserve_interlace = c.interlace;
                r->invert_fields = c.invert;
            });
}

} // namespace
