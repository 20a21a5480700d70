#include "corvane_worker.h"

#include "corvane_device.h"
#include "corvane_kernels.h"
#include "corvane_pipeline.h"
#include "plugin_util.h"

#include "allocate.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <new>

namespace corvane {
namespace {

// The device chosen by the latest query, process-wide; id -1 while none was found.
std::mutex g_selection_mutex;
DeviceInfo g_selection = [] {
    DeviceInfo none;
    none.id = -1;
    return none;
}();

DeviceInfo selection() {
    std::lock_guard<std::mutex> lock(g_selection_mutex);
    return g_selection;
}

Worker* worker_of(const CorvaneRecord* record) {
    return static_cast<Worker*>(record->worker_thread);
}

FrameSettings read_settings(const CorvaneRecord* r) {
    FrameSettings s{};
    s.method = r->method;
    s.preserve_interlace = r->preserve_interlace != 0;
    s.invert_fields = r->invert_fields != 0;
    s.noise_level = r->method == kMethodQnlm ? r->qnlm_noise_level : r->knn_noise_level;
    s.blend = r->method == kMethodQnlm ? r->qnlm_blend : r->knn_blend;
    return s;
}

// The device information panel's view of the run: the device in use, and whether the run had
// to leave its graphics processor.
void show_device(CorvaneRecord* record, const DeviceInfo& device, bool left_gpu) {
    const std::string name = left_gpu ? device.name + ", GPU failed" : device.name;
    std::memset(record->device_name, 0, sizeof record->device_name);
    std::strncpy(record->device_name, name.c_str(), sizeof record->device_name - 1);
    record->device_memory = static_cast<std::int32_t>(device.memory_bytes >> 20);
}

std::unique_ptr<DeviceSession> open_with_buffers(int id, int w, int h) {
    std::unique_ptr<DeviceSession> session = open_session(id);
    if (session && !session->create_buffers(w, h)) session.reset();
    return session;
}

// Bytes from the first to one past the last pixel of a host picture.
bool overlap(const HostFrame& a, const HostFrame& b) {
    auto span = [](const HostFrame& f, const std::uint8_t*& lo, const std::uint8_t*& hi) {
        const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(f.rows - 1) * f.pitch;
        lo = f.data + (last < 0 ? last : 0);
        hi = f.data + (last > 0 ? last : 0) + static_cast<std::ptrdiff_t>(f.width) * 4;
    };
    const std::uint8_t *a_lo, *a_hi, *b_lo, *b_hi;
    span(a, a_lo, a_hi);
    span(b, b_lo, b_hi);
    return a_lo < b_hi && b_lo < a_hi;
}

// One frame. On a graphics processor any failed driver call ends its use for the rest of the
// run: the same frame is then computed by the CPU device, from the frame as it came (a failed
// copy back may already have overwritten it when source and destination are one buffer).
void run_one_frame(Worker* worker, std::unique_ptr<DeviceSession>& session, bool& on_gpu) {
    CorvaneRecord* record = worker->record;
    const int w = record->frame_width, h = record->frame_height;
    const HostFrame source{reinterpret_cast<std::uint8_t*>(record->source_pixels),
                           worker->source_pitch, w, h};
    const HostFrame destination{reinterpret_cast<std::uint8_t*>(record->destination_pixels),
                                worker->destination_pitch, w, h};
    const FrameSettings settings = read_settings(record);
    HostFrame input = source;
    if (on_gpu && overlap(source, destination)) {
        for (int y = 0; y < h; ++y)
            std::memcpy(worker->saved_source + static_cast<std::size_t>(y) * w * 4,
                        source.data + y * source.pitch, static_cast<std::size_t>(w) * 4);
        input = HostFrame{worker->saved_source, static_cast<std::ptrdiff_t>(w) * 4, w, h};
    }
    process_frame(*session, settings, source, destination);
    if (!session->failed()) return;
    session = open_with_buffers(kCpuDevice, w, h);
    on_gpu = false;
    worker->left_gpu = true;
    if (session)
        process_frame(*session, settings, input, destination);
    else
        worker->frame_lost = true;
}

void worker_main(void* argument) {
    auto* worker = static_cast<Worker*>(argument);
    CorvaneRecord* record = worker->record;
    const int w = record->frame_width, h = record->frame_height;
    const int selected = selection().id;
    std::unique_ptr<DeviceSession> session = open_with_buffers(selected, w, h);
    bool on_gpu = session && selected >= 0;
    // While a graphics processor serves, each frame is kept until it is done (for the CPU
    // device to start again from); without room for that copy the CPU device serves instead.
    if (on_gpu) {
        worker->saved_source = static_cast<std::uint8_t*>(
            vdf::allocate(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4));
        if (!worker->saved_source) session.reset();
    }
    if (!session && selected >= 0) {
        // The graphics processor could not start the run: the CPU device runs it.
        on_gpu = false;
        session = open_with_buffers(kCpuDevice, w, h);
        worker->left_gpu = session != nullptr;
    }
    worker->ready = session != nullptr;
    // Tell startProc whether the run can go ahead.
    vdf::sys::set_event(record->done_event);
    while (vdf::sys::wait_event(record->start_event)) {
        if (record->worker_command == kCommandQuit) break;
        if (record->worker_command != kCommandProcess) continue;
        worker->frame_lost = !session;
        if (session) run_one_frame(worker, session, on_gpu);
        record->worker_command = kCommandIdle;
        vdf::sys::set_event(record->done_event);
    }
    session.reset(); // the buffer set lives exactly as long as the worker
}

// Ends the worker (when there is one) and frees everything of the run.
void stop_worker(CorvaneRecord* record) {
    Worker* worker = worker_of(record);
    if (worker && worker->thread) {
        record->worker_command = kCommandQuit;
        vdf::sys::set_event(record->start_event);
        vdf::sys::join_thread(worker->thread);
        vdf::sys::close_thread(worker->thread);
    }
    if (worker) std::free(worker->saved_source);
    delete worker;
    vdf::sys::close_event(record->start_event);
    vdf::sys::close_event(record->done_event);
    record->start_event = nullptr;
    record->done_event = nullptr;
    record->worker_thread = nullptr;
}

} // namespace

bool query_device(CorvaneRecord* record) {
    const std::vector<DeviceInfo> devices = list_devices();
    DeviceInfo chosen;
    chosen.id = -1;
    if (!devices.empty()) chosen = devices.front();
    {
        std::lock_guard<std::mutex> lock(g_selection_mutex);
        g_selection = chosen;
    }
    if (chosen.id == -1) return false;
    show_device(record, chosen, false);
    return true;
}

int selected_device() {
    return selection().id;
}

int start_run(CorvaneRecord* record, const VFBitmap& src) {
    if (record->worker_thread) return 0; // a run is on: its buffers keep their size
    record->frame_width = src.w;
    record->frame_height = src.h;
    record->worker_command = kCommandIdle;
    record->start_event = vdf::sys::create_event();
    record->done_event = vdf::sys::create_event();
    auto* worker = new (std::nothrow) Worker;
    if (!record->start_event || !record->done_event || !worker || src.w < 1 || src.h < 1) {
        delete worker;
        stop_worker(record);
        return 1;
    }
    worker->record = record;
    record->worker_thread = worker;
    worker->thread = vdf::sys::start_thread(worker_main, worker);
    // A worker that never started or could not make its buffers would leave every runProc
    // waiting or passing frames through unnoticed: the run is refused instead.
    if (!worker->thread || !vdf::sys::wait_event(record->done_event) || !worker->ready) {
        stop_worker(record);
        return 1;
    }
    // The panel names the device that runs this run.
    show_device(record, worker->left_gpu ? cpu_device() : selection(), worker->left_gpu);
    worker->left_gpu_shown = worker->left_gpu;
    return 0;
}

int run_frame(CorvaneRecord* record, const VFBitmap& src, const VFBitmap& dst) {
    Worker* worker = worker_of(record);
    // Outside a run, and for frames of another size than the run's buffers, the frame passes
    // unchanged.
    if (!worker || src.w != record->frame_width || src.h != record->frame_height ||
        dst.w != src.w || dst.h != src.h) {
        vdf::pass_through(src, dst);
        return 0;
    }
    const std::int64_t t0 = vdf::sys::counter();
    const std::int64_t frequency = vdf::sys::counter_frequency();
    record->source_pixels = src.data;
    record->destination_pixels = dst.data;
    worker->source_pitch = src.pitch;
    worker->destination_pitch = dst.pitch;
    record->worker_command = kCommandProcess;
    vdf::sys::set_event(record->start_event);
    vdf::sys::wait_event(record->done_event);
    if (worker->left_gpu && !worker->left_gpu_shown) {
        show_device(record, cpu_device(), true);
        worker->left_gpu_shown = true;
    }
    const std::int64_t elapsed = vdf::sys::counter() - t0;
    const std::int64_t rate = frequency / (elapsed > 0 ? elapsed : 1);
    record->frames_per_second = static_cast<std::int32_t>(rate > INT32_MAX ? INT32_MAX : rate);
    // A frame that no device could compute is an error the host shows, never a stale picture.
    return worker->frame_lost ? 1 : 0;
}

int end_run(CorvaneRecord* record) {
    if (record->worker_thread) stop_worker(record);
    return 0;
}

} // namespace corvane
