// The GPU back end over the CUDA driver library: one primary context per session, the embedded
// device code loaded as a module, the image array read through a texture object, launches on
// the default stream. Copies are synchronous, so the copy back to the host waits for the
// kernels. Every driver call is checked: after the first failure the session does nothing more
// and reports failed(), so the worker computes the frame elsewhere.
#include "corvane_cuda_driver.h"
#include "corvane_gpu_device.h"
#include "corvane_kernels.h"

namespace corvane {

extern const unsigned char kDeviceCode[];
extern const std::size_t kDeviceCodeSize;

// Set by the build from the device code it embeds and the toolkit it used: the lowest compute
// capability (major · 10 + minor) and the driver version (as the driver reports it, e.g. 13000
// for 13.0) that can run it.
constexpr int kLowestComputeCapability = CORVANE_LOWEST_COMPUTE_CAPABILITY;
constexpr int kMinimumDriverVersion = CORVANE_MINIMUM_DRIVER_VERSION;

namespace {

using namespace cuda;

struct Kernels {
    Function knn = nullptr, nlm2 = nullptr, split = nullptr, mux = nullptr;
    DevicePointer texture_slot = 0;
};

// Loads the embedded device code into the current context and finds its kernels and the
// texture slot; false (and no module left loaded) when any of it fails.
bool load_module(const Driver& d, Module& module, Kernels& k) {
    if (d.module_load_data(&module, kDeviceCode) != 0) {
        module = nullptr;
        return false;
    }
    size_t bytes = 0;
    if (d.module_function(&k.knn, module, "KNN") == 0 &&
        d.module_function(&k.nlm2, module, "NLM2") == 0 &&
        d.module_function(&k.split, module, "_FieldsSplit") == 0 &&
        d.module_function(&k.mux, module, "_FieldsMux") == 0 &&
        d.module_global(&k.texture_slot, &bytes, module, "texImage") == 0 &&
        bytes == sizeof(TextureObject))
        return true;
    d.module_unload(module);
    module = nullptr;
    return false;
}

class GpuSession final : public DeviceSession {
  public:
    GpuSession(const Driver& d, int ordinal) : d_(d) {
        if (!call(d_.device_get(&device_, ordinal)) ||
            !call(d_.primary_context_retain(&context_, device_))) {
            context_ = nullptr;
            return;
        }
        ok_ = call(d_.context_set_current(context_)) && load_module(d_, module_, kernels_);
    }

    ~GpuSession() override {
        if (texture_) d_.texture_destroy(texture_);
        for (DevicePointer buffer : buffers_)
            if (buffer) d_.memory_free(buffer);
        if (array_) d_.array_destroy(array_);
        if (module_) d_.module_unload(module_);
        if (context_) d_.primary_context_release(device_);
    }

    bool ok() const { return ok_; }
    bool failed() const override { return failed_; }

    bool create_buffers(int w, int h) override {
        if (w <= 0 || h <= 0 || failed_) return false;
        w_ = w;
        h_ = h;
        const ArrayDescriptor descriptor{static_cast<size_t>(w), static_cast<size_t>(h),
                                         kArrayFormatUnsignedInt8, 4};
        if (!call(d_.array_create(&array_, &descriptor))) {
            array_ = nullptr;
            return false;
        }
        for (int i = 0; i < kBufferCount; ++i) {
            const size_t rows = i < 2 ? static_cast<size_t>(h) : static_cast<size_t>((h + 1) / 2);
            if (!call(d_.memory_alloc(&buffers_[i], static_cast<size_t>(w) * rows * 4))) {
                buffers_[i] = 0;
                return false;
            }
        }
        ResourceDescriptor resource{};
        resource.type = kResourceArray;
        resource.resource.array = array_;
        TextureDescriptor texture{};
        texture.address_mode[0] = texture.address_mode[1] = texture.address_mode[2] = kAddressClamp;
        texture.filter_mode = kFilterPoint;
        texture.flags = kTextureReadAsInteger; // the shared code normalises the bytes itself
        if (!call(d_.texture_create(&texture_, &resource, &texture, nullptr))) {
            texture_ = 0;
            return false;
        }
        return call(d_.copy_host_to_device(kernels_.texture_slot, &texture_, sizeof texture_));
    }

