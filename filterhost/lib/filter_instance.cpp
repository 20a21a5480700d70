/*
 * Creates and drives one filter from a plug-in module the way the host program does. The
 * constructor sizes a zeroed record and calls initProc. start lays out the frames and calls
 * paramProc and then startProc, run advances the frame counters and calls runProc, and the
 * destructor ends an open run and calls deinitProc. Each plug-in call is wrapped by before_call,
 * which publishes this instance's MMX setting and drops any stale plug-in exception, and by
 * after_call, which turns a reported exception into HostError.
 */
#include "filter_instance.h"

#include "host_error.h"
#include "host_functions.h"
#include "script_call.h"

#include <atomic>
#include <cstring>

namespace fh {
namespace {

// Read by each new instance's constructor; changing it does not affect instances that already
// exist.
std::atomic<BufferMode> g_buffer_mode{BufferMode::separate};
std::atomic<ScriptValueType> g_script_integer_type{kScriptInt};

// Bytes of a script value that carry nothing for an integer argument: different for every
// argument and never zero, so a plug-in that reads them gets nonsense.
std::uint64_t script_noise(size_t index) {
    // Multiplying by index + 1 gives each argument different noise, and OR-ing 0x01 into every
    // byte keeps every byte non-zero.
    std::uint64_t x = 0x9E3779B97F4A7C15ull * (index + 1);
    x ^= x >> 29;
    return x | 0x0101010101010101ull;
}

// Bytes the frame buffers hold before any frame is loaded, padding included; a fixed pattern so
// that runs are reproducible and padding is not mistaken for black.
void fill_pattern(std::vector<std::uint8_t>& buffer) {
    // Bytes 0, 1 and 2 get 11, 48 and 85, and since 37 is odd the pattern repeats every 256 bytes.
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 37 + 11);
}

void layout(VFBitmap& bm, int w, int h, std::ptrdiff_t pitch) {
    bm.depth = 32;
    bm.w = w;
    bm.h = h;
    bm.pitch = pitch;
    // modulo is the padding after each row: 640 pixels wide with a pitch of 2576 gives 2576 − 2560
    // = 16.
    bm.modulo = pitch - 4 * static_cast<std::ptrdiff_t>(w);
    bm.size = pitch * h;
    bm.offset = 0;
}

bool valid_layout(const VFBitmap& bm) {
    if (bm.w < 1 || bm.h < 1 || bm.w > kMaxFrameSide || bm.h > kMaxFrameSide) return false;
    if (bm.pitch < 4 * static_cast<std::ptrdiff_t>(bm.w)) return false;
    // The product is computed in 64 bits so that the check cannot overflow itself.
    return bm.pitch * static_cast<std::int64_t>(bm.h) <= INT32_MAX;
}

} // namespace

void set_default_buffer_mode(BufferMode mode) {
    g_buffer_mode = mode;
}
BufferMode default_buffer_mode() {
    return g_buffer_mode;
}
void set_script_integer_type(ScriptValueType type) {
    g_script_integer_type = type;
}

FilterInstance::FilterInstance(const PluginModule& module, const std::string& filter_name)
    : definition_(module.filter(filter_name).definition), buffer_mode_(g_buffer_mode) {
    if (definition_->inst_data_size < 0 || definition_->inst_data_size > (1 << 24))
        throw HostError("filter has an impossible instance size");
    // At least one byte, and a multiple of 16 so the record is as aligned as the host's.
    record_.assign((static_cast<size_t>(definition_->inst_data_size) + 16) & ~size_t{15}, 0);
    // The activation points at this object's members, which is why copying is deleted.
    fa_.filter = definition_;
    fa_.filter_data = record_.data();
    fa_.dst = &dst_;
    fa_.src = &src_;
    fa_.last = &last_;
    fa_.pfsi = &state_;
    fa_.ifp = &preview_;
    if (definition_->initProc) {
        before_call();
        // A non-zero result is only stored; callers must check init_result().
        init_result_ = definition_->initProc(&fa_, host_functions());
        after_call("initProc");
    }
}

FilterInstance::~FilterInstance() {
    if (started_) end();
    if (definition_->deinitProc) {
        before_call();
        definition_->deinitProc(&fa_, host_functions());
        // Exceptions are only cleared here, never thrown, because a destructor must not throw.
        take_plugin_exception();
    }
}

void FilterInstance::before_call() {
    // The host-wide answer of isMMXEnabled (the member of the same name only records it).
    fh::set_mmx_enabled(mmx_enabled_);
    // Clears a report left by an earlier call, so it is not blamed on this one.
    take_plugin_exception();
}

void FilterInstance::after_call(const char* callback) {
    std::string reported = take_plugin_exception();
    if (!reported.empty()) throw HostError(std::string(callback) + ": " + reported);
}

