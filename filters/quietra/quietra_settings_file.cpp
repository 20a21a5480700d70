// The per-user settings on systems without a registry: the registry key's three values as
// lines "Red=6", "Green=4", "Blue=8" in a small text file of ours below the user's
// configuration folder. The same rules hold as for the registry: failures are silent and a
// value that reads is taken without a range test (its low 16 bits, as from a 32-bit value).
#include "quietra_record.h"
#include "quietra_settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The user's configuration folder; empty when the environment names none.
fs::path config_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return fs::path(xdg);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return fs::path(home) / ".config";
    return {};
}

fs::path settings_path() {
    fs::path folder = config_folder();
    return folder.empty() ? folder : folder / QUIETRA_SETTINGS_FILE;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// A decimal number that a 32-bit value can hold (signed, or unsigned as a DWORD is stored).
bool parse_value(const std::string& text, std::int16_t& threshold) {
    if (text.empty() || text.size() > 12) return false;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-') value = -value;
    if (value < INT32_MIN || value > UINT32_MAX) return false;
    threshold = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
    return true;
}

// Value names compare without regard to case, as registry names do; the first line with a
// name counts.
bool same_name(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

void quietra_load_settings(QuietraRecord& record) {
    fs::path path = settings_path();
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return;
    struct Slot {
        const char* name;
        std::int16_t* threshold;
        bool seen;
    } slots[] = {{"Red", &record.threshold_red, false},
                 {"Green", &record.threshold_green, false},
                 {"Blue", &record.threshold_blue, false}};
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        std::string text = line;
        size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        std::string name = trimmed(text.substr(0, equals));
        for (Slot& slot : slots) {
            if (slot.seen || !same_name(name, slot.name)) continue;
            slot.seen = true;
            parse_value(trimmed(text.substr(equals + 1)), *slot.threshold);
        }
    }
    std::fclose(file);
}

void quietra_save_settings(const QuietraRecord& record) {
    fs::path path = settings_path();
    if (path.empty()) return;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return;
    // Written beside the file and renamed over it, so a reader never sees half a file.
    fs::path temporary = path;
    temporary += ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return;
    bool ok = std::fprintf(file, "Red=%d\nGreen=%d\nBlue=%d\n", record.threshold_red,
                           record.threshold_green, record.threshold_blue) > 0;
    ok = std::fclose(file) == 0 && ok;
    if (ok) fs::rename(temporary, path, error);
    if (!ok || error) fs::remove(temporary, error);
}
