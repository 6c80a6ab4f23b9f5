#pragma once
// How the process's allocator is set up for the game.
//
// - Large blocks stay in the process rather than going back to the kernel and being faulted in again: every
//   frame hands the graphics driver megabytes of vertices, which it copies into upload buffers that come and
//   go with the frame.
// - Every thread allocates from one arena, so that memory one thread frees (the main menu's pictures, a
//   closed level's textures) is what another thread's allocations take next (a level's texture storage made
//   on the storage thread, its pictures decoded ahead), rather than each thread faulting in fresh memory of
//   its own.
// - The heap grows by a large reserve at a time, and before a level opens the reserve's free part is marked
//   for transparent huge pages (where the system offers them on request): a level's textures and pictures
//   are tens of megabytes of fresh memory, and each 4 KiB page faulted in one at a time costs the thread
//   that touches it far more than clearing it does (on a virtual machine most of all). The memory touched
//   before (the main menu's) keeps its small pages, so the menu's footprint does not grow.

#include <cstdint>

namespace plat {

class MemoryTuning {
public:
    // Called first thing in main, before any thread starts (a thread that allocated before it keeps an arena
    // of its own), and by whatever opens the window; only the first call does anything.
    static void apply();
    // Marks the heap's free top for huge pages, once a level's open is likely (the level choice opens); a
    // top too small for a level (given back after the last level closed, or taken since) is grown by the
    // reserve first.
    static void preferHugePages();

    struct Range {
        uintptr_t from = 0;
        uintptr_t to = 0;
        bool operator==(const Range& other) const { return from == other.from && to == other.to; }
    };
    // The part of the heap [heapFrom, heapTo) to mark when its free top starts at `topFrom`: the whole huge
    // pages from there to the heap's end. Empty when the top is not inside the heap (the allocator's top is
    // elsewhere: another allocator took over, or the heap is not where the break is).
    static Range hugePageRange(uintptr_t topFrom, uintptr_t heapFrom, uintptr_t heapTo);
};

}  // namespace plat
