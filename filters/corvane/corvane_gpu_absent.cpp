// The GPU back end of builds that have none (no nvcc, or a 32-bit target).
#include "corvane_gpu_device.h"

namespace corvane {

std::vector<DeviceInfo> list_gpu_devices() {
    return {};
}
std::unique_ptr<DeviceSession> open_gpu_session(int) {
    return nullptr;
}

} // namespace corvane
