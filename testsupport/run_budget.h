// How much repeated work a test does. Natively it does the full amount; where the program runs
// under an emulator (TOOLKIT_EMULATED, set by the win32 build's 32-bit Wine wrapper and by the
// native32 test preset, both under qemu-i386), it does the smaller amount given for that, so
// that every test still runs and checks what it checks within its time limit.
#pragma once

#include <cstdlib>

namespace testing_support {

inline bool emulated_run() {
    const char* value = std::getenv("TOOLKIT_EMULATED");
    return value && *value && *value != '0';
}

inline int run_budget(int full, int emulated) { return emulated_run() ? emulated : full; }

} // namespace testing_support
