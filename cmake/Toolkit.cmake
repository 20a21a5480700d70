# Compiler settings shared by every target, and the helpers the sub-projects use.

option(TOOLKIT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TOOLKIT_FUZZ "Build for libFuzzer (clang) with AddressSanitizer and UBSan" OFF)

# Exact floating point in every build: no contraction, no fast-math, SSE2 (never x87) on x86.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i[3-6]86)$")
    add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
endif()
# Every x86 build, 32- or 64-bit: these carry the AVX2 and AVX-512 forms beside the SSE2 ones
# and choose among them once, when a plug-in loads, by what the processor offers.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x86|i[3-6]86)$")
    set(TOOLKIT_X86 ON)
else()
    set(TOOLKIT_X86 OFF)
endif()

# Windows builds with GCC: the stack is only 16-byte aligned on x64 (4-byte on x86, where
# -mstackrealign makes it 16), and mingw-w64 GCC may still keep 32- and 64-byte vector values
# in stack slots it believes aligned and move them with aligned instructions. The assembler
# turns every aligned vector move into its unaligned form (no slower on processors with AVX),
# so the wide forms are safe there. The test windows_vector_moves checks the built binaries.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wa,-muse-unaligned-vector-move>)
endif()

if(WIN32)
    set(TOOLKIT_WINDOWS ON)
    add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
    # Each .vdf and .exe is one self-contained file: C and C++ runtimes linked in.
    add_link_options(-static -static-libgcc -static-libstdc++)
    set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wineprefix)
    # 64-bit Wine runs on the host; 32-bit Wine in the emulated i386 environment.
    set(wine_run wine-run.sh.in)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(wine_run wine32-run.sh.in)
    endif()
    configure_file(${CMAKE_SOURCE_DIR}/cmake/${wine_run} ${CMAKE_BINARY_DIR}/wine-run.sh
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE @ONLY)
    enable_language(RC)
else()
    set(TOOLKIT_WINDOWS OFF)
endif()

