#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Per-machine pools for the memory a script machine takes and gives back all the time. Small classes (16
// bytes apart up to 160, which takes an instance with room for two values in its own block, and the two sizes
// of a small dict's entries, 4 and 8 of them) are carved from 64 KiB slabs, in the order they are first
// needed; a block given back goes to its class's free list. Large classes (powers of two from 256 bytes to 1
// MiB: item arrays, slot arrays, long texts) are
// single allocations kept for reuse when given back, up to a bound: the collector frees in bursts, and
// handing such bursts to the system allocator makes it return the heap's top to the system and fault the
// pages in again moments later. Everything goes back to the system when the machine is destroyed. A free
// pooled block is poisoned for the address sanitizer, so a use after free is still caught.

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

constexpr int TP_POOL_SMALL = 12;  // slab classes
constexpr int TP_POOL_LARGE = 13;  // 256 bytes .. 1 MiB
constexpr int TP_POOL_CLASSES = TP_POOL_SMALL + TP_POOL_LARGE;
constexpr size_t TP_POOL_KEPT = size_t(32) << 20;  // bytes of free large blocks kept at most

struct tp_pool {
    void* free[TP_POOL_CLASSES];  // free blocks of each class, chained through their first word
    void* slabs;                  // the slabs, chained through their first word
    size_t kept;                  // bytes in the free lists of the large classes
    // The part of the newest slab not yet handed out. Blocks of every small class are carved from it one at a
    // time, so pages are touched only as far as blocks are used: a short script touches a few pages, not a
    // slab of sixteen for each class it uses.
    char* fresh;
    char* fresh_end;
};

// The block size of a class.
inline size_t tp_pool_size(int cls)
{
    constexpr size_t kSmall[TP_POOL_SMALL] = {16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 192, 384};
    return cls < TP_POOL_SMALL ? kSmall[cls] : size_t(256) << (cls - TP_POOL_SMALL);
}

// The class serving blocks of this size, or -1 for sizes the general allocator serves.
inline int tp_pool_class(size_t size)
{
    if (size - 1 < 160) return static_cast<int>((size - 1) >> 4);
    if (size == 192) return 10;
    if (size == 384) return 11;
    if (size == 0 || size > (size_t(1) << 20)) return -1;
    // The smallest power of two from 256 on that holds size.
    int cls = TP_POOL_SMALL;
    for (size_t room = 256; room < size; room <<= 1) cls++;
    return cls;
}

// A block of a small class whose free list is empty, carved from the newest slab or a new one (the first
// `zeroed` bytes zero), or null when no memory is left.
void* tp_pool_carve(tp_pool* pool, int cls, size_t zeroed);
// A new large block from the system, zero-filled when asked (an array its user fills is not), or null.
void* tp_pool_new_large(int cls, bool zeroed);
// A large block the pool does not keep goes back to the system.
void tp_pool_drop_large(void* block);
// Returns every slab and every kept block to the system.
void tp_pool_release(tp_pool* pool);

struct tp_pool_free_block {
    tp_pool_free_block* next;
};

// A block of a small class carved from what is left of the newest slab, or null when too little is left: the
// way every new block of a growing heap takes, in line.
inline void* tp_pool_carve_fresh(tp_pool* pool, int cls)
{
    const size_t size = tp_pool_size(cls);
    if (static_cast<size_t>(pool->fresh_end - pool->fresh) < size) return nullptr;
    char* block = pool->fresh;
    pool->fresh = block + size;
    TP_UNPOISON(block, size);
    return block;
}

// A block of the class whose first `zeroed` bytes are zero, or null when no memory is left.
inline void* tp_pool_take(tp_pool* pool, int cls, size_t zeroed)
{
    if (!pool->free[cls]) {
        if (cls >= TP_POOL_SMALL) return tp_pool_new_large(cls, zeroed > 0);
        return tp_pool_carve(pool, cls, zeroed);
    }
    auto* block = static_cast<tp_pool_free_block*>(pool->free[cls]);
    const size_t size = tp_pool_size(cls);
    TP_UNPOISON(block, size);
    pool->free[cls] = block->next;
    // The block taken was most likely out of the cache (the sweep that freed it was a while ago), and so is
    // the next one: asked for now, it is there when the next block of the class is wanted.
    __builtin_prefetch(block->next, 1);
    if (cls >= TP_POOL_SMALL) pool->kept -= size;
    std::memset(static_cast<void*>(block), 0, zeroed);
    return block;
}

inline void tp_pool_give(tp_pool* pool, int cls, void* block)
{
    const size_t size = tp_pool_size(cls);
    if (cls >= TP_POOL_SMALL) {
        if (pool->kept + size > TP_POOL_KEPT) {
            tp_pool_drop_large(block);
            return;
        }
        pool->kept += size;
    }
    auto* node = static_cast<tp_pool_free_block*>(block);
    node->next = static_cast<tp_pool_free_block*>(pool->free[cls]);
    pool->free[cls] = node;
    TP_POISON(block, size);
}

}  // namespace tinypy
