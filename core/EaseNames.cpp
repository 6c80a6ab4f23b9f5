/*
 * Turns an easing name into its position in a fixed table by a linear search that both parsers
 * share.
 */
#include "core/EaseNames.h"

namespace Sexy {

namespace {

template <std::size_t N>
int32_t IndexOf(const char* const (&names)[N], const std::string& name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i]) return int32_t(i);
    return 0;
}

}  // namespace

int32_t ParseEaseEquation(const std::string& name)
{
    // The position is the result, so reordering or inserting names changes the numbers: "quad" is
    // 4 because four names precede it.
    static const char* const kNames[] = {"linear",  "sine",  "quint", "quart",  "quad", "expo",
                                         "elastic", "cubic", "circ",  "bounce", "back"};
    return IndexOf(kNames, name);
}

int32_t ParseEaseType(const std::string& name)
{
    static const char* const kNames[] = {"in", "out", "inout"};
    return IndexOf(kNames, name);
}

}  // namespace Sexy
