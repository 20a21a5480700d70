// Loads a plug-in library through its two exports and keeps every filter definition it
// registers, as the host program does.
#pragma once

#include "vdf.h"
#include "vdf_settings.h"

#include <memory>
#include <string>
#include <vector>

namespace fh {

struct RegisteredFilter {
    FilterDefinition* definition; // the host's copy, owned by the module
    int definition_size;          // the size the plug-in passed to addFilter
};

class PluginModule {
  public:
    // Throws HostError when the file is no plug-in or the plug-in refuses to initialise.
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::string& path() const { return path_; }
    int version() const { return version_; }
    int compat() const { return compat_; }
    const std::vector<RegisteredFilter>& filters() const { return filters_; }
    // The filter with this name; the first one when name is empty. Throws when there is none.
    const RegisteredFilter& filter(const std::string& name = {}) const;

    // The named settings the plug-in declares for this filter (through its VdfToolkitSettings
    // export); null when it has none or a table of a layout this host does not read.
    const VdfSettings* settings(const RegisteredFilter& filter) const;

    // Called by the host's addFilter/removeFilter while this module initialises.
    FilterDefinition* add_filter(FilterModule* fm, const FilterDefinition* fd, int fd_len);
    void remove_filter(FilterDefinition* fd);

  private:
    std::string path_;
    void* library_ = nullptr;
    FilterModule module_{};
    int version_ = 0;
    int compat_ = 0;
    std::vector<RegisteredFilter> filters_;
    std::vector<std::unique_ptr<FilterDefinition>> owned_;
};

} // namespace fh
