/*
 * Carries out arithmetic, comparison, text conversion, length and iteration on tagged script
 * values. Each operation picks its path by the operands' type tags, and a combination it has no
 * path for mostly ends in tp_raise, which does not return. tp_equal and tp_cmp call helpers for
 * lists and dicts that call back into them for the elements, so comparison is recursive. Two
 * pieces of state outlive a single step: the machine's equal_depth, which bounds nested dict
 * comparisons, and each dict's own cursor, which both EqualDicts and tp_iter advance.
 */
#include "script/vm/private/TpOperators.h"

#include "script/vm/private/TpAccess.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpString.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tinypy {

namespace {

// Nested dict comparisons deeper than this are taken as a cycle (a dict that holds itself) and raised
// instead of running the native stack out.
constexpr int32_t kMaxEqualDepth = 200;

bool BothNumbers(const tp_obj& a, const tp_obj& b)
{
    return a.type == TP_NUMBER && b.type == TP_NUMBER;
}

int32_t Int(const tp_obj& v)
{
    return tp_int32(v.num);
}

// Widened to unsigned long long because that is the argument type "%llx" expects, whatever the
// pointer size.
unsigned long long Address(const void* p)
{
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
}

// NaN fails both tests and gives 0.
int Sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int CompareStrings(const tp_obj& a, const tp_obj& b)
{
    // Only the common prefix is compared bytewise; if it matches, the shorter string sorts first.
    // "ab" against "abc" has n = 2, memcmp gives 0, and the result is 2 - 3 = -1.
    const int32_t n = a.len < b.len ? a.len : b.len;
    const int r = n > 0 ? std::memcmp(a.chars, b.chars, static_cast<size_t>(n)) : 0;
    if (r != 0) return r;
    return a.len - b.len;
}

bool EqualStrings(const tp_obj& a, const tp_obj& b)
{
    return a.len == b.len && (a.len == 0 || std::memcmp(a.chars, b.chars, static_cast<size_t>(a.len)) == 0);
}

// Two nested lists are equal only when they are the same list, so a list that holds itself cannot
// make the comparison recurse forever.
bool ListItemsEqual(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (a.type == TP_LIST && b.type == TP_LIST) return a.list == b.list;
    return tp_equal(tp, a, b);
}

// The first live slot of b, in slot order, whose key equals the key.
int32_t FindKeyAnywhere(tp_machine* tp, tp_dict_block* b, const tp_obj& key)
{
    // Equal strings always hash alike and a key is live in one slot only, so the probe finds the same slot
    // a scan would.
    if (key.type == TP_STRING || key.type == TP_NONE) return _tp_dict_slot_of(tp, b, key);
    if (b->layout) return -1;  // a layout holds string keys only
    // Other keys are compared with tp_equal, so a list or plain dict used as a key matches by
    // content, not only by identity.
    for (int32_t i = 0; i < b->cap; i++) {
        if (_tp_dict_live(b, i) && tp_equal(tp, key, _tp_dict_key(b, i))) return i;
    }
    return -1;
}

// Counts the dict comparisons now running on this machine, one per EqualDicts scope.
class EqualDepthGuard {
public:
    explicit EqualDepthGuard(tp_machine* tp) : mTp(tp)
    {
        if (++mTp->equal_depth > kMaxEqualDepth) {
            // A constructor that does not finish gets no destructor call, so the count is taken
            // back here before raising; otherwise it would stay one too high for later
            // comparisons.
            mTp->equal_depth--;
            tp_raise(mTp, "(tp_equal) RuntimeError: maximum comparison depth exceeded");
        }
    }
    ~EqualDepthGuard() { mTp->equal_depth--; }

private:
    tp_machine* mTp;
};

bool EqualDicts(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    // Dicts of another kind than plain are equal only when they are the same dict.
    if (a.kind != TP_DICT_PLAIN || b.kind != TP_DICT_PLAIN) return a.dict == b.dict;
    tp_dict_block* da = a.dict;
    tp_dict_block* db = b.dict;
    // With equal lengths, finding every entry of a in b is enough; b needs no walk of its own.
    if (da->len != db->len) return false;
    EqualDepthGuard guard(tp);
    // The walk goes once around a's live slots with its own cursor (so its iteration order stays as it was)
    // and finishes even when an entry already differs.
    bool equal = true;
    for (int32_t i = 0, n = da->len; i < n; i++) {
        const int32_t at = _tp_dict_next(tp, da);
        if (!equal) continue;
        const tp_obj& val = _tp_dict_value(da, at);
        const int32_t m = FindKeyAnywhere(tp, db, _tp_dict_key(da, at));
        // The slot must be tested before it is used, since -1 means the key is missing from db.
        equal = m >= 0 && _tp_dict_value(db, m).type == val.type && tp_equal(tp, val, _tp_dict_value(db, m));
    }
    return equal;
}

bool EqualLists(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (a.list->len != b.list->len) return false;
    for (int32_t i = 0; i < a.list->len; i++) {
        if (!ListItemsEqual(tp, _tp_list_item(a.list, i), _tp_list_item(b.list, i))) return false;
    }
    return true;
}

// The first differing pair decides, and length counts only when the common part is equal: [1, 3]
// against [1, 2, 9] gives 1, while [1, 2] against [1, 2, 3] gives 2 - 3 = -1.
int CompareLists(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    const int32_t n = a.list->len < b.list->len ? a.list->len : b.list->len;
    for (int32_t i = 0; i < n; i++) {
        const tp_obj x = _tp_list_item(a.list, i);
        const tp_obj y = _tp_list_item(b.list, i);
        int r;
        // Nested lists are ordered by address, in line with ListItemsEqual, which also takes them
        // by identity.
        if (x.type == TP_LIST && y.type == TP_LIST)
            r = x.list == y.list ? 0 : (x.list < y.list ? -1 : 1);
        else
            r = tp_cmp(tp, x, y);
        if (r != 0) return r;
    }
    return a.list->len - b.list->len;
}

// The order reflects where the blocks lie in memory, so it can differ from one run to the next.
int CompareAddresses(const void* a, const void* b)
{
    return a == b ? 0 : (a < b ? -1 : 1);
}

tp_obj NewString(tp_machine* tp, int64_t n)
{
    return tp_string_alloc(tp, n);
}

// The count is truncated, so 2.9 gives two copies, and a count below 1 gives an empty string.
tp_obj Repeat(tp_machine* tp, const tp_obj& s, const tp_obj& count)
{
    // A count past the 32-bit range asks for more than any string may hold (an empty text stays empty).
    if (s.len > 0 && count.num >= 2147483648.0) tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    const int32_t n = Int(count);
    // The product is taken in 64 bits: 65536 characters times 65536 is 2^32, which would wrap to 0
    // in 32 bits and leave the copy loop writing past the block.
    tp_obj r = NewString(tp, n < 1 ? 0 : int64_t(s.len) * n);
    char* out = tp_string_text(r);
    // The length test ends the loop at once for an empty text, which would otherwise spin through
    // a count of up to two billion.
    for (int32_t i = 0; i < n && s.len > 0; i++, out += s.len) std::memcpy(out, s.chars, static_cast<size_t>(s.len));
    tp_track(tp, r);
    return r;
}

}  // namespace

