// What a dialog sets, by name: after a test has driven a plug-in's dialog, a new instance of the
// same filter given the same values with `--set` names must hold the same declared settings and
// turn the same frames into the same bytes.
#pragma once

#include "filter_instance.h"
#include "plugin_module.h"

#include <string>
#include <vector>

namespace testing_support {

// `sets` are NAME=VALUE as on filterhost's command line.
void expect_same_as_named_settings(const fh::PluginModule& module, fh::FilterInstance& dialog,
                                   const std::vector<std::string>& sets);

} // namespace testing_support
