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

constexpr int kAttributeComputeCapabilityMajor = 75;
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

struct Driver {
    Result(CORVANE_CUDA_API* init)(unsigned flags);
    Result(CORVANE_CUDA_API* device_count)(int* count);
    Result(CORVANE_CUDA_API* device_get)(Device* device, int ordinal);
    Result(CORVANE_CUDA_API* device_name)(char* name, int length, Device device);
    Result(CORVANE_CUDA_API* device_total_memory)(size_t* bytes, Device device);
    Result(CORVANE_CUDA_API* device_attribute)(int* value, int attribute, Device device);
    Result(CORVANE_CUDA_API* primary_context_retain)(Context* context, Device device);
    Result(CORVANE_CUDA_API* primary_context_release)(Device device);
    Result(CORVANE_CUDA_API* context_set_current)(Context context);
    Result(CORVANE_CUDA_API* module_load_data)(Module* module, const void* image);
    Result(CORVANE_CUDA_API* module_unload)(Module module);
    Result(CORVANE_CUDA_API* module_function)(Function* function, Module module, const char* name);
    Result(CORVANE_CUDA_API* module_global)(DevicePointer* pointer, size_t* bytes, Module module,
                                            const char* name);
    Result(CORVANE_CUDA_API* memory_alloc)(DevicePointer* pointer, size_t bytes);
    Result(CORVANE_CUDA_API* memory_free)(DevicePointer pointer);
    Result(CORVANE_CUDA_API* array_create)(Array* array, const ArrayDescriptor* descriptor);
    Result(CORVANE_CUDA_API* array_destroy)(Array array);
    Result(CORVANE_CUDA_API* copy_2d)(const Copy2D* copy);
    Result(CORVANE_CUDA_API* copy_host_to_device)(DevicePointer to, const void* from, size_t bytes);
    Result(CORVANE_CUDA_API* texture_create)(TextureObject* texture,
                                             const ResourceDescriptor* resource,
                                             const TextureDescriptor* descriptor, const void* view);
    Result(CORVANE_CUDA_API* texture_destroy)(TextureObject texture);
    Result(CORVANE_CUDA_API* launch)(Function function, unsigned grid_x, unsigned grid_y,
                                     unsigned grid_z, unsigned block_x, unsigned block_y,
                                     unsigned block_z, unsigned shared_bytes, Stream stream,
                                     void** parameters, void** extra);
};

// The driver, loaded and initialised once per process; null when there is none.
const Driver* driver();

} // namespace corvane::cuda
