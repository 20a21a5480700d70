/*
 * Gives each test its own per-user store for the filter's thresholds. On Windows that store is the
 * QUIETRA_SETTINGS_KEY registry key under the current user, deleted when a sandbox is built and
 * again when it is destroyed. Elsewhere it is a fresh folder in the artifact directory that
 * XDG_CONFIG_HOME points at until destruction. put writes a 32-bit value, put_raw writes exactly
 * what the store holds, and key_exists and get read back what a save left there.
 */
#include "settings_sandbox.h"

#include "quietra_settings.h"
#include "test_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

namespace {
// Widens each char on its own, which leaves ASCII names such as "Red" unchanged.
std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

void delete_key() {
    RegDeleteKeyW(HKEY_CURRENT_USER, QUIETRA_SETTINGS_KEY);
}

void set_value(const std::string& name, DWORD type, const void* bytes, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, QUIETRA_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the settings key");
    RegSetValueExW(key, wide(name).c_str(), 0, type, static_cast<const BYTE*>(bytes), size);
    RegCloseKey(key);
}
} // namespace

SettingsSandbox::SettingsSandbox() {
    delete_key();
}
SettingsSandbox::~SettingsSandbox() {
    delete_key();
}

// Stored as a four-byte REG_DWORD, so a signed threshold passed as its bit pattern reads back
// through get as the same value, e.g. 0xFFFFFFF9 gives -7.
void SettingsSandbox::put(const std::string& name, std::uint32_t value) {
    set_value(name, REG_DWORD, &value, sizeof value);
}

void SettingsSandbox::put_raw(const std::string& name, std::uint32_t type,
                              const std::string& bytes) {
    set_value(name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool SettingsSandbox::key_exists() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, QUIETRA_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::optional<std::int32_t> SettingsSandbox::get(const std::string& name) const {
    DWORD value = 0, size = sizeof value, type = 0;
    // RRF_RT_ANY lets any type through the call, so the type test happens here: only a REG_DWORD
    // of exactly 4 bytes is returned, and anything else, or a missing value, gives nullopt.
    if (RegGetValueW(HKEY_CURRENT_USER, QUIETRA_SETTINGS_KEY, wide(name).c_str(), RRF_RT_ANY, &type,
                     &value, &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != 4)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

#else

#include <unistd.h>

namespace fs = std::filesystem;

SettingsSandbox::SettingsSandbox() {
    // The count is shared by every sandbox in the process, so a fixture's store and a local one
    // alive at once get different folders, e.g. pid 4211 gives quietra-settings-4211-1, then -2.
    static int count = 0;
    folder_ = testing_support::artifact_dir() + "/quietra-settings-" + std::to_string(::getpid()) +
              "-" + std::to_string(++count);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    testing_support::set_environment("XDG_CONFIG_HOME", folder_.c_str());
}

SettingsSandbox::~SettingsSandbox() {
    // Unsets the variable rather than restoring an earlier sandbox's folder.
    testing_support::set_environment("XDG_CONFIG_HOME", nullptr);
    std::error_code error;
    fs::remove_all(folder_, error);
}

void SettingsSandbox::put(const std::string& name, std::uint32_t value) {
    // The cast writes the signed decimal, e.g. 0xFFFFFFFF becomes Name=-1.
    put_raw(name + "=" + std::to_string(static_cast<std::int32_t>(value)));
}

// Appends, so putting a name twice leaves two lines; the type and bytes are ignored here.
void SettingsSandbox::put_raw(const std::string& line, std::uint32_t, const std::string&) {
    fs::path path = fs::path(folder_) / QUIETRA_SETTINGS_FILE;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::app) << line << "\n";
}

bool SettingsSandbox::key_exists() const {
    return fs::exists(fs::path(folder_) / QUIETRA_SETTINGS_FILE);
}

std::optional<std::int32_t> SettingsSandbox::get(const std::string& name) const {
    std::ifstream file(fs::path(folder_) / QUIETRA_SETTINGS_FILE);
    std::string line;
    while (std::getline(file, line)) {
        // Only the first line that begins exactly with name= counts; std::stoi throws on a value
        // that is not a number.
        if (line.rfind(name + "=", 0) == 0) return std::stoi(line.substr(name.size() + 1));
    }
    return std::nullopt;
}

#endif