// Adds numbers and joins two strings or two lists; there is no implicit conversion, so a number
// plus a string raises.
tp_obj tp_add(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (BothNumbers(a, b)) return tp_number(a.num + b.num);
    if (a.type == TP_STRING && b.type == TP_STRING) {
        return tp_string_concat(tp, a, b);
    }
    if (a.type == TP_LIST && b.type == TP_LIST) {
        const tp_obj right = b;  // b may be a, which the copy does not touch
        // The clone receives the items of b, so neither operand changes.
        tp_obj r = tp_list_clone(tp, a);
        tp_list_extend(tp, r.list, right.list);
        return r;
    }
    tp_raise(tp, "(tp_add) TypeError: ?");
}

tp_obj tp_sub(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (BothNumbers(a, b)) return tp_number(a.num - b.num);
    tp_raise(tp, "(tp_sub) TypeError: unsupported operand type(s)");
}

// The string may stand on either side of the count. Lists have no repeat form here and raise.
tp_obj tp_mul(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (BothNumbers(a, b)) return tp_number(a.num * b.num);
    if (a.type == TP_STRING && b.type == TP_NUMBER) return Repeat(tp, a, b);
    if (a.type == TP_NUMBER && b.type == TP_STRING) return Repeat(tp, b, a);
    tp_raise(tp, "(tp_mul) TypeError: ?");
}

