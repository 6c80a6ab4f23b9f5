#pragma once
// The dictionary tests' view of a dictionary: its keys in the order it iterates them.

#include <vector>

namespace coretest {

template <class Dict>
std::vector<typename Dict::key_type> Keys(const Dict& dict)
{
    std::vector<typename Dict::key_type> keys;
    for (const auto& entry : dict) keys.push_back(entry.first);
    return keys;
}

}  // namespace coretest
