// Loading and unloading plug-in modules one at a time: a module registers its filters through
// host state that is shared while its init export runs.
#pragma once

#include <mutex>

namespace vsb {

std::mutex& module_lock();

} // namespace vsb