// Division stays in doubles, so 7 / 2 is 3.5. A zero divisor does not raise but follows the IEEE
// rules, giving an infinity or NaN.
tp_obj tp_div(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (BothNumbers(a, b)) return tp_number(a.num / b.num);
    tp_raise(tp, "(tp_div) TypeError: unsupported operand type(s)");
}

tp_obj tp_pow(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (BothNumbers(a, b)) return tp_number(std::pow(a.num, b.num));
    tp_raise(tp, "(tp_pow) TypeError: unsupported operand type(s)");
}

// Both operands are truncated first, so 7.9 % 3 is 1, and the result takes the sign of the left
// operand, as in C++: -7 % 3 is -1. A divisor of 0.5 becomes 0 and raises.
tp_obj tp_mod(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (!BothNumbers(a, b)) tp_raise(tp, "(tp_mod) TypeError: unsupported operand type(s)");
    const int32_t x = Int(a), y = Int(b);
    // The integer remainder traps the processor for these two; scripts get an error instead.
    if (y == 0) tp_raise(tp, "(tp_mod) ZeroDivisionError: integer modulo by zero");
    if (x == INT32_MIN && y == -1) tp_raise(tp, "(tp_mod) OverflowError: integer modulo overflow");
    return tp_number(x % y);
}

tp_obj tp_lsh(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (!BothNumbers(a, b)) tp_raise(tp, "(tp_lsh) TypeError: unsupported operand type(s)");
    // Shifting as unsigned lets bits move into the sign position without undefined behaviour, and
    // the mask keeps the count within 0 .. 31. So 1 << 31 gives -2147483648 and 1 << 33 acts as 1
    // << 1.
    const uint32_t r = static_cast<uint32_t>(Int(a)) << (Int(b) & 31);
    return tp_number(static_cast<int32_t>(r));
}

tp_obj tp_rsh(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (!BothNumbers(a, b)) tp_raise(tp, "(tp_rsh) TypeError: unsupported operand type(s)");
    // The signed shift keeps the sign, so -8 >> 1 is -4. The count is masked as in tp_lsh.
    return tp_number(Int(a) >> (Int(b) & 31));
}

tp_obj tp_bitwise_and(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (!BothNumbers(a, b)) tp_raise(tp, "(tp_bitwise_and) TypeError: unsupported operand type(s)");
    return tp_number(Int(a) & Int(b));
}

tp_obj tp_bitwise_or(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (!BothNumbers(a, b)) tp_raise(tp, "(tp_bitwise_or) TypeError: unsupported operand type(s)");
    return tp_number(Int(a) | Int(b));
}

tp_obj tp_bitwise_xor(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (!BothNumbers(a, b)) tp_raise(tp, "(tp_bitwise_xor) TypeError: unsupported operand type(s)");
    return tp_number(Int(a) ^ Int(b));
}

tp_obj tp_bitwise_not(tp_machine* tp, const tp_obj& a)
{
    if (a.type != TP_NUMBER) tp_raise(tp, "(tp_bitwise_not) TypeError: unsupported operand type");
    // In two's complement ~x is -x - 1, so ~5 is -6.
    return tp_number(~Int(a));
}

