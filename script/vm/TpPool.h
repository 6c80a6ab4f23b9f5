#pragma once
// Per-machine pools for the blocks a script machine makes and drops all the time: size classes of 16 bytes
// up to 128 (strings, lists, dicts, functions, data), plus the two sizes of small dict slot arrays (8 and 16
// slots). Blocks are carved from 64 KiB slabs and kept on free lists; the slabs go back to the system when
// the machine is destroyed. A free pooled block is poisoned for the address sanitizer, so a use after free
// is still caught.

#include <cstddef>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define TP_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TP_POOL_ASAN 1
#endif
#endif
#ifdef TP_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define TP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TP_POISON(p, n) ((void)(p), (void)(n))
#define TP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tinypy {

constexpr int TP_POOL_CLASSES = 10;

struct tp_pool {
    void* free[TP_POOL_CLASSES]; // free blocks of each class, chained through their first word
    void* slabs;                 // the slabs, chained through their first word
};

// The block size of each class.
constexpr size_t kTpPoolSizes[TP_POOL_CLASSES] = {16, 32, 48, 64, 80, 96, 112, 128, 448, 896};

// The class serving blocks of this size, or -1 for sizes the general allocator serves.
inline int tp_pool_class(size_t size)
{
    if (size - 1 < 128)
        return static_cast<int>((size - 1) >> 4);
    if (size == 448)
        return 8;
    if (size == 896)
        return 9;
    return -1;
}

// Fills an empty class from a new slab; false when no memory is left.
bool tp_pool_refill(tp_pool* pool, int cls);
// Returns every slab to the system.
void tp_pool_release(tp_pool* pool);

struct tp_pool_free_block {
    tp_pool_free_block* next;
};

// A zero-filled block of the class, or null when no memory is left.
inline void* tp_pool_take(tp_pool* pool, int cls)
{
    if (!pool->free[cls] && !tp_pool_refill(pool, cls))
        return nullptr;
    auto* block = static_cast<tp_pool_free_block*>(pool->free[cls]);
    const size_t size = kTpPoolSizes[cls];
    TP_UNPOISON(block, size);
    pool->free[cls] = block->next;
    std::memset(static_cast<void*>(block), 0, size);
    return block;
}

inline void tp_pool_give(tp_pool* pool, int cls, void* block)
{
    auto* node = static_cast<tp_pool_free_block*>(block);
    node->next = static_cast<tp_pool_free_block*>(pool->free[cls]);
    pool->free[cls] = node;
    TP_POISON(block, kTpPoolSizes[cls]);
}

} // namespace tinypy
