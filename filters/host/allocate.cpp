#include "allocate.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vdf {

static bool over_limit(std::size_t size) {
    char text[32] = {};
#ifdef _WIN32
    // Read the live environment: a DLL's own C runtime keeps a copy made when it loaded.
    DWORD n = GetEnvironmentVariableA("TOOLKIT_ALLOC_LIMIT", text, sizeof text);
    if (n == 0 || n >= sizeof text) return false;
#else
    const char* value = std::getenv("TOOLKIT_ALLOC_LIMIT");
    if (!value) return false;
    for (std::size_t i = 0; i + 1 < sizeof text && value[i]; ++i)
        text[i] = value[i];
#endif
    char* end = nullptr;
    unsigned long long limit = std::strtoull(text, &end, 10);
    return end != text && size > limit;
}

bool allocation_allowed(std::size_t size) {
    return !over_limit(size);
}

void* allocate(std::size_t size) {
    if (over_limit(size)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

namespace {

// Precedes each scratch block; its size keeps the block as aligned as malloc's answer.
struct ScratchHeader {
    alignas(std::max_align_t) std::size_t size;
};

#ifdef _WIN32
// The block given back last, taken by one caller at a time (several threads may draw frames).
std::atomic<ScratchHeader*> kept_scratch{nullptr};
struct KeptScratchRelease {
    ~KeptScratchRelease() { std::free(kept_scratch.exchange(nullptr)); }
} kept_scratch_release;
#endif

} // namespace

void* allocate_scratch(std::size_t size) {
    if (over_limit(size) || size > SIZE_MAX - sizeof(ScratchHeader)) return nullptr;
#ifdef _WIN32
    if (ScratchHeader* kept = kept_scratch.exchange(nullptr)) {
        if (kept->size >= size) return kept + 1;
        std::free(kept);
    }
#endif
    auto* header = static_cast<ScratchHeader*>(std::malloc(sizeof(ScratchHeader) + size));
    if (!header) return nullptr;
    header->size = size;
    return header + 1;
}

void release_scratch(void* p) {
    if (!p) return;
    ScratchHeader* header = static_cast<ScratchHeader*>(p) - 1;
#ifdef _WIN32
    header = kept_scratch.exchange(header); // keep this one, free the one kept before
#endif
    std::free(header);
}

namespace {

// The run blocks given back and not yet taken again, oldest first.
struct KeptRunBlocks {
    std::mutex mutex;
    ScratchHeader* blocks[kKeptRunBlocks] = {};
    int count = 0;
    std::size_t bytes = 0;

    ~KeptRunBlocks() {
        for (int i = 0; i < count; ++i)
            std::free(blocks[i]);
    }
    // The latest block of exactly `size` bytes, taken out of the list; null when there is none.
    ScratchHeader* take(std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex);
        for (int i = count - 1; i >= 0; --i) {
            ScratchHeader* block = blocks[i];
            if (block->size != size) continue;
            for (int k = i; k + 1 < count; ++k)
                blocks[k] = blocks[k + 1];
            --count;
            bytes -= size;
            return block;
        }
        return nullptr;
    }
    // Keeps `block`, freeing the oldest ones beyond the bounds (the block itself when it alone
    // is beyond them).
    void keep(ScratchHeader* block) {
        ScratchHeader* freed[kKeptRunBlocks + 1];
        int freed_count = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (count == kKeptRunBlocks) freed[freed_count++] = drop_oldest();
            blocks[count++] = block;
            bytes += block->size;
            while (bytes > kKeptRunBytes)
                freed[freed_count++] = drop_oldest();
        }
        for (int i = 0; i < freed_count; ++i)
            std::free(freed[i]);
    }
    ScratchHeader* drop_oldest() {
        ScratchHeader* oldest = blocks[0];
        bytes -= oldest->size;
        for (int k = 0; k + 1 < count; ++k)
            blocks[k] = blocks[k + 1];
        --count;
        return oldest;
    }
} kept_run_blocks;

} // namespace

void* allocate_run(std::size_t size) {
    if (over_limit(size) || size > SIZE_MAX - sizeof(ScratchHeader)) return nullptr;
    if (ScratchHeader* kept = kept_run_blocks.take(size)) return kept + 1;
    auto* header = static_cast<ScratchHeader*>(std::malloc(sizeof(ScratchHeader) + size));
    if (!header) return nullptr;
    header->size = size;
    return header + 1;
}

void release_run(void* p) {
    if (p) kept_run_blocks.keep(static_cast<ScratchHeader*>(p) - 1);
}

} // namespace vdf
