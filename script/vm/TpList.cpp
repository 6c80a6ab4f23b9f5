#include "script/vm/private/TpList.h"

#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpOperators.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace tinypy {

namespace {

tp_obj ListValue(tp_list_block* block)
{
    return tp_value(TP_LIST, 0, block, nullptr);
}

// Item arrays come from the machine's pools.
tp_obj* AllocItems(tp_machine* tp, int32_t n)
{
    // Not zero-filled: items are written before the length covers them.
    return static_cast<tp_obj*>(tp_alloc_array(tp, sizeof(tp_obj) * static_cast<size_t>(n)));
}

void FreeItems(tp_machine* tp, tp_obj* allocation, int32_t n)
{
    if (allocation) tp_free_block(tp, allocation, sizeof(tp_obj) * static_cast<size_t>(n));
}

// Moves the items back to the start of the allocation, which gives the free places before them to the end.
void Rebase(tp_list_block* list)
{
    tp_obj* base = _tp_list_allocation(list);
    std::memmove(static_cast<void*>(base), list->items, sizeof(tp_obj) * static_cast<size_t>(list->len));
    list->items = base;
    list->cap += list->front;
    list->front = 0;
}

void Grow(tp_machine* tp, tp_list_block* list)
{
    if (list->front > 0) {
        Rebase(list);
        if (list->len < list->cap) return;
    }
    if (list->cap >= INT32_MAX / 2) tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    const int32_t cap = list->cap ? list->cap * 2 : 1;
    const size_t size = sizeof(tp_obj) * static_cast<size_t>(list->cap);
    if (list->items && tp_is_big_block(size)) {
        // Beyond the pools the array has pages of its own: growing it moves no items and touches no new page
        // for them (it raises with the list unchanged).
        list->items = static_cast<tp_obj*>(tp_grow_big_block(tp, list->items, size, size * 2));
        tp_gc_count_bytes(tp, size);  // the added half
        list->cap = cap;
        return;
    }
    tp_obj* items = AllocItems(tp, cap);  // raises with the list unchanged
    if (list->len > 0)
        std::memcpy(static_cast<void*>(items), list->items, sizeof(tp_obj) * static_cast<size_t>(list->len));
    FreeItems(tp, list->items, list->cap);
    list->items = items;
    list->cap = cap;
}

// Sorting must stay inside the array whatever the comparison answers (a NaN compares equal to everything),
// so every scan is bounded by the range itself. Items are values, or the numbers alone of a list that holds
// nothing else (the same comparisons in the same order, on an array a third as large).
template <typename Item>
class Sorter {
public:
    Sorter(tp_machine* tp, Item* items) : mTp(tp), mItems(items) {}

    void Sort(int32_t lo, int32_t hi, int depth)
    {
        while (hi - lo > 16) {
            if (depth-- == 0) {
                HeapSort(lo, hi);
                return;
            }
            int32_t i = lo, j = hi;
            const Item pivot = MedianOfThree(lo, lo + (hi - lo) / 2, hi);
            while (i <= j) {
                while (i <= hi && Less(mItems[i], pivot)) i++;
                while (j >= lo && Less(pivot, mItems[j])) j--;
                if (i <= j) std::swap(mItems[i++], mItems[j--]);
            }
            // Recurse into the smaller part, loop over the larger one.
            if (j - lo < hi - i) {
                Sort(lo, j, depth);
                lo = i;
            } else {
                Sort(i, hi, depth);
                hi = j;
            }
        }
        InsertionSort(lo, hi);
    }

private:
    bool Less(const tp_obj& a, const tp_obj& b)
    {
        if (a.type == TP_NUMBER && b.type == TP_NUMBER) return Less(a.num, b.num);
        return tp_cmp(mTp, a, b) < 0;
    }

    // tp_cmp's sign of the difference of two numbers, without the call.
    static bool Less(double a, double b) { return a - b < 0; }

    Item MedianOfThree(int32_t a, int32_t b, int32_t c)
    {
        if (Less(mItems[b], mItems[a])) std::swap(mItems[a], mItems[b]);
        if (Less(mItems[c], mItems[b])) std::swap(mItems[b], mItems[c]);
        if (Less(mItems[b], mItems[a])) std::swap(mItems[a], mItems[b]);
        return mItems[b];
    }

