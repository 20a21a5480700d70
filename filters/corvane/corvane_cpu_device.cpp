/*
 * Runs the denoise and field kernels on the processor: each launch is a struct of arguments cut
 * into tasks that a vdf::WorkerPool shares out or the calling thread runs in order. CpuSession
 * owns a pool, a CpuImage the denoisers read through its texture, scratch for the vector fast path
 * and pixel buffers of frame or field size. create_buffers must succeed before its copies and
 * kernels, which clip to each buffer's rows and the session width and skip launches of another
 * size. The free functions give the same kernels to callers without a session.
 */
#include "corvane_cpu_device.h"

#include "allocate.h"
#include "corvane_cpu_fast.h"
#include "worker_pool.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane {
namespace {

constexpr int kBlock = 8;

// Rounds up to whole blocks: 20 pixels need 3, the last holding 4.
int blocks_for(int size) {
    return (size + kBlock - 1) / kBlock;
}

struct DenoiseLaunch {
    int method;
    CpuTexture texture;
    unsigned* dst;
    int w, rows;
    float k, blend;
    bool diag;
};

// One block of 8 × 8 threads; threads of pixels outside the picture write nothing.
void denoise_block(const DenoiseLaunch& l, int bx, int by) {
    // Since x and y only grow, the first one past the picture ends that row or block, as
    // everything after it lies outside too.
    if (l.method == kMethodKnn && !l.diag) {
        for (int ty = 0; ty < kBlock; ++ty) {
            const int y = kBlock * by + ty;
            if (y >= l.rows) break;
            for (int tx = 0; tx < kBlock; ++tx) {
                const int x = kBlock * bx + tx;
                if (x >= l.w) break;
                l.dst[static_cast<long long>(y) * l.w + x] =
                    knn_pixel(l.texture, x, y, l.w, l.rows, l.k, l.blend);
            }
        }
        return;
    }
    // diag forces the table path whatever the method; otherwise only QNLM gets past here.
    if (l.method != kMethodQnlm && !l.diag) return;
    // The block's weight table: every thread stores its weight first (the barrier), then each
    // thread of a pixel inside the picture uses all 64.
    float table[kBlock * kBlock];
    // Every one of the 64 entries is filled, even past the picture's edge, each against the
    // block's pixel at offset (3, 3): block (2, 1) uses (19, 11).
    const int cx = kBlock * bx + 3, cy = kBlock * by + 3;
    for (int ty = 0; ty < kBlock; ++ty) {
        for (int tx = 0; tx < kBlock; ++tx) {
            table[ty * kBlock + tx] = nlm2_weight(l.texture, kBlock * bx + tx, kBlock * by + ty, cx,
                                                  cy, tx, ty, l.w, l.rows, l.k);
        }
    }
    for (int ty = 0; ty < kBlock; ++ty) {
        const int y = kBlock * by + ty;
        if (y >= l.rows) break;
        for (int tx = 0; tx < kBlock; ++tx) {
            const int x = kBlock * bx + tx;
            if (x >= l.w) break;
            l.dst[static_cast<long long>(y) * l.w + x] =
                l.diag ? nlm2diag_pixel(table, tx, ty)
                       : nlm2_pixel(l.texture, table, x, y, l.w, l.rows, l.blend);
        }
    }
}

// A task is one row of blocks.
void denoise_task(void* context, int by) {
    const auto& launch = *static_cast<const DenoiseLaunch*>(context);
    const int columns = blocks_for(launch.w);
    for (int bx = 0; bx < columns; ++bx)
        denoise_block(launch, bx, by);
}

struct FastLaunch {
    DenoiseLaunch launch;
    FastDenoise run;
    float* scratch; // kTileScratchFloats per pool thread
};

void fast_task(void* context, int tile, int worker) {
    const auto& f = *static_cast<const FastLaunch*>(context);
    const DenoiseLaunch& l = f.launch;
    // Each worker gets its own slice, worker × kTileScratchFloats in, so tiles on different
    // threads never share scratch; this needs worker below pool.threads(), the count
    // scratch_floats sized it by.
    f.run(l.method, l.texture, l.dst, l.w, l.rows, l.k, l.blend, tile,
          f.scratch + static_cast<size_t>(worker) * kTileScratchFloats);
}

size_t scratch_floats(const vdf::WorkerPool& pool) {
    return static_cast<size_t>(pool.threads()) * kTileScratchFloats;
}

// With a pool, `scratch` holds scratch_floats(*pool) floats.
void run_denoise(const DenoiseLaunch& launch, vdf::WorkerPool* pool, float* scratch) {
    // An empty picture launches nothing, so blocks_for and tile_count never see a size of zero or
    // less.
    if (launch.w <= 0 || launch.rows <= 0) return;
    const int block_rows = blocks_for(launch.rows);
    // The diagnostic kernel has no fast path, so diag takes the serial block loop, as does any
    // launch without a pool.
    if (pool && !launch.diag) {
        FastLaunch fast{launch, fast_denoise(), scratch};
        pool->run(tile_count(launch.w, launch.rows), fast_task, &fast);
    } else {
        for (int by = 0; by < block_rows; ++by)
            denoise_task(const_cast<DenoiseLaunch*>(&launch), by);
    }
}

// One struct serves both directions: split copies frame rows into a and b, otherwise first and
// second go into frame, and the unused pair stays null.
struct FieldLaunch {
    unsigned* frame;
    unsigned* a;
    unsigned* b;
    const unsigned* first;
    const unsigned* second;
    int w, h;
    bool split;
};

// What the field kernels do, row by row instead of pixel by pixel (no division per pixel): even
// rows of the frame are the first field's rows, odd rows the second's. A task is a band of rows.
constexpr int kFieldRowsPerTask = 16;

void field_task(void* context, int task, int) {
    const auto& l = *static_cast<const FieldLaunch*>(context);
    const size_t row_bytes = static_cast<size_t>(l.w) * 4;
    // The last band stops at h: with h = 40 there are 3 tasks and task 2 copies rows 32 to 39.
    const int end = (task + 1) * kFieldRowsPerTask < l.h ? (task + 1) * kFieldRowsPerTask : l.h;
    for (int y = task * kFieldRowsPerTask; y < end; ++y) {
        unsigned* frame_row = l.frame + static_cast<size_t>(y) * l.w;
        // Even rows map to a or first, odd rows to b or second, at row y / 2: frame row 5 is row 2
        // of the second field.
        const size_t field_row = static_cast<size_t>(y / 2) * l.w;
        if (l.split)
            std::memcpy((y % 2 == 0 ? l.a : l.b) + field_row, frame_row, row_bytes);
        else
            std::memcpy(frame_row, (y % 2 == 0 ? l.first : l.second) + field_row, row_bytes);
    }
}

void run_fields(FieldLaunch launch, vdf::WorkerPool* pool) {
    if (launch.w <= 0 || launch.h <= 0) return;
    const int tasks = (launch.h + kFieldRowsPerTask - 1) / kFieldRowsPerTask;
    if (pool)
        pool->run(tasks, field_task, &launch);
    else
        for (int t = 0; t < tasks; ++t)
            field_task(&launch, t, 0);
}

class CpuSession final : public DeviceSession {
  public:
    // ok() reports whether the pool started; open_cpu_session gives no session when it did not.
    CpuSession() : pool_(vdf::thread_count()) {}
    ~CpuSession() override {
        for (unsigned* buffer : buffers_)
            vdf::release_run(buffer);
        vdf::release_run(scratch_);
    }
    bool ok() const { return pool_.ok(); }