    void copy_host_to_image(const HostFrame& source) override {
        Copy2D c{};
        c.src_memory_type = kMemoryHost;
        c.src_host = source.data;
        c.src_pitch = static_cast<size_t>(source.pitch);
        c.dst_memory_type = kMemoryArray;
        c.dst_array = array_;
        copy(c, source.width, source.rows < h_ ? source.rows : h_);
    }

    void copy_host_to_buffer(const HostFrame& source, Buffer to) override {
        Copy2D c{};
        c.src_memory_type = kMemoryHost;
        c.src_host = source.data;
        c.src_pitch = static_cast<size_t>(source.pitch);
        to_buffer(c, to);
        copy(c, source.width, source.rows < rows_of(to) ? source.rows : rows_of(to));
    }

    void copy_buffer_to_image(Buffer from, int rows) override {
        Copy2D c{};
        from_buffer(c, from);
        c.dst_memory_type = kMemoryArray;
        c.dst_array = array_;
        copy(c, w_, rows < rows_of(from) ? rows : rows_of(from));
    }

    void copy_row(Buffer from, int from_row, Buffer to, int to_row) override {
        if (from_row < 0 || to_row < 0 || from_row >= rows_of(from) || to_row >= rows_of(to))
            return;
        Copy2D c{};
        from_buffer(c, from);
        c.src_y = static_cast<size_t>(from_row);
        to_buffer(c, to);
        c.dst_y = static_cast<size_t>(to_row);
        copy(c, w_, 1);
    }

    void copy_buffer_to_host(Buffer from, const HostFrame& destination) override {
        Copy2D c{};
        from_buffer(c, from);
        c.dst_memory_type = kMemoryHost;
        c.dst_host = destination.data;
        c.dst_pitch = static_cast<size_t>(destination.pitch);
        copy(c, destination.width,
             destination.rows < rows_of(from) ? destination.rows : rows_of(from));
    }

    void denoise(int method, Buffer destination, int w, int rows, float k, float blend) override {
        Function f = method == kMethodKnn    ? kernels_.knn
                     : method == kMethodQnlm ? kernels_.nlm2
                                             : nullptr;
        if (!f || w != w_ || rows <= 0 || rows > h_ || rows > rows_of(destination)) return;
        DevicePointer dst = buffers_[static_cast<int>(destination)];
        void* args[] = {&dst, &w, &rows, &k, &blend};
        if (failed_) return;
        call(d_.launch(f, static_cast<unsigned>((w + 7) / 8), static_cast<unsigned>((rows + 7) / 8),
                       1, 8, 8, 1, 0, nullptr, args, nullptr));
    }

    void split_fields(Buffer frame, Buffer field_a, Buffer field_b, int w, int h) override {
        fields(kernels_.split, frame, field_a, field_b, w, h);
    }

    void mux_fields(Buffer frame, Buffer first, Buffer second, int w, int h) override {
        fields(kernels_.mux, frame, first, second, w, h);
    }

  private:
    int rows_of(Buffer b) const { return static_cast<int>(b) < 2 ? h_ : (h_ + 1) / 2; }

    void to_buffer(Copy2D& c, Buffer b) const {
        c.dst_memory_type = kMemoryDevice;
        c.dst_device = buffers_[static_cast<int>(b)];
        c.dst_pitch = static_cast<size_t>(w_) * 4;
    }
    void from_buffer(Copy2D& c, Buffer b) const {
        c.src_memory_type = kMemoryDevice;
        c.src_device = buffers_[static_cast<int>(b)];
        c.src_pitch = static_cast<size_t>(w_) * 4;
    }

