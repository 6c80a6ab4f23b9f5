#pragma once
// Mix-in that makes a class take its objects from a pool of its own: `new` takes a block, `delete`
// gives it back. A derived class that adds data inherits these operators; its larger objects do not
// match the block size and come from the general heap (the pool sends them there and back).

#include "core/CPool.h"

#include <cstddef>
#include <new>

namespace Sexy {

template <class Derived, uint16_t BlocksPerSlab>
class Pooled {
public:
    static CPool& GetPool() { return StaticPool<Derived>(BlocksPerSlab, sizeof(Derived)); }

    static void* operator new(std::size_t size)
    {
        if (void* block = GetPool().Alloc(size)) return block;
        throw std::bad_alloc();
    }
    // The sized form: a block of the pool's size goes back to the pool without a search of its slabs
    // (and to the thread's cache while one lives), a larger object of a derived class to the heap.
    static void operator delete(void* block, std::size_t size) { GetPool().Free(block, size); }

    // Placement forms stay available for code that builds objects in storage of its own.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

}  // namespace Sexy
