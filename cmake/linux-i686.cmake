# Linux on 32-bit x86 with the host's g++ (multilib). The code-generation flags are those of the
# 32-bit Windows build (Toolkit.cmake adds -msse2 -mfpmath=sse -mstackrealign for this
# processor) and the same vector levels, so this build runs the 32-bit arithmetic of the x86
# plug-ins on our machines. Their kernels may refuse to start 32-bit programs: tests, and the
# programs that tests start, run in user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
find_program(TOOLKIT_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOOLKIT_QEMU_I386})
