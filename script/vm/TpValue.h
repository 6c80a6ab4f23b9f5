#pragma once
// Script values: the tagged value every part of the script engine copies around, and the collected blocks
// that strings, lists, dicts, functions and data values point at.

#include <cstdint>
#include <cstring>

namespace tinypy {

// Type numbers of script values. Scripts see them through "istype"/"gettype" and error logs.
enum : int32_t {
    TP_NONE = 0,
    TP_NUMBER = 1,
    TP_STRING = 2,
    TP_DICT = 3,
    TP_LIST = 4,
    TP_FNC = 5,
    TP_DATA = 6,
};

// Dict kinds: a raw table ignores its meta; a plain dict or class falls back to its meta chain; an object
// also routes reads and writes through "__get__"/"__set__" and binds the functions it finds.
enum : int32_t {
    TP_DICT_RAW = 0,
    TP_DICT_PLAIN = 1,
    TP_DICT_OBJECT = 2,
};

// Function kind flags.
enum : int32_t {
    TP_FNC_SCRIPT = 1,  // compiled code with globals; clear for a native function
    TP_FNC_BOUND = 2,   // the block's self goes in front of the arguments at each call
};

struct tp_machine;
struct tp_obj;
struct tp_string_block;
struct tp_list_block;
struct tp_dict_block;
struct tp_func_block;
struct tp_data_block;

// A native function reads its arguments from the machine's current parameter list.
using tp_native_fn = tp_obj (*)(tp_machine* tp);

// The script value: 24 bytes, copied by value everywhere. A none value is all zero.
struct tp_obj {
    int32_t type;
    union {
        int32_t len;    // string: length in bytes
        int32_t kind;   // dict: TP_DICT_RAW, TP_DICT_PLAIN or TP_DICT_OBJECT
        int32_t flags;  // function: TP_FNC_SCRIPT, TP_FNC_BOUND
        int32_t magic;  // data: chosen by whoever wraps the native pointer
    };
    union {
        double num;               // number
        tp_string_block* sblock;  // string: its storage, or null for text the machine does not own
        tp_list_block* list;      // list
        tp_dict_block* dict;      // dict
        tp_func_block* func;      // function
        tp_data_block* dblock;    // data
        void* block;              // any of the blocks above
    };
    union {
        const char* chars;    // string: first byte of the text (not always followed by a zero byte)
        tp_native_fn native;  // function: the native function, null for script code
        void* ptr;            // data: the native pointer
    };
};

static_assert(sizeof(tp_obj) == 24, "script values are three machine words");

// The shared none value.
inline constexpr tp_obj tp_None = {};

// Release callback of a data block: told once, when the collector frees the wrapper.
using tp_release_fn = void (*)(tp_machine* tp, tp_obj value);

// Every block starts with the reach flag the collector owns: bit 0 clear while the block is not yet reached
// this cycle, set once it is. Bit 1 marks a code string whose function bodies have method-call tables
// (TpMethodCalls.h), which go when the block is freed.
struct tp_block_head {
    int32_t reach;
};

enum : int32_t {
    TP_REACHED = 1,
    TP_HAS_METHOD_CALLS = 2,
};

// Owned text: the header is followed by len bytes and a zero byte.
struct tp_string_block {
    int32_t reach;
    int32_t len;
    char* text() { return reinterpret_cast<char*>(this + 1); }
};

struct tp_list_block {
    int32_t reach;
    tp_obj* items;  // the first item
    int32_t len;
    int32_t cap;  // room for items from the first one on
    // Free places before the first item, left by taking items from the front (a parameter list gives up its
    // arguments one by one from the front): the allocation starts at items - front.
    int32_t front;
    // 0 while no item refers to a collected block, so the collector need not look at the items (a long list
    // of numbers costs nothing to trace); set by every store of such a value. Items are stored through the
    // list functions, which keep this (storing none or a number directly is harmless).
    int32_t holds_blocks;
};

// The value refers to a collected block (what the collector has to reach).
inline bool tp_refers_to_block(const tp_obj& v)
{
    return v.type >= TP_STRING && v.type <= TP_DATA && v.block;
}

enum : int32_t {
    TP_SLOT_DELETED = -1,
    TP_SLOT_EMPTY = 0,
    TP_SLOT_LIVE = 1,
};

struct tp_dict_slot {
    int32_t state;  // TP_SLOT_LIVE, TP_SLOT_EMPTY (never used) or TP_SLOT_DELETED
    int32_t hash;
    tp_obj key;
    tp_obj val;
};

struct tp_dict_block {
    int32_t reach;
    tp_dict_slot* slots;
    int32_t len;     // live keys
    int32_t cap;     // slots: 0, or a power of two of at least 8
    int32_t cursor;  // slot where iteration stands
    int32_t mask;    // cap - 1
    int32_t used;    // live or deleted slots
    tp_obj meta;     // none, or the dict lookups fall back to
};

struct tp_func_block {
    int32_t reach;
    tp_obj self;
    tp_obj globals;
    tp_obj code;
};

struct tp_data_block {
    int32_t reach;
    tp_release_fn release;
};

// Writes the first 16 bytes of a value (type, the 32-bit field after it, the first payload word) with one
// store. A value is mostly copied 16 bytes and then 8 at a time; a copy that follows narrower stores of the
// same bytes cannot take them from the store buffer and waits until they reach the cache, which costs
// more than the rest of a simple instruction.
inline void tp_write_head(tp_obj& r, int32_t type, int32_t field, uint64_t payload)
{
    typedef uint64_t Pair __attribute__((vector_size(16)));
    const Pair pair = {uint64_t(uint32_t(type)) | uint64_t(uint32_t(field)) << 32, payload};
    std::memcpy(static_cast<void*>(&r), &pair, sizeof pair);
}

// A value from its parts: type, the 32-bit field after it, the block (or first payload word) and the last
// word, written as tp_write_head describes.
inline tp_obj tp_value(int32_t type, int32_t field, const void* block, const void* last)
{
    tp_obj r;
    tp_write_head(r, type, field, reinterpret_cast<uintptr_t>(block));
    r.ptr = const_cast<void*>(last);
    return r;
}

// Writes a number value (the last word is left as it was: numbers do not use it).
inline void tp_write_number(tp_obj& r, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    tp_write_head(r, TP_NUMBER, 0, bits);
}

inline tp_obj tp_number(double value)
{
    tp_obj r;
    tp_write_number(r, value);
    r.chars = nullptr;
    return r;
}

// Truncates toward zero to a signed 32-bit integer; values outside that range (and NaN) give the most
// negative one, as the machine's integer operators expect.
inline int32_t tp_int32(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}

}  // namespace tinypy
