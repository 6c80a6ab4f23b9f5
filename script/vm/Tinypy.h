#pragma once
// The script machine's public face: what native code (builtins, the compiler modules, the bridge, the
// services, tools) needs to make, read, compare and change script values, call functions and raise, iterate
// over dicts, keep values reachable and register builtins. The blocks behind the values, the machine record,
// the collector and its write barrier stay inside script/vm: every function here that stores a value into a
// container records the store for the collector itself. The instruction set the compiler writes is in
// script/vm/TpInterpreter.h.
//
// Values are plain structs copied by value. Native code reads a value's type and, by type, its number, or its
// text (chars, len); everything else goes through these functions. A value that native code keeps only in a
// C++ local across a call that may allocate must be rooted (TpRootGuard), or the collector may free it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// A native function reads its arguments with tp_next_param.
using tp_native_fn = tp_obj (*)(tp_machine* tp);

// The script value: 24 bytes, copied by value everywhere. A none value is all zero. The block pointers are
// the machine's own business.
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

// Release callback of a data block: told once, when the collector frees the wrapper. It must not use the
// machine beyond reading the value.
using tp_release_fn = void (*)(tp_machine* tp, tp_obj value);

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
#if defined(__x86_64__)
    // The processor's truncation gives the most negative integer for everything it cannot convert (NaN,
    // infinities, values out of range): just what is asked, in one instruction and without a branch, which
    // the integer operators take on every operand.
    return _mm_cvttsd_si32(_mm_set_sd(value));
#else
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
#endif
}

// The machine.

// A new machine with its builtins and modules dicts, "sys", the registers and the parameter lists. The
// environment variable TINYPY_GC_STRESS=1 switches the collector's stress mode on for it (in a build with the
// tests only).
tp_machine* tp_machine_init();
// Frees every value of the machine, then the machine itself. Every release callback runs.
void tp_deinit(tp_machine* tp);
// Builtin "ARGV": a list of block-less strings over argv[1] .. argv[argc - 1] (not copied).
void tp_set_argv(tp_machine* tp, int argc, const char* const* argv);
// Stress mode: a full collection at every new block, so values that native code holds only in C++ locals
// across an allocation are freed at once (and caught by the address sanitizer).
void tp_set_gc_stress(tp_machine* tp, bool on);
// Finishes the collector's current cycle and starts the next: what was unreachable when the cycle began is
// freed (two calls free everything unreachable now).
void tp_gc_full(tp_machine* tp);
// Holds the collector back while native code rebuilds many objects that all stay reachable (a saved game's
// script objects): collecting in between would only trace the growing heap again and free nothing. While a
// pause lives, new blocks are greyed and listed as ever but nothing is traced, swept or freed (the stress
// mode and tp_gc_full still collect). The end of the outermost pause, also when an error unwinds through
// it, traces what was made meanwhile and goes on with the cycle where it stood: the blocks made during the
// pause do not bring the next collection nearer. Pauses nest.
class TpCollectorPause {
public:
    explicit TpCollectorPause(tp_machine* tp);
    ~TpCollectorPause();
    TpCollectorPause(const TpCollectorPause&) = delete;
    TpCollectorPause& operator=(const TpCollectorPause&) = delete;

private:
    tp_machine* mTp;
};
// Full collections so far (diagnostics: a test sees the stress mode at work).
int32_t tp_gc_count(tp_machine* tp);
// The dict of builtins (where builtins are registered) and the dict of loaded modules by name.
tp_obj tp_get_builtins(tp_machine* tp);
tp_obj tp_get_modules(tp_machine* tp);
// The last exception raised (none until one is), and its reset.
tp_obj tp_get_exception(tp_machine* tp);
void tp_clear_exception(tp_machine* tp);
// Run loops active on the machine's stack (0 while native code drives the machine from outside).
int32_t tp_run_depth(tp_machine* tp);

// Keeping values reachable.

// Keeps a value reachable while native code holds it only in a local across calls that may allocate.
// Guards nest and must be released in reverse order (which scope exit does).
class TpRootGuard {
public:
    TpRootGuard(tp_machine* tp, const tp_obj& v);
    ~TpRootGuard();
    TpRootGuard(const TpRootGuard&) = delete;
    TpRootGuard& operator=(const TpRootGuard&) = delete;
    // Replaces the value kept reachable.
    void Set(const tp_obj& v);

private:
    tp_machine* mTp;
    int32_t mIndex;
};
// The same stack of native roots for a varying number of values: tp_push_root keeps a value reachable
// and returns its place; tp_pop_roots(tp, place) releases it and every value pushed after it.
int32_t tp_push_root(tp_machine* tp, const tp_obj& v);
void tp_pop_roots(tp_machine* tp, int32_t place);
// Keeps a value reachable for as long as the machine lives (a container in which native code keeps the
// values it holds on to, and drops them from again).
void tp_keep(tp_machine* tp, const tp_obj& v);

