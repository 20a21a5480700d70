/*
 * Finds the folder of the library holding this code by asking the loader which module contains the
 * address of own_folder, and returns it as UTF-8, or an empty string when the loader cannot tell.
 */
#include "own_folder.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vsb {

std::string utf8(const std::filesystem::path& path) {
    // u8string() holds char8_t; its bytes are copied unchanged into std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string own_folder() {
#ifdef _WIN32
    HMODULE self = nullptr;
    // UNCHANGED_REFCOUNT takes no reference, so the handle needs no release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&own_folder), &self))
        return {};
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer size means the name was cut off.
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    return utf8(std::filesystem::path(path).parent_path());
#else
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&own_folder), &info) || !info.dli_fname) return {};
    return utf8(std::filesystem::path(info.dli_fname).parent_path());
#endif
}

} // namespace vsb
