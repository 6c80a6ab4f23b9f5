#include "script/vm/private/TpString.h"

#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpOperators.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace tinypy {

const char tp_empty_text[1] = {0};

namespace {

tp_obj MakeShared(const tp_obj& source, int64_t start, int64_t n)
{
    return tp_value(TP_STRING, static_cast<int32_t>(n), source.sblock, source.chars + start);
}

tp_obj Number(bool b)
{
    return tp_number(b ? 1 : 0);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Copies n bytes (the pieces of short strings, mostly a few bytes) with at most two moves of a fixed size
// instead of a library call; never reads or writes beyond the n bytes.
inline void CopyShort(char* to, const char* from, size_t n)
{
    if (n >= 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n > 0) {
        // One to three bytes: the first, the middle and the last (some the same).
        const char first = from[0], middle = from[n / 2], last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

bool RestMatches(const char* a, const char* b, int32_t n)
{
    if (n > 16) return std::memcmp(a, b, static_cast<size_t>(n)) == 0;
    for (int32_t i = 0; i < n; i++) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Where a non-empty pattern starts in a text, left to right, each search going on after the last match.
// split and replace size their result from the count and then cut at the same places, so the text is
// searched once. The first places stay in the object itself; a text with more matches spills to the heap.
class FoundPlaces {
public:
    FoundPlaces(const tp_obj& text, const tp_obj& pattern)
    {
        const char* bytes = text.chars;
        const char* rest = pattern.chars + 1;
        const int32_t more = pattern.len - 1;
        const char first = pattern.chars[0];
        const int32_t last = text.len - pattern.len;  // the last place a match can start
        int32_t from = 0;                             // where the next match may start
        int32_t at = 0;
#if defined(__x86_64__)
        // Sixteen places at a time: the places holding the pattern's first byte come as the bits of a mask,
        // so a text of many short fields (the usual thing split) costs one pass rather than a search call
        // per field.
        const __m128i wanted = _mm_set1_epi8(first);
        for (; at + 16 <= last + 1; at += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
            while (mask) {
                const int32_t i = at + __builtin_ctz(mask);
                mask &= mask - 1;
                if (i >= from && RestMatches(bytes + i + 1, rest, more)) {
                    Add(i);
                    from = i + pattern.len;
                }
            }
        }
#endif
        for (int32_t i = at > from ? at : from; i <= last; i++) {
            if (bytes[i] == first && RestMatches(bytes + i + 1, rest, more)) {
                Add(i);
                i += more;
            }
        }
    }
    int32_t Count() const
    {
        return mCount;
    }
    int32_t operator[](int32_t i) const
    {
        return i < kInline ? mInline[i] : mMore[size_t(i - kInline)];
    }

private:
    static constexpr int32_t kInline = 32;
    void Add(int32_t place)
    {
        if (mCount < kInline) {
            mInline[mCount] = place;
        } else {
            mMore.push_back(place);
        }
        mCount++;
    }
    int32_t mInline[kInline];
    std::vector<int32_t> mMore;
    int32_t mCount = 0;
};

}  // namespace

tp_obj tp_make_string(const char* text)
{
    return tp_make_string_n(text, static_cast<int32_t>(std::strlen(text)));
}

tp_obj tp_make_string_n(const char* text, int32_t n)
{
    return tp_value(TP_STRING, n, nullptr, text);
}

namespace {

// The block of a string of n bytes made exactly as large as its text needs, its head and closing zero
// written; the maker writes the text. Not cleared first, since every byte is written.
tp_string_block* ExactBlock(tp_machine* tp, int32_t n)
{
    auto* block = static_cast<tp_string_block*>(
        tp_alloc_block_unzeroed(tp, sizeof(tp_string_block) + static_cast<size_t>(n) + 1));
    block->reach = 0;
    block->len = n;
    block->text()[n] = 0;
    return block;
}

}  // namespace

tp_obj tp_string_alloc(tp_machine* tp, int64_t n)
{
    if (n < 0 || n > INT32_MAX - 64) tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    auto* block =
        static_cast<tp_string_block*>(tp_alloc_block(tp, sizeof(tp_string_block) + static_cast<size_t>(n) + 1));
    block->len = static_cast<int32_t>(n);
    tp_gc_count_bytes(tp, static_cast<size_t>(n));
    return tp_value(TP_STRING, static_cast<int32_t>(n), block, block->text());
}

tp_obj tp_string_concat(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    const int64_t n = int64_t(a.len) + b.len;
    tp_string_block* block = a.sblock;
    if (block && block->room_log2() && a.chars + a.len == block->text() + block->len && b.len > 0) {
        const int64_t room = (int64_t(1) << block->room_log2()) - int64_t(sizeof(tp_string_block)) - 1;
        if (n - a.len + block->len <= room) {
            char* end = block->text() + block->len;
            std::memmove(end, b.chars, static_cast<size_t>(b.len));  // b may lie in the same block
            end[b.len] = 0;
            block->len += b.len;
            return tp_value(TP_STRING, static_cast<int32_t>(n), block, a.chars);
        }
    }
    // Short results are left exact: most are never added to again, and the pools round them up little. Their
    // block is written whole here (head, both texts, the closing zero), so it is not cleared first.
    constexpr int64_t kGrowable = 64;
    if (n < kGrowable) {
        tp_string_block* block = ExactBlock(tp, static_cast<int32_t>(n));
        char* text = block->text();
        CopyShort(text, a.chars, static_cast<size_t>(a.len));
        CopyShort(text + a.len, b.chars, static_cast<size_t>(b.len));
        const tp_obj r = tp_value(TP_STRING, static_cast<int32_t>(n), block, text);
        tp_track(tp, r);
        return r;
    }
    if (n > INT32_MAX - 64) {
        tp_obj r = tp_string_alloc(tp, n);
        std::memcpy(tp_string_text(r), a.chars, static_cast<size_t>(a.len));
        std::memcpy(tp_string_text(r) + a.len, b.chars, static_cast<size_t>(b.len));
        tp_track(tp, r);
        return r;
    }
    int32_t room = 7;
    while ((int64_t(1) << room) < n + int64_t(sizeof(tp_string_block)) + 1) room++;
    if ((size_t(1) << room) > TP_MAX_ALLOC) tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    auto* grown = static_cast<tp_string_block*>(tp_alloc_array(tp, size_t(1) << room));
    grown->reach = room << 8;
    grown->len = static_cast<int32_t>(n);
    char* text = grown->text();
    std::memcpy(text, a.chars, static_cast<size_t>(a.len));
    std::memcpy(text + a.len, b.chars, static_cast<size_t>(b.len));
    text[n] = 0;
    const tp_obj r = tp_value(TP_STRING, static_cast<int32_t>(n), grown, text);
    tp_track(tp, r);
    return r;
}

tp_obj tp_make_string_copy(tp_machine* tp, const char* bytes, int32_t n)
{
    if (n <= 0) return tp_make_string_n(tp_empty_text, 0);
    tp_string_block* block = ExactBlock(tp, n);
    std::memcpy(block->text(), bytes, static_cast<size_t>(n));
    tp_gc_count_bytes(tp, static_cast<size_t>(n));
    const tp_obj r = tp_value(TP_STRING, n, block, block->text());
    tp_track(tp, r);
    return r;
}

int32_t tp_integer_text_len(int32_t value)
{
    constexpr uint32_t kTens[] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int32_t digits = 1;
    while (digits < 10 && magnitude >= kTens[digits - 1]) digits++;
    return digits + (value < 0 ? 1 : 0);
}

void tp_write_integer_text(int32_t value, char* text, int32_t len)
{
    // Two digits at a time from a table of "00" .. "99", from the end back.
    static const char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                 "8081828384858687888990919293949596979899";
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char* at = text + len;
    while (magnitude >= 100) {
        const uint32_t pair = magnitude % 100;
        magnitude /= 100;
        at -= 2;
        std::memcpy(at, kPairs + 2 * pair, 2);
    }
    if (magnitude >= 10) {
        at -= 2;
        std::memcpy(at, kPairs + 2 * magnitude, 2);
    } else {
        *--at = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *--at = '-';
}

tp_obj tp_make_integer_string(tp_machine* tp, int32_t value)
{
    const int32_t n = tp_integer_text_len(value);
    tp_string_block* block = ExactBlock(tp, n);
    tp_write_integer_text(value, block->text(), n);
    tp_gc_count_bytes(tp, static_cast<size_t>(n));
    const tp_obj r = tp_value(TP_STRING, n, block, block->text());
    tp_track(tp, r);
    return r;
}

tp_obj tp_format_string(tp_machine* tp, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) n = 0;
    tp_obj r = tp_string_alloc(tp, n);
    std::vsnprintf(tp_string_text(r), static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    tp_track(tp, r);
    return r;
}

tp_obj tp_substring(const tp_obj& s, int32_t a, int32_t b)
{
    const int64_t len = s.len;
    int64_t start = a < 0 ? a + len : a;
    int64_t end = b < 0 ? b + len : b;
    if (start < 0) start = 0;
    if (end > len) end = len;
    if (end <= start) return tp_make_string_n(tp_empty_text, 0);
    return MakeShared(s, start, end - start);
}

int32_t _tp_str_find(const char* text, int32_t len, const char* pattern, int32_t plen)
{
    if (plen <= 0) return 0;
    if (plen > len) return -1;
    const char first = pattern[0];
    if (plen == 1) {
        const void* hit = std::memchr(text, first, static_cast<size_t>(len));
        return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - text) : -1;
    }
    // Short patterns: find the first byte, then compare the rest (cheaper than a general search's set-up;
    // the rest of a separator or a word is compared in place rather than by a library call per hit).
    const char* end = text + (len - plen) + 1;
    for (const char* at = text; at < end;) {
        const void* hit = std::memchr(at, first, static_cast<size_t>(end - at));
        if (!hit) return -1;
        const char* candidate = static_cast<const char*>(hit);
        if (RestMatches(candidate + 1, pattern + 1, plen - 1)) return static_cast<int32_t>(candidate - text);
        at = candidate + 1;
    }
    return -1;
}

void tp_cstr(tp_machine* tp, const tp_obj& s, char* buffer, size_t size)
{
    if (s.type != TP_STRING) tp_raise(tp, "(tp_cstr) TypeError: value not a string");
    if (static_cast<size_t>(s.len) >= size) tp_raise(tp, "(tp_cstr) TypeError: value too long");
    std::memset(buffer, 0, size);
    std::memcpy(buffer, s.chars, static_cast<size_t>(s.len));
}

tp_obj tp_str_split(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_STRING);
    tp_obj sep = tp_next_param(tp, TP_STRING);
    // An empty separator would be found at every position without advancing.
    if (sep.len == 0) tp_raise(tp, "(tp_split) ValueError: empty separator");
    // Counted first, so the list is made at its final size: a long text's parts would otherwise grow it
    // by doubling, to up to twice the room, copying the items each time.
    const FoundPlaces found(self, sep);
    const int32_t n = found.Count() + 1;
    tp_obj r = tp_make_list_room(tp, n);
    // The parts are written straight into the new list's items: they all share the text's block (or all
    // have none), so greying the text once stands for greying each of them.
    tp_list_block* list = r.list;
    tp_obj* items = list->items;
    int32_t start = 0;
    for (int32_t k = 0; k < n - 1; k++) {
        items[k] = MakeShared(self, start, found[k] - start);
        start = found[k] + sep.len;
    }
    items[n - 1] = MakeShared(self, start, self.len - start);
    list->len = n;
    if (tp_refers_to_block(self)) {
        list->holds_blocks = 1;
        tp_grey_value(tp, self);
    }
    return r;
}

tp_obj tp_str_join(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_STRING);
    tp_obj items = tp_next_param(tp, TP_LIST);
    const tp_list_block* list = items.list;
    int64_t total = 0;
    for (int32_t i = 0; i < list->len; i++) total += tp_value_text(_tp_list_item(list, i)).len;
    if (list->len > 1) total += int64_t(self.len) * (list->len - 1);
    tp_obj r = tp_string_alloc(tp, total);
    char* out = tp_string_text(r);
    for (int32_t i = 0; i < list->len; i++) {
        if (i > 0) {
            CopyShort(out, self.chars, static_cast<size_t>(self.len));
            out += self.len;
        }
        tp_value_text item(_tp_list_item(list, i));
        CopyShort(out, item.text, static_cast<size_t>(item.len));
        out += item.len;
    }
    tp_track(tp, r);
    return r;
}

tp_obj tp_str_index(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_STRING);
    tp_obj pattern = tp_next_param(tp, TP_STRING);
    int32_t i = _tp_str_find(self.chars, self.len, pattern.chars, pattern.len);
    if (i < 0) tp_raise(tp, "(tp_str_index) ValueError: substring not found");
    return tp_number(i);
}

tp_obj tp_str_strip(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_STRING);
    if (self.len == 0) {
        tp_obj r = tp_string_alloc(tp, 0);
        tp_track(tp, r);
        return r;
    }
    int32_t first = 0;
    while (first < self.len && IsBlank(self.chars[first])) first++;
    if (first == self.len) return tp_make_string_n(tp_empty_text, 0);
    int32_t last = self.len - 1;
    while (IsBlank(self.chars[last])) last--;
    return tp_make_string_copy(tp, self.chars + first, last - first + 1);
}

