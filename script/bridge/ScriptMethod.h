#pragma once
// Script methods made from a native member function, for the many methods that only read their
// arguments and pass them on: the call's first argument gives the object (through the class's own
// reader, which raises the class's error for a wrong one), each further argument is read in order by
// its reader (those of ScriptArgs or the class's own, so a wrong or missing argument fails as in a
// hand-written method), then the member function runs. ScriptMethod gives its result back to the
// script as none (void), 1 or 0 (bool) or a number (any other arithmetic type); ScriptCommand drops
// the result and gives none.
//
//   TpSetFunc(tp, cls, "SetFrame", &ScriptMethod<TakeDrawer, &LayeredDrawer::SetFrame, TakeString, TakeInt>);

#include "script/bridge/ScriptArgs.h"
#include "script/vm/Tinypy.h"

#include <tuple>
#include <type_traits>

namespace Sexy {

// Reads the object and the arguments, calls the member function and returns what it returns.
template <auto TakeSelf, auto Method, auto... Take>
decltype(auto) CallScriptMethod(tinypy::tp_machine* tp)
{
    auto self = TakeSelf(tp);
    // A braced list runs its readers left to right, in the order the script gives the arguments.
    const std::tuple<decltype(Take(tp))...> args{Take(tp)...};
    return std::apply([&self](const auto&... values) { return ((*self).*Method)(values...); }, args);
}

template <auto TakeSelf, auto Method, auto... Take>
tinypy::tp_obj ScriptMethod(tinypy::tp_machine* tp)
{
    using Result = decltype(CallScriptMethod<TakeSelf, Method, Take...>(tp));
    if constexpr (std::is_void_v<Result>) {
        CallScriptMethod<TakeSelf, Method, Take...>(tp);
        return tinypy::tp_None;
    } else if constexpr (std::is_same_v<Result, bool>) {
        return ScriptArgs::Flag(CallScriptMethod<TakeSelf, Method, Take...>(tp));
    } else {
        static_assert(std::is_arithmetic_v<Result>, "a script method gives back none, a flag or a number");
        return tinypy::tp_number(static_cast<double>(CallScriptMethod<TakeSelf, Method, Take...>(tp)));
    }
}

template <auto TakeSelf, auto Method, auto... Take>
tinypy::tp_obj ScriptCommand(tinypy::tp_machine* tp)
{
    CallScriptMethod<TakeSelf, Method, Take...>(tp);
    return tinypy::tp_None;
}

}  // namespace Sexy
