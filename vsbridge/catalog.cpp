#include "catalog.h"

#include "module_lock.h"
#include "own_folder.h"
#include "named_settings.h"
#include "plugin_module.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vsb {
namespace {

bool is_identifier(const std::string& name) {
    auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (name.empty() || !letter(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

bool has_vdf_extension(const std::filesystem::path& file) {
    std::string extension = utf8(file.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return extension == ".vdf";
}

// The arguments every function of the bridge takes after its own.
const char* const kCommonArguments = "config:int[]:opt;preroll:int:opt;";

} // namespace

std::vector<CatalogEntry> scan_folder(const std::string& folder) {
    std::vector<CatalogEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::u8path(folder), error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::filesystem::path& file = it->path();
        if (!has_vdf_extension(file)) continue;
        CatalogEntry entry{utf8(file.stem()), utf8(file), {}};
        if (!is_identifier(entry.function) || entry.function == kGenericFunction) continue;
        try {
            std::lock_guard<std::mutex> lock(module_lock());
            fh::PluginModule module(entry.path);
            for (const VdfSetting* s : fh::settings_list(module.settings(module.filter()))) {
                const std::string name = s->name ? s->name : "";
                // A setting whose name is no keyword, or one the bridge's own arguments take,
                // stays reachable through config only.
                if (!is_identifier(name) || name == "clip" || name == "config" || name == "preroll")
                    continue;
                entry.settings.push_back({name, s->value_type == kVdfDecimal});
            }
        } catch (const std::exception&) {
            continue;
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const CatalogEntry& a, const CatalogEntry& b) { return a.function < b.function; });
    return entries;
}

std::string function_arguments(const CatalogEntry& entry) {
    std::string args = "clip:vnode;";
    for (const SettingArgument& s : entry.settings)
        args += s.name + (s.decimal ? ":float:opt;" : ":int:opt;");
    return args + kCommonArguments;
}

std::string generic_arguments() {
    return std::string("clip:vnode;path:data;filter:data:opt;") + kCommonArguments;
}

int default_preroll(const std::string& filter_name) {
    // Stillo compares each byte with its last output: a byte further off than half the
    // threshold moves at least two thirds of the way to the new value, a closer one is held.
    // After five frames a reference that started black is within 255 / 3^5 (about 1) of a
    // steady picture, as close as an uninterrupted run's, up to the hold range itself.
    if (filter_name == "dynamic noise reduction") return 5;
    return 0;
}

} // namespace vsb
