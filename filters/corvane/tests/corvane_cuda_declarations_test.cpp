// Our declarations of the driver interface held to the toolkit's own header (built only where
// the toolkit is installed): the layouts of the structures, the constants, and for every entry
// point we bind, that the toolkit declares it under that exported name, as the current version
// of its call, with parameters and result of the same binary form.
#include "corvane_cuda_driver.h"

#include <cuda.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

namespace our = corvane::cuda;

// --- Binary form of a type: integers and enumerations by size, floating point by size,
// pointers by what they point to, structures by size, incomplete (opaque) types as such.
template <std::size_t N> struct Integer {};
template <std::size_t N> struct Floating {};
template <std::size_t N> struct Record {};
struct Opaque {};
struct Void {};
template <class T> struct Pointer {};
template <class R, class... A> struct Function {};

template <class T, class = void> struct is_complete : std::false_type {};
template <class T> struct is_complete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

template <class T> auto form() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_pointer_v<U>)
        return Pointer<decltype(form<std::remove_pointer_t<U>>())>{};
    else if constexpr (std::is_void_v<U>)
        return Void{};
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
        return Integer<sizeof(U)>{};
    else if constexpr (std::is_floating_point_v<U>)
        return Floating<sizeof(U)>{};
    else if constexpr (is_complete<U>::value)
        return Record<sizeof(U)>{};
    else
        return Opaque{};
}

template <class R, class... A> auto signature(R (*)(A...)) {
    return Function<decltype(form<R>()), decltype(form<A>())...>{};
}

// Same binary form; a parameter we declare as an untyped pointer (the resource view, which we
// always pass as null) stands for a pointer to anything.
template <class A, class B> struct same_form : std::is_same<A, B> {};
template <class B> struct same_form<Pointer<Void>, Pointer<B>> : std::true_type {};
template <class R1, class... A1, class R2, class... A2>
struct same_form<Function<R1, A1...>, Function<R2, A2...>> {
    static constexpr bool value = [] {
        if constexpr (sizeof...(A1) != sizeof...(A2))
            return false;
        else
            return (same_form<R1, R2>::value && ... && same_form<A1, A2>::value);
    }();
};

// Each entry point: the toolkit declares the exported name, with our binary form.
#define CORVANE_SAME_SIGNATURE(member, name, parameters)                                           \
    static_assert(same_form<decltype(signature(std::declval<our::Driver>().member)),               \
                            decltype(signature(&::name))>::value,                                  \
                  #name " differs from the toolkit's declaration");
CORVANE_CUDA_ENTRY_POINTS(CORVANE_SAME_SIGNATURE)
#undef CORVANE_SAME_SIGNATURE

// --- Handles and scalar types.
static_assert(sizeof(our::Result) == sizeof(CUresult));
static_assert(sizeof(our::Device) == sizeof(CUdevice) && std::is_signed_v<our::Device>);
static_assert(sizeof(our::DevicePointer) == sizeof(CUdeviceptr));
static_assert(sizeof(our::TextureObject) == sizeof(CUtexObject));

// --- Constants.
static_assert(our::kAttributeComputeMode == CU_DEVICE_ATTRIBUTE_COMPUTE_MODE);
static_assert(our::kAttributeComputeCapabilityMajor ==
              CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MAJOR);
static_assert(our::kAttributeComputeCapabilityMinor ==
              CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MINOR);
static_assert(our::kComputeModeProhibited == CU_COMPUTEMODE_PROHIBITED);
static_assert(our::kArrayFormatUnsignedInt8 == CU_AD_FORMAT_UNSIGNED_INT8);
static_assert(our::kMemoryHost == CU_MEMORYTYPE_HOST);
static_assert(our::kMemoryDevice == CU_MEMORYTYPE_DEVICE);
static_assert(our::kMemoryArray == CU_MEMORYTYPE_ARRAY);
static_assert(our::kResourceArray == CU_RESOURCE_TYPE_ARRAY);
static_assert(our::kAddressClamp == CU_TR_ADDRESS_MODE_CLAMP);
static_assert(our::kFilterPoint == CU_TR_FILTER_MODE_POINT);
static_assert(our::kTextureReadAsInteger == CU_TRSF_READ_AS_INTEGER);

// --- Structure layouts: size, and offset and size of every field.
#define CORVANE_SAME_FIELD(ours, theirs, our_field, their_field)                                   \
    static_assert(offsetof(our::ours, our_field) == offsetof(theirs, their_field) &&               \
                      sizeof(our::ours::our_field) == sizeof(theirs::their_field),                 \
                  #ours "::" #our_field " differs from " #theirs "::" #their_field);

static_assert(sizeof(our::ArrayDescriptor) == sizeof(CUDA_ARRAY_DESCRIPTOR));
CORVANE_SAME_FIELD(ArrayDescriptor, CUDA_ARRAY_DESCRIPTOR, width, Width)
CORVANE_SAME_FIELD(ArrayDescriptor, CUDA_ARRAY_DESCRIPTOR, height, Height)
CORVANE_SAME_FIELD(ArrayDescriptor, CUDA_ARRAY_DESCRIPTOR, format, Format)
CORVANE_SAME_FIELD(ArrayDescriptor, CUDA_ARRAY_DESCRIPTOR, channels, NumChannels)

static_assert(sizeof(our::Copy2D) == sizeof(CUDA_MEMCPY2D));
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, src_x_bytes, srcXInBytes)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, src_y, srcY)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, src_memory_type, srcMemoryType)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, src_host, srcHost)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, src_device, srcDevice)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, src_array, srcArray)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, src_pitch, srcPitch)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, dst_x_bytes, dstXInBytes)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, dst_y, dstY)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, dst_memory_type, dstMemoryType)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, dst_host, dstHost)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, dst_device, dstDevice)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, dst_array, dstArray)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, dst_pitch, dstPitch)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, width_bytes, WidthInBytes)
CORVANE_SAME_FIELD(Copy2D, CUDA_MEMCPY2D, height, Height)