// Dicts are ordered by address here but compared by content in tp_equal, so two plain dicts with
// the same entries are equal there and still give a nonzero result here.
int tp_cmp(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (a.type != b.type) return a.type - b.type;
    switch (a.type) {
    case TP_NONE: return 0;
    case TP_NUMBER: return Sign(a.num - b.num);
    case TP_STRING: return CompareStrings(a, b);
    case TP_LIST: return CompareLists(tp, a, b);
    case TP_DICT:
    case TP_FNC: return CompareAddresses(a.block, b.block);
    case TP_DATA: return CompareAddresses(a.ptr, b.ptr);
    default: tp_raise(tp, "(tp_cmp) TypeError: ?");
    }
}

// Numbers are compared exactly, without tolerance, so NaN is not equal even to itself. Values of
// different types are unequal rather than an error.
bool tp_equal(tp_machine* tp, const tp_obj& a, const tp_obj& b)
{
    if (a.type != b.type) return false;
    switch (a.type) {
    case TP_NONE: return true;
    case TP_NUMBER: return a.num == b.num;
    case TP_STRING: return EqualStrings(a, b);
    case TP_DICT: return EqualDicts(tp, a, b);
    case TP_LIST: return EqualLists(tp, a, b);
    case TP_FNC: return a.func == b.func;
    case TP_DATA: return a.ptr == b.ptr;
    default: tp_raise(tp, "(tp_cmp) TypeError: ?");
    }
}

bool tp_truth(tp_machine*, const tp_obj& v)
{
    switch (v.type) {
    case TP_NONE: return false;
    case TP_NUMBER: return v.num != 0;
    case TP_STRING: return v.len != 0;
    case TP_LIST: return v.list->len != 0;
    case TP_DICT: return v.dict->len != 0;
    // Functions and data have no empty state and count as true.
    default: return true;
    }
}

// The plain integer for native callers; tp_len wraps it as a script number. A string's length is
// its byte count.
int32_t tp_len_raw(tp_machine* tp, const tp_obj& v)
{
    switch (v.type) {
    case TP_STRING: return v.len;
    case TP_LIST: return v.list->len;
    case TP_DICT: return v.dict->len;
    default: tp_raise(tp, "(tp_len) TypeError: len() of unsized object");
    }
}

tp_obj tp_len(tp_machine* tp, const tp_obj& v)
{
    return tp_number(tp_len_raw(tp, v));
}

namespace {

// A number whose text is that of an integer (its fraction too small to show).
bool IsWhole(double x)
{
    // 3.0000001 leaves about 0.0000001 and counts as whole, 2.5 leaves 0.5 and does not. For NaN
    // and the infinities the difference is NaN, which fails the test, so they are written by "%f"
    // and never reach the integer conversion.
    return std::fabs(x) - std::fabs(std::trunc(x)) < 0.000001;
}

// The decimal text of a 32-bit integer, as "%d" writes it, with a closing zero.
int IntegerText(int32_t value, char* buffer)
{
    // The buffer needs room for the text and its zero: at most 12 bytes, for "-2147483648".
    const int32_t len = tp_integer_text_len(value);
    tp_write_integer_text(value, buffer, len);
    buffer[len] = 0;
    return len;
}

}  // namespace

// A string gives an empty text and length 0, so callers must handle strings themselves, as
// tp_value_text does.
int tp_text_of(const tp_obj& v, char* buffer)
{
    const size_t size = TP_TEXT_BUFFER;
    int n = 0;
    switch (v.type) {
    case TP_NUMBER: {
        const double x = v.num;
        if (IsWhole(x))
            n = IntegerText(tp_int32(std::trunc(x)), buffer);
        else
            n = std::snprintf(buffer, size, "%f", x);
        break;
    }
    case TP_NONE: n = std::snprintf(buffer, size, "None"); break;
    case TP_DICT: n = std::snprintf(buffer, size, "<dict 0x%llx>", Address(v.block)); break;
    case TP_LIST: n = std::snprintf(buffer, size, "<list 0x%llx>", Address(v.block)); break;
    case TP_DATA: n = std::snprintf(buffer, size, "<data 0x%llx>", Address(v.ptr)); break;
    case TP_FNC: n = std::snprintf(buffer, size, "<fnc 0x%llx>", Address(v.block)); break;
    case TP_STRING: buffer[0] = 0; break;
    default: n = std::snprintf(buffer, size, "<?unknown type?>"); break;
    }
    if (n < 0) n = 0;
    // snprintf returns the length it wanted to write, not what fitted, so the result is cut to the
    // 63 characters the buffer can hold before its zero.
    if (n >= static_cast<int>(size)) n = static_cast<int>(size) - 1;
    return n;
}

