// The GPU back end: CUDA graphics processors reached through the driver library, loaded when
// the first device query runs. The kernels travel inside the plug-in as device code built by
// nvcc. Builds without nvcc (and 32-bit builds) have no GPU back end: the list is empty.
#pragma once

#include "corvane_device.h"

#include <memory>
#include <vector>

namespace corvane {

// The CUDA devices that can run our device code: a driver at least as new as the toolkit the
// code was built with, a compute capability (major and minor) at least the lowest one built
// for, a compute mode that allows a context, and a module that loads. Empty without a driver.
std::vector<DeviceInfo> list_gpu_devices();
// A session on CUDA device `ordinal`; null when it cannot be opened or the module not loaded.
std::unique_ptr<DeviceSession> open_gpu_session(int ordinal);

} // namespace corvane
