// Small helpers every plug-in shares: frame rows, script arguments and the texts a plug-in
// writes into the host's buffers.
#pragma once

#include "vdf.h"

#include <cstdint>
#include <initializer_list>

namespace vdf {

// Row `y` of a frame in memory order: row 0 is the picture's bottom row.
inline std::uint8_t* row(const VFBitmap& bm, int y) {
    return reinterpret_cast<std::uint8_t*>(bm.data) + static_cast<std::ptrdiff_t>(y) * bm.pitch;
}

// The instance record of an activation.
template <class Record> Record* instance(const FilterActivation* fa) {
    return static_cast<Record*>(fa->filter_data);
}

// Integer argument `i` of a script call; 0 when the call has fewer arguments.
inline int script_int(const CScriptValue* argv, int argc, int i) {
    return (argv && i >= 0 && i < argc) ? argv[i].u.i : 0;
}

// Writes "Config(a, b, ...)" into buf, cut to buflen bytes including the terminating zero, and
// returns true (the host only reads the text).
bool write_config_line(char* buf, int buflen, std::initializer_list<int> values);

// printf into a buffer of `size` bytes, always zero-terminated, never past its end.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void format_text(char* buf, int size, const char* format, ...);

// Text for the host's filter list (its buffer holds kStringProcBufferSize bytes).
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void format_list_text(char* buf, const char* format, ...);

} // namespace vdf
