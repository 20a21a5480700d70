// The per-user settings store of the tests: the registry key in the build's own Wine prefix on
// Windows, a settings file in a fresh folder of the build tree elsewhere. Never the real
// user's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class SettingsSandbox {
  public:
    SettingsSandbox();  // starts with no key (or file) at all
    ~SettingsSandbox(); // and removes it again
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    // A 32-bit value under `name` ("Red", "Green", "Blue").
    void put(const std::string& name, std::uint32_t value);
    // A value exactly as the store holds it: a line of the settings file, or on Windows a
    // value of the given registry type and bytes.
    void put_raw(const std::string& line_or_name, std::uint32_t type = 0,
                 const std::string& bytes = {});
    bool key_exists() const;
    std::optional<std::int32_t> get(const std::string& name) const;

  private:
    std::string folder_;
};
