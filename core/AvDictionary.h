#pragma once
// The program's ordered dictionary: a standard ordered map (ascending key order; strings compare as
// unsigned bytes, a prefix first) with the containers' shared vocabulary of virtual operations.
// Dictionaries created with `new` come from a pool of their own class (512 per slab).

#include "core/Pooled.h"

#include <functional>
#include <map>

namespace Sexy {

template <class K, class V, class Compare = std::less<K>>
class AvDictionary : public std::map<K, V, Compare>, public Pooled<AvDictionary<K, V, Compare>, 512> {
    using Base = std::map<K, V, Compare>;

public:
    AvDictionary() = default;
    AvDictionary(const AvDictionary&) = default;
    AvDictionary(AvDictionary&&) = default;
    AvDictionary& operator=(const AvDictionary&) = default;
    AvDictionary& operator=(AvDictionary&&) = default;
    virtual ~AvDictionary() = default;

    // Empties the dictionary, then copies every entry of `other`; assigning it to itself changes nothing.
    virtual void Assign(const AvDictionary& other)
    {
        if (&other != this) Base::operator=(other);
    }

    // Overwrites the values of keys present here and adds the others, in `other`'s key order.
    virtual void Merge(const AvDictionary& other)
    {
        if (&other == this) return;
        for (const auto& entry : other) Base::insert_or_assign(entry.first, entry.second);
    }

    virtual bool TryGet(const K& key, V* out) const
    {
        const auto it = Base::find(key);
        if (it == Base::end()) return false;
        *out = it->second;
        return true;
    }

    virtual void Remove(const K& key) { Base::erase(key); }

    // Adds the entry when the key is absent; a present key keeps its value.
    void Insert(const K& key, const V& value) { Base::emplace(key, value); }

    // See AvHashDict::AssignDeep: `dst` becomes a table of fresh copies of the objects `src` points to.
    static void AssignDeep(AvDictionary& dst, const AvDictionary& src)
    {
        if (&dst == &src) return;
        dst.clear();
        for (const auto& entry : src) {
            using Object = typename V::element_type;
            const V& value = entry.second;
            dst.Insert(entry.first, value.IsValid() ? V(new Object(*value.GetRawPointer())) : V());
        }
    }
};

}  // namespace Sexy
