/*
 * Loads one plug-in library and keeps what it registers. The constructor resolves the init and
 * deinit exports and points the host's addFilter at this object while init runs. It rolls back
 * with deinit and an unload when init fails, registers nothing or reports an error; the destructor
 * runs deinit the same way. Definitions are copied into storage the module owns, so pointers in
 * filters_ stay valid while it lives. settings() finds and checks the optional setting table of
 * one filter.
 */
#include "plugin_module.h"

#include "dynamic_library.h"
#include "host_error.h"
#include "host_functions.h"

#include <algorithm>
#include <cstring>

namespace fh {

PluginModule::PluginModule(const std::string& path) : path_(path) {
    std::string error;
    library_ = open_library(path, error);
    if (!library_) throw HostError("cannot load plug-in " + path + ": " + error);

    auto init = reinterpret_cast<FilterModuleInitProc>(
        library_symbol(library_, "VirtualdubFilterModuleInit2"));
    auto deinit = reinterpret_cast<FilterModuleDeinitProc>(
        library_symbol(library_, "VirtualdubFilterModuleDeinit"));
    // Unloads before throwing, since the destructor never runs for a constructor that throws.
    if (!init || !deinit) {
        close_library(library_);
        throw HostError(path + " is not a filter plug-in: it lacks " +
                        (init ? "VirtualdubFilterModuleDeinit" : "VirtualdubFilterModuleInit2"));
    }
    module_.hInstModule = static_cast<HMODULE>(library_module_handle(library_));
    module_.initProc = init;
    module_.deinitProc = deinit;

    // Bracketing registration makes addFilter calls outside init return null. The report is taken
    // even on success, so it cannot carry over into a later callback.
    set_registering_module(this);
    int result = init(&module_, host_functions(), version_, compat_);
    set_registering_module(nullptr);
    std::string reported = take_plugin_exception();
    // A plug-in that registered no filter is refused as well.
    if (result != 0 || filters_.empty() || !reported.empty()) {
        // deinit runs inside the same registering window, so removeFilter calls it makes reach
        // this module.
        set_registering_module(this);
        deinit(&module_, host_functions());
        set_registering_module(nullptr);
        close_library(library_);
        throw HostError("plug-in " + path + " refused to initialise" +
                        (reported.empty() ? "" : ": " + reported));
    }
}

PluginModule::~PluginModule() {
    set_registering_module(this);
    module_.deinitProc(&module_, host_functions());
    set_registering_module(nullptr);
    close_library(library_);
}

FilterDefinition* PluginModule::add_filter(FilterModule* fm, const FilterDefinition* fd,
                                           int fd_len) {
    // The host accepts the short and the long form; anything shorter is no definition.
    if (fd_len < kFilterDefinitionShortSize) return nullptr;
    auto copy = std::make_unique<FilterDefinition>();
    // Copies at most sizeof(FilterDefinition): a short form leaves the rest as make_unique
    // value-initialised it, and a longer one is cut.
    std::memcpy(copy.get(), fd, std::min<size_t>(static_cast<size_t>(fd_len), sizeof *copy));
    // The module pointer and list links belong to the host, so they are set here rather than taken
    // from the plug-in.
    copy->module = fm;
    copy->next = copy->prev = nullptr;
    FilterDefinition* kept = copy.get();
    // Moving the unique_ptr does not move the object, so kept stays valid.
    owned_.push_back(std::move(copy));
    filters_.push_back({kept, fd_len});
    return kept;
}

void PluginModule::remove_filter(FilterDefinition* fd) {
    // Only removes the entry from filters_; the copy stays in owned_ until the module is
    // destroyed.
    std::erase_if(filters_, [fd](const RegisteredFilter& f) { return f.definition == fd; });
}

const VdfSettings* PluginModule::settings(const RegisteredFilter& filter) const {
    auto proc = reinterpret_cast<VdfSettingsProc>(library_symbol(library_, VDF_SETTINGS_EXPORT));
    if (!proc) return nullptr;
    // The table is requested by the filter's index in registration order, and it must name the
    // same filter or it is ignored.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(filters_.size()); ++i) {
        if (filters_[static_cast<size_t>(i)].definition != filter.definition) continue;
        const VdfSettings* table = proc(i);
        const char* name = filter.definition->name;
        if (!table || table->version != kVdfSettingsVersion ||
            table->setting_size < static_cast<std::int32_t>(sizeof(VdfSetting)) ||
            table->count < 0 || (table->count > 0 && !table->settings) || !table->filter_name ||
            !name || std::strcmp(table->filter_name, name) != 0)
            return nullptr;
        // Every setting must name a field inside the instance record.
        for (std::int32_t k = 0; k < table->count; ++k) {
            const VdfSetting& s = table->settings[k];
            // Field width by type; e.g. an F64 at offset 12 needs an inst_data_size of at least
            // 20.
            const int size = s.field_type == kVdfFieldU8    ? 1
                             : s.field_type == kVdfFieldI16 ? 2
                             : s.field_type == kVdfFieldF64 ? 8
                                                            : 4;
            // Writing !(low <= high) also rejects NaN bounds.
            if (!s.name || !s.meaning || s.field_type < kVdfFieldU8 ||
                s.field_type > kVdfFieldF64 || s.field_offset < 0 ||
                s.field_offset + size > filter.definition->inst_data_size || !(s.low <= s.high))
                return nullptr;
        }
        return table;
    }
    return nullptr;
}

const RegisteredFilter& PluginModule::filter(const std::string& name) const {
    for (const RegisteredFilter& f : filters_) {
        // An empty name matches the first registered filter.
        if (name.empty() || (f.definition->name && name == f.definition->name)) return f;
    }
    throw HostError("plug-in " + path_ + " has no filter named \"" + name + "\"");
}

} // namespace fh