namespace {

// The texts of the integers 0 .. 1023, made once: converting such a number to text (str(i), join, print)
// hands out one of them without allocating (a block-less string over constant text).
struct SmallIntegerTexts {
    static constexpr int kCount = 1024;
    // Five bytes fit four digits and the closing zero, as in "1023"; a kCount above 10000 would
    // need wider rows.
    char text[kCount][5];
    int8_t len[kCount];

    SmallIntegerTexts()
    {
        for (int i = 0; i < kCount; i++) len[i] = static_cast<int8_t>(IntegerText(i, text[i]));
    }
};

const SmallIntegerTexts& SmallIntegers()
{
    // Built on first use, and kept for the rest of the program, since the strings handed out point
    // straight into it.
    static const SmallIntegerTexts texts;
    return texts;
}

}  // namespace

tp_obj tp_to_string(tp_machine* tp, const tp_obj& v)
{
    switch (v.type) {
    case TP_STRING: return v;
    case TP_NONE: return tp_make_string("None");
    case TP_NUMBER:
        // The range tests come before the cast, because converting a double outside the integer
        // range is undefined. NaN fails the first test, and 5.5 fails the last.
        if (v.num >= 0 && v.num < SmallIntegerTexts::kCount && v.num == static_cast<int32_t>(v.num)) {
            const SmallIntegerTexts& small = SmallIntegers();
            const int32_t i = static_cast<int32_t>(v.num);
            return tp_make_string_n(small.text[i], small.len[i]);
        }
        // A whole number's text (as tp_text_of writes it) goes straight into its block.
        if (IsWhole(v.num)) return tp_make_integer_string(tp, tp_int32(std::trunc(v.num)));
        [[fallthrough]];
    case TP_DICT:
    case TP_LIST:
    case TP_DATA:
    case TP_FNC: {
        char buffer[TP_TEXT_BUFFER];
        int n = tp_text_of(v, buffer);
        // The text must be copied, since the buffer ends with this scope.
        return tp_make_string_copy(tp, buffer, n);
    }
    default: return tp_make_string("<?unknown type?>");
    }
}

tp_obj tp_builtin_str(tp_machine* tp)
{
    return tp_to_string(tp, tp_next_param(tp));
}

tp_obj tp_builtin_len(tp_machine* tp)
{
    return tp_len(tp, tp_next_param(tp));
}

// Lists and strings are indexed by the counter. A dict ignores the counter's value and yields the
// key at its own cursor, so the caller must stop after as many steps as the dict has entries, and
// loops over the same dict share one position.
tp_obj tp_iter(tp_machine* tp, const tp_obj& seq, const tp_obj& counter)
{
    if (seq.type == TP_LIST || seq.type == TP_STRING) return tp_get(tp, seq, counter);
    if (seq.type == TP_DICT && counter.type == TP_NUMBER) return _tp_dict_key(seq.dict, _tp_dict_next(tp, seq.dict));
    tp_raise(tp, "(tp_iter) TypeError: iteration over non-sequence");
}

// When it returns false, out is left untouched.
bool tp_get_if_present(tp_machine* tp, tp_obj* out, const tp_obj& container, const tp_obj& key)
{
    if (container.type == TP_DICT) {
        const int32_t n = _tp_dict_slot_of(tp, container.dict, key);
        if (n == -1) return false;
        *out = _tp_dict_value(container.dict, n);
        tp_grey_value(tp, *out);
        return true;
    }
    // Only an empty list counts as absent here; for other containers whatever tp_get returns is
    // reported as present.
    if (container.type == TP_LIST && container.list->len == 0) return false;
    tp_obj r = tp_get(tp, container, key);
    *out = r;
    tp_grey_value(tp, r);
    return true;
}

}  // namespace tinypy
