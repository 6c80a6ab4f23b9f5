#include "platform/system/MemoryTuning.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The C library's allocator itself: the heap tuned here is its heap (under a sanitizer, malloc is the
// sanitizer's, whose memory lies elsewhere).
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);

namespace plat {

namespace {

// What the heap grows by at a time: more than a level's growth. Untouched, it costs no memory.
constexpr size_t kHeapReserve = size_t(256) << 20;
// A free top under this is grown by the reserve before it is marked (a trim after a level closed gives
// the top back).
constexpr size_t kLeastFreeTop = size_t(48) << 20;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// The program's break heap as the kernel maps it (one mapping or several, once parts of it are marked);
// false when there is none.
bool FindHeap(uintptr_t& from, uintptr_t& to)
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (!std::strstr(line, "[heap]") || std::sscanf(line, "%lx-%lx", &start, &end) != 2) continue;
        from = found ? std::min<uintptr_t>(from, start) : start;
        to = found ? std::max<uintptr_t>(to, end) : end;
        found = true;
    }
    std::fclose(maps);
    return found;
}

}  // namespace

void MemoryTuning::apply()
{
    static bool applied = false;
    if (applied) return;
    applied = true;
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_ARENA_MAX, 1);
    // Each growth of the heap takes the reserve with it: the break moves once, and the growth is one
    // mapping. The top is given back only beyond it.
    mallopt(M_TOP_PAD, static_cast<int>(kHeapReserve));
}

void MemoryTuning::preferHugePages()
{
#if defined(MADV_HUGEPAGE)
    // A block larger than the free top (and under the size that gets a mapping of its own) makes the
    // allocator grow the heap by the block and the reserve; freed at once, it leaves the growth free.
    if (mallinfo2().keepcost < kLeastFreeTop) __libc_free(__libc_malloc(kLeastFreeTop));
    uintptr_t heapFrom = 0;
    uintptr_t heapTo = 0;
    if (!FindHeap(heapFrom, heapTo)) return;
    // The main arena's top ends at the break; what it holds free is its keep cost.
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    const size_t top = mallinfo2().keepcost;
    if (end != heapTo || top > end - heapFrom) return;
    const Range range = hugePageRange(end - top, heapFrom, heapTo);
    if (range.to > range.from) madvise(reinterpret_cast<void*>(range.from), range.to - range.from, MADV_HUGEPAGE);
#endif
}

MemoryTuning::Range MemoryTuning::hugePageRange(uintptr_t topFrom, uintptr_t heapFrom, uintptr_t heapTo)
{
    if (heapTo <= heapFrom || topFrom < heapFrom || topFrom >= heapTo) return Range{};
    const Range range{(topFrom + kHugePage - 1) & ~(kHugePage - 1), heapTo & ~(kHugePage - 1)};
    return range.to > range.from ? range : Range{};
}

}  // namespace plat
