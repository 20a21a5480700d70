#include "corvane_cuda_driver.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace corvane::cuda {
namespace {

void* open_library() {
#ifdef _WIN32
    return reinterpret_cast<void*>(LoadLibraryW(L"nvcuda.dll"));
#else
    void* library = dlopen("libcuda.so.1", RTLD_NOW | RTLD_LOCAL);
    return library ? library : dlopen("libcuda.so", RTLD_NOW | RTLD_LOCAL);
#endif
}

void* symbol(void* library, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

template <class F> bool bind(void* library, F& function, const char* name) {
    function = reinterpret_cast<F>(symbol(library, name));
    return function != nullptr;
}

// The library stays loaded for the life of the process: sessions may still use it while the
// plug-in is unloaded by a host that skipped endProc.
const Driver* load() {
    static Driver d{};
    void* library = open_library();
    if (!library) return nullptr;
    const bool all = bind(library, d.init, "cuInit") &&
                     bind(library, d.device_count, "cuDeviceGetCount") &&
                     bind(library, d.device_get, "cuDeviceGet") &&
                     bind(library, d.device_name, "cuDeviceGetName") &&
                     bind(library, d.device_total_memory, "cuDeviceTotalMem_v2") &&
                     bind(library, d.device_attribute, "cuDeviceGetAttribute") &&
                     bind(library, d.primary_context_retain, "cuDevicePrimaryCtxRetain") &&
                     bind(library, d.primary_context_release, "cuDevicePrimaryCtxRelease_v2") &&
                     bind(library, d.context_set_current, "cuCtxSetCurrent") &&
                     bind(library, d.module_load_data, "cuModuleLoadData") &&
                     bind(library, d.module_unload, "cuModuleUnload") &&
                     bind(library, d.module_function, "cuModuleGetFunction") &&
                     bind(library, d.module_global, "cuModuleGetGlobal_v2") &&
                     bind(library, d.memory_alloc, "cuMemAlloc_v2") &&
                     bind(library, d.memory_free, "cuMemFree_v2") &&
                     bind(library, d.array_create, "cuArrayCreate_v2") &&
                     bind(library, d.array_destroy, "cuArrayDestroy") &&
                     bind(library, d.copy_2d, "cuMemcpy2D_v2") &&
                     bind(library, d.copy_host_to_device, "cuMemcpyHtoD_v2") &&
                     bind(library, d.texture_create, "cuTexObjectCreate") &&
                     bind(library, d.texture_destroy, "cuTexObjectDestroy") &&
                     bind(library, d.launch, "cuLaunchKernel");
    if (!all || d.init(0) != 0) return nullptr;
    return &d;
}

} // namespace

const Driver* driver() {
    static const Driver* loaded = load();
    return loaded;
}

} // namespace corvane::cuda
