#include "plugin_util.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vdf {

static void vformat(char* buf, int size, const char* format, va_list args) {
    if (!buf || size <= 0) return;
    std::vsnprintf(buf, static_cast<std::size_t>(size), format, args);
}

void format_text(char* buf, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vformat(buf, size, format, args);
    va_end(args);
}

void format_list_text(char* buf, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vformat(buf, kStringProcBufferSize, format, args);
    va_end(args);
}

bool write_config_line(char* buf, int buflen, std::initializer_list<int> values) {
    std::string line = "Config(";
    bool first = true;
    for (int v : values) {
        if (!first) line += ", ";
        line += std::to_string(v);
        first = false;
    }
    line += ")";
    format_text(buf, buflen, "%s", line.c_str());
    return true;
}

} // namespace vdf
