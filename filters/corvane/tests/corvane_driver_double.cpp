// A stand-in for the CUDA driver library, for the tests of the GPU back end on machines without
// a graphics processor. It exports every entry point the back end binds, keeps "device memory"
// in host memory and runs launches of our kernels through their CPU twins (the plain path).
//
// The tests steer it through corvane_double_configure, a line of words:
//   cc=MAJORMINOR (e.g. 61; default 86)   driver=VERSION (default 13000)
//   mode=COMPUTE_MODE (default 0)         module=fail (module loads fail)
//   fail=N (call N after this configuration fails, counted from 0)
//   fail=NAME (the first call of that entry point after this configuration fails)
// Configuring keeps every object already made and restarts the call count and log.
// corvane_double_calls gives the entry points called since, one name per line.
//
// Like the real driver it refuses an ordinary 2D copy with a side in linear device memory
// whose pitch did not come from the driver (it hands out no such pitches), and a failed copy to
// the host may leave part of the destination written: it scribbles over it.
#include "corvane_cpu_device.h"
#include "corvane_cpu_image.h"
#include "corvane_cuda_driver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#define DOUBLE_EXPORT extern "C" __declspec(dllexport)
#else
#define DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
#define API CORVANE_CUDA_API

using namespace corvane;
using namespace corvane::cuda;

struct corvane::cuda::ArrayImpl {
    int w, h;
    std::vector<std::uint8_t> texels; // rows of w four-byte texels
};
struct corvane::cuda::FunctionImpl {
    int kernel; // index into kKernelNames
};
struct corvane::cuda::ModuleImpl {
    TextureObject slot = 0; // the module's texImage
};
struct corvane::cuda::ContextImpl {};

namespace {

constexpr Result kFailed = 999;
constexpr Result kInvalid = 1;
const char* const kKernelNames[] = {"KNN", "NLM2", "_FieldsSplit", "_FieldsMux"};
FunctionImpl g_functions[] = {{0}, {1}, {2}, {3}};
ContextImpl g_context;

struct Config {
    int cc = 86;
    int driver = 13000;
    int mode = 0;
    bool module_fails = false;
    long fail_index = -1;
    std::string fail_name;
};

std::mutex g_mutex;
Config g_config;
long g_count = 0;
std::string g_log;

void configure(const char* text) {
    Config c;
    std::string words = text ? text : "";
    size_t at = 0;
    while (at < words.size()) {
        size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        const std::string word = words.substr(at, end - at);
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq),
                          value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (key == "cc") c.cc = std::atoi(value.c_str());
        if (key == "driver") c.driver = std::atoi(value.c_str());
        if (key == "mode") c.mode = std::atoi(value.c_str());
        if (key == "module") c.module_fails = value == "fail";
        if (key == "fail") {
            if (!value.empty() && value[0] >= '0' && value[0] <= '9')
                c.fail_index = std::atol(value.c_str());
            else
                c.fail_name = value;
        }
        at = end + 1;
    }
    g_config = c;
    g_count = 0;
    g_log.clear();
}

// Logs a call; false when this one is to fail.
bool enter(const char* name) {
    const long index = g_count++;
    g_log += name;
    g_log += '\n';
    if (index == g_config.fail_index) return false;
    if (!g_config.fail_name.empty() && g_config.fail_name == name) {
        g_config.fail_name.clear();
        return false;
    }
    return true;
}

#define ENTER(name)                                                                                \
    std::lock_guard<std::mutex> lock(g_mutex);                                                     \
    if (!enter(name)) return kFailed

std::uint8_t* device_bytes(DevicePointer p) {
    return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(p));
}

// The address of byte x of row y of one side of a copy.
std::uint8_t* side(int type, const void* host, DevicePointer device, Array array, size_t pitch,
                   size_t x, size_t y) {
    if (type == kMemoryHost)
        return const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(host)) + y * pitch + x;
    if (type == kMemoryDevice) return device_bytes(device) + y * pitch + x;
    if (type == kMemoryArray && array)
        return array->texels.data() + y * static_cast<size_t>(array->w) * 4 + x;
    return nullptr;
}

Result copy_2d(const Copy2D* c, bool unaligned) {
    if (!unaligned && (c->src_memory_type == kMemoryDevice || c->dst_memory_type == kMemoryDevice))
        return kInvalid;
    for (size_t y = 0; y < c->height; ++y) {
        const std::uint8_t* from = side(c->src_memory_type, c->src_host, c->src_device,
                                        c->src_array, c->src_pitch, c->src_x_bytes, c->src_y + y);
        std::uint8_t* to = side(c->dst_memory_type, c->dst_host, c->dst_device, c->dst_array,
                                c->dst_pitch, c->dst_x_bytes, c->dst_y + y);
        if (!from || !to) return kInvalid;
        std::memcpy(to, from, c->width_bytes);
    }
    return 0;
}

