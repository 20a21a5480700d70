// The run of one instance: the device query, and the worker thread that owns the device
// session and handles each frame that runProc hands it through the two auto-reset events.
#pragma once

#include "corvane_record.h"
#include "threads.h"

#include <cstddef>
#include <cstdint>

namespace corvane {

// What record->worker_thread points to during a run: the thread and what a frame needs beyond
// the record's own fields.
struct Worker {
    vdf::sys::ThreadHandle thread = nullptr;
    CorvaneRecord* record = nullptr;
    std::ptrdiff_t source_pitch = 0;
    std::ptrdiff_t destination_pitch = 0;
    bool ready = false; // the session and its buffers exist
    // Written by the worker before it sets the done event, read by the host's thread after:
    bool left_gpu = false;   // the run has left the selected graphics processor for the CPU device
    bool frame_lost = false; // no device could compute the last frame
    bool left_gpu_shown = false; // the record names the CPU device since (host's thread only)
    std::uint8_t* saved_source = nullptr; // the frame as it came, while a GPU may still fail
};

// Selects the first device offered (process-wide; every listed device can run our code) and
// fills the record's device name and memory; false when there is none.
bool query_device(CorvaneRecord* record);
int selected_device();

// startProc, runProc and endProc of the pipeline; the callbacks' results.
int start_run(CorvaneRecord* record, const VFBitmap& src);
int run_frame(CorvaneRecord* record, const VFBitmap& src, const VFBitmap& dst);
int end_run(CorvaneRecord* record);

} // namespace corvane
