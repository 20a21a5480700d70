// Drives every plug-in through the filter host library with fuzzer-chosen frame sizes (1x1 to a
// few hundred), pitch padding, MMX switch, script arguments over the whole integer range, the
// settings their dialogs can make, and several frames per run. Any out-of-bounds access or
// undefined behaviour is a finding.
#include "dialog_settings.h"
#include "filter_instance.h"
#include "fuzz_input.h"
#include "host_error.h"
#include "plugin_module.h"
#include "script_call.h"
#include "test_files.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::unique_ptr<fh::PluginModule>>& modules() {
    static std::vector<std::unique_ptr<fh::PluginModule>> loaded = [] {
        std::vector<std::unique_ptr<fh::PluginModule>> list;
        for (const auto& entry :
             std::filesystem::directory_iterator(testing_support::executable_dir())) {
            std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".vdf" || name == "NoExports.vdf") continue;
            list.push_back(std::make_unique<fh::PluginModule>(entry.path().string()));
        }
        return list;
    }();
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto& list = modules();
    if (list.empty()) return 0;
    Input in(data, size);
    const fh::PluginModule& module = *list[in.byte() % list.size()];
    const auto& filters = module.filters();
    const fh::RegisteredFilter& filter = filters[in.byte() % filters.size()];
    const FilterDefinition& def = *filter.definition;
    try {
        fh::FilterInstance instance(module, def.name ? def.name : "");
        if (instance.init_result() != 0) return 0;
        if (def.script_obj && def.script_obj->func_list && def.script_obj->func_list->arg_list) {
            const ScriptFunctionDef& f = *def.script_obj->func_list;
            std::string line = std::string(f.name) + "(";
            for (size_t i = 1; i < std::strlen(f.arg_list); ++i)
                line += (i > 1 ? ", " : "") + std::to_string(static_cast<std::int32_t>(in.u32()));
            if (in.byte() & 1) instance.apply_script(line + ")");
        }
        // Settings that only a dialog (or the stored user settings) can make.
        if (in.byte() & 1) set_dialog_settings(module, filter, instance, in);
        const std::uint8_t host_flags = in.byte();
        instance.set_mmx_enabled(host_flags & 1);
        // Separate buffers as the host program hands them, or one buffer in place.
        instance.set_buffer_mode(host_flags & 2 ? fh::BufferMode::in_place
                                                : fh::BufferMode::separate);
        instance.list_text();
        instance.script_line(1 + in.byte());
        int w = in.range(1, 300), h = in.range(1, 300), pad = in.range(0, 64);
        if (instance.start(w, h, pad) != 0) return 0;
        int frames = in.range(1, 4);
        for (int f = 0; f < frames; ++f) {
            in.fill(instance.source_buffer());
            instance.run();
        }
        instance.end();
    } catch (const fh::HostError&) {
        // A refusal the host reports (e.g. an output size it cannot make) is no finding.
    }
    return 0;
}
