#include "script/vm/private/TpMemory.h"

#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpEntry.h"
#include "script/vm/private/TpInterrupt.h"
#include "script/vm/private/TpLayout.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMethodCalls.h"
#include "script/vm/private/TpSiteCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <utility>

namespace tinypy {

namespace {

// A cycle lasts at least this many new blocks, and at least twice as many as survived the last sweep: a full
// collection costs time in proportion to the live blocks, so a big heap is not traced again after every few
// thousand allocations, and a heap that keeps growing (a long list being filled) triples from one full
// collection to the next instead of doubling, which spares it about half of its tracing and sweeping. New
// blocks are counted with their arrays and texts (tp_gc_count_bytes): a new dict with eight slots counts as
// eight; survivors are counted as blocks, since tracing and sweeping cost time per block.
constexpr int32_t kTicksPerCycle = 4096;
constexpr int64_t kTicksPerSurvivor = 2;

// Values greyed while tracing one cycle, per new block the next cycle waits for: tracing a few big containers
// is paid for by as many allocations as it takes.
constexpr int64_t kTraceWorkPerTick = 16;

// How many blocks ahead of the one it looks at the sweep asks for a block's head.
constexpr int32_t kSweepAhead = 8;

// Asks for the memory the sweep reads of a block: its reach, and for a dict the fields that freeing it reads
// (they follow reach, but may begin the next cache line).
void PrefetchHead(const tp_obj& v)
{
    __builtin_prefetch(v.block, 1);
    if (v.type == TP_DICT)
        __builtin_prefetch(reinterpret_cast<const char*>(v.block) + offsetof(tp_dict_block, values), 1);
}

int64_t CycleLength(const tp_machine* tp)
{
    int64_t cycle = kTicksPerCycle;
    if (tp->survivors * kTicksPerSurvivor > cycle) cycle = tp->survivors * kTicksPerSurvivor;
    if (tp->last_trace_work / kTraceWorkPerTick > cycle) cycle = tp->last_trace_work / kTraceWorkPerTick;
    return cycle;
}

bool AllocationRefused(tp_machine* tp, size_t size)
{
    if (size > TP_MAX_ALLOC) return true;
    if (tp && tp->fail_alloc_in > 0 && --tp->fail_alloc_in == 0) return true;
    return false;
}

[[noreturn]] void OutOfMemory(tp_machine* tp)
{
    if (tp) tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    tp_fatal(nullptr, "tinypy: out of memory");
}

void GreyAll(tp_machine* tp, const tp_obj* values, int32_t n)
{
    for (int32_t i = 0; i < n; i++) tp_grey_value(tp, values[i]);
}

// The start of a cycle: everything a script or a native caller can still reach is greyed.
void VisitRoots(tp_machine* tp)
{
    tp_follow_children(tp, tp->root);
    GreyAll(tp, tp->native_roots->items, tp->native_roots->len);
    tp_grey_value(tp, tp->params);
    tp_grey_value(tp, tp->exception);
    GreyAll(tp, tp->last_results, TP_FRAMES + 1);
    // A frame's globals and code are in the registers (the root's registers list).
    for (int32_t i = 1; i <= tp->cur && i < TP_FRAMES; i++) {
        const tp_frame_record& f = tp->frames[i];
        if (f.noted & TP_NOTED_FILE) tp_grey_value(tp, f.fname);
        if (f.noted & TP_NOTED_NAME) tp_grey_value(tp, f.name);
        if (f.instance) tp_grey_value(tp, tp_value(TP_DICT, TP_DICT_OBJECT, f.instance, nullptr));
    }
}

// Returning frames leave their registers as they are (TpFrame.h); at the start of a cycle what lies above the
// running frames is set to none, so that nothing lives on through a frame that returned. The frame on top
// keeps every register it may use (its register count may not be set yet).
void DropLeftRegisters(tp_machine* tp)
{
    tp_obj* top = tp->reg_base;
    int32_t high = 0;
    if (tp->cur > 0) {
        const tp_frame_record& f = tp->frames[tp->cur];
        top = f.regs + 256;
        high = static_cast<int32_t>(f.regs - 2 - tp->reg_base) + TP_FRAME_ROOM;
    }
    const int32_t from = static_cast<int32_t>(top - tp->reg_base);
    if (from < tp->reg_high) tp_clear_values(top, tp->reg_high - from);
    tp->reg_high = high > from ? high : from;
}

void FreeGcList(tp_list_block* list)
{
    std::free(list->items);
    std::free(list);
}

// Blocks of several megabytes (long lists made at once, as by "range", or grown) are usually filled right
// after: asking for huge pages saves hundreds of page faults per megabyte where the system gives them on
// request. Only a hint: nothing changes where it does not.
void AdviseHugePages(void* block, size_t size)
{
#if defined(MADV_HUGEPAGE)
    constexpr size_t kLarge = size_t(4) << 20;
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    if (size < kLarge) return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace

void* tp_malloc(tp_machine* tp, size_t size)
{
    void* p = AllocationRefused(tp, size) ? nullptr : std::calloc(1, size ? size : 1);
    if (!p) OutOfMemory(tp);
    AdviseHugePages(p, size);
    return p;
}

void* tp_realloc(tp_machine* tp, void* ptr, size_t size)
{
    void* p = AllocationRefused(tp, size) ? nullptr : std::realloc(ptr, size ? size : 1);
    if (!p) OutOfMemory(tp);
    AdviseHugePages(p, size);
    return p;
}

void tp_free(tp_machine*, void* ptr)
{
    std::free(ptr);
}

namespace {

constexpr size_t kHugeBlock = size_t(4) << 20;

// The length of a big block's mapping: whole pages, and whole huge pages for a block of kHugeBlock or more.
// The system places an anonymous mapping whose length is a multiple of a huge page on a huge page's
// boundary (when made or moved to grow), so that every part of it can be a huge page; a mapping of any
// other length starts anywhere, and the huge pages it can hold are one fewer at each end (a dict of 200,000
// entries then still took some thousand page faults). The unused tail of the last huge page is never
// touched by the block, only by the system's zeroing of that page.
size_t PageRound(size_t size)
{
    constexpr size_t kPage = 4096;
    constexpr size_t kHuge = size_t(2) << 20;
    if (size >= kHugeBlock) return (size + kHuge - 1) & ~(kHuge - 1);
    return (size + kPage - 1) & ~(kPage - 1);
}

// The hint for the whole of a big block's mapping: advising a part would split the mapping in two, which
// the system then refuses to grow.
void AdviseBigBlock(void* block, size_t size)
{
#if defined(MADV_HUGEPAGE)
    if (size >= kHugeBlock) madvise(block, PageRound(size), MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace

bool tp_is_big_block(size_t size)
{
    return size > tp_pool_size(TP_POOL_CLASSES - 1);
}

void* tp_grow_big_block(tp_machine* tp, void* block, size_t size, size_t newSize)
{
    if (AllocationRefused(tp, newSize)) OutOfMemory(tp);
    void* p = mremap(block, PageRound(size), PageRound(newSize), MREMAP_MAYMOVE);
    if (p == MAP_FAILED) OutOfMemory(tp);
    AdviseBigBlock(p, newSize);
    return p;
}

void* tp_alloc_block_slow(tp_machine* tp, size_t size, bool zeroed)
{
    const int cls = tp_pool_class(size);
    if (cls < 0 && tp_is_big_block(size)) {
        // Pages of their own, zero-filled by the system: growing them later moves no bytes (tp_grow_big_block)
        // and freeing them gives them back at once.
        if (AllocationRefused(tp, size)) OutOfMemory(tp);
        void* p = mmap(nullptr, PageRound(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) OutOfMemory(tp);
        AdviseBigBlock(p, size);
        return p;
    }
    if (cls < 0) return tp_malloc(tp, size);
    if (AllocationRefused(tp, size)) OutOfMemory(tp);
    void* block = tp_pool_take(&tp->pool, cls, zeroed ? size : 0);
    if (!block) OutOfMemory(tp);
    return block;
}

size_t tp_block_size(const tp_obj& v)
{
    switch (v.type) {
    case TP_STRING:
        if (const int32_t room = v.sblock->room_log2()) return size_t(1) << room;
        return sizeof(tp_string_block) + static_cast<size_t>(v.sblock->len) + 1;
    case TP_LIST: return sizeof(tp_list_block);
    case TP_DICT: return tp_dict_block_size(v.dict);
    case TP_FNC: return sizeof(tp_func_block);
    case TP_DATA: return sizeof(tp_data_block);
    default: return 0;
    }
}

void tp_free_big_block(void* block, size_t size)
{
    munmap(block, PageRound(size));
}

void tp_fail_allocation_after(tp_machine* tp, int n)
{
    tp->fail_alloc_in = n;
}

void tp_gc_list_grow(tp_list_block* list)
{
    const int32_t cap = list->cap ? list->cap * 2 : 1;
    void* items = std::realloc(list->items, sizeof(tp_obj) * static_cast<size_t>(cap));
    if (!items) tp_fatal(nullptr, "tinypy: out of memory in the collector");
    list->items = static_cast<tp_obj*>(items);
    list->cap = cap;
}

void tp_grey_block(tp_machine* tp, const tp_obj& v)
{
    auto* head = static_cast<tp_block_head*>(v.block);
    head->reach = (head->reach & ~TP_REACHED) | tp->reached_mark;
    switch (v.type) {
    case TP_FNC:
        if (v.flags & TP_FNC_WAITING_NATIVE) {
            // A list method in waiting: its block is the list.
            tp_gc_list_append(tp->grey, tp_list_method_waiting_self(v));
            break;
        }
        // Three children: greyed at once, which spares the function a trip through the grey list (most
        // functions reached this way are bound methods made a moment ago). A function bound to a function
        // waits in the grey list, so a long chain of them cannot nest this call deeply.
        if (v.func->self.type != TP_FNC) {
            tp_follow_children(tp, v);
            break;
        }
        tp_gc_list_append(tp->grey, v);
        break;
    case TP_LIST:
    case TP_DICT: tp_gc_list_append(tp->grey, v); break;
    default: break;  // no children to visit
    }
}

void tp_follow_children(tp_machine* tp, const tp_obj& v)
{
    switch (v.type) {
    case TP_LIST: {
        tp_list_block* list = v.list;
        if (!list->holds_blocks) break;  // nothing in it to reach
        int32_t n = list->len;
        if (list == tp->regs_list.list) {
            // Registers are written directly, never through the list functions: always traced. Those above
            // the highest frame ever pushed were never written: all none.
            if (n > tp->reg_high) n = tp->reg_high;
            for (int32_t i = 0; i < n; i++) {
                const tp_obj& v = list->items[i];
                tp_grey_value(tp, v);
                if (v.type == TP_FNC && (v.flags & TP_FNC_WAITING) && !(v.flags & TP_FNC_WAITING_NATIVE))
                    tp_grey_value(tp, tp_method_waiting_self(v));  // the object beside a method in waiting
            }
            tp->trace_work += n;
            break;
        }
        bool blocks = false;
        for (int32_t i = 0; i < n; i++) {
            const tp_obj& item = list->items[i];
            if (tp_refers_to_block(item)) {
                blocks = true;
                tp_grey_value(tp, item);
            }
        }
        // A list found without blocks (numbers, say) is skipped from now on, until a block is stored into it.
        list->holds_blocks = blocks;
        tp->trace_work += n;
        break;
    }
    case TP_DICT: {
        tp_dict_block* d = v.dict;
        if (d->layout) {
            for (int32_t i = 0; i < d->len; i++) tp_grey_value(tp, d->values[i]);
            if (d->len > 0) {
                while (d->layout->slots[d->cursor & d->mask].index < 0) d->cursor = (d->cursor - 1) & d->mask;
            }
            tp_grey_value(tp, d->meta);
            tp->trace_work += d->len;
            break;
        }
        if (!(d->reach & TP_DICT_NO_BLOCKS)) {
            // The entries of deleted keys hold none.
            bool blocks = false;
            for (int32_t i = 0; i < d->filled; i++) {
                const tp_dict_entry& entry = d->entries[i];
                if (tp_refers_to_block(entry.key) | tp_refers_to_block(entry.val)) {
                    blocks = true;
                    tp_grey_value(tp, entry.key);
                    tp_grey_value(tp, entry.val);
                }
            }
            // A dict found without blocks (numbers for numbers, say) is skipped from now on, until a block is
            // written into it.
            if (!blocks) d->reach |= TP_DICT_NO_BLOCKS;
            tp->trace_work += d->filled;
        }
        // The cursor ends where one walk around the live slots with it would leave it: on its own slot when
        // that is live, otherwise on the last live slot before it. The next iteration step is unchanged.
        if (d->len > 0) {
            while (d->slots[d->cursor & d->mask].state < TP_SLOT_LIVE) d->cursor = (d->cursor - 1) & d->mask;
        }
        tp_grey_value(tp, d->meta);
        break;
    }
    case TP_FNC:
        tp_grey_value(tp, v.func->self);
        tp_grey_value(tp, v.func->globals);
        tp_grey_value(tp, v.func->code);
        break;
    default: break;
    }
}

void _tp_gcinc(tp_machine* tp)
{
    if (tp->grey->len == 0) return;
    tp_obj v = tp->grey->items[--tp->grey->len];
    tp_follow_children(tp, v);
}

void tp_gc_tick_slow(tp_machine* tp)
{
    if (tp->sweeping) return;
    if (tp->gc_stress) {
        tp_gc_full(tp);
        return;
    }
    if (tp->ticks < INT32_MAX) tp->ticks++;
    tp->made++;
    if (tp->gc_paused) return;
    // The cycle's length is known from the last sweep (before the first one it is computed).
    const int64_t cycle = tp->cycle_ticks > 0 ? tp->cycle_ticks : CycleLength(tp);
    if (tp->ticks < cycle || tp->grey->len) {
        tp_list_block* grey = tp->grey;
        for (int step = 0; step < 2 && grey->len; step++) {
            const tp_obj v = grey->items[--grey->len];
            tp_follow_children(tp, v);
        }
    }
    if (tp->ticks >= cycle && tp->grey->len == 0) {
        tp->ticks = 0;
        tp_gc_full(tp);
    }
}

void tp_gc_sweep(tp_machine* tp)
{
    tp->sweeping = true;
    // The unreached blocks are freed; the reached ones stay on the list, in order. Only the blocks the last
    // sweep kept are looked at: those made since were marked when made (tp_track) and are kept without a look,
    // since most of them are short-lived and reading their heads here would bring each one into the cache once
    // more before the sweep that frees it. (A release callback that makes a block appends it after them: the
    // list's length is read afresh each time.)
    tp_list_block* blocks = tp->blocks;
    const int32_t old = tp->kept_blocks < blocks->len ? tp->kept_blocks : blocks->len;
    int32_t kept = 0;
    for (int32_t i = 0; i < old; i++) {
        // The heads lie all over the heap and most are no longer in the cache: asking for the one a few
        // places ahead lets their misses overlap instead of each one stalling the walk in turn.
        if (i + kSweepAhead < old) PrefetchHead(blocks->items[i + kSweepAhead]);
        const tp_obj v = blocks->items[i];
        auto* head = static_cast<tp_block_head*>(v.block);
        if (tp_is_reached(tp, head->reach)) {
            blocks->items[kept++] = v;
        } else if (v.type == TP_STRING && !(head->reach & (TP_HAS_METHOD_CALLS | TP_HAS_ENTRIES | TP_HAS_SITES))) {
            // Most of what is freed: a string no table of code refers to. Its block goes straight back.
            tp_free_block(tp, v.block, tp_block_size(v));
        } else {
            tp_delete(tp, v);
        }
    }
    // The blocks made since move down over the freed ones' places; where none was freed they stay where they are
    // (a heap that only grows), and the list is not read through once more.
    if (kept == old) {
        kept = blocks->len;
    } else {
        for (int32_t i = old; i < blocks->len; i++) blocks->items[kept++] = blocks->items[i];
    }
    blocks->len = kept;
    tp->kept_blocks = kept;
    // What was reached this cycle counts as not yet reached in the next one: no mark is written.
    tp->reached_mark ^= TP_REACHED;
    // Every block made during the cycle survives it (it was greyed when made): only the older ones that
    // survived measure the live heap.
    tp->survivors = kept > tp->made ? kept - tp->made : 0;
    tp->made = 0;
    tp->last_trace_work = tp->trace_work;
    tp->trace_work = 0;
    const int64_t cycle = CycleLength(tp);
    tp->cycle_ticks = cycle < INT32_MAX ? static_cast<int32_t>(cycle) : INT32_MAX;
    tp->sweeping = false;
}

void tp_gc_full(tp_machine* tp)
{
    while (tp->grey->len) _tp_gcinc(tp);
    tp_gc_sweep(tp);
    DropLeftRegisters(tp);
    VisitRoots(tp);
    tp->gc_full_count++;
}

void tp_delete(tp_machine* tp, const tp_obj& v)
{
    switch (v.type) {
    case TP_LIST:
        _tp_list_free_items(tp, v.list);
        tp_free_block(tp, v.block, sizeof(tp_list_block));
        break;
    case TP_DICT:
        if ((v.dict->reach & TP_SITE_CLASS) && !tp->ending) tp_sites_forget_metas(tp);
        if (v.dict->layout) {
            // An instance that keeps a layout has values, no table (most of the dicts freed); values in its own
            // block go with it.
            if (v.dict->values != tp_dict_inline_values(v.dict)) _tp_dict_free_values(tp, v.dict);
        } else {
            tp_free_dict_slots(tp, v.dict->slots, v.dict->cap);
            tp_free_dict_entries(tp, v.dict->entries, v.dict->entry_room);
        }
        tp_free_block(tp, v.block, tp_dict_block_size(v.dict));
        break;
    case TP_DATA:
        if (v.dblock->release) v.dblock->release(tp, v);
        tp_free_block(tp, v.block, sizeof(tp_data_block));
        break;
    case TP_STRING:
        if (v.sblock->reach & TP_HAS_METHOD_CALLS) tp_method_calls_forget(tp, v.block);
        if (v.sblock->reach & TP_HAS_ENTRIES) tp_entry_forget(tp, v.block);
        // A machine that is ending runs no more code: its sites need not forget (nor be touched at all).
        if ((v.sblock->reach & TP_HAS_SITES) && !tp->ending) tp_sites_forget_code(tp);
        tp_free_block(tp, v.block, tp_block_size(v));
        break;
    case TP_FNC: tp_free_block(tp, v.block, sizeof(tp_func_block)); break;
    default: tp_raise(tp, "(tp_delete) TypeError: ?");
    }
}

void tp_deinit(tp_machine* tp)
{
    tp_unregister_machine(tp);
    tp->ending = true;
    tp->gc_stress = false;
    tp->root.list->len = 0;
    tp->native_roots->len = 0;
    tp->params = tp_None;
    tp->exception = tp_None;
    for (tp_obj& v : tp->last_results) v = tp_None;
    tp->cur = 0;
    // The first collection frees what was already unreached and unmarks the rest; the second frees
    // the rest, so every release callback has run.
    tp_gc_full(tp);
    tp_gc_full(tp);
    _tp_list_free_items(tp, tp->root.list);
    std::free(tp->root.list);
    FreeGcList(tp->blocks);
    FreeGcList(tp->grey);
    FreeGcList(tp->native_roots);
    tp_method_calls_clear(tp);
    tp_entry_clear(tp);
    tp_layout_free_all(tp);
    tp_pool_release(&tp->pool);
    munmap(tp, sizeof(tp_machine));
}

TpCollectorPause::TpCollectorPause(tp_machine* tp) : mTp(tp)
{
    if (mTp->gc_paused++ == 0) mTp->ticks_before_pause = mTp->ticks;
}

TpCollectorPause::~TpCollectorPause()
{
    if (--mTp->gc_paused > 0) return;
    // What was greyed meanwhile is traced now, as the steps the pause held back would have been.
    while (mTp->grey->len) _tp_gcinc(mTp);
    if (mTp->ticks > mTp->ticks_before_pause) mTp->ticks = mTp->ticks_before_pause;
}

TpRootGuard::TpRootGuard(tp_machine* tp, const tp_obj& v) : mTp(tp), mIndex(tp->native_roots->len)
{
    tp_gc_list_append(tp->native_roots, v);
    tp_grey_value(tp, v);
}

TpRootGuard::~TpRootGuard()
{
    mTp->native_roots->len = mIndex;
}

void TpRootGuard::Set(const tp_obj& v)
{
    mTp->native_roots->items[mIndex] = v;
    tp_grey_value(mTp, v);
}

}  // namespace tinypy
