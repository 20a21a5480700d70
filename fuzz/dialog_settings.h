// Instance settings as the plug-ins' dialogs (and stored user settings) can leave them, for the
// plug-in fuzzer: what no script call reaches. The plug-ins' own declarations say which settings
// there are and their ranges.
#pragma once

#include "filter_instance.h"
#include "fuzz_input.h"
#include "plugin_module.h"

// Sets each declared setting of the filter, or leaves it, with a value from its range chosen by
// the input; plug-ins without declarations are left as they are.
void set_dialog_settings(const fh::PluginModule& module, const fh::RegisteredFilter& filter,
                         fh::FilterInstance& instance, Input& in);