    bool create_buffers(int w, int h) override {
        if (w <= 0 || h <= 0) return false;
        w_ = w;
        h_ = h;
        const size_t frame = static_cast<size_t>(w) * static_cast<size_t>(h);
        const size_t field = static_cast<size_t>(w) * static_cast<size_t>((h + 1) / 2);
        if (!image_.create(w, h)) return false;
        scratch_ = static_cast<float*>(vdf::allocate_run(scratch_floats(pool_) * sizeof(float)));
        if (!scratch_) return false;
        // Not cleared: every launch writes each pixel of its buffer before any launch reads it.
        // A host that seeks restarts the run before every frame, and clearing would cost a
        // good part of a frame each time.
        for (int i = 0; i < kBufferCount; ++i) {
            // The first two buffers hold a whole frame, the rest one field of (h + 1) / 2 rows, 5
            // for h = 9.
            const size_t pixels = i < 2 ? frame : field;
            buffers_[i] = static_cast<unsigned*>(vdf::allocate_run(pixels * sizeof(unsigned)));
            // Buffers allocated before a failure stay in buffers_, where the destructor releases
            // them.
            if (!buffers_[i]) return false;
        }
        return true;
    }

    void copy_host_to_image(const HostFrame& source) override {
        // A larger host frame copies only its first h_ rows and w_ pixels; a smaller one leaves
        // the rest of the image as it was.
        const int rows = source.rows < h_ ? source.rows : h_;
        const int width = source.width < w_ ? source.width : w_;
        for (int y = 0; y < rows; ++y)
            image_.set_row(y, source.data + y * source.pitch, width);
    }

    void copy_host_to_buffer(const HostFrame& source, Buffer to) override {
        unsigned* buffer = get(to);
        // Buffer rows are packed at w_ pixels, while the host's follow its own pitch.
        const int rows = source.rows < capacity_rows(to) ? source.rows : capacity_rows(to);
        const int width = source.width < w_ ? source.width : w_;
        for (int y = 0; y < rows; ++y)
            std::memcpy(buffer + static_cast<size_t>(y) * w_, source.data + y * source.pitch,
                        static_cast<size_t>(width) * 4);
    }