    void InsertionSort(int32_t lo, int32_t hi)
    {
        for (int32_t i = lo + 1; i <= hi; i++) {
            Item v = mItems[i];
            int32_t j = i;
            while (j > lo && Less(v, mItems[j - 1])) {
                mItems[j] = mItems[j - 1];
                j--;
            }
            mItems[j] = v;
        }
    }

    void SiftDown(Item* base, int32_t root, int32_t n)
    {
        for (;;) {
            int32_t child = 2 * root + 1;
            if (child >= n) return;
            if (child + 1 < n && Less(base[child], base[child + 1])) child++;
            if (!Less(base[root], base[child])) return;
            std::swap(base[root], base[child]);
            root = child;
        }
    }

    void HeapSort(int32_t lo, int32_t hi)
    {
        Item* base = mItems + lo;
        int32_t n = hi - lo + 1;
        for (int32_t i = n / 2 - 1; i >= 0; i--) SiftDown(base, i, n);
        for (int32_t end = n - 1; end > 0; end--) {
            std::swap(base[0], base[end]);
            SiftDown(base, 0, end);
        }
    }

    tp_machine* mTp;
    Item* mItems;
};

// An untracked list block with room for cap items (none when cap is 0).
tp_list_block* NewBlock(tp_machine* tp, int32_t cap)
{
    tp_obj* items = cap > 0 ? AllocItems(tp, cap) : nullptr;
    tp_list_block* block = nullptr;
    try {
        block = static_cast<tp_list_block*>(tp_alloc_block(tp, sizeof(tp_list_block)));
    } catch (...) {
        FreeItems(tp, items, cap);
        throw;
    }
    block->items = items;
    block->cap = cap;
    return block;
}

tp_list_block* SelfList(tp_machine* tp)
{
    return tp_next_param(tp, TP_LIST).list;
}

}  // namespace

tp_obj tp_make_list(tp_machine* tp)
{
    tp_obj r = ListValue(static_cast<tp_list_block*>(tp_alloc_block(tp, sizeof(tp_list_block))));
    tp_track(tp, r);
    return r;
}

tp_obj tp_make_list_room(tp_machine* tp, int32_t cap)
{
    tp_obj r = ListValue(NewBlock(tp, cap > 0 ? cap : 0));
    tp_track(tp, r);
    return r;
}

tp_obj tp_make_range(tp_machine* tp, int32_t start, int32_t step, int32_t count)
{
    // A range too long to be made at all is refused now, as making its items would be.
    if (count > 0 && sizeof(tp_obj) * static_cast<size_t>(count) > TP_MAX_ALLOC)
        tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    tp_obj r = tp_make_list(tp);
    if (count > 0) {
        tp_list_block* list = r.list;
        list->len = count;
        list->range_start = start;
        list->range_step = step;
    }
    return r;
}

void _tp_list_own_items_slow(tp_machine* tp, tp_list_block* list)
{
    const int32_t n = list->len;
    tp_obj* items = AllocItems(tp, n);  // raises with the list unchanged
    for (int32_t i = 0; i < n; i++) items[i] = _tp_list_item(list, i);
    list->items = items;
    list->cap = n;
    list->front = 0;
}

tp_obj tp_make_list_n(tp_machine* tp, int32_t n, const tp_obj* values)
{
    if (n < 0) n = 0;
    const int32_t cap = n > 1 ? n : 1;
    tp_list_block* block = NewBlock(tp, cap);
    if (n > 0) std::memcpy(static_cast<void*>(block->items), values, sizeof(tp_obj) * static_cast<size_t>(n));
    block->len = n;
    tp_obj r = ListValue(block);
    tp_track(tp, r);
    for (int32_t i = 0; i < n; i++) {
        if (tp_refers_to_block(block->items[i])) block->holds_blocks = 1;
        tp_grey_value(tp, block->items[i]);
    }
    return r;
}

