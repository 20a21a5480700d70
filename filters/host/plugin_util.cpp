/*
 * Reads script arguments, copies frames between buffers in bands of rows, and writes bounded text
 * into host buffers through one vsnprintf wrapper.
 */
#include "plugin_util.h"

#include "worker_pool.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace vdf {

int script_int(const CScriptValue* argv, int argc, int i) {
    if (!argv || i < 0 || i >= argc) return 0;
    const CScriptValue& value = argv[i];
    if (value.type == kScriptInt) return value.u.i;
    if (value.type == kScriptLong) {
        const std::int64_t l = value.u.l;
        // The value is clamped, not truncated: 2^40 answers INT_MAX, and -2^40 answers INT_MIN.
        return l < INT_MIN ? INT_MIN : l > INT_MAX ? INT_MAX : static_cast<int>(l);
    }
    return 0;
}

void pass_through(const VFBitmap& src, const VFBitmap& dst, WorkerPool* pool) {
    if (src.data == dst.data || !src.data || !dst.data) return;
    // Only the overlap of the two frames is copied, four bytes per pixel. A 3×2 source into a 2×1
    // destination copies 8 bytes of row 0.
    const int w = src.w < dst.w ? src.w : dst.w;
    const int h = src.h < dst.h ? src.h : dst.h;
    if (w <= 0 || h <= 0) return;
    const int bands = band_count(pool, h);
    auto copy_band = [&](int b) {
        const Band rows = band_of(h, bands, b);
        for (int y = rows.first; y < rows.first + rows.count; ++y)
            std::memcpy(row(dst, y), row(src, y), 4 * static_cast<std::size_t>(w));
    };
    run_tasks(pool, bands, copy_band);
}

static void vformat(char* buf, int size, const char* format, va_list args) {
    // With no buffer or no room, nothing is written. Otherwise vsnprintf cuts the text to fit and
    // always ends it with a zero.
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
    // The line is passed as the argument of "%s", so nothing in it is read as a format. For
    // example, {3, 10} gives "Config(3, 10)"; the answer is true even when the text is cut.
    format_text(buf, buflen, "%s", line.c_str());
    return true;
}

} // namespace vdf
