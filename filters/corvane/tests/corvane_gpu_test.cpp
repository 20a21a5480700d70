// The GPU back end against our driver double (corvane_driver_double.cpp), through the plug-in
// built for these tests, which loads the double through the driver loader. Which devices are
// offered, the fall-back to the CPU device at start and during a frame, and that every frame
// carries exactly the CPU device's bytes.
#include "corvane_cpu_device.h"
#include "corvane_record.h"
#include "filter_instance.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fh::FilterInstance;
using fh::PluginModule;

// The double's steering functions, from the same library the plug-in loads.
class DriverDouble {
  public:
    explicit DriverDouble(std::string path) {
#ifdef _WIN32
        for (char& c : path)
            if (c == '/') c = '\\';
        library_ = LoadLibraryA(path.c_str());
        auto find = [&](const char* name) {
            return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library_), name));
        };
#else
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto find = [&](const char* name) { return library_ ? dlsym(library_, name) : nullptr; };
#endif
        configure_ = reinterpret_cast<void (*)(const char*)>(find("corvane_double_configure"));
        calls_ = reinterpret_cast<int (*)(char*, int)>(find("corvane_double_calls"));
    }
    bool ok() const {
        return configure_ && calls_;
    }
    void configure(const char* text) const {
        configure_(text);
    }
    // The entry points called since the last configuration, in order.
    std::vector<std::string> calls() const {
        std::vector<char> text(1 << 16);
        calls_(text.data(), static_cast<int>(text.size()));
        std::vector<std::string> names;
        std::istringstream lines(text.data());
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        return names;
    }

  private:
    void* library_ = nullptr;
    void (*configure_)(const char*) = nullptr;
    int (*calls_)(char*, int) = nullptr;
};

struct Mode {
    const char* call;
    int w, h, pad;
} const kModes[] = {
    {"Config(0, 0, 0, 32, 75, 20, 20)", 23, 17, 0}, // KNN, whole frames
    {"Config(1, 1, 1, 32, 60, 20, 10)", 19, 13, 3}, // QNLM, swapped fields, odd height, padding
};

const std::string kFallbackName = corvane::cpu_device_name() + ", GPU failed";

class CorvaneGpu : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string path = testing_support::plugin_path(CORVANE_DRIVER_DOUBLE_FILE);
        testing_support::set_environment("CORVANE_TEST_CUDA_LIBRARY", path.c_str());
        testing_support::set_environment("CORVANE_DEVICES", nullptr);
        double_ = new DriverDouble(path);
        module_ = new PluginModule(testing_support::plugin_path("CorvaneDriverTest.vdf"));
    }
    static void TearDownTestSuite() {
        delete module_;
        delete double_;
        testing_support::set_environment("CORVANE_TEST_CUDA_LIBRARY", nullptr);
    }
    void SetUp() override {
        ASSERT_TRUE(double_->ok());
        double_->configure("");
    }

    // Two frames of `mode` as the CPU device gives them.
    static std::vector<std::vector<std::uint8_t>> cpu_frames(const Mode& m) {
        testing_support::set_environment("CORVANE_DEVICES", "cpu");
        FilterInstance instance(*module_);
        testing_support::set_environment("CORVANE_DEVICES", nullptr);
        EXPECT_EQ(std::string(instance.record<CorvaneRecord>()->device_name),
                  corvane::cpu_device_name());
        instance.apply_script(m.call);
        EXPECT_EQ(instance.start(m.w, m.h, m.pad), 0);
        std::vector<std::vector<std::uint8_t>> frames;
        for (std::uint32_t seed : {1u, 2u}) {
            fill(instance, seed);
            EXPECT_EQ(instance.run(), 0);
            frames.push_back(instance.source_buffer());
        }
        return frames;
    }
    // Frame `seed` into the host's buffer (in place: the run's frames point into it).
    static void fill(FilterInstance& instance, std::uint32_t seed) {
        auto& buffer = instance.source_buffer();
        const auto bytes = testing_support::random_bytes(buffer.size(), seed);
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
    }
    static std::string device_name(FilterInstance& instance) {
        return instance.record<CorvaneRecord>()->device_name;
    }
    // Runs frame `seed` (1 or 2) and compares it with the CPU device's.
    static void expect_cpu_bytes(FilterInstance& instance, std::uint32_t seed,
                                 const std::vector<std::vector<std::uint8_t>>& expected,
                                 const std::string& what) {
        fill(instance, seed);
        ASSERT_EQ(instance.run(), 0) << what;
        EXPECT_TRUE(instance.source_buffer() == expected[seed - 1]) << what << ", frame " << seed;
    }

    static DriverDouble* double_;
    static PluginModule* module_;
};
DriverDouble* CorvaneGpu::double_ = nullptr;
PluginModule* CorvaneGpu::module_ = nullptr;

bool called(const std::vector<std::string>& calls, const char* name) {
    for (const std::string& c : calls)
        if (c == name) return true;
    return false;
}

