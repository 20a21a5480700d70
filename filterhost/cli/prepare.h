#pragma once

#include "filter_instance.h"
#include "options.h"

#include <memory>

namespace fh {

// A new instance of the chosen filter with the options' settings, started on w × h frames.
// Throws HostError when the filter refuses to be created or to start.
std::unique_ptr<FilterInstance> prepare_instance(const PluginModule& module, const Options& options,
                                                 int w, int h);

} // namespace fh
