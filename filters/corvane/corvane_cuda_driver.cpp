#include "corvane_cuda_driver.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace corvane::cuda {
namespace {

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
    void* library = open_driver_library();
    if (!library) return nullptr;
#define CORVANE_CUDA_BIND(member, name, parameters) &&bind(library, d.member, #name)
    const bool all = true CORVANE_CUDA_ENTRY_POINTS(CORVANE_CUDA_BIND);
#undef CORVANE_CUDA_BIND
    if (!all || d.init(0) != 0) return nullptr;
    return &d;
}

} // namespace

const Driver* driver() {
    static const Driver* loaded = load();
    return loaded;
}

} // namespace corvane::cuda