// A failed copy to the host, as a device lost half-way leaves it: the rows are overwritten.
void scribble(const Copy2D* c) {
    if (c->dst_memory_type != kMemoryHost) return;
    for (size_t y = 0; y < c->height; ++y)
        std::memset(static_cast<std::uint8_t*>(c->dst_host) + y * c->dst_pitch, 0xA5,
                    c->width_bytes);
}

Result copy_call(const char* name, const Copy2D* copy, bool unaligned) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!enter(name)) {
        scribble(copy);
        return kFailed;
    }
    return copy_2d(copy, unaligned);
}

template <class T> T argument(void** parameters, int i) {
    T value;
    std::memcpy(&value, parameters[i], sizeof value);
    return value;
}

// _FieldsSplit (kernel 2) or _FieldsMux (3): arguments (frame, a, b, w, h).
Result run_fields(int kernel, void** p) {
    auto* frame = reinterpret_cast<unsigned*>(device_bytes(argument<DevicePointer>(p, 0)));
    auto* a = reinterpret_cast<unsigned*>(device_bytes(argument<DevicePointer>(p, 1)));
    auto* b = reinterpret_cast<unsigned*>(device_bytes(argument<DevicePointer>(p, 2)));
    const int w = argument<int>(p, 3), h = argument<int>(p, 4);
    if (kernel == 2)
        cpu_split_fields(frame, a, b, w, h, nullptr);
    else
        cpu_mux_fields(frame, a, b, w, h, nullptr);
    return 0;
}

ModuleImpl* g_last_module = nullptr; // the module whose texImage the denoising kernels read

} // namespace

DOUBLE_EXPORT void corvane_double_configure(const char* text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    configure(text);
}

// The calls since the last configuration into `out` (at most size − 1 characters); their number.
DOUBLE_EXPORT int corvane_double_calls(char* out, int size) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (size > 0) {
        const size_t n = g_log.size() < static_cast<size_t>(size - 1) ? g_log.size() : size - 1;
        std::memcpy(out, g_log.data(), n);
        out[n] = '\0';
    }
    return static_cast<int>(g_count);
}

