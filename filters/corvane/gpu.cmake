# The GPU back end: where nvcc exists (and the target is 64-bit), the kernels are built into
# device code for current architectures plus PTX for later ones, embedded in the plug-in and
# loaded at run time through the CUDA driver library. Everywhere else the plug-in has only the
# CPU device.
set(corvane_gpu_built OFF)
if(CORVANE_GPU AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_program(CORVANE_NVCC nvcc HINTS ENV CUDA_PATH /usr/local/cuda PATH_SUFFIXES bin)
endif()
if(CORVANE_GPU AND CORVANE_NVCC AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    # The lowest compute capability the device code is built for (7.5), and the driver it needs:
    # one of the toolkit's major version at least (the toolkit reports 13000 for 13.0; drivers
    # of the same major version run its device code).
    set(corvane_lowest_arch 75)
    get_filename_component(nvcc_dir ${CORVANE_NVCC} DIRECTORY)
    get_filename_component(CORVANE_CUDA_INCLUDE ${nvcc_dir}/../include ABSOLUTE)
    file(STRINGS ${CORVANE_CUDA_INCLUDE}/cuda.h toolkit_version REGEX "^#define CUDA_VERSION [0-9]+")
    string(REGEX MATCH "[0-9]+" toolkit_version "${toolkit_version}")
    if(NOT toolkit_version)
        message(FATAL_ERROR "No CUDA_VERSION in ${CORVANE_CUDA_INCLUDE}/cuda.h")
    endif()
    math(EXPR corvane_minimum_driver "${toolkit_version} / 1000 * 1000")
    set(fatbin ${CMAKE_CURRENT_BINARY_DIR}/corvane_kernels.fatbin)
    set(embedded ${CMAKE_CURRENT_BINARY_DIR}/corvane_kernels_embedded.cpp)
    # Exact arithmetic on the device too: no fused multiply-add, IEEE division, denormals kept.
    add_custom_command(OUTPUT ${fatbin}
        COMMAND ${CORVANE_NVCC} -fatbin -std=c++17 -fmad=false -prec-div=true -prec-sqrt=true
                -ftz=false -I${CMAKE_CURRENT_SOURCE_DIR}
                "-gencode=arch=compute_${corvane_lowest_arch},code=[sm_${corvane_lowest_arch},sm_80,sm_86,sm_89,sm_90,sm_120,compute_${corvane_lowest_arch}]"
                -o ${fatbin} ${CMAKE_CURRENT_SOURCE_DIR}/corvane_kernels.cu
        DEPENDS corvane_kernels.cu corvane_kernels.h
        COMMENT "Building the denoiser's device code with nvcc" VERBATIM)
    add_custom_command(OUTPUT ${embedded}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${fatbin} -DOUTPUT=${embedded}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/embed.cmake
        DEPENDS ${fatbin} embed.cmake VERBATIM)
    target_sources(corvane_core PRIVATE corvane_gpu_device.cpp corvane_cuda_driver.cpp
                                        corvane_cuda_library.cpp ${embedded})
    target_compile_definitions(corvane_core PRIVATE
        CORVANE_LOWEST_COMPUTE_CAPABILITY=${corvane_lowest_arch}
        CORVANE_MINIMUM_DRIVER_VERSION=${corvane_minimum_driver})
    set(corvane_gpu_built ON)
else()
    target_sources(corvane_core PRIVATE corvane_gpu_absent.cpp)
endif()
message(STATUS "Corvane GPU back end: ${corvane_gpu_built} (driver ${corvane_minimum_driver} or later)")
