/*
 * Implements the callback table the host hands to plug-ins. The state those callbacks need is
 * thread_local: the module being registered, the MMX answer and the first reported exception, so
 * plug-ins on different threads do not see each other's state. Callers set the registering module
 * around a plug-in's init or deinit, then collect any report with take_plugin_exception.
 */
#include "host_functions.h"

#include "plugin_module.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace fh {
namespace {

thread_local PluginModule* g_registering = nullptr;
thread_local bool g_mmx_enabled = true;
thread_local std::string g_exception;

// Returns null outside a set_registering_module window or for a null definition.
FilterDefinition* VDF_CDECL host_add_filter(FilterModule* fm, FilterDefinition* fd, int fd_len) {
    if (!g_registering || !fd) return nullptr;
    return g_registering->add_filter(fm, fd, fd_len);
}

void VDF_CDECL host_remove_filter(FilterDefinition* fd) {
    if (g_registering) g_registering->remove_filter(fd);
}

bool VDF_CDECL host_is_fpu_enabled() {
    return true;
}
bool VDF_CDECL host_is_mmx_enabled() {
    return g_mmx_enabled;
}
void VDF_CDECL host_init_vtables(FilterVTbls*) {}

void VDF_CDECL host_except_out_of_memory() {
    // Only the first report is kept; later ones are dropped until take_plugin_exception empties
    // the text.
    if (g_exception.empty()) g_exception = "plug-in ran out of memory";
}

void VDF_CDECL host_except(const char* format, ...) {
    // Formatted text is cut at 255 characters, and a null format leaves it empty.
    char text[256] = {};
    va_list args;
    va_start(args, format);
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_exception.empty()) g_exception = std::string("plug-in error: ") + text;
}

std::int32_t VDF_CDECL host_get_cpu_flags() {
    return 0;
}

std::int32_t VDF_CDECL host_get_host_version_info(char* buffer, int len) {
    if (buffer && len > 0) std::snprintf(buffer, static_cast<std::size_t>(len), "filterhost 1.0");
    return 1;
}

// Aggregate initialisation, so the order must follow the fields of FilterFunctions.
const FilterFunctions g_functions = {
    host_add_filter,     host_remove_filter, host_is_fpu_enabled,
    host_is_mmx_enabled, host_init_vtables,  host_except_out_of_memory,
    host_except,         host_get_cpu_flags, host_get_host_version_info,
};

} // namespace

const FilterFunctions* host_functions() {
    return &g_functions;
}
void set_registering_module(PluginModule* module) {
    g_registering = module;
}
void set_mmx_enabled(bool enabled) {
    g_mmx_enabled = enabled;
}

std::string take_plugin_exception() {
    std::string text;
    // The swap both returns the text and leaves it empty for the next callback.
    text.swap(g_exception);
    return text;
}

} // namespace fh
