// The services the host hands every plug-in (FilterFunctions), and the per-thread state behind
// the ones that take no arguments.
#pragma once

#include "vdf.h"

#include <string>

namespace fh {

class PluginModule;

const FilterFunctions* host_functions();

// Which module addFilter registers into while its init export runs.
void set_registering_module(PluginModule* module);

// isMMXEnabled answers this for callbacks made on the calling thread.
void set_mmx_enabled(bool enabled);

// A plug-in may report a failure through Except/ExceptOutOfMemory; the host turns the first
// such report into an error once the callback has returned. Empty when there was none.
std::string take_plugin_exception();

} // namespace fh