TEST_F(CorvaneGpu, GpuFramesAreTheCpuDevicesBytes) {
    for (const Mode& m : kModes) {
        const auto expected = cpu_frames(m);
        FilterInstance instance(*module_);
        ASSERT_EQ(instance.init_result(), 0);
        EXPECT_EQ(device_name(instance), "Double GPU 8.6");
        EXPECT_EQ(instance.record<CorvaneRecord>()->device_memory, 3072);
        instance.apply_script(m.call);
        ASSERT_EQ(instance.start(m.w, m.h, m.pad), 0);
        double_->configure("");
        expect_cpu_bytes(instance, 1, expected, m.call);
        expect_cpu_bytes(instance, 2, expected, m.call);
        EXPECT_TRUE(called(double_->calls(), "cuLaunchKernel")) << m.call;
        EXPECT_EQ(device_name(instance), "Double GPU 8.6");
    }
}

// A device is offered only when it can run our device code; otherwise the CPU device serves.
TEST_F(CorvaneGpu, OnlyDevicesThatRunOurCodeAreOffered) {
    const struct {
        const char* config;
        bool offered;
    } cases[] = {
        {"cc=75", true},
        {"cc=120", true},
        {"cc=70", false},
        {"cc=61", false},
        {"cc=52", false},
        {"driver=13000", true},
        {"driver=13020", true},
        {"driver=12090", false},
        {"driver=11080", false},
        {"mode=3", true},
        {"mode=2", false},
        {"module=fail", false},
        {"fail=cuModuleGetFunction", false},
        {"fail=cuDriverGetVersion", false},
        {"fail=cuDevicePrimaryCtxRetain", false},
    };
    const Mode& m = kModes[0];
    const auto expected = cpu_frames(m);
    for (const auto& c : cases) {
        double_->configure(c.config);
        FilterInstance instance(*module_);
        ASSERT_EQ(instance.init_result(), 0) << c.config;
        EXPECT_EQ(device_name(instance).rfind("Double GPU", 0) == 0, c.offered)
            << c.config << ": " << device_name(instance);
        if (!c.offered) {
            EXPECT_EQ(device_name(instance), corvane::cpu_device_name()) << c.config;
        }
        instance.apply_script(m.call);
        ASSERT_EQ(instance.start(m.w, m.h, m.pad), 0) << c.config;
        double_->configure(c.config);
        expect_cpu_bytes(instance, 1, expected, c.config);
        EXPECT_EQ(called(double_->calls(), "cuLaunchKernel"), c.offered) << c.config;
    }
}

// A graphics processor that fails at any call while a run starts leaves the run to the CPU
// device, and the panel says so; the next run tries the graphics processor again.
TEST_F(CorvaneGpu, StartFailureRunsOnTheCpuDevice) {
    const Mode& m = kModes[1];
    const auto expected = cpu_frames(m);
    size_t start_calls = 0;
    {
        FilterInstance instance(*module_);
        instance.apply_script(m.call);
        double_->configure("");
        ASSERT_EQ(instance.start(m.w, m.h, m.pad), 0);
        start_calls = double_->calls().size();
        ASSERT_GT(start_calls, 10u);
    }
    for (size_t i = 0; i < start_calls; ++i) {
        double_->configure("");
        FilterInstance instance(*module_);
        instance.apply_script(m.call);
        const std::string fail = "fail=" + std::to_string(i);
        double_->configure(fail.c_str());
        ASSERT_EQ(instance.start(m.w, m.h, m.pad), 0) << fail;
        EXPECT_EQ(device_name(instance), kFallbackName) << fail;
        double_->configure("");
        expect_cpu_bytes(instance, 1, expected, fail);
        EXPECT_TRUE(double_->calls().empty()) << fail;
        instance.end();
        ASSERT_EQ(instance.start(m.w, m.h, m.pad), 0) << fail;
        EXPECT_EQ(device_name(instance), "Double GPU 8.6") << fail;
        expect_cpu_bytes(instance, 2, expected, fail);
    }
}

// A failure at any driver call of a frame: that frame comes from the CPU device with the same
// bytes (also when the failed copy back had already overwritten the frame), the graphics
// processor is not called again in this run, and the panel names the CPU device.
TEST_F(CorvaneGpu, FailureAtEachCallOfAFrameFallsBackWithTheSameBytes) {
    for (const Mode& m : kModes) {
        const auto expected = cpu_frames(m);
        std::vector<std::string> frame_calls;
        {
            FilterInstance instance(*module_);
            instance.apply_script(m.call);
            ASSERT_EQ(instance.start(m.w, m.h, m.pad), 0);
            double_->configure("");
            expect_cpu_bytes(instance, 1, expected, m.call);
            frame_calls = double_->calls();
            ASSERT_TRUE(called(frame_calls, "cuLaunchKernel"));
        }
        for (size_t i = 0; i < frame_calls.size(); ++i) {
            double_->configure("");
            FilterInstance instance(*module_);
            instance.apply_script(m.call);
            ASSERT_EQ(instance.start(m.w, m.h, m.pad), 0);
            const std::string fail = "fail=" + std::to_string(i);
            const std::string what = std::string(m.call) + " " + fail + " (" + frame_calls[i] + ")";
            double_->configure(fail.c_str());
            expect_cpu_bytes(instance, 1, expected, what);
            EXPECT_EQ(device_name(instance), kFallbackName) << what;
            double_->configure("");
            expect_cpu_bytes(instance, 2, expected, what);
            EXPECT_TRUE(double_->calls().empty()) << what;
        }
    }
}

} // namespace
