// Our declarations of the few CUDA driver entry points the GPU back end uses, and the library
// that holds them, found at run time. Nothing here needs a CUDA installation to build or to load.
#pragma once

#include <cstddef>

namespace corvane::cuda {

#ifdef _WIN32
#define CORVANE_CUDA_API __stdcall
#else
#define CORVANE_CUDA_API
#endif

using Result = int; // 0 is success
using Device = int;
using Context = struct ContextImpl*;
using Module = struct ModuleImpl*;
using Function = struct FunctionImpl*;
using Array = struct ArrayImpl*;
using Stream = struct StreamImpl*;
using DevicePointer = unsigned long long;
using TextureObject = unsigned long long;

constexpr int kAttributeComputeMode = 20;
constexpr int kAttributeComputeCapabilityMajor = 75;
constexpr int kAttributeComputeCapabilityMinor = 76;
constexpr int kComputeModeProhibited = 2; // no context may be created on the device
constexpr int kArrayFormatUnsignedInt8 = 0x01;
constexpr int kMemoryHost = 1, kMemoryDevice = 2, kMemoryArray = 3;
constexpr int kResourceArray = 0;
constexpr int kAddressClamp = 1;
constexpr int kFilterPoint = 0;
constexpr unsigned kTextureReadAsInteger = 0x01;

struct ArrayDescriptor {
    size_t width;
    size_t height;
    int format;
    unsigned channels;
};

struct Copy2D {
    size_t src_x_bytes, src_y;
    int src_memory_type;
    const void* src_host;
    DevicePointer src_device;
    Array src_array;
    size_t src_pitch;
    size_t dst_x_bytes, dst_y;
    int dst_memory_type;
    void* dst_host;
    DevicePointer dst_device;
    Array dst_array;
    size_t dst_pitch;
    size_t width_bytes;
    size_t height;
};

struct ResourceDescriptor {
    int type;
    union {
        Array array;
        int reserved[32];
    } resource;
    unsigned flags;
};

struct TextureDescriptor {
    int address_mode[3];
    int filter_mode;
    unsigned flags;
    unsigned max_anisotropy;
    int mipmap_filter_mode;
    float mipmap_level_bias;
    float min_mipmap_level_clamp;
    float max_mipmap_level_clamp;
    float border_color[4];
    int reserved[12];
};

static_assert(sizeof(ArrayDescriptor) == 24 || sizeof(void*) == 4, "array descriptor layout");
static_assert(sizeof(Copy2D) == 128 || sizeof(void*) == 4, "2D copy layout");
static_assert(sizeof(ResourceDescriptor) == 144 || sizeof(void*) == 4, "resource layout");
static_assert(sizeof(TextureDescriptor) == 104, "texture descriptor layout");

// Every entry point the back end uses: X(member, exported name, function type). The exported
// names are the current versions of each call; the declarations test compares them, and the
// types, with the toolkit's own header where it is installed.
#define CORVANE_CUDA_ENTRY_POINTS(X)                                                               \
    X(init, cuInit, (unsigned flags))                                                              \
    X(driver_version, cuDriverGetVersion, (int* version))                                          \
    X(device_count, cuDeviceGetCount, (int* count))                                                \
    X(device_get, cuDeviceGet, (Device * device, int ordinal))                                     \
    X(device_name, cuDeviceGetName, (char* name, int length, Device device))                       \
    X(device_total_memory, cuDeviceTotalMem_v2, (size_t * bytes, Device device))                   \
    X(device_attribute, cuDeviceGetAttribute, (int* value, int attribute, Device device))          \
    X(primary_context_retain, cuDevicePrimaryCtxRetain, (Context * context, Device device))        \
    X(primary_context_release, cuDevicePrimaryCtxRelease_v2, (Device device))                      \
    X(context_set_current, cuCtxSetCurrent, (Context context))                                     \
    X(module_load_data, cuModuleLoadData, (Module * module, const void* image))                    \
    X(module_unload, cuModuleUnload, (Module module))                                              \
    X(module_function, cuModuleGetFunction,                                                        \
      (Function * function, Module module, const char* name))                                      \
    X(module_global, cuModuleGetGlobal_v2,                                                         \
      (DevicePointer * pointer, size_t * bytes, Module module, const char* name))                  \
    X(memory_alloc, cuMemAlloc_v2, (DevicePointer * pointer, size_t bytes))                        \
    X(memory_free, cuMemFree_v2, (DevicePointer pointer))                                          \
    X(array_create, cuArrayCreate_v2, (Array * array, const ArrayDescriptor* descriptor))          \
    X(array_destroy, cuArrayDestroy, (Array array))                                                \
    X(copy_2d, cuMemcpy2D_v2, (const Copy2D* copy))                                                \
    X(copy_2d_unaligned, cuMemcpy2DUnaligned_v2, (const Copy2D* copy))                             \
    X(copy_host_to_device, cuMemcpyHtoD_v2, (DevicePointer to, const void* from, size_t bytes))    \
    X(texture_create, cuTexObjectCreate,                                                           \
      (TextureObject * texture, const ResourceDescriptor* resource,                                \
       const TextureDescriptor* descriptor, const void* view))                                     \
    X(texture_destroy, cuTexObjectDestroy, (TextureObject texture))                                \
    X(launch, cuLaunchKernel,                                                                      \
      (Function function, unsigned grid_x, unsigned grid_y, unsigned grid_z, unsigned block_x,     \
       unsigned block_y, unsigned block_z, unsigned shared_bytes, Stream stream,                   \
       void** parameters, void** extra))

struct Driver {
#define CORVANE_CUDA_MEMBER(member, name, parameters) Result(CORVANE_CUDA_API* member) parameters;
    CORVANE_CUDA_ENTRY_POINTS(CORVANE_CUDA_MEMBER)
#undef CORVANE_CUDA_MEMBER
};

// The driver, loaded and initialised once per process; null when there is none. The library is
// the system's (on Windows from the system folder only); builds made for the driver tests also
// take it from the path in CORVANE_TEST_CUDA_LIBRARY (see open_driver_library).
const Driver* driver();

// Opens the driver library; null when there is none. Defined apart from the rest of the loader
// so that only the test build of the plug-in carries the choice of another library.
void* open_driver_library();

} // namespace corvane::cuda
