/*
 * Keeps a fixed table of 64 slots, each pairing an instance pointer with its worker pool. Starting
 * a pool claims a free slot, a lookup scans the table for the pointer, and ending deletes the pool
 * before freeing the slot.
 */
#include "instance_pools.h"

#include <atomic>
#include <new>

namespace vdf {
namespace {

// More instances than this running at once in one plug-in run on the host's thread.
constexpr int kSlots = 64;

struct Slot {
    std::atomic<const void*> owner{nullptr};
    WorkerPool* pool = nullptr; // written and read only by the owner's callbacks
};

Slot g_slots[kSlots];

Slot* slot_of(const void* instance) {
    for (Slot& slot : g_slots)
        if (slot.owner.load(std::memory_order_acquire) == instance) return &slot;
    return nullptr;
}

} // namespace

void start_instance_pool(const void* instance) {
    if (!instance || slot_of(instance)) return;
    const int threads = thread_count();
    if (threads <= 1) return;
    auto* pool = new (std::nothrow) WorkerPool(threads);
    if (!pool) return;
    if (!pool->ok()) {
        delete pool;
        return;
    }
    for (Slot& slot : g_slots) {
        const void* expected = nullptr;
        // Claims the first empty slot. When none is empty, the pool is deleted below and the run
        // stays on the host's thread.
        if (slot.owner.compare_exchange_strong(expected, instance, std::memory_order_acq_rel)) {
            slot.pool = pool;
            return;
        }
    }
    delete pool;
}

WorkerPool* instance_pool(const void* instance) {
    Slot* slot = instance ? slot_of(instance) : nullptr;
    return slot ? slot->pool : nullptr;
}

void end_instance_pool(const void* instance) {
    Slot* slot = instance ? slot_of(instance) : nullptr;
    if (!slot) return;
    delete slot->pool;
    slot->pool = nullptr;
    // The owner is cleared only after the pool is deleted, so no other instance can claim the slot
    // while this one's pool still exists.
    slot->owner.store(nullptr, std::memory_order_release);
}

} // namespace vdf