DOUBLE_EXPORT Result API cuInit(unsigned) {
    ENTER("cuInit");
    return 0;
}
DOUBLE_EXPORT Result API cuDriverGetVersion(int* version) {
    ENTER("cuDriverGetVersion");
    *version = g_config.driver;
    return 0;
}
DOUBLE_EXPORT Result API cuDeviceGetCount(int* count) {
    ENTER("cuDeviceGetCount");
    *count = 1;
    return 0;
}
DOUBLE_EXPORT Result API cuDeviceGet(Device* device, int ordinal) {
    ENTER("cuDeviceGet");
    if (ordinal != 0) return kInvalid;
    *device = 0;
    return 0;
}
DOUBLE_EXPORT Result API cuDeviceGetName(char* name, int length, Device) {
    ENTER("cuDeviceGetName");
    std::snprintf(name, static_cast<size_t>(length), "Double GPU %d.%d", g_config.cc / 10,
                  g_config.cc % 10);
    return 0;
}
DOUBLE_EXPORT Result API cuDeviceTotalMem_v2(size_t* bytes, Device) {
    ENTER("cuDeviceTotalMem_v2");
    *bytes = size_t{3} << 30;
    return 0;
}
DOUBLE_EXPORT Result API cuDeviceGetAttribute(int* value, int attribute, Device) {
    ENTER("cuDeviceGetAttribute");
    if (attribute == kAttributeComputeCapabilityMajor)
        *value = g_config.cc / 10;
    else if (attribute == kAttributeComputeCapabilityMinor)
        *value = g_config.cc % 10;
    else if (attribute == kAttributeComputeMode)
        *value = g_config.mode;
    else
        return kInvalid;
    return 0;
}
DOUBLE_EXPORT Result API cuDevicePrimaryCtxRetain(Context* context, Device) {
    ENTER("cuDevicePrimaryCtxRetain");
    if (g_config.mode == kComputeModeProhibited) return kInvalid;
    *context = &g_context;
    return 0;
}
DOUBLE_EXPORT Result API cuDevicePrimaryCtxRelease_v2(Device) {
    ENTER("cuDevicePrimaryCtxRelease_v2");
    return 0;
}
DOUBLE_EXPORT Result API cuCtxSetCurrent(Context) {
    ENTER("cuCtxSetCurrent");
    return 0;
}
DOUBLE_EXPORT Result API cuModuleLoadData(Module* module, const void* image) {
    ENTER("cuModuleLoadData");
    if (!image || g_config.module_fails) return kInvalid;
    *module = new ModuleImpl;
    g_last_module = *module;
    return 0;
}
DOUBLE_EXPORT Result API cuModuleUnload(Module module) {
    ENTER("cuModuleUnload");
    if (g_last_module == module) g_last_module = nullptr;
    delete module;
    return 0;
}
DOUBLE_EXPORT Result API cuModuleGetFunction(Function* function, Module, const char* name) {
    ENTER("cuModuleGetFunction");
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(name, kKernelNames[i]) == 0) {
            *function = &g_functions[i];
            return 0;
        }
    return kInvalid;
}
DOUBLE_EXPORT Result API cuModuleGetGlobal_v2(DevicePointer* pointer, size_t* bytes, Module module,
                                              const char* name) {
    ENTER("cuModuleGetGlobal_v2");
    if (std::strcmp(name, "texImage") != 0) return kInvalid;
    *pointer = reinterpret_cast<std::uintptr_t>(&module->slot);
    *bytes = sizeof module->slot;
    return 0;
}
DOUBLE_EXPORT Result API cuMemAlloc_v2(DevicePointer* pointer, size_t bytes) {
    ENTER("cuMemAlloc_v2");
    void* memory = std::calloc(bytes ? bytes : 1, 1);
    if (!memory) return kFailed;
    *pointer = reinterpret_cast<std::uintptr_t>(memory);
    return 0;
}
DOUBLE_EXPORT Result API cuMemFree_v2(DevicePointer pointer) {
    ENTER("cuMemFree_v2");
    std::free(device_bytes(pointer));
    return 0;
}
DOUBLE_EXPORT Result API cuArrayCreate_v2(Array* array, const ArrayDescriptor* d) {
    ENTER("cuArrayCreate_v2");
    if (d->format != kArrayFormatUnsignedInt8 || d->channels != 4) return kInvalid;
    *array = new ArrayImpl{static_cast<int>(d->width), static_cast<int>(d->height),
                           std::vector<std::uint8_t>(d->width * d->height * 4)};
    return 0;
}
DOUBLE_EXPORT Result API cuArrayDestroy(Array array) {
    ENTER("cuArrayDestroy");
    delete array;
    return 0;
}
DOUBLE_EXPORT Result API cuMemcpy2D_v2(const Copy2D* copy) {
    return copy_call("cuMemcpy2D_v2", copy, false);
}
DOUBLE_EXPORT Result API cuMemcpy2DUnaligned_v2(const Copy2D* copy) {
    return copy_call("cuMemcpy2DUnaligned_v2", copy, true);
}
DOUBLE_EXPORT Result API cuMemcpyHtoD_v2(DevicePointer to, const void* from, size_t bytes) {
    ENTER("cuMemcpyHtoD_v2");
    std::memcpy(device_bytes(to), from, bytes);
    return 0;
}
DOUBLE_EXPORT Result API cuTexObjectCreate(TextureObject* texture,
                                           const ResourceDescriptor* resource,
                                           const TextureDescriptor* descriptor, const void*) {
    ENTER("cuTexObjectCreate");
    if (resource->type != kResourceArray || descriptor->filter_mode != kFilterPoint ||
        descriptor->address_mode[0] != kAddressClamp ||
        descriptor->address_mode[1] != kAddressClamp ||
        !(descriptor->flags & kTextureReadAsInteger))
        return kInvalid;
    *texture = reinterpret_cast<std::uintptr_t>(resource->resource.array);
    return 0;
}
DOUBLE_EXPORT Result API cuTexObjectDestroy(TextureObject) {
    ENTER("cuTexObjectDestroy");
    return 0;
}
DOUBLE_EXPORT Result API cuLaunchKernel(Function f, unsigned, unsigned, unsigned, unsigned,
                                        unsigned, unsigned, unsigned, Stream, void** p, void**) {
    ENTER("cuLaunchKernel");
    if (f->kernel >= 2) return run_fields(f->kernel, p);
    // KNN, NLM2: (dst, w, rows, k, blend) over the array the module's texImage names.
    const auto* array =
        g_last_module
            ? reinterpret_cast<const ArrayImpl*>(static_cast<std::uintptr_t>(g_last_module->slot))
            : nullptr;
    const int w = argument<int>(p, 1), rows = argument<int>(p, 2);
    if (!array || w != array->w || rows > array->h) return kInvalid;
    CpuImage image;
    if (!image.create(array->w, array->h)) return kFailed;
    for (int y = 0; y < array->h; ++y)
        image.set_row(y, array->texels.data() + static_cast<size_t>(y) * array->w * 4, array->w);
    image.clamp_borders(w, rows);
    auto* dst = reinterpret_cast<unsigned*>(device_bytes(argument<DevicePointer>(p, 0)));
    cpu_denoise(f->kernel == 0 ? kMethodKnn : kMethodQnlm, image.texture(), dst, w, rows,
                argument<float>(p, 3), argument<float>(p, 4), nullptr);
    return 0;
}
