// Opening the CUDA driver library. On Windows only the copy in the system folder is loaded, so
// a library of the same name planted beside the host program, in the current folder or on PATH
// is never picked up.
//
// The plug-in built for the driver tests (CORVANE_TEST_DRIVER_LIBRARY defined, a fixture that
// is never packaged) loads instead the library named by the environment variable
// CORVANE_TEST_CUDA_LIBRARY, our driver double, through the same loader. The plug-in that users
// get is compiled without that choice: no variable can make it load another library.
#include "corvane_cuda_driver.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef CORVANE_TEST_DRIVER_LIBRARY
#include "threads.h"
#endif

namespace corvane::cuda {

#ifdef CORVANE_TEST_DRIVER_LIBRARY
namespace {

void* open_test_library(const char* path) {
#ifdef _WIN32
    wchar_t wide[1024];
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 1024) == 0) return nullptr;
    for (wchar_t* c = wide; *c; ++c)
        if (*c == L'/') *c = L'\\'; // the loader wants backslashes in a path
    return reinterpret_cast<void*>(LoadLibraryExW(wide, nullptr, 0));
#else
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

} // namespace
#endif

void* open_driver_library() {
#ifdef CORVANE_TEST_DRIVER_LIBRARY
    char path[1024];
    if (vdf::sys::read_environment("CORVANE_TEST_CUDA_LIBRARY", path, sizeof path))
        return open_test_library(path);
#endif
#ifdef _WIN32
    return reinterpret_cast<void*>(
        LoadLibraryExW(L"nvcuda.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
#else
    void* library = dlopen("libcuda.so.1", RTLD_NOW | RTLD_LOCAL);
    return library ? library : dlopen("libcuda.so", RTLD_NOW | RTLD_LOCAL);
#endif
}

} // namespace corvane::cuda
