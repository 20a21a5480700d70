// The instance record of the spatial denoiser, shared by the callbacks, the worker and the
// settings dialog. Its layout is fixed: tools outside the plug-in read it.
#pragma once

#include "vdf.h"

#include <cstdint>

struct CorvaneRecord {
    std::int32_t method;             // 0 = KNN, 1 = QNLM
    std::int32_t preserve_interlace; // non-zero: denoise the two fields separately
    std::int32_t invert_fields;      // non-zero: interleave the denoised fields swapped
    float knn_noise_level;           // 0 … 1
    float qnlm_noise_level;          // 0 … 1
    float knn_blend;                 // 0 … 0.33 through the script, 0 … 1 through the dialog
    float qnlm_blend;
    char device_name[256];                  // the selected device, zero-terminated
    std::int32_t device_memory;             // its global memory in MB
    std::int32_t frames_per_second;         // last measured rate
    std::int32_t worker_command;            // 0 idle, 1 process a frame, 2 quit
    std::int32_t frame_width, frame_height; // captured by startProc
    Pixel32* source_pixels;                 // the current frame's src and dst data
    Pixel32* destination_pixels;
    void* start_event; // auto-reset events of our thread layer
    void* done_event;
    void* worker_thread; // the run's worker (see corvane_worker.h); null outside a run
};

constexpr std::int32_t kCommandIdle = 0;
constexpr std::int32_t kCommandProcess = 1;
constexpr std::int32_t kCommandQuit = 2;

#ifdef _WIN32
// The settings dialog; returns 0 after OK, 1 after Cancel.
int corvane_config_dialog(FilterActivation* fa, HWND parent);
#endif
