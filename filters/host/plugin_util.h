// Small helpers every plug-in shares: frame rows, script arguments and the texts a plug-in
// writes into the host's buffers.
#pragma once

#include "vdf.h"

#include <cstdint>
#include <initializer_list>

namespace vdf {

class WorkerPool;

// A host callback that lets no exception out: the host cannot catch ours, so memory that runs
// out while a run starts or a frame is filtered fails that call (answer 1, as a refused
// allocation does) instead of the host. Used as `.runProc = vdf::guarded<my_run>` and
// `.startProc = vdf::guarded<my_start>`: the activation's constness comes from the slot.
template <auto Proc, class Activation>
int VDF_CDECL guarded(Activation* fa, const FilterFunctions* ff) noexcept {
    try {
        return Proc(fa, ff);
    } catch (...) {
        return 1;
    }
}

// Row `y` of a frame in memory order: row 0 is the picture's bottom row.
inline std::uint8_t* row(const VFBitmap& bm, int y) {
    return reinterpret_cast<std::uint8_t*>(bm.data) + static_cast<std::ptrdiff_t>(y) * bm.pitch;
}

// The instance record of an activation.
template <class Record> Record* instance(const FilterActivation* fa) {
    return static_cast<Record*>(fa->filter_data);
}

// Integer argument `i` of a script call; 0 when the call has fewer arguments. The host program
// passes integers as kScriptInt, whose value is the 32-bit member alone (the rest of the value
// is not ours to read); hosts that pass kScriptLong get their value clamped to the int range.
// Any other type is no integer and reads as 0.
int script_int(const CScriptValue* argv, int argc, int i);

// A frame passed on unchanged. Without paramProc the host may still hand over separate source
// and destination buffers; then the picture is copied (the parts both frames have), and in place
// nothing is done. With a pool, bands of rows are copied on its threads.
void pass_through(const VFBitmap& src, const VFBitmap& dst, WorkerPool* pool = nullptr);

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
