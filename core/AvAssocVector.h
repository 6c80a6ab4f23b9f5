#pragma once
// A sorted vector of (key, value) pairs searched by binary search (Loki's AssocVector), with the
// containers' shared vocabulary of virtual operations. Not pooled.

#include <loki/AssocVector.h>

#include <functional>

namespace Sexy {

template <class K, class V, class Compare = std::less<K>>
class AvAssocVector : public Loki::AssocVector<K, V, Compare> {
    using Base = Loki::AssocVector<K, V, Compare>;

public:
    AvAssocVector() = default;
    AvAssocVector(const AvAssocVector&) = default;
    AvAssocVector& operator=(const AvAssocVector&) = default;
    virtual ~AvAssocVector() = default;

    // Empties the vector (its capacity stays), then copies every pair of `other`; assigning it to itself
    // changes nothing.
    virtual void Assign(const AvAssocVector& other)
    {
        if (&other == this) return;
        Base::clear();
        for (const auto& entry : other) Base::insert(Base::end(), entry);
    }

    // Overwrites the values of keys present here and adds the others, in `other`'s key order.
    virtual void Merge(const AvAssocVector& other)
    {
        if (&other == this) return;
        for (const auto& entry : other) {
            const auto it = LowerBound(entry.first);
            if (it != Base::end() && !Base::key_comp()(entry.first, it->first))
                it->second = entry.second;
            else
                Base::insert(it, entry);
        }
    }

    virtual bool TryGet(const K& key, V* out) const
    {
        const auto it = Base::find(key);
        if (it == Base::end()) return false;
        *out = it->second;
        return true;
    }

    virtual void Remove(const K& key) { Base::erase(key); }

    // Puts the pair at its sorted place when the key is absent; a present key keeps its value.
    void Insert(const K& key, const V& value)
    {
        const auto it = LowerBound(key);
        if (it == Base::end() || Base::key_comp()(key, it->first))
            Base::insert(it, typename Base::value_type(key, value));
    }

private:
    typename Base::iterator LowerBound(const K& key) { return Base::lower_bound(key); }
};

}  // namespace Sexy
