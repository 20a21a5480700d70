/*
 * Implements the info command. It loads the first plug-in named and, for each filter the plug-in
 * registers, prints the definition's texts, versions and sizes, the callbacks it provides, its
 * script functions and its settings. It then makes a FilterInstance of that filter. When initProc
 * returned zero it prints the instance's list text and script line; otherwise it prints the
 * non-zero result and moves on to the next filter.
 */
#include "commands.h"

#include "filter_instance.h"
#include "named_settings.h"
#include "plugin_module.h"

#include <cstdio>
#include <string>

namespace fh {
namespace {

// A missing text prints as (none). Each newline is followed by 15 spaces (the two-space indent,
// the 12-wide label and one separating space), so continuation lines start under the value.
void print_text(const char* label, const char* text) {
    std::string value = text ? text : "(none)";
    std::string indented;
    for (char c : value) {
        indented += c;
        if (c == '\n') indented += "               ";
    }
    std::printf("  %-12s %s\n", label, indented.c_str());
}

// Lists the callbacks whose pointers are set, in a fixed order and separated by single spaces,
// such as "initProc runProc". A definition with none gives an empty string.
std::string callbacks(const FilterDefinition& d) {
    std::string names;
    auto add = [&names](bool present, const char* name) {
        if (present) names += names.empty() ? name : std::string(" ") + name;
    };
    add(d.initProc, "initProc");
    add(d.deinitProc, "deinitProc");
    add(d.runProc, "runProc");
    add(d.paramProc, "paramProc");
    add(d.configProc, "configProc");
    add(d.stringProc, "stringProc");
    add(d.startProc, "startProc");
    add(d.endProc, "endProc");
    add(d.fssProc, "fssProc");
    return names;
}

// One line each: name, range, default, meaning (what --set takes).
void print_settings(const VdfSettings* table) {
    const auto list = settings_list(table);
    // Only the first line carries the "settings:" label; later lines leave that column blank.
    if (list.empty()) std::printf("  %-12s (none)\n", "settings:");
    for (size_t i = 0; i < list.size(); ++i) {
        const VdfSetting& s = *list[i];
        std::printf("  %-12s %-13s %s (default %s)  %s\n", i ? "" : "settings:", s.name,
                    range_text(s).c_str(), value_text(s.default_value).c_str(), s.meaning);
    }
}

} // namespace

int command_info(const Options& options) {
    PluginModule module(options.stages[0].plugin);
    for (const RegisteredFilter& f : module.filters()) {
        const FilterDefinition& d = *f.definition;
        std::printf("filter \"%s\"\n", d.name ? d.name : "");
        print_text("description:", d.desc);
        print_text("maker:", d.maker);
        std::printf("  %-12s %d/%d, definition %d bytes, instance %d bytes\n",
                    "versions:", module.version(), module.compat(), f.definition_size,
                    d.inst_data_size);
        std::printf("  %-12s %s\n", "callbacks:", callbacks(d).c_str());
        if (d.script_obj && d.script_obj->func_list) {
            // The function list ends at an entry whose func_ptr and name are both null.
            for (const ScriptFunctionDef* s = d.script_obj->func_list; s->func_ptr || s->name; ++s)
                std::printf("  %-12s %s \"%s\"\n", "script:", s->name ? s->name : "",
                            s->arg_list ? s->arg_list : "");
        } else {
            std::printf("  %-12s (none)\n", "script:");
        }
        print_settings(module.settings(f));
        FilterInstance instance(module, d.name ? d.name : "");
        if (instance.init_result() != 0) {
            std::printf("  %-12s initProc returned %d\n", "new instance:", instance.init_result());
            continue;
        }
        auto list = instance.list_text();
        auto line = instance.script_line();
        // A list text is printed in quotes; a missing one prints as (none).
        std::printf("  %-12s %s\n", "list text:", list ? ("\"" + *list + "\"").c_str() : "(none)");
        std::printf("  %-12s %s\n", "script line:", line ? line->c_str() : "(none)");
    }
    return 0;
}

} // namespace fh
