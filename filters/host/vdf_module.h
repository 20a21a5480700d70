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