static_assert(sizeof(our::ResourceDescriptor) == sizeof(CUDA_RESOURCE_DESC));
CORVANE_SAME_FIELD(ResourceDescriptor, CUDA_RESOURCE_DESC, type, resType)
CORVANE_SAME_FIELD(ResourceDescriptor, CUDA_RESOURCE_DESC, resource, res)
CORVANE_SAME_FIELD(ResourceDescriptor, CUDA_RESOURCE_DESC, resource.array, res.array.hArray)
CORVANE_SAME_FIELD(ResourceDescriptor, CUDA_RESOURCE_DESC, flags, flags)

static_assert(sizeof(our::TextureDescriptor) == sizeof(CUDA_TEXTURE_DESC));
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, address_mode, addressMode)
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, filter_mode, filterMode)
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, flags, flags)
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, max_anisotropy, maxAnisotropy)
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, mipmap_filter_mode, mipmapFilterMode)
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, mipmap_level_bias, mipmapLevelBias)
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, min_mipmap_level_clamp,
                   minMipmapLevelClamp)
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, max_mipmap_level_clamp,
                   maxMipmapLevelClamp)
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, border_color, borderColor)
CORVANE_SAME_FIELD(TextureDescriptor, CUDA_TEXTURE_DESC, reserved, reserved)

// --- Names: the toolkit maps each call's plain name to the export of its current version
// (e.g. cuMemAlloc to cuMemAlloc_v2); the names we bind must be those exports.
#define CORVANE_TEXT(x) #x
#define CORVANE_EXPANDED(x) CORVANE_TEXT(x)
#define CORVANE_CURRENT(plain)                                                                     \
    { #plain, CORVANE_EXPANDED(plain) }
const struct {
    const char* plain;
    const char* current;
} kCurrentNames[] = {
    CORVANE_CURRENT(cuInit),
    CORVANE_CURRENT(cuDriverGetVersion),
    CORVANE_CURRENT(cuDeviceGetCount),
    CORVANE_CURRENT(cuDeviceGet),
    CORVANE_CURRENT(cuDeviceGetName),
    CORVANE_CURRENT(cuDeviceTotalMem),
    CORVANE_CURRENT(cuDeviceGetAttribute),
    CORVANE_CURRENT(cuDevicePrimaryCtxRetain),
    CORVANE_CURRENT(cuDevicePrimaryCtxRelease),
    CORVANE_CURRENT(cuCtxSetCurrent),
    CORVANE_CURRENT(cuModuleLoadData),
    CORVANE_CURRENT(cuModuleUnload),
    CORVANE_CURRENT(cuModuleGetFunction),
    CORVANE_CURRENT(cuModuleGetGlobal),
    CORVANE_CURRENT(cuMemAlloc),
    CORVANE_CURRENT(cuMemFree),
    CORVANE_CURRENT(cuArrayCreate),
    CORVANE_CURRENT(cuArrayDestroy),
    CORVANE_CURRENT(cuMemcpy2D),
    CORVANE_CURRENT(cuMemcpy2DUnaligned),
    CORVANE_CURRENT(cuMemcpyHtoD),
    CORVANE_CURRENT(cuTexObjectCreate),
    CORVANE_CURRENT(cuTexObjectDestroy),
    CORVANE_CURRENT(cuLaunchKernel),
};

// The plain name of an export: without a trailing _v<digits>.
std::string plain_name(std::string name) {
    const size_t v = name.rfind("_v");
    if (v != std::string::npos && v + 2 < name.size() &&
        name.find_first_not_of("0123456789", v + 2) == std::string::npos)
        name.erase(v);
    return name;
}

TEST(CorvaneCudaDeclarations, WeBindTheCurrentVersionOfEveryCall) {
    const char* bound[] = {
#define CORVANE_NAME(member, name, parameters) #name,
        CORVANE_CUDA_ENTRY_POINTS(CORVANE_NAME)
#undef CORVANE_NAME
    };
    EXPECT_EQ(std::size(bound), std::size(kCurrentNames));
    for (const char* name : bound) {
        const std::string plain = plain_name(name);
        bool found = false;
        for (const auto& entry : kCurrentNames) {
            if (plain != entry.plain) continue;
            found = true;
            EXPECT_STREQ(name, entry.current) << plain;
        }
        EXPECT_TRUE(found) << name << " is missing from the table of current names";
    }
}

} // namespace
