// The two exports every plug-in has. A plug-in writes, once, in its frame file:
//   VDF_DEFINE_MODULE(stillo_definition, kFilterDefinitionShortSize, 4, 4)
// VirtualdubFilterModuleInit2 registers the definition with the host and keeps the pointer the
// host returns; VirtualdubFilterModuleDeinit removes it again.
#pragma once

#include "vdf.h"

#define VDF_DEFINE_MODULE(definition, definition_size, version, compat)                            \
    static FilterDefinition* vdf_registered_filter = nullptr;                                      \
    extern "C" VDF_EXPORT int VDF_CDECL VirtualdubFilterModuleInit2(                               \
        FilterModule* fm, const FilterFunctions* ff, int& vdfd_ver, int& vdfd_compat) {            \
        vdf_registered_filter = ff->addFilter(fm, &(definition), (definition_size));               \
        if (!vdf_registered_filter) return 1;                                                      \
        vdfd_ver = (version);                                                                      \
        vdfd_compat = (compat);                                                                    \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" VDF_EXPORT void VDF_CDECL VirtualdubFilterModuleDeinit(FilterModule*,               \
                                                                      const FilterFunctions* ff) { \
        if (vdf_registered_filter) ff->removeFilter(vdf_registered_filter);                        \
        vdf_registered_filter = nullptr;                                                           \
    }

// The configProc of a plug-in whose dialog is `int dialog(FilterActivation*, HWND parent)`:
//   .configProc = VDF_DIALOG_CONFIG(stillo_config_dialog)
// Builds for other systems have no dialogs: there the settings come from the script call or by
// name (filterhost --set), and the filter has no configProc.
#ifdef _WIN32
#define VDF_DIALOG_CONFIG(dialog)                                                                  \
    [](FilterActivation* fa, const FilterFunctions*, HWND parent) -> int {                         \
        return dialog(fa, parent);                                                                 \
    }
#else
#define VDF_DIALOG_CONFIG(dialog) nullptr
#endif

// A script object with one function, "Config", of the given signature ("0" then one "i" per
// integer argument): VDF_CONFIG_SCRIPT(stillo_script, stillo_config_script, "0i").
#define VDF_CONFIG_SCRIPT(object, function, signature)                                             \
    ScriptFunctionDef object##_functions[] = {{function, "Config", signature},                     \
                                              {nullptr, nullptr, nullptr}};                        \
    CScriptObject object = {nullptr, object##_functions, nullptr};
