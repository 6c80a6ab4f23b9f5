#include "script/vm/private/TpPool.h"

#include <cstdlib>

namespace tinypy {

namespace {

constexpr size_t kSlabSize = 64 * 1024;
// The first 16 bytes of a slab link it into the slab chain (keeping the blocks 16-byte aligned).
constexpr size_t kSlabHead = 16;

}  // namespace

bool tp_pool_refill(tp_pool* pool, int cls)
{
    char* slab = static_cast<char*>(std::malloc(kSlabSize));
    if (!slab) return false;
    *reinterpret_cast<void**>(slab) = pool->slabs;
    pool->slabs = slab;
    const size_t size = tp_pool_size(cls);
    // Chained from the slab's end back to its start, so blocks are handed out in address order.
    for (size_t at = kSlabHead + (kSlabSize - kSlabHead) / size * size; at > kSlabHead;) {
        at -= size;
        tp_pool_give(pool, cls, slab + at);
    }
    return true;
}

void* tp_pool_new_large(int cls, bool zeroed)
{
    // Clearing kilobytes that the caller overwrites anyway costs as much as the rest of a dict's growth.
    return zeroed ? std::calloc(1, tp_pool_size(cls)) : std::malloc(tp_pool_size(cls));
}

void tp_pool_drop_large(void* block)
{
    std::free(block);
}

void tp_pool_release(tp_pool* pool)
{
    for (int cls = TP_POOL_SMALL; cls < TP_POOL_CLASSES; cls++) {
        void* block = pool->free[cls];
        while (block) {
            TP_UNPOISON(block, tp_pool_size(cls));
            void* next = static_cast<tp_pool_free_block*>(block)->next;
            std::free(block);
            block = next;
        }
    }
    pool->kept = 0;
    void* slab = pool->slabs;
    while (slab) {
        void* next = *static_cast<void**>(slab);
        std::free(slab);
        slab = next;
    }
    pool->slabs = nullptr;
    for (void*& head : pool->free) head = nullptr;
}

}  // namespace tinypy
