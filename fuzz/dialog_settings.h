// Instance settings as the plug-ins' dialogs (and stored user settings) can leave them, for the
// plug-in fuzzer: what no script call reaches.
#pragma once

#include "filter_instance.h"
#include "fuzz_input.h"

#include <string>

// Sets the instance's dialog settings from the input when the plug-in file at `plugin_path` is
// one of ours that has such settings; other plug-ins are left as they are.
void set_dialog_settings(const std::string& plugin_path, fh::FilterInstance& instance, Input& in);
