// The per-user settings in the Windows registry.
#include "quietra_record.h"
#include "quietra_settings.h"

#include <windows.h>

namespace {

// Every read that succeeds gives the low 16 bits of what it read; the value's type and range
// are not checked. The buffer starts zeroed, so a value shorter than four bytes reads as its
// own bytes followed by zeros; a longer one fails and leaves the threshold as it was.
void read_value(HKEY key, const wchar_t* name, std::int16_t& threshold) {
    BYTE buffer[4] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(key, name, nullptr, nullptr, buffer, &size) != ERROR_SUCCESS) return;
    threshold = static_cast<std::int16_t>(buffer[0] | (buffer[1] << 8));
}

void write_value(HKEY key, const wchar_t* name, std::int16_t threshold) {
    const DWORD value = static_cast<DWORD>(static_cast<std::int32_t>(threshold)); // sign-extended
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

} // namespace

void quietra_load_settings(QuietraRecord& record) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, QUIETRA_SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return;
    read_value(key, QUIETRA_VALUE_RED, record.threshold_red);
    read_value(key, QUIETRA_VALUE_GREEN, record.threshold_green);
    read_value(key, QUIETRA_VALUE_BLUE, record.threshold_blue);
    RegCloseKey(key);
}

void quietra_save_settings(const QuietraRecord& record) {
    HKEY key = nullptr;
    // Writing the three values needs no more than the right to set values.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, QUIETRA_SETTINGS_KEY, 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    write_value(key, QUIETRA_VALUE_RED, record.threshold_red);
    write_value(key, QUIETRA_VALUE_GREEN, record.threshold_green);
    write_value(key, QUIETRA_VALUE_BLUE, record.threshold_blue);
    RegCloseKey(key);
}