void _tp_list_free_items(tp_machine* tp, tp_list_block* list)
{
    FreeItems(tp, _tp_list_allocation(list), list->cap + list->front);
    list->items = nullptr;
    list->len = list->cap = list->front = 0;
}

void _tp_list_prepare_params(tp_machine* tp, tp_list_block* list, int32_t n)
{
    list->len = 0;
    if (list->cap + list->front < n + 1) {
        int32_t room = 4;
        while (room < n + 1) room *= 2;
        tp_obj* items = AllocItems(tp, room);
        FreeItems(tp, _tp_list_allocation(list), list->cap + list->front);
        list->items = items;
        list->front = 0;
        list->cap = room;
    }
    _tp_list_clear_for_params(list);
}

void _tp_list_insert_raw(tp_machine* tp, tp_list_block* list, int32_t pos, const tp_obj& v)
{
    const tp_obj value = v;  // v may point into the array that is about to move
    _tp_list_own_items(tp, list);
    if (tp_refers_to_block(value)) list->holds_blocks = 1;
    if (pos < 0) pos = 0;
    if (pos > list->len) pos = list->len;
    if (pos == 0 && list->front > 0) {
        // A free place in front: no item moves.
        list->items--;
        list->front--;
        list->cap++;
        list->items[0] = value;
        list->len++;
        return;
    }
    if (list->len >= list->cap) Grow(tp, list);
    std::memmove(static_cast<void*>(list->items + pos + 1), list->items + pos,
                 sizeof(tp_obj) * static_cast<size_t>(list->len - pos));
    list->items[pos] = value;
    list->len++;
}

void _tp_list_append_raw(tp_machine* tp, tp_list_block* list, const tp_obj& v)
{
    const tp_obj value = v;
    _tp_list_own_items(tp, list);
    if (tp_refers_to_block(value)) list->holds_blocks = 1;
    if (list->len >= list->cap) Grow(tp, list);
    list->items[list->len++] = value;
}

void _tp_list_insert_grey(tp_machine* tp, tp_list_block* list, int32_t pos, const tp_obj& v)
{
    _tp_list_insert_raw(tp, list, pos, v);
    tp_grey_value(tp, v);
}

void _tp_list_append_grey(tp_machine* tp, tp_list_block* list, const tp_obj& v)
{
    const tp_obj value = v;
    _tp_list_append_raw(tp, list, value);
    tp_grey_value(tp, value);
}

tp_obj _tp_list_get(tp_machine* tp, tp_list_block* list, int32_t pos)
{
    if (pos < 0 || pos >= list->len) tp_raise(tp, "(_tp_list_get) KeyError: index out of bounds");
    return _tp_list_item(list, pos);
}

void _tp_list_set(tp_machine* tp, tp_list_block* list, int32_t pos, const tp_obj& v)
{
    if (pos < 0 || pos >= list->len) tp_raise(tp, "(_tp_list_set) KeyError");
    _tp_list_own_items(tp, list);
    if (tp_refers_to_block(v)) list->holds_blocks = 1;
    list->items[pos] = v;
    tp_grey_value(tp, v);
}

tp_obj _tp_list_pop(tp_machine* tp, tp_list_block* list, int32_t pos)
{
    if (pos < 0 || pos >= list->len) tp_raise(tp, "(_tp_list_pop) KeyError: index out of bounds");
    _tp_list_own_items(tp, list);
    if (pos == 0) return _tp_list_take_front(list);
    tp_obj r = list->items[pos];
    std::memmove(static_cast<void*>(list->items + pos), list->items + pos + 1,
                 sizeof(tp_obj) * static_cast<size_t>(list->len - pos - 1));
    list->len--;
    return r;
}

int32_t _tp_list_search(tp_machine* tp, tp_list_block* list, const tp_obj& v)
{
    for (int32_t i = 0; i < list->len; i++) {
        if (tp_equal(tp, v, _tp_list_item(list, i))) return i;
    }
    return -1;
}

