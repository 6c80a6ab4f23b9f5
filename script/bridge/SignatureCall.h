#pragma once
// Calls from native code into script functions with signature strings. A signature such as "ssst>" or
// "si>b" has one letter per argument, then ">" and at most one result letter; the arguments follow the
// signature, the result pointer comes last.
//
//   in   b bool (or an integer: non-zero gives 1)      i integer       f d float or double
//        s text, copied (const char*, std::string)     z text, borrowed (const char* only: the script
//        t tp_obj                                        may keep it, so it must live long enough)
//        I const AvArray<int32_t>*   F D const AvArray<float>*   S const AvArray<AvString>*
//   out  i int32_t*   b bool*   f d float* (or double*)   s std::string* (or AvString*)   t tp_obj*
//        I AvArray<int32_t>*   F D AvArray<float>*   S AvArray<AvString>* (appended to)
//
// Each argument's type must be one of these: anything else does not compile. Whether each argument fits
// its letter is checked when the call runs: a mismatch, a missing or a surplus argument shows a fatal-
// error box and the script is not called. A letter outside the table shows "NVm::Call - unknown
// parameter type (in)", takes no argument, and the call goes on. Results are type-checked as the machine
// does ("(tp_type) TypeError: unexpected type"); a callee that returns none leaves the result as it was
// (a "b" result becomes false, a "t" result none).

#include "core/AvArray.h"
#include "core/AvString.h"
#include "script/vm/Tinypy.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace Sexy {

struct CallArg {
    enum Kind : uint8_t {
        kNone,
        kBool,
        kInt,
        kFloat,
        kDouble,
        kText,
        kStdText,
        kValue,
        kIntArray,  // const arrays: inputs only
        kFloatArray,
        kTextArray,
        kIntArrayOut,  // arrays that may be written: inputs or results
        kFloatArrayOut,
        kTextArrayOut,
        kIntOut,
        kBoolOut,
        kFloatOut,
        kDoubleOut,
        kStdTextOut,
        kValueOut,
    };

    Kind kind = kNone;
    union {
        bool b;
        long long i;
        double d;
        const char* text;
        const std::string* str;
        const tinypy::tp_obj* value;
        void* out;
    };

    CallArg() : i(0) {}
};

template <class T>
struct UnsupportedCallArg : std::false_type {};

template <class T>
CallArg MakeCallArg(const T& v)
{
    using D = std::remove_cv_t<T>;
    CallArg a;
    if constexpr (std::is_same_v<D, bool>) {
        a.kind = CallArg::kBool;
        a.b = v;
    } else if constexpr (std::is_integral_v<D>) {
        a.kind = CallArg::kInt;
        a.i = static_cast<long long>(v);
    } else if constexpr (std::is_same_v<D, float>) {
        a.kind = CallArg::kFloat;
        a.d = v;
    } else if constexpr (std::is_same_v<D, double>) {
        a.kind = CallArg::kDouble;
        a.d = v;
    } else if constexpr (std::is_array_v<D> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<D>>, char>) {
        a.kind = CallArg::kText;
        a.text = v;
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        a.kind = CallArg::kText;
        a.text = v;
    } else if constexpr (std::is_base_of_v<std::string, D>) {
        a.kind = CallArg::kStdText;
        a.str = &v;
    } else if constexpr (std::is_same_v<D, tinypy::tp_obj>) {
        a.kind = CallArg::kValue;
        a.value = &v;
    } else if constexpr (std::is_pointer_v<D>) {
        using P = std::remove_pointer_t<D>;
        using U = std::remove_cv_t<P>;
        constexpr bool writable = !std::is_const_v<P>;
        if constexpr (std::is_same_v<U, AvArray<int32_t>>) {
            a.kind = writable ? CallArg::kIntArrayOut : CallArg::kIntArray;
        } else if constexpr (std::is_same_v<U, AvArray<float>>) {
            a.kind = writable ? CallArg::kFloatArrayOut : CallArg::kFloatArray;
        } else if constexpr (std::is_same_v<U, AvArray<AvString>>) {
            a.kind = writable ? CallArg::kTextArrayOut : CallArg::kTextArray;
        } else if constexpr (writable && std::is_same_v<U, int32_t>) {
            a.kind = CallArg::kIntOut;
        } else if constexpr (writable && std::is_same_v<U, bool>) {
            a.kind = CallArg::kBoolOut;
        } else if constexpr (writable && std::is_same_v<U, float>) {
            a.kind = CallArg::kFloatOut;
        } else if constexpr (writable && std::is_same_v<U, double>) {
            a.kind = CallArg::kDoubleOut;
        } else if constexpr (writable && std::is_base_of_v<std::string, U>) {
            a.kind = CallArg::kStdTextOut;
            a.out = static_cast<std::string*>(v);
            return a;
        } else if constexpr (writable && std::is_same_v<U, tinypy::tp_obj>) {
            a.kind = CallArg::kValueOut;
        } else {
            static_assert(UnsupportedCallArg<T>::value, "this pointer type has no signature letter");
        }
        a.out = const_cast<U*>(v);
    } else {
        static_assert(UnsupportedCallArg<T>::value, "this argument type has no signature letter");
    }
    return a;
}

// The arguments of one call, converted to CallArg in order (plus an end marker, so none is fine too).
template <class... Args>
struct CallArgs {
    explicit CallArgs(const Args&... args) : list{MakeCallArg(args)..., CallArg()} {}
    int Count() const { return static_cast<int>(sizeof...(Args)); }
    CallArg list[sizeof...(Args) + 1];
};

class SignatureCall {
public:
    // What is called: a method of an object (object set), or a function of a module (module set).
    struct Callee {
        const tinypy::tp_obj* object;
        const char* module;
        const char* name;
    };

    // Checks the arguments against the signature; converts them; looks the callee up; calls it; stores
    // the result. Script exceptions pass through. An interrupted machine (tp_interrupt) is not called, and
    // a call that it stops returns: the results stay as they were.
    static void Run(tinypy::tp_machine* tp, const Callee& callee, const char* signature, const CallArg* args,
                    int count);

private:
    // Run after the arguments were checked.
    static void RunChecked(tinypy::tp_machine* tp, const Callee& callee, const char* signature, const CallArg* args,
                           int count);
};

}  // namespace Sexy
