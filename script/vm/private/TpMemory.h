#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Memory of a script machine: zero-filling allocation that raises a script MemoryError instead of failing
// silently, and the incremental tri-colour collector that frees every collected block. There is no reference
// counting; native objects wrapped in data values learn of their wrapper's death through the data block's
// release callback.

#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpPool.h"
#include "script/vm/private/TpValue.h"

#include <cstddef>
#include <cstring>

namespace tinypy {

// Single allocations above this size are refused with a MemoryError (a script asking for "a" * 2e9 must fail
// cleanly, not exhaust the machine).
constexpr size_t TP_MAX_ALLOC = size_t(1) << 30;

// Zero-filled memory; raises "(tp_malloc) MemoryError: out of memory" when it cannot be had.
void* tp_malloc(tp_machine* tp, size_t size);
// Grows or shrinks memory from tp_malloc; the added part is not zeroed. Raises as tp_malloc.
void* tp_realloc(tp_machine* tp, void* ptr, size_t size);
void tp_free(tp_machine* tp, void* ptr);
// The way of tp_alloc_block and tp_alloc_array when their pool has no block at hand, the pools do not serve
// the size, or a test failure is armed; zero-filled when asked. Raises as tp_malloc.
void* tp_alloc_block_slow(tp_machine* tp, size_t size, bool zeroed);
// Zero-filled memory for a collected block, from the machine's pools for the sizes they serve. Raises as
// tp_malloc.
inline void* tp_alloc_block(tp_machine* tp, size_t size)
{
    const int cls = tp_pool_class(size);
    if (cls >= 0 && tp->fail_alloc_in <= 0) {
        // The common cases: a pooled size with a free block at hand, or a small one carved from the newest slab,
        // and no test failure armed.
        if (tp->pool.free[cls]) return tp_pool_take(&tp->pool, cls, size);
        if (cls < TP_POOL_SMALL) {
            if (void* block = tp_pool_carve_fresh(&tp->pool, cls)) return std::memset(block, 0, size);
        }
    }
    return tp_alloc_block_slow(tp, size, true);
}
// Pacing by bytes as well as by blocks: memory of size bytes beside a block's head (a text, an item array,
// a slot array) counts as size / 64 more new blocks, so that short-lived dicts and lists, whose arrays are
// most of their memory, are reclaimed after as many bytes as small blocks are.
constexpr int TP_TICK_BYTES_LOG2 = 6;
inline void tp_gc_count_bytes(tp_machine* tp, size_t size)
{
    const size_t units = size >> TP_TICK_BYTES_LOG2;
    tp->ticks = units < size_t(INT32_MAX - tp->ticks) ? tp->ticks + static_cast<int32_t>(units) : INT32_MAX;
}
// The same memory not zero-filled, for blocks whose maker writes every byte that is read (a string's head
// and text written at once). Not counted for the collector's pacing.
inline void* tp_alloc_block_unzeroed(tp_machine* tp, size_t size)
{
    const int cls = tp_pool_class(size);
    if (cls >= 0 && tp->fail_alloc_in <= 0) {
        if (tp->pool.free[cls]) return tp_pool_take(&tp->pool, cls, 0);
        if (cls < TP_POOL_SMALL) {
            if (void* block = tp_pool_carve_fresh(&tp->pool, cls)) return block;
        }
    }
    return tp_alloc_block_slow(tp, size, false);
}
// The same memory not zero-filled, for arrays whose users write what they read (list items, dict slots).
// Counted for the collector's pacing.
inline void* tp_alloc_array(tp_machine* tp, size_t size)
{
    tp_gc_count_bytes(tp, size);
    return tp_alloc_block_unzeroed(tp, size);
}
// Blocks beyond the pools' largest size are pages of their own (always zero-filled).
bool tp_is_big_block(size_t size);
// Grows such a block from size to newSize bytes (also big) without copying its bytes; it may move. Raises as
// tp_malloc, leaving the block as it was.
void* tp_grow_big_block(tp_machine* tp, void* block, size_t size, size_t newSize);
void tp_free_big_block(void* block, size_t size);
// Returns memory from tp_alloc_block or tp_alloc_array (size as it was asked for).
inline void tp_free_block(tp_machine* tp, void* block, size_t size)
{
    const int cls = tp_pool_class(size);
    if (cls >= 0)
        tp_pool_give(&tp->pool, cls, block);
    else if (tp_is_big_block(size))
        tp_free_big_block(block, size);
    else
        tp_free(tp, block);
}
// The size a value's block was allocated with.
size_t tp_block_size(const tp_obj& v);

// Tests: make the n-th allocation from now fail (1 = the next one); 0 switches failures off.
void tp_fail_allocation_after(tp_machine* tp, int n);

// Lists without greying, for the collector's own lists and the native roots (they are not script values).
void tp_gc_list_grow(tp_list_block* list);
inline void tp_gc_list_append(tp_list_block* list, const tp_obj& v)
{
    if (list->len >= list->cap) tp_gc_list_grow(list);
    list->items[list->len++] = v;
}

// Records a value as reached (the write barrier every store of a value into a container goes through).
void tp_grey_block(tp_machine* tp, const tp_obj& v);
// Inlined everywhere: the check runs at every store and read of a value, and a call for it costs as much as
// the rest of a short instruction.
__attribute__((always_inline)) inline void tp_grey_value(tp_machine* tp, const tp_obj& v)
{
    if (tp_refers_to_block(v) && !tp_is_reached(tp, static_cast<tp_block_head*>(v.block)->reach)) tp_grey_block(tp, v);
}
// Greys what a list, dict or function holds.
void tp_follow_children(tp_machine* tp, const tp_obj& v);
// One incremental step: visits the children of one grey value.
void _tp_gcinc(tp_machine* tp);
// Pacing, called once per new block: two incremental steps, and a full collection once the cycle has lasted
// long enough and nothing is left grey.
void tp_gc_tick_slow(tp_machine* tp);
inline void tp_gc_tick(tp_machine* tp)
{
    // With nothing grey and the cycle not yet long enough, a tick only counts.
    if (tp->ticks + 1 < tp->cycle_ticks && tp->grey->len == 0 && !tp->gc_stress && !tp->sweeping) {
        tp->ticks++;
        tp->made++;
        return;
    }
    tp_gc_tick_slow(tp);
}
// Frees the blocks left unreached and starts the next cycle's lists.
void tp_gc_sweep(tp_machine* tp);
// Frees one block (a data block's release callback runs first).
void tp_delete(tp_machine* tp, const tp_obj& v);

// Tracks a new block: pacing first, then the block joins the collector's list of blocks and is greyed so
// that it survives the current cycle (the sweep counts on every block made during the cycle being marked).
// Greyed whatever its mark bit says: a new block's bit is whatever its maker left there, which may be the
// value that means reached this cycle.
inline void tp_track(tp_machine* tp, const tp_obj& v)
{
    tp_gc_tick(tp);
    tp_gc_list_append(tp->blocks, v);
    if (tp_refers_to_block(v)) tp_grey_block(tp, v);
}

// Tracks a new block that holds no value yet, as tp_track does, but marked at once instead of greyed: with
// nothing in it there is nothing to visit, so it needs no trip through the grey list (which would make the
// next allocation's tick take the slow way to visit it). Only for blocks that are filled through stores that
// grey what they store (the write barrier); the maker greys anything it writes into the block itself.
inline void tp_track_empty(tp_machine* tp, const tp_obj& v)
{
    tp_gc_tick(tp);
    tp_gc_list_append(tp->blocks, v);
    auto* head = static_cast<tp_block_head*>(v.block);
    head->reach = (head->reach & ~TP_REACHED) | tp->reached_mark;
}

}  // namespace tinypy