tp_obj tp_str_startswith(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_STRING);
    tp_obj prefix = tp_next_param(tp, TP_STRING);
    if (prefix.len > self.len) return Number(false);
    return Number(std::memcmp(self.chars, prefix.chars, static_cast<size_t>(prefix.len)) == 0);
}

tp_obj tp_str_replace(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_STRING);
    tp_obj old = tp_next_param(tp, TP_STRING);
    tp_obj with = tp_next_param(tp, TP_STRING);
    if (old.len == 0) {
        // An empty old text is found before every byte and at the end (as Python does), instead of at the
        // same place for ever.
        int64_t n = self.len;
        tp_obj r = tp_string_alloc(tp, n + (n + 1) * with.len);
        char* out = tp_string_text(r);
        for (int32_t i = 0; i <= self.len; i++) {
            std::memcpy(out, with.chars, static_cast<size_t>(with.len));
            out += with.len;
            if (i < self.len) *out++ = self.chars[i];
        }
        tp_track(tp, r);
        return r;
    }
    const FoundPlaces found(self, old);
    tp_obj r = tp_string_alloc(tp, self.len + found.Count() * (int64_t(with.len) - old.len));
    char* out = tp_string_text(r);
    int32_t at = 0;
    for (int32_t k = 0; k < found.Count(); k++) {
        CopyShort(out, self.chars + at, static_cast<size_t>(found[k] - at));
        out += found[k] - at;
        CopyShort(out, with.chars, static_cast<size_t>(with.len));
        out += with.len;
        at = found[k] + old.len;
    }
    std::memcpy(out, self.chars + at, static_cast<size_t>(self.len - at));
    tp_track(tp, r);
    return r;
}

tp_obj tp_str_replace_sym(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_STRING);
    tp_obj old = tp_next_param(tp, TP_STRING);
    tp_obj with = tp_next_param(tp, TP_STRING);
    const char from = old.len ? old.chars[0] : 0;
    const char to = with.len ? with.chars[0] : 0;
    tp_obj r = tp_string_alloc(tp, self.len);
    char* out = tp_string_text(r);
    for (int32_t i = 0; i < self.len; i++) out[i] = self.chars[i] == from ? to : self.chars[i];
    tp_track(tp, r);
    return r;
}

}  // namespace tinypy