// Strings.

// A block-less string over a zero-terminated text; no copy. The text must outlive every use of the value.
tp_obj tp_make_string(const char* text);
// A block-less string over n bytes of text; no copy.
tp_obj tp_make_string_n(const char* text, int32_t n);
// An owned copy of n bytes; n = 0 gives the shared empty text without allocating.
tp_obj tp_make_string_copy(tp_machine* tp, const char* bytes, int32_t n);
// An owned string of printf-style formatted text.
tp_obj tp_format_string(tp_machine* tp, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A string sharing the source's storage for bytes a .. b - 1; negative positions count from the end, then
// both are clamped to the text. Allocates nothing.
tp_obj tp_substring(const tp_obj& s, int32_t a, int32_t b);
// The one-byte string of the byte value & 0xff (the machine's shared text; allocates nothing).
tp_obj tp_make_char(tp_machine* tp, int32_t byte);
// Copies a string into a buffer of the given size, zero-filled; raises "(tp_cstr) TypeError: value not a
// string" or "(tp_cstr) TypeError: value too long" (at most size - 1 bytes fit).
void tp_cstr(tp_machine* tp, const tp_obj& s, char* buffer, size_t size);
// The text form of a value (a string is returned as it is).
tp_obj tp_to_string(tp_machine* tp, const tp_obj& v);
// The builtin "str": the text form of its one parameter. The machine's own, so that the interpreter knows it:
// a call of it with a number or a string takes the text at once, without a native call.
tp_obj tp_builtin_str(tp_machine* tp);
// The builtin "len": the length of its one parameter (tp_len). The machine's own for the same reason: a call
// of it with a string, a list or a dict takes the length at once.
tp_obj tp_builtin_len(tp_machine* tp);
// The text form of a value that is not a string, written into a buffer of at least TP_TEXT_BUFFER bytes
// without allocating; returns its length.
constexpr size_t TP_TEXT_BUFFER = 64;
int tp_text_of(const tp_obj& v, char* buffer);

// Lists. The list arguments must be lists.

// A new empty list.
tp_obj tp_make_list(tp_machine* tp);
// A new empty list with room for cap items, for a caller that knows how many it will add.
tp_obj tp_make_list_room(tp_machine* tp, int32_t cap);
// A new list holding copies of the n values.
tp_obj tp_make_list_n(tp_machine* tp, int32_t n, const tp_obj* values);
// A new list of the count numbers start, start + step, start + 2 * step ... (count <= 0 gives an empty
// list). It keeps no array of items until one is changed or needed in place, so a long range that a loop
// only walks costs no memory; a range too long to be made at all raises "(tp_malloc) MemoryError: out of
// memory" at once.
tp_obj tp_make_range(tp_machine* tp, int32_t start, int32_t step, int32_t count);
// Bounds-checked item access; a position outside 0 .. len - 1 raises the machine's KeyError.
tp_obj tp_list_get(tp_machine* tp, const tp_obj& list, int32_t pos);
void tp_list_set(tp_machine* tp, const tp_obj& list, int32_t pos, const tp_obj& v);
void tp_list_append(tp_machine* tp, const tp_obj& list, const tp_obj& v);

// Dicts. The dict arguments must be dicts.

// A new empty dict of the plain kind.
tp_obj tp_make_dict(tp_machine* tp);
// A new dict filled from n pairs held in 2n consecutive values (key, value, key, value ...), set in order.
tp_obj tp_make_dict_n(tp_machine* tp, int32_t n, const tp_obj* pairs);
// Visits the live keys in slot order (the order a for-loop visits): start with *place = 0; each call
// gives the next key and value and returns true, or returns false at the end. Changing the dict during the
// visit may skip or repeat keys.
bool tp_dict_next(const tp_obj& dict, int32_t* place, tp_obj* key, tp_obj* val);
// The value of a string key in the dict's own table (no meta chain, no hooks), into *out; false when the
// key is not there.
bool tp_dict_get_string(const tp_obj& dict, const tp_obj& key, tp_obj* out);
// Sets every key of src into dst, visiting src with its own cursor once around (as the "merge" builtin
// does); src may be dst.
void tp_dict_merge(tp_machine* tp, const tp_obj& dst, const tp_obj& src);
// The meta a dict's lookups fall back to (none if it has none), and its change.
tp_obj tp_get_meta(const tp_obj& dict);
void tp_set_meta(tp_machine* tp, const tp_obj& dict, const tp_obj& meta);
// The same dict seen as another kind (TP_DICT_RAW, TP_DICT_PLAIN, TP_DICT_OBJECT): a new value, not a copy.
tp_obj tp_dict_as(const tp_obj& dict, int32_t kind);
// A clone of a list or a dict; anything else raises "(tp_copy) TypeError: ?".
tp_obj tp_copy(tp_machine* tp, const tp_obj& v);
// Signed 32-bit hash of a value; raises "(tp_hash) TypeError: value unhashable" for unknown types.
int32_t tp_hash(tp_machine* tp, const tp_obj& v);

// Functions and data.

tp_obj tp_make_native_function(tp_machine* tp, tp_native_fn native);
// A native function bound to self (self comes first among its parameters at each call).
tp_obj tp_make_method(tp_machine* tp, tp_obj self, tp_native_fn native);
// A function value bound to self: the same code (or native function) and globals.
tp_obj tp_bind(tp_machine* tp, const tp_obj& fn, const tp_obj& self);
// A data value over a native pointer; the creator may set its release callback with tp_set_release right
// after.
tp_obj tp_make_data(tp_machine* tp, int32_t magic, void* ptr);
// Sets the callback the collector calls with the machine and the value when it frees the data block.
void tp_set_release(const tp_obj& data, tp_release_fn release);
// The release callback of a data value (null when none was set).
tp_release_fn tp_get_release(const tp_obj& data);

// Item and attribute access, comparison, operators. Reading the attribute "name" is reading the key that is
// the string "name".

tp_obj tp_get(tp_machine* tp, tp_obj container, tp_obj key);
void tp_set(tp_machine* tp, tp_obj container, tp_obj key, tp_obj value);
// Membership: number 1 or 0.
tp_obj tp_has(tp_machine* tp, tp_obj container, tp_obj key);
void tp_del(tp_machine* tp, tp_obj container, tp_obj key);
// Optional read: a dict's own table without meta lookup; an empty list finds nothing; anything else as
// tp_get.
bool tp_get_if_present(tp_machine* tp, tp_obj* out, const tp_obj& container, const tp_obj& key);
// Looks a key up in a dict and along its meta chain (at most 8 steps); functions found through the meta of
// an object come back bound to it.
bool tp_find_meta(tp_machine* tp, const tp_obj& dict, const tp_obj& key, tp_obj* out);
// The counter-th element of a for-loop over a list, string or dict.
tp_obj tp_iter(tp_machine* tp, const tp_obj& seq, const tp_obj& counter);
// Length of a string, list or dict; anything else raises "(tp_len) TypeError: len() of unsized object".
tp_obj tp_len(tp_machine* tp, const tp_obj& v);
int32_t tp_len_raw(tp_machine* tp, const tp_obj& v);

// Ordering: negative, zero or positive. Across types by type number (none < number < string < dict < list
// < function < data).
int tp_cmp(tp_machine* tp, const tp_obj& a, const tp_obj& b);
// Equality: structural for plain dicts and lists (nested lists by identity), identity for objects.
bool tp_equal(tp_machine* tp, const tp_obj& a, const tp_obj& b);
bool tp_truth(tp_machine* tp, const tp_obj& v);
// All numbers are doubles; the integer operators work on the doubles truncated to signed 32-bit integers.
tp_obj tp_add(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_sub(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_mul(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_div(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_pow(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_mod(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_lsh(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_rsh(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_bitwise_and(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_bitwise_or(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_bitwise_xor(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_bitwise_not(tp_machine* tp, const tp_obj& a);

// Native functions and their arguments. A native function takes the machine only; its arguments are taken
// one at a time from the front of the call's parameters. Each frame level has one parameter list, reused by
// every call made from that level, so a native function must take all its arguments before it calls
// anything that may run script code.

// The value unchanged when its type number matches; otherwise logs "unexpected type: %d, %d" (actual,
// expected) and raises "(tp_type) TypeError: unexpected type".
tp_obj tp_type(tp_machine* tp, int32_t type, tp_obj value);
// The next argument; raises "(_tp_list_pop) KeyError: index out of bounds" when none is left.
tp_obj tp_next_param(tp_machine* tp);
// The next argument, checked with tp_type.
tp_obj tp_next_param(tp_machine* tp, int32_t type);
// Arguments not yet taken.
int32_t tp_params_left(tp_machine* tp);
// The parameter list of the current frame level, emptied and made the current parameters (for a call).
tp_obj tp_fresh_params(tp_machine* tp);
// tp_fresh_params with the n values appended in order.
tp_obj tp_params_from_array(tp_machine* tp, int32_t n, const tp_obj* values);
template <typename... Values>
tp_obj tp_params_from_args(tp_machine* tp, const Values&... values)
{
    const tp_obj array[sizeof...(Values) + 1] = {values...};
    return tp_params_from_array(tp, static_cast<int32_t>(sizeof...(Values)), array);
}
// The object base's "__new__" (a native function for the "object" builtin): its parameters are the class,
// then the arguments for "__init__". Returns the new instance.
tp_obj tp_object_new(tp_machine* tp);

// Calls and exceptions. A raised script exception travels as a private C++ exception to the innermost run
// loop; native code in between is unwound (so native code must let exceptions it does not know pass: no
// catch (...) without rethrow). With no handler on the whole stack the traceback goes to the engine log and
// the fatal hook ends the program.

// Calls a function, a class (its "__new__") or an object (its "__call__") with a parameter list.
tp_obj tp_call(tp_machine* tp, tp_obj fn, tp_obj params);
// Runs compiled code with the given globals to its end; returns what it returned.
tp_obj tp_exec(tp_machine* tp, tp_obj code, tp_obj globals);
// Pushes a frame that runs compiled code (a string value) with the given globals; its return value goes to
// *result when result is not null. The code is verified first (a bad code string raises a script error).
// Raises "(tp_frame) RuntimeError: stack overflow" when the frame does not fit.
void tp_frame(tp_machine* tp, tp_obj globals, tp_obj code, tp_obj* result);
// Runs the frame tp_frame pushed to its end when no run loop is active; inside a run loop (a native function
// called by a script), that loop runs it once the native function returns.
void tp_run_pushed_frame(tp_machine* tp);
// True when the bytes are safe to run as code; otherwise false with the reason (and the word it was found
// at).
bool tp_code_is_valid(const unsigned char* code, int32_t len, std::string* why);

// Raises a script exception; never returns.
[[noreturn]] void tp_throw(tp_machine* tp, tp_obj value);
// Raises a static error text (not copied).
[[noreturn]] void tp_raise(tp_machine* tp, const char* text);
// Raises the text followed directly by the text form of a value, as in "(tp_get) TypeError: ?name".
[[noreturn]] void tp_raise_value(tp_machine* tp, const char* text, const tp_obj& value);

// Writes the running frames and the current exception to the engine log; with fatal set, then calls the
// fatal hook with "Exception was thrown in a script: see log-file for details" (never returns then).
void tp_print_traceback(tp_machine* tp, bool fatal);
// Writes the text form of a value as one log line (as text, never as a format).
void tp_log_value(tp_machine* tp, tp_obj value);
// Writes every value of the current parameters with tp_log_value.
void tp_log_params(tp_machine* tp);

// The program's end on a fatal script error. The framework installs one that shows the "FATAL ERROR" box
// and aborts; the default writes the message to the log and aborts. A hook that returns (tests) makes the
// machine throw tp_fatal_error to the outermost native caller instead; the machine is unusable after that
// except for tp_deinit.
using tp_fatal_hook = void (*)(tp_machine* tp, const char* message);
// Installs a hook (null restores the default); returns the previous one. Process-wide.
tp_fatal_hook tp_set_fatal_hook(tp_fatal_hook hook);
// Calls the fatal hook; throws tp_fatal_error if it returns.
[[noreturn]] void tp_fatal(tp_machine* tp, const char* message);

// Thrown past every run loop when the fatal hook returns.
struct tp_fatal_error {};

// Stopping a machine from outside: a script that never returns must not keep its thread, or a program that
// is closing, for good. tp_interrupt (from any thread) marks the machine interrupted. The script code it
// runs then stops at its next loop turn or call, and every later start of script code on it stops at once:
// each throws tp_interrupted, which passes every run loop and every script handler (no "except" sees it) up
// to the outermost native caller. An error of an interrupted machine that would end the program (none
// handles it) is written to the log and throws tp_interrupted too. The first stop writes the running
// frames to the log. The mark stays until the machine is freed. A machine that is never interrupted runs
// exactly as before.
struct tp_interrupted : std::runtime_error {
    tp_interrupted() : std::runtime_error("the script machine was interrupted") {}
};
void tp_interrupt(tp_machine* tp);
bool tp_is_interrupted(tp_machine* tp);
// A number naming the calling thread, never given to another thread of the process.
uint64_t tp_thread_tag();
// Interrupts every live machine that was made (tp_machine_init) on the thread of that tag; returns how many.
int tp_interrupt_machines_of_thread(uint64_t threadTag);
// Called now and then while script code runs (every few thousand loop turns and calls), on the thread that
// runs it, so that the program can notice that a script keeps it waiting and interrupt the machine. It must
// not run script code. Process-wide; null (the default) calls nothing. Returns the previous hook.
using tp_poll_hook = void (*)(tp_machine* tp);
tp_poll_hook tp_set_poll_hook(tp_poll_hook hook);

}  // namespace tinypy
