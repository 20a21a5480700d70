// One filter instance as the host creates and runs it: a zero-filled instance record, the
// activation with its source and destination frames, and the callbacks in the host's order.
#pragma once

#include "plugin_module.h"
#include "recording_preview.h"
#include "vdf.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fh {

// Frames the host accepts: both sides at least 1 and at most this, and pitch × height within
// 32 bits, so the frame's size fits its record on x86 as well.
constexpr int kMaxFrameSide = 65536;

// How a filter without paramProc gets its frames. Real hosts take a missing paramProc as
// "separate buffers": the destination is a buffer of its own that still holds an earlier
// frame. The in-place mode hands over one buffer as both source and destination instead.
// A filter with paramProc always gets what its answer asks for.
enum class BufferMode { separate, in_place };

// The mode new instances start with (separate unless changed); tests run under both.
void set_default_buffer_mode(BufferMode mode);
BufferMode default_buffer_mode();

// The type the host gives integer script arguments: the host program's kScriptInt (the
// default) or kScriptLong as some other hosts pass them.
void set_script_integer_type(ScriptValueType type);

class FilterInstance {
  public:
    // The module must outlive the instance. Allocates the record and calls initProc (when the
    // filter has one). A non-zero result is kept in init_result(): the host program would not
    // create such an instance.
    FilterInstance(const PluginModule& module, const std::string& filter_name = {});
    ~FilterInstance();
    FilterInstance(const FilterInstance&) = delete;
    FilterInstance& operator=(const FilterInstance&) = delete;

    int init_result() const { return init_result_; }
    const FilterDefinition& definition() const { return *definition_; }
    FilterActivation& activation() { return fa_; }
    template <class Record> Record* record() { return reinterpret_cast<Record*>(record_.data()); }
    std::uint8_t* record_bytes() { return record_.data(); }
    RecordingPreview& preview() { return preview_; }
    void set_mmx_enabled(bool enabled) { mmx_enabled_ = enabled; }
    void set_buffer_mode(BufferMode mode) { buffer_mode_ = mode; } // for the next start()

    // stringProc's text; std::nullopt when the filter has none. A plug-in that writes beyond the
    // host's 80 bytes makes this throw.
    std::optional<std::string> list_text();
    // fssProc's text (with a buffer of buflen bytes); std::nullopt when the filter has none or
    // it returns false.
    std::optional<std::string> script_line(int buflen = 256);
    // Calls the script function the line names; throws HostError when the filter has no such
    // function or the line has the wrong number of arguments. Each argument is a full script
    // value whose bytes other than the integer (its object pointer and, for kScriptInt, the
    // upper half of the value) hold noise, as they may in the host.
    void apply_script(const std::string& line);
    // configProc with the given parent window; throws when the filter has no dialog.
    int configure(HWND parent);

    // Lays out frames of w × h with `pitch_pad` bytes after each row, runs paramProc and then
    // startProc. Returns startProc's result (0 = ready); frames exist only after a 0.
    int start(int w, int h, int pitch_pad = 0);
    bool started() const { return started_; }
    int run(); // runProc on the current frames; its result
    int end(); // endProc (also done by the destructor while a run is open)
    // endProc and then startProc on the frames already laid out, as hosts do before a frame
    // that is not the next one; the buffers keep what they hold. Returns startProc's result:
    // the run is over unless it is 0.
    int restart();

    const VFBitmap& src() const { return src_; }
    const VFBitmap& dst() const { return dst_; }
    bool separate_buffers() const { return separate_; }
    // The source frame from w × h BGRA pixels, top row first (row padding keeps its bytes).
    // With separate buffers of one layout the two change places first, as the host recycles
    // its frame buffers: the destination then holds the previous source, never a copy of this
    // one.
    void load_source(const std::uint8_t* pixels);
    // The same without the copy, for a caller that writes the frame itself: readies the source
    // buffer (the buffers change places as above) for writing through src(), bottom row first.
    void next_source();
    // The destination frame as BGRA pixels, top row first (dst().w × dst().h × 4 bytes).
    void read_destination(std::uint8_t* pixels) const;
    std::vector<std::uint8_t> read_destination() const;
    // The whole buffers, padding included, in memory order (bottom row first).
    std::vector<std::uint8_t>& source_buffer() { return src_buffer_; }
    std::vector<std::uint8_t>& destination_buffer() {
        return separate_ ? dst_buffer_ : src_buffer_;
    }

  private:
    void before_call();
    void after_call(const char* callback);
    // startProc (0 when the filter has none); marks the instance started when it answers 0.
    int call_start_proc();

    FilterDefinition* definition_;
    std::vector<std::uint8_t> record_;
    RecordingPreview preview_;
    VFBitmap src_{};
    VFBitmap dst_{};
    VFBitmap last_{};
    FilterActivation fa_{};
    std::vector<std::uint8_t> src_buffer_;
    std::vector<std::uint8_t> dst_buffer_;
    FilterStateInfo state_{};
    BufferMode buffer_mode_;
    bool separate_ = false;
    bool rotate_ = false; // separate buffers that change places for each new source
    bool started_ = false;
    bool mmx_enabled_ = true;
    int init_result_ = 0;
};

} // namespace fh