if(TOOLKIT_FUZZ)
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(TOOLKIT_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Tests are built in every build but registered only where they can run.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(TOOLKIT_CAN_RUN_TESTS OFF)
else()
    set(TOOLKIT_CAN_RUN_TESTS ON)
endif()

# GoogleTest from the Debian source package, built with our own compiler in every build.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# Its own sources are not ours to fix: g++ 12 warns inside them (-Wrestrict), so they build quietly.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
# The sanitizers watch our code and the tests, not the framework: built without them and without
# debug information, it compiles in a fraction of the time (it was the longest single compile of
# the sanitize and fuzz builds), and every check on our side stays.
if(TOOLKIT_SANITIZE OR TOOLKIT_FUZZ)
    target_compile_options(gtest PRIVATE -fno-sanitize=all -g0)
    target_compile_options(gtest_main PRIVATE -fno-sanitize=all -g0)
endif()

# toolkit_test(NAME SOURCES... [LIBS ...] [WINDOW] [BOTH_HOST_MODES]): a GoogleTest program
# registered with CTest. WINDOW marks a test that opens real windows (Windows builds run it
# under Xvfb). BOTH_HOST_MODES registers it a second time as NAME_in_place, where the filter
# host runs filters without paramProc in place and passes 64-bit integer script arguments.
function(toolkit_test name)
    cmake_parse_arguments(T "WINDOW;BOTH_HOST_MODES" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE GTest::gtest_main testsupport ${T_LIBS})
    if(T_BOTH_HOST_MODES)
        target_link_libraries(${name} PRIVATE testsupport_host_mode)
    endif()
    if(TOOLKIT_CAN_RUN_TESTS)
        add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
                 WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
        set_tests_properties(${name} PROPERTIES TIMEOUT 600)
        if(T_BOTH_HOST_MODES)
            add_test(NAME ${name}_in_place COMMAND ${name} --gtest_brief=1
                     WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
            set_tests_properties(${name}_in_place PROPERTIES TIMEOUT 600
                                 ENVIRONMENT TOOLKIT_TEST_HOST=in-place)
        endif()
        if(T_WINDOW)
            # Tests that open windows share one display: one at a time, so screenshots show
            # only their own window.
            set_tests_properties(${name} PROPERTIES LABELS window RESOURCE_LOCK display)
        endif()
    endif()
endfunction()

# toolkit_program_command(TARGET VAR): sets VAR to a command that starts the program TARGET from a
# test script. A Linux build for another processor (native32) gets a small script that starts it
# under the emulator: the kernels of our machines may refuse to start such programs themselves.
function(toolkit_program_command target var)
    if(TOOLKIT_WINDOWS OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
        return()
    endif()
    set(script ${CMAKE_BINARY_DIR}/emulated/${target})
    file(GENERATE OUTPUT ${script}
         CONTENT "#!/bin/sh\nexec ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}> \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set(${var} ${script} PARENT_SCOPE)
endfunction()

# toolkit_version_resource(TARGET FILE_NAME DESCRIPTION [APP]): gives a Windows binary its
# version resource (a no-op elsewhere).
function(toolkit_version_resource target file_name description)
    if(NOT WIN32)
        return()
    endif()
    set(VERSION_FILE_NAME ${file_name})
    set(VERSION_DESCRIPTION ${description})
    if(ARGN STREQUAL "APP")
        set(VERSION_FILE_TYPE VFT_APP)
    else()
        set(VERSION_FILE_TYPE VFT_DLL)
    endif()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()

# add_vdf_plugin(TARGET DELIVERABLE SOURCES... [WIN_SOURCES ...]): one plug-in library named
# exactly <DELIVERABLE>.vdf that exports the two module functions under their plain names
# (and, in 32-bit builds, also with the leading underscore older hosts look up).
function(add_vdf_plugin target deliverable)
    cmake_parse_arguments(P "FIXTURE" "" "SOURCES;WIN_SOURCES" ${ARGN})
    set(srcs ${P_SOURCES} ${P_UNPARSED_ARGUMENTS})
    if(WIN32)
        list(APPEND srcs ${P_WIN_SOURCES})
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            list(APPEND srcs ${CMAKE_SOURCE_DIR}/filters/host/exports_x86.def)
        else()
            list(APPEND srcs ${CMAKE_SOURCE_DIR}/filters/host/exports_x64.def)
        endif()
    endif()
    add_library(${target} MODULE ${srcs})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${deliverable} PREFIX "" SUFFIX ".vdf"
                                               CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PRIVATE vdf_host)
    toolkit_version_resource(${target} ${deliverable}.vdf "${deliverable} filter plug-in")
    if(NOT P_FIXTURE)
        set_property(GLOBAL APPEND PROPERTY TOOLKIT_PLUGINS ${target})
    endif()
    if(WIN32)
        target_link_libraries(${target} PRIVATE comctl32 user32 gdi32 shell32 advapi32)
        target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
    endif()
endfunction()

# Builds for another system or processor that run here through an emulator (win64 under Wine,
# win32 under 32-bit Wine, native32 under qemu) are compared with the native build: the same
# frames must give the same bytes.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(TOOLKIT_SAME_BYTES ON)
else()
    set(TOOLKIT_SAME_BYTES OFF)
endif()
set(NATIVE_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/native" CACHE PATH
    "Native build whose filterhost and plug-ins the emulated builds compare against")

# add_same_bytes_case(PLUGIN FILE SIZE WxH FRAMES N [CONFIG "Config(...)"] [NO_MMX] [FILTER NAME]
#                     [SET NAME=VALUE...]) (SET: named settings, applied in order):
# in the emulated builds, runs the same generated frames through the native filter host with the
# native plug-in and through this build's filter host with its plug-in and requires identical
# bytes. In builds that run their own programs directly, the same case instead runs through our
# filter host with separate buffers and in place, and requires identical bytes.
function(add_same_bytes_case name)
    cmake_parse_arguments(S "NO_MMX" "PLUGIN;SIZE;FRAMES;CONFIG;FILTER" "SET" ${ARGN})
    if(NOT S_FRAMES)
        set(S_FRAMES 3)
    endif()
    if(NOT CMAKE_CROSSCOMPILING)
        add_test(NAME buffer_modes_${name}
                 COMMAND ${CMAKE_SOURCE_DIR}/testsupport/buffer_modes.sh
                         ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${S_PLUGIN} ${S_SIZE} ${S_FRAMES}
                         "${S_CONFIG}" "$<IF:$<BOOL:${S_NO_MMX}>,--no-mmx,>" "${S_FILTER}"
                         ${S_SET})
        set_tests_properties(buffer_modes_${name} PROPERTIES LABELS buffer_modes)
    endif()
    if(NOT TOOLKIT_SAME_BYTES)
        return()
    endif()
    add_test(NAME same_bytes_${name}
             COMMAND ${CMAKE_SOURCE_DIR}/testsupport/same_bytes.sh
                     ${NATIVE_BUILD_DIR}/bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE_NAME:filterhost> ${S_PLUGIN}
                     ${S_SIZE} ${S_FRAMES} "${S_CONFIG}" "$<IF:$<BOOL:${S_NO_MMX}>,--no-mmx,>"
                     "${S_FILTER}" ${S_SET})
    set_tests_properties(same_bytes_${name} PROPERTIES LABELS same_bytes)
endfunction()
