#include "corvane_worker.h"

#include "corvane_device.h"
#include "corvane_kernels.h"
#include "corvane_pipeline.h"
#include "plugin_util.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace corvane {
namespace {

std::atomic<int> g_selected_device{-1};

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

void worker_main(void* argument) {
    auto* worker = static_cast<Worker*>(argument);
    CorvaneRecord* record = worker->record;
    const int w = record->frame_width, h = record->frame_height;
    std::unique_ptr<DeviceSession> session = open_session(g_selected_device.load());
    worker->ready = session && session->create_buffers(w, h);
    if (!worker->ready) session.reset();
    // Tell startProc whether the run can go ahead.
    sys::set_event(record->done_event);
    while (sys::wait_event(record->start_event)) {
        if (record->worker_command == kCommandQuit) break;
        if (record->worker_command != kCommandProcess) continue;
        if (session) {
            const HostFrame source{reinterpret_cast<std::uint8_t*>(record->source_pixels),
                                   worker->source_pitch, w, h};
            const HostFrame destination{reinterpret_cast<std::uint8_t*>(record->destination_pixels),
                                        worker->destination_pitch, w, h};
            process_frame(*session, read_settings(record), source, destination);
        }
        record->worker_command = kCommandIdle;
        sys::set_event(record->done_event);
    }
    session.reset(); // the buffer set lives exactly as long as the worker
}

// Ends the worker (when there is one) and frees everything of the run.
void stop_worker(CorvaneRecord* record) {
    Worker* worker = worker_of(record);
    if (worker && worker->thread) {
        record->worker_command = kCommandQuit;
        sys::set_event(record->start_event);
        sys::join_thread(worker->thread);
        sys::close_thread(worker->thread);
    }
    delete worker;
    sys::close_event(record->start_event);
    sys::close_event(record->done_event);
    record->start_event = nullptr;
    record->done_event = nullptr;
    record->worker_thread = nullptr;
}

} // namespace

bool query_device(CorvaneRecord* record) {
    g_selected_device = -1;
    const std::vector<DeviceInfo> devices = list_devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].major < 1) continue;
        g_selected_device = static_cast<int>(i);
        std::memset(record->device_name, 0, sizeof record->device_name);
        std::strncpy(record->device_name, devices[i].name.c_str(), sizeof record->device_name - 1);
        record->device_memory = static_cast<std::int32_t>(devices[i].memory_bytes >> 20);
        return true;
    }
    return false;
}

int selected_device() {
    return g_selected_device.load();
}

int start_run(CorvaneRecord* record, const VFBitmap& src) {
    if (record->worker_thread) return 0; // a run is on: its buffers keep their size
    record->frame_width = src.w;
    record->frame_height = src.h;
    record->worker_command = kCommandIdle;
    record->start_event = sys::create_event();
    record->done_event = sys::create_event();
    auto* worker = new (std::nothrow) Worker;
    if (!record->start_event || !record->done_event || !worker || src.w < 1 || src.h < 1) {
        delete worker;
        stop_worker(record);
        return 1;
    }
    worker->record = record;
    record->worker_thread = worker;
    worker->thread = sys::start_thread(worker_main, worker);
    // A worker that never started or could not make its buffers would leave every runProc
    // waiting or passing frames through unnoticed: the run is refused instead.
    if (!worker->thread || !sys::wait_event(record->done_event) || !worker->ready) {
        stop_worker(record);
        return 1;
    }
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
    const std::int64_t t0 = sys::counter();
    const std::int64_t frequency = sys::counter_frequency();
    record->source_pixels = src.data;
    record->destination_pixels = dst.data;
    worker->source_pitch = src.pitch;
    worker->destination_pitch = dst.pitch;
    record->worker_command = kCommandProcess;
    sys::set_event(record->start_event);
    sys::wait_event(record->done_event);
    const std::int64_t elapsed = sys::counter() - t0;
    const std::int64_t rate = frequency / (elapsed > 0 ? elapsed : 1);
    record->frames_per_second = static_cast<std::int32_t>(rate > INT32_MAX ? INT32_MAX : rate);
    return 0;
}

int end_run(CorvaneRecord* record) {
    if (record->worker_thread) stop_worker(record);
    return 0;
}

} // namespace corvane
