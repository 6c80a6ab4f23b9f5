#include "script/vm/private/TpPool.h"

#include <cstdlib>
#include <cstring>

namespace tinypy {

namespace {

constexpr size_t kSlabSize = 64 * 1024;
// The first 16 bytes of a slab link it into the slab chain (keeping the blocks 16-byte aligned).
constexpr size_t kSlabHead = 16;

}  // namespace

void* tp_pool_carve(tp_pool* pool, int cls, size_t zeroed)
{
    void* block = tp_pool_carve_fresh(pool, cls);
    if (!block) {
        char* slab = static_cast<char*>(std::malloc(kSlabSize));
        if (!slab) return nullptr;
        *reinterpret_cast<void**>(slab) = pool->slabs;
        pool->slabs = slab;
        // What was left of the last slab's end is given to the free lists of the classes it fits.
        while (pool->fresh) {
            int fit = TP_POOL_SMALL - 1;
            const size_t left = static_cast<size_t>(pool->fresh_end - pool->fresh);
            while (fit >= 0 && tp_pool_size(fit) > left) fit--;
            if (fit < 0) break;
            char* block = pool->fresh;
            pool->fresh += tp_pool_size(fit);
            TP_UNPOISON(block, tp_pool_size(fit));
            tp_pool_give(pool, fit, block);
        }
        pool->fresh = slab + kSlabHead;
        pool->fresh_end = slab + kSlabSize;
        TP_POISON(pool->fresh, kSlabSize - kSlabHead);
        block = tp_pool_carve_fresh(pool, cls);
    }
    std::memset(block, 0, zeroed);
    return block;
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
    pool->fresh = pool->fresh_end = nullptr;
}

}  // namespace tinypy