    // Our buffers are plain allocations with rows of W pixels, as the kernels index them, not
    // pitches the driver chose: every copy from or to one of them goes through the unaligned
    // copy, which takes any pitch. Only the host-to-array copy uses the ordinary one.
    void copy(Copy2D& c, int width, int rows) {
        if (!array_ || width <= 0 || rows <= 0 || failed_) return;
        c.width_bytes = static_cast<size_t>(width < w_ ? width : w_) * 4;
        c.height = static_cast<size_t>(rows);
        const bool linear =
            c.src_memory_type == kMemoryDevice || c.dst_memory_type == kMemoryDevice;
        call(linear ? d_.copy_2d_unaligned(&c) : d_.copy_2d(&c));
    }

    // Records the first failure; false for a failed call.
    bool call(Result result) {
        if (result != 0) failed_ = true;
        return result == 0;
    }

    void fields(Function f, Buffer frame, Buffer a, Buffer b, int w, int h) {
        if (!f || w != w_ || h > h_ || h <= 0) return;
        DevicePointer p0 = buffers_[static_cast<int>(frame)], p1 = buffers_[static_cast<int>(a)],
                      p2 = buffers_[static_cast<int>(b)];
        void* args[] = {&p0, &p1, &p2, &w, &h};
        if (failed_) return;
        call(d_.launch(f, kFieldThreads / 256, 1, 1, 256, 1, 1, 0, nullptr, args, nullptr));
    }

    const Driver& d_;
    Device device_ = 0;
    Context context_ = nullptr;
    Module module_ = nullptr;
    Kernels kernels_;
    TextureObject texture_ = 0;
    Array array_ = nullptr;
    DevicePointer buffers_[kBufferCount] = {};
    int w_ = 0, h_ = 0;
    bool ok_ = false;
    bool failed_ = false;
};

} // namespace

namespace {

// Whether our device code runs on `device`: its compute capability reaches the lowest one the
// plug-in carries code for, its compute mode allows a context, and the module really loads in
// its context (the driver JIT-compiles or refuses here, not when a run starts).
bool runs_our_code(const Driver& d, Device device) {
    int major = 0, minor = 0, mode = 0;
    if (d.device_attribute(&major, kAttributeComputeCapabilityMajor, device) != 0 ||
        d.device_attribute(&minor, kAttributeComputeCapabilityMinor, device) != 0 ||
        d.device_attribute(&mode, kAttributeComputeMode, device) != 0)
        return false;
    if (major * 10 + minor < kLowestComputeCapability || mode == kComputeModeProhibited)
        return false;
    Context context = nullptr;
    if (d.primary_context_retain(&context, device) != 0) return false;
    bool loads = false;
    if (d.context_set_current(context) == 0) {
        Module module = nullptr;
        Kernels kernels;
        loads = load_module(d, module, kernels);
        if (loads) d.module_unload(module);
        d.context_set_current(nullptr);
    }
    d.primary_context_release(device);
    return loads;
}

} // namespace

std::vector<DeviceInfo> list_gpu_devices() {
    std::vector<DeviceInfo> devices;
    const Driver* d = driver();
    int version = 0, count = 0;
    // A driver older than the toolkit the device code was built with cannot load it.
    if (!d || d->driver_version(&version) != 0 || version < kMinimumDriverVersion ||
        d->device_count(&count) != 0)
        return devices;
    for (int i = 0; i < count; ++i) {
        Device device = 0;
        char name[256] = {};
        size_t memory = 0;
        if (d->device_get(&device, i) != 0 || d->device_name(name, sizeof name - 1, device) != 0 ||
            d->device_total_memory(&memory, device) != 0 || !runs_our_code(*d, device))
            continue;
        DeviceInfo info;
        info.name = name;
        info.memory_bytes = memory;
        info.id = i;
        devices.push_back(info);
    }
    return devices;
}

std::unique_ptr<DeviceSession> open_gpu_session(int ordinal) {
    const Driver* d = driver();
    if (!d) return nullptr;
    auto session = std::make_unique<GpuSession>(*d, ordinal);
    if (!session->ok()) return nullptr;
    return session;
}

} // namespace corvane
