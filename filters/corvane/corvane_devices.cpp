// Which devices the process offers, in which order, and opening a session on one of them.
#include "corvane_cpu_device.h"
#include "corvane_device.h"
#include "corvane_gpu_device.h"
#include "threads.h"

#include <cstring>

namespace corvane {
namespace {

// Which kinds of device are offered; both stay true when CORVANE_DEVICES is not set.
struct Offer {
    bool gpu = true;
    bool cpu = true;
};

// True only when `word` equals a whole comma-separated item of `list`, with no trimming: in
// "gpu,cpu" both words match, but " cpu" and "gpux" do not. An empty list matches nothing.
bool list_has(const char* list, const char* word) {
    const size_t n = std::strlen(word);
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ',');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length == n && std::strncmp(p, word, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

Offer offered() {
    Offer offer;
    char text[64];
    // Once the variable is set, each kind is offered only when named, so an empty or unknown value
    // offers neither.
    if (vdf::sys::read_environment("CORVANE_DEVICES", text, sizeof text)) {
        offer.gpu = list_has(text, "gpu");
        offer.cpu = list_has(text, "cpu");
    }
#ifndef CORVANE_WITH_CPU_DEVICE
    // A build without CORVANE_WITH_CPU_DEVICE drops the CPU device whatever the variable says.
    offer.cpu = false;
#endif
    return offer;
}

} // namespace

DeviceInfo cpu_device() {
    DeviceInfo cpu;
    cpu.name = cpu_device_name();
    cpu.memory_bytes = vdf::sys::physical_memory();
    cpu.id = kCpuDevice;
    return cpu;
}

std::vector<DeviceInfo> list_devices() {
    const Offer offer = offered();
    std::vector<DeviceInfo> devices;
    if (offer.gpu) devices = list_gpu_devices();
    if (offer.cpu) devices.push_back(cpu_device());
    return devices;
}

std::unique_ptr<DeviceSession> open_session(int id) {
    // The variable is read again on each call, so the offer at open time decides, not the one seen
    // by list_devices.
    const Offer offer = offered();
    if (id >= 0 && offer.gpu) return open_gpu_session(id);
    if (id == kCpuDevice && offer.cpu) return open_cpu_session();
    // Any other id, e.g. -1, or a kind not offered.
    return nullptr;
}

} // namespace corvane
