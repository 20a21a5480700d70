// The CPU device: the kernels over the 8 × 8 block grid on the processor's cores. Its "device
// memory" is ordinary memory it owns; its image array is a CpuImage.
#pragma once

#include "corvane_cpu_image.h"
#include "corvane_device.h"
#include "corvane_kernels.h"

#include <memory>

namespace vdf {
class WorkerPool;
}

namespace corvane {

// A launch of KNN (method 0) or NLM2 (method 1) over the picture w × rows; dst has w × rows
// pixels. With `pool` null every block runs on the calling thread, in order, through the scalar
// kernels: the plain path. With a pool the blocks are shared out over its threads and run
// through the vector fast path, which needs the image's clamped border and must give exactly
// the plain path's bytes. Other methods write nothing.
void cpu_denoise(int method, const CpuTexture& texture, unsigned* dst, int w, int rows, float k,
                 float blend, vdf::WorkerPool* pool);
// The diagnostic kernel, never launched by the pipeline; there for inspection and its tests.
void cpu_nlm2diag(const CpuTexture& texture, unsigned* dst, int w, int rows, float k);

void cpu_split_fields(const unsigned* frame, unsigned* field_a, unsigned* field_b, int w, int h,
                      vdf::WorkerPool* pool);
void cpu_mux_fields(unsigned* frame, const unsigned* first, const unsigned* second, int w, int h,
                    vdf::WorkerPool* pool);

// The CPU device's name, e.g. "CPU (2 threads)".
std::string cpu_device_name();

std::unique_ptr<DeviceSession> open_cpu_session();

} // namespace corvane
