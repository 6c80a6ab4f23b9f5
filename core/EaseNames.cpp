#include "core/EaseNames.h"

namespace Sexy {

namespace {

template <std::size_t N>
std::int32_t IndexOf(const char* const (&names)[N], const std::string& name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return std::int32_t(i);
    return 0;
}

} // namespace

std::int32_t ParseEaseEquation(const std::string& name)
{
    static const char* const kNames[] = {"linear", "sine",    "quint", "quart", "quad", "expo",
                                         "elastic", "cubic", "circ",  "bounce", "back"};
    return IndexOf(kNames, name);
}

std::int32_t ParseEaseType(const std::string& name)
{
    static const char* const kNames[] = {"in", "out", "inout"};
    return IndexOf(kNames, name);
}

} // namespace Sexy