std::optional<std::string> FilterInstance::list_text() {
    if (!definition_->stringProc) return std::nullopt;
    constexpr size_t kGuard = 176;
    // Guard bytes after the 80 are filled with 0x7f; any guard byte that changes means stringProc
    // wrote past its buffer.
    std::vector<char> buffer(kStringProcBufferSize + kGuard, '\x7f');
    buffer[0] = '\0';
    before_call();
    definition_->stringProc(&fa_, host_functions(), buffer.data());
    after_call("stringProc");
    for (size_t i = kStringProcBufferSize; i < buffer.size(); ++i) {
        if (buffer[i] != '\x7f') throw HostError("stringProc wrote past the host's 80 bytes");
    }
    // The text must end inside the 80 bytes, or std::string would read on into the guard.
    if (std::memchr(buffer.data(), 0, kStringProcBufferSize) == nullptr)
        throw HostError("stringProc left its text without an end within 80 bytes");
    return std::string(buffer.data());
}

std::optional<std::string> FilterInstance::script_line(int buflen) {
    if (!definition_->fssProc || buflen < 1) return std::nullopt;
    // 64 guard bytes follow buflen and are checked as in list_text.
    std::vector<char> buffer(static_cast<size_t>(buflen) + 64, '\x7f');
    buffer[0] = '\0';
    before_call();
    bool ok = definition_->fssProc(&fa_, host_functions(), buffer.data(), buflen);
    after_call("fssProc");
    for (size_t i = static_cast<size_t>(buflen); i < buffer.size(); ++i) {
        if (buffer[i] != '\x7f') throw HostError("fssProc wrote past the buffer it was given");
    }
    // The overrun check runs before this, so an overrun throws even when fssProc answers false.
    if (!ok) return std::nullopt;
    if (std::memchr(buffer.data(), 0, static_cast<size_t>(buflen)) == nullptr)
        throw HostError("fssProc left its text without an end");
    return std::string(buffer.data());
}

void FilterInstance::apply_script(const std::string& line) {
    ScriptCall call = parse_script_call(line);
    const CScriptObject* object = definition_->script_obj;
    if (!object || !object->func_list) throw HostError("this filter has no script function");
    // The function list ends at an entry with neither a pointer nor a name.
    for (const ScriptFunctionDef* f = object->func_list; f->func_ptr || f->name; ++f) {
        if (!f->name || call.name != f->name) continue;
        std::string signature = integer_signature(call.args.size());
        if (!f->arg_list || signature != f->arg_list) {
            std::string wanted = f->arg_list ? f->arg_list : "";
            // The count leaves out the first character of the signature string.
            size_t count = wanted.empty() ? 0 : wanted.size() - 1;
            throw HostError(call.name + " takes " + std::to_string(count) +
                            " integer arguments, not " + std::to_string(call.args.size()));
        }
        // The type is read once, so every argument of one call shares it.
        const ScriptValueType type = g_script_integer_type;
        std::vector<CScriptValue> argv(call.args.size());
        for (size_t i = 0; i < argv.size(); ++i) {
            const std::uint64_t noise = script_noise(i);
            argv[i].type = type;
            argv[i].thisPtr = reinterpret_cast<CScriptObject*>(static_cast<std::uintptr_t>(noise));
            if (type == kScriptLong) {
                argv[i].u.l = call.args[i];
            } else {
                // For kScriptInt the whole union first gets the noise and then only the int is
                // written, so the bytes past it still hold noise.
                std::memcpy(&argv[i].u, &noise, sizeof noise);
                argv[i].u.i = call.args[i];
            }
        }
        before_call();
        f->func_ptr(nullptr, &fa_, argv.data(), static_cast<int>(argv.size()));
        after_call(call.name.c_str());
        return;
    }
    throw HostError("this filter has no script function named " + call.name);
}

int FilterInstance::configure(HWND parent) {
    if (!definition_->configProc) throw HostError("this filter has no settings dialog");
    before_call();
    int result = definition_->configProc(&fa_, host_functions(), parent);
    after_call("configProc");
    return result;
}