    void copy_buffer_to_image(Buffer from, int rows) override {
        const unsigned* buffer = get(from);
        if (rows > capacity_rows(from)) rows = capacity_rows(from);
        if (rows > h_) rows = h_;
        for (int y = 0; y < rows; ++y)
            image_.set_row(y, buffer + static_cast<size_t>(y) * w_, w_);
    }

    void copy_row(Buffer from, int from_row, Buffer to, int to_row) override {
        // A row outside either buffer is skipped silently; rows always copy the full w_ pixels.
        if (from_row < 0 || to_row < 0 || from_row >= capacity_rows(from) ||
            to_row >= capacity_rows(to))
            return;
        std::memcpy(get(to) + static_cast<size_t>(to_row) * w_,
                    get(from) + static_cast<size_t>(from_row) * w_, static_cast<size_t>(w_) * 4);
    }

    void copy_buffer_to_host(Buffer from, const HostFrame& destination) override {
        const unsigned* buffer = get(from);
        const int rows =
            destination.rows < capacity_rows(from) ? destination.rows : capacity_rows(from);
        const int width = destination.width < w_ ? destination.width : w_;
        for (int y = 0; y < rows; ++y)
            std::memcpy(destination.data + y * destination.pitch,
                        buffer + static_cast<size_t>(y) * w_, static_cast<size_t>(width) * 4);
    }

    void denoise(int method, Buffer destination, int w, int rows, float k, float blend) override {
        // A mismatched launch is skipped and leaves destination untouched.
        if (w != w_ || rows > h_ || rows > capacity_rows(destination)) return;
        // The fast path reads the clamped border, so it is refreshed for this size before every
        // launch.
        image_.clamp_borders(w, rows);
        run_denoise(
            DenoiseLaunch{method, image_.texture(), get(destination), w, rows, k, blend, false},
            &pool_, scratch_);
    }

    void split_fields(Buffer frame, Buffer field_a, Buffer field_b, int w, int h) override {
        if (w != w_ || h > h_) return;
        cpu_split_fields(get(frame), get(field_a), get(field_b), w, h, &pool_);
    }

    void mux_fields(Buffer frame, Buffer first, Buffer second, int w, int h) override {
        if (w != w_ || h > h_) return;
        cpu_mux_fields(get(frame), get(first), get(second), w, h, &pool_);
    }

  private:
    unsigned* get(Buffer b) const { return buffers_[static_cast<int>(b)]; }
    // Buffer values below 2 name the frame-sized buffers and the rest field-sized ones, as
    // create_buffers allocated them.
    int capacity_rows(Buffer b) const { return static_cast<int>(b) < 2 ? h_ : (h_ + 1) / 2; }

    vdf::WorkerPool pool_;
    float* scratch_ = nullptr; // the fast path's tile memory, kept from frame to frame
    int w_ = 0, h_ = 0;
    CpuImage image_;
    unsigned* buffers_[kBufferCount] = {};
};

} // namespace

void cpu_denoise(int method, const CpuTexture& texture, unsigned* dst, int w, int rows, float k,
                 float blend, vdf::WorkerPool* pool) {
    // Without a pool the scratch vector is empty; the plain path never reads it.
    std::vector<float> scratch(pool ? scratch_floats(*pool) : 0);
    run_denoise(DenoiseLaunch{method, texture, dst, w, rows, k, blend, false}, pool,
                scratch.data());
}

void cpu_nlm2diag(const CpuTexture& texture, unsigned* dst, int w, int rows, float k) {
    run_denoise(DenoiseLaunch{kMethodQnlm, texture, dst, w, rows, k, 0.0f, true}, nullptr, nullptr);
}

void cpu_split_fields(const unsigned* frame, unsigned* field_a, unsigned* field_b, int w, int h,
                      vdf::WorkerPool* pool) {
    // split only reads frame, so the const_cast lets one struct carry both directions.
    run_fields(
        FieldLaunch{const_cast<unsigned*>(frame), field_a, field_b, nullptr, nullptr, w, h, true},
        pool);
}

void cpu_mux_fields(unsigned* frame, const unsigned* first, const unsigned* second, int w, int h,
                    vdf::WorkerPool* pool) {
    run_fields(FieldLaunch{frame, nullptr, nullptr, first, second, w, h, false}, pool);
}

std::string cpu_device_name() {
    const int threads = vdf::thread_count();
    // One thread reads "CPU (1 thread)", four "CPU (4 threads)".
    return "CPU (" + std::to_string(threads) + (threads == 1 ? " thread)" : " threads)");
}

std::unique_ptr<DeviceSession> open_cpu_session() {
    auto session = std::make_unique<CpuSession>();
    if (!session->ok()) return nullptr;
    return session;
}

} // namespace corvane
