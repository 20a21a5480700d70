// The device layer: what the pipeline asks of a back end. A device is either a CUDA graphics
// processor reached through the driver library found at run time, or the CPU device, which runs
// the same kernels over the same 8 × 8 block grid on the processor's cores. The pipeline holds
// one session per running instance, on its worker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

// The id of the CPU device; graphics processors have their driver ordinal (0, 1, …) as id.
constexpr int kCpuDevice = -2;

struct DeviceInfo {
    std::string name;
    std::uint64_t memory_bytes = 0; // total global memory
    int id = kCpuDevice;
};

// The devices this process offers, graphics processors first, then the CPU device. A graphics
// processor is listed only when it can run our device code (see list_gpu_devices). The
// environment variable CORVANE_DEVICES can narrow them: a comma-separated list of "gpu" and
// "cpu" (anything else, e.g. "none", offers neither). A build without the CPU device
// (CORVANE_CPU_DEVICE off) never lists it.
std::vector<DeviceInfo> list_devices();
// The CPU device, whether offered or not.
DeviceInfo cpu_device();

// Buffers of a session. Frame-sized buffers hold W × H pixels; the four field buffers hold
// W × ⌈H/2⌉ pixels, so that the last row of an odd H fits into field A.
enum class Buffer { output, input, field_out_a, field_out_b, field_a, field_b };
constexpr int kBufferCount = 6;

// A host picture: `rows` rows of `width` 32-bit pixels, `pitch` bytes apart, in memory order.
struct HostFrame {
    std::uint8_t* data;
    std::ptrdiff_t pitch;
    int width;
    int rows;
};

class DeviceSession {
  public:
    virtual ~DeviceSession() = default;
    // The image array of W × H texels and the six buffers; false when any of them failed.
    virtual bool create_buffers(int w, int h) = 0;
    // Host rows into the image array from row 0.
    virtual void copy_host_to_image(const HostFrame& source) = 0;
    // Host rows into a buffer from row 0.
    virtual void copy_host_to_buffer(const HostFrame& source, Buffer to) = 0;
    // The first `rows` rows of a buffer into the image array.
    virtual void copy_buffer_to_image(Buffer from, int rows) = 0;
    // One row of W pixels from one buffer to another.
    virtual void copy_row(Buffer from, int from_row, Buffer to, int to_row) = 0;
    // Buffer rows to the host.
    virtual void copy_buffer_to_host(Buffer from, const HostFrame& destination) = 0;
    // The kernels over the image array (picture W × rows); `method` 0 is KNN, 1 QNLM.
    virtual void denoise(int method, Buffer destination, int w, int rows, float k, float blend) = 0;
    virtual void split_fields(Buffer frame, Buffer field_a, Buffer field_b, int w, int h) = 0;
    virtual void mux_fields(Buffer frame, Buffer first, Buffer second, int w, int h) = 0;
    // True once a device call of this session has failed: from then on it does nothing, and
    // the frame in progress has to be computed by another device.
    virtual bool failed() const { return false; }
};

// A session on the device with id `id` (see DeviceInfo) when that kind of device is offered;
// null when the device does not exist or cannot be opened. Called on the thread that will use
// the session.
std::unique_ptr<DeviceSession> open_session(int id);

} // namespace corvane