int FilterInstance::start(int w, int h, int pitch_pad) {
    // Starting again ends the open run first.
    if (started_) end();
    if (w < 1 || h < 1 || w > kMaxFrameSide || h > kMaxFrameSide || pitch_pad < 0 ||
        pitch_pad > 4096)
        throw HostError("frame size " + std::to_string(w) + "x" + std::to_string(h) +
                        " is out of range (1 to 65536 each side, padding 0 to 4096 bytes)");
    // Pitch is 4 bytes a pixel plus the padding: 640 wide with 16 bytes of padding gives 2576, and
    // 480 rows make 1236480 bytes.
    std::ptrdiff_t pitch = 4 * static_cast<std::ptrdiff_t>(w) + pitch_pad;
    if (pitch * static_cast<std::int64_t>(h) > INT32_MAX)
        throw HostError("frame size " + std::to_string(w) + "x" + std::to_string(h) +
                        " is too large");
    src_ = VFBitmap{};
    layout(src_, w, h, pitch);
    // dst starts as a copy of src, so paramProc sees the source layout and may change it.
    dst_ = src_;
    separate_ = buffer_mode_ == BufferMode::separate;
    rotate_ = separate_ && !definition_->paramProc;
    if (definition_->paramProc) {
        before_call();
        std::int32_t flags = definition_->paramProc(&fa_, host_functions());
        after_call("paramProc");
        // Bit 0 of paramProc's answer asks for a separate destination; in place requires the same
        // w, h and pitch as the source.
        separate_ = (flags & 1) != 0;
        // Laying out again at paramProc's w, h and pitch refreshes modulo, size and offset from
        // them.
        layout(dst_, dst_.w, dst_.h, dst_.pitch);
        if (!valid_layout(dst_) ||
            (!separate_ && (dst_.w != w || dst_.h != h || dst_.pitch != pitch)))
            throw HostError("paramProc asked for an output frame the host cannot make (" +
                            std::to_string(dst_.w) + "x" + std::to_string(dst_.h) + ", pitch " +
                            std::to_string(dst_.pitch) + ")");
    }
    src_buffer_.assign(static_cast<size_t>(pitch * h), 0);
    fill_pattern(src_buffer_);
    src_.data = reinterpret_cast<Pixel32*>(src_buffer_.data());
    if (separate_) {
        dst_buffer_.assign(static_cast<size_t>(dst_.pitch * dst_.h), 0);
        fill_pattern(dst_buffer_);
        dst_.data = reinterpret_cast<Pixel32*>(dst_buffer_.data());
    } else {
        // In place, destination_buffer() returns the source buffer instead.
        dst_buffer_.clear();
        dst_.data = src_.data;
    }
    last_ = src_;
    state_ = FilterStateInfo{};
    // -1, so that the first increment in run() makes this frame 0.
    state_.lCurrentFrame = state_.lCurrentSourceFrame = -1;
    state_.lMicrosecsPerFrame = state_.lMicrosecsPerSrcFrame = 40000; // 25 frames a second
    const int result = call_start_proc();
    // A refused start frees both buffers and clears the pointers, so frames exist only after a 0.
    if (!started_) {
        src_buffer_.clear();
        dst_buffer_.clear();
        src_.data = dst_.data = nullptr;
    }
    return result;
}

int FilterInstance::call_start_proc() {
    int result = 0;
    if (definition_->startProc) {
        before_call();
        result = definition_->startProc(&fa_, host_functions());
        after_call("startProc");
    }
    // A filter without startProc counts as started.
    started_ = result == 0;
    return result;
}

int FilterInstance::run() {
    if (!started_) throw HostError("runProc called outside a run");
    ++state_.lCurrentFrame;
    ++state_.lCurrentSourceFrame;
    // Times follow 25 frames a second: frame 3 gets 3 × 40 = 120 ms.
    state_.lSourceFrameMS = state_.lDestFrameMS =
        static_cast<std::int32_t>(static_cast<std::int64_t>(state_.lCurrentFrame) * 40);
    before_call();
    // Without runProc a frame passes with result 0 and leaves the destination as it was.
    int result = definition_->runProc ? definition_->runProc(&fa_, host_functions()) : 0;
    after_call("runProc");
    return result;
}

int FilterInstance::end() {
    int result = 0;
    if (definition_->endProc) {
        before_call();
        result = definition_->endProc(&fa_, host_functions());
        // endProc's exceptions are only cleared, so end() does not throw them.
        take_plugin_exception();
    }
    // The instance counts as stopped even when endProc fails.
    started_ = false;
    return result;
}

void FilterInstance::next_source() {
    if (!rotate_) return;
    src_buffer_.swap(dst_buffer_);
    // swap exchanges the vectors' storage, so the data pointers are renewed from the buffers' new
    // roles.
    src_.data = reinterpret_cast<Pixel32*>(src_buffer_.data());
    dst_.data = reinterpret_cast<Pixel32*>(dst_buffer_.data());
    last_.data = src_.data;
}

int FilterInstance::restart() {
    if (!started_) throw HostError("restart called outside a run");
    end();
    const int result = call_start_proc();
    return result;
}

void FilterInstance::load_source(const std::uint8_t* pixels) {
    next_source();
    size_t row_bytes = 4 * static_cast<size_t>(src_.w);
    for (int y = 0; y < src_.h; ++y) {
        // Memory is bottom row first: input row y goes to buffer row h − 1 − y, so with h = 480
        // row 0 lands at 479 × pitch. Padding bytes are left untouched.
        std::uint8_t* row = src_buffer_.data() + static_cast<size_t>(src_.h - 1 - y) * src_.pitch;
        std::memcpy(row, pixels + row_bytes * y, row_bytes);
    }
}

void FilterInstance::read_destination(std::uint8_t* pixels) const {
    size_t row_bytes = 4 * static_cast<size_t>(dst_.w);
    const std::uint8_t* base = reinterpret_cast<const std::uint8_t*>(dst_.data);
    for (int y = 0; y < dst_.h; ++y) {
        // The reverse of load_source, reading from the destination, which in place is the source
        // buffer.
        std::memcpy(pixels + row_bytes * y, base + static_cast<size_t>(dst_.h - 1 - y) * dst_.pitch,
                    row_bytes);
    }
}

std::vector<std::uint8_t> FilterInstance::read_destination() const {
    // Sized from dst_, which paramProc may have made differ from the source.
    std::vector<std::uint8_t> pixels(4 * static_cast<size_t>(dst_.w) * dst_.h);
    read_destination(pixels.data());
    return pixels;
}

} // namespace fh
