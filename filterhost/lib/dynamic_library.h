// Opening a shared library and finding its exports: dlopen on Linux, LoadLibrary on Windows.
#pragma once

#include <string>

namespace fh {

// Returns null and fills `error` when the file cannot be loaded.
void* open_library(const std::string& path, std::string& error);
void* library_symbol(void* library, const char* name);
void close_library(void* library);
// The module handle the host hands plug-ins for their resources.
void* library_module_handle(void* library);

} // namespace fh