tp_obj tp_list_clone(tp_machine* tp, const tp_obj& source)
{
    const tp_list_block* src = source.list;
    if (tp_list_is_range(src)) {
        // The same numbers, still without items.
        return tp_make_range(tp, src->range_start, src->range_step, src->len);
    }
    tp_list_block* block = NewBlock(tp, src->len);
    if (src->len > 0)
        std::memcpy(static_cast<void*>(block->items), src->items, sizeof(tp_obj) * static_cast<size_t>(src->len));
    block->len = src->len;
    block->holds_blocks = src->holds_blocks;
    tp_obj r = ListValue(block);
    tp_track(tp, r);
    return r;
}

void tp_list_sort(tp_machine* tp, tp_list_block* list)
{
    if (list->len < 2) return;
    _tp_list_own_items(tp, list);
    int depth = 0;
    const int32_t n = list->len;
    for (int32_t k = n; k > 1; k >>= 1) depth += 2;
    tp_obj* items = list->items;
    int32_t numbers = 0;
    while (numbers < n && items[numbers].type == TP_NUMBER) numbers++;
    if (numbers < n) {
        Sorter<tp_obj>(tp, items).Sort(0, n - 1, depth);
        return;
    }
    // Numbers alone: their values are packed at the array's start (value i at byte 8 i, never past item i,
    // which was read before), sorted there, and spread out again from the end (item i covers values 3 i to
    // 3 i + 2, none of them below i, so value i is read before it is overwritten).
    auto* values = reinterpret_cast<double*>(items);
    for (int32_t i = 0; i < n; i++) {
        const double x = items[i].num;
        std::memcpy(values + i, &x, sizeof x);
    }
    Sorter<double>(tp, values).Sort(0, n - 1, depth);
    for (int32_t i = n - 1; i >= 0; i--) {
        double x;
        std::memcpy(&x, values + i, sizeof x);
        items[i] = tp_number(x);
    }
}

void tp_list_extend(tp_machine* tp, tp_list_block* dst, tp_list_block* src)
{
    const int32_t n = src->len;  // src may be dst, which grows meanwhile
    for (int32_t i = 0; i < n; i++) _tp_list_append_grey(tp, dst, _tp_list_item(src, i));
}

tp_obj tp_list_append_method(tp_machine* tp)
{
    tp_list_block* self = SelfList(tp);
    _tp_list_append_grey(tp, self, tp_next_param(tp));
    return tp_None;
}

tp_obj tp_list_pop_method(tp_machine* tp)
{
    tp_list_block* self = SelfList(tp);
    int32_t pos = self->len - 1;
    if (tp_params_left(tp) > 0) pos = tp_int32(tp_next_param(tp, TP_NUMBER).num);
    return _tp_list_pop(tp, self, pos);
}

tp_obj tp_list_remove_method(tp_machine* tp)
{
    tp_list_block* self = SelfList(tp);
    int32_t n = _tp_list_search(tp, self, tp_next_param(tp));
    if (n >= 0) _tp_list_pop(tp, self, n);
    return tp_None;
}

tp_obj tp_list_index_method(tp_machine* tp)
{
    tp_list_block* self = SelfList(tp);
    int32_t n = _tp_list_search(tp, self, tp_next_param(tp));
    if (n < 0) tp_raise(tp, "(tp_index) ValueError: list.index(x): x not in list");
    return tp_number(n);
}

tp_obj tp_list_sort_method(tp_machine* tp)
{
    tp_list_sort(tp, SelfList(tp));
    return tp_None;
}

tp_obj tp_list_extend_method(tp_machine* tp)
{
    tp_list_block* self = SelfList(tp);
    tp_list_extend(tp, self, tp_next_param(tp, TP_LIST).list);
    return tp_None;
}

tp_obj tp_list_insert_method(tp_machine* tp)
{
    tp_list_block* self = SelfList(tp);
    int64_t pos = tp_int32(tp_next_param(tp, TP_NUMBER).num);
    tp_obj v = tp_next_param(tp);
    // Positions outside the list are taken as Python takes them: negative ones count from the end, then
    // the position is clamped to 0 .. length.
    if (pos < 0) pos += self->len;
    if (pos < 0) pos = 0;
    if (pos > self->len) pos = self->len;
    _tp_list_insert_grey(tp, self, static_cast<int32_t>(pos), v);
    return tp_None;
}

}  // namespace tinypy
