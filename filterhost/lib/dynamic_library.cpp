/*
 * Wraps the platform loader in four functions that pass a library around as an untyped pointer: an
 * HMODULE from LoadLibraryW on Windows, a dlopen handle elsewhere. open_library returns null and
 * sets the error text on failure, and library_module_handle returns the pointer it was given.
 */
#include "dynamic_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fh {

#ifdef _WIN32

static std::wstring widen(const std::string& text) {
    // n counts the terminating null, which resize drops at the end; a failed conversion gives an
    // empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return wide;
}

void* open_library(const std::string& path, std::string& error) {
    // Error boxes are suppressed during the load, and GetLastError is read before SetErrorMode
    // restores the old mode.
    UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(widen(path).c_str());
    DWORD code = GetLastError();
    SetErrorMode(old_mode);
    if (!module) error = "Windows error " + std::to_string(code);
    return module;
}

void* library_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void close_library(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}
void* library_module_handle(void* library) {
    return library;
}

#else

void* open_library(const std::string& path, std::string& error) {
    // A path without a slash would be searched for on the library path; we mean the file.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not at a
    // later call.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* text = dlerror();
        error = text ? text : "unknown error";
    }
    return library;
}

void* library_symbol(void* library, const char* name) {
    return dlsym(library, name);
}
void close_library(void* library) {
    dlclose(library);
}
void* library_module_handle(void* library) {
    return library;
}

#endif

} // namespace fh
