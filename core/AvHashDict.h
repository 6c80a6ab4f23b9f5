#pragma once
// The program's hash dictionary: a chained hash table with the ordinary map operations and a few
// virtual whole-container operations (Clear, Assign, Merge, TryGet, Remove), usable through INFree.
//
// Its visiting order is behaviour: saved games write entries in it and scripts see it. So the table is
// written out here rather than taken from the standard library:
// - all entries form one linked sequence; buckets are visited in ascending index and the entries of a
//   bucket stand together;
// - an entry added to an empty bucket goes between the lower and the higher buckets' entries; an entry
//   added to a bucket that has entries goes right after the bucket's first entry (A, B, C added to one
//   bucket are visited A, C, B);
// - bucket counts come from a fixed prime list starting at 7, and the table grows before it would hold
//   more entries than buckets (maximum load factor 1); a rebuild takes the entries in their old order
//   and puts each at the front of its new bucket, so the order within a bucket reverses;
// - removing an entry leaves the order of the others as it was.
// A dictionary takes its buckets at its first entry: until then it holds the starting count without
// storing it, so the many dictionaries that stay empty (an item variant read from a saved game has ten)
// allocate nothing.
// Dictionaries created with `new` come from a pool of their own class (512 per slab).

#include "core/AvHash.h"
#include "core/INFree.h"
#include "core/Pooled.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Sexy {

template <class K, class V, class Hash = AvHash<K>, class Equal = std::equal_to<K>>
class AvHashDict : public INFree, public Pooled<AvHashDict<K, V, Hash, Equal>, 512> {
    struct Node {
        template <class... Args>
        Node(uint32_t mHash, Args&&... args) : hash(mHash), value(std::forward<Args>(args)...)
        {}
        Node* prev = nullptr;
        Node* next = nullptr;
        uint32_t hash;
        std::pair<const K, V> value;
    };

    template <bool Const>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<const K, V>;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;

        Iter() = default;
        template <bool C = Const, class = std::enable_if_t<C>>
        Iter(const Iter<false>& other) : mNode(other.mNode)
        {}

        reference operator*() const { return mNode->value; }
        pointer operator->() const { return &mNode->value; }
        Iter& operator++()
        {
            mNode = mNode->next;
            return *this;
        }
        Iter operator++(int)
        {
            Iter old = *this;
            mNode = mNode->next;
            return old;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.mNode == b.mNode; }
        friend bool operator!=(const Iter& a, const Iter& b) { return a.mNode != b.mNode; }

    private:
        friend class AvHashDict;
        template <bool>
        friend class Iter;
        explicit Iter(Node* node) : mNode(node) {}
        Node* mNode = nullptr;
    };

public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using size_type = std::size_t;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    AvHashDict() = default;

    // The copy has the same bucket count, entries and visiting order as the source.
    AvHashDict(const AvHashDict& other) : mBuckets(other.mBuckets.size(), nullptr) { CopyInOrder(other); }

    AvHashDict(AvHashDict&& other) : AvHashDict() { Swap(other); }

    AvHashDict& operator=(const AvHashDict& other)
    {
        if (&other != this) {
            AvHashDict copy(other);
            Swap(copy);
        }
        return *this;
    }

    AvHashDict& operator=(AvHashDict&& other)
    {
        if (&other != this) {
            Clear();
            Swap(other);
        }
        return *this;
    }

    virtual ~AvHashDict() { DeleteAll(); }

    // Empties the dictionary; the bucket count stays.
    void Clear() override
    {
        std::fill(mBuckets.begin(), mBuckets.end(), nullptr);
        DeleteAll();
    }

    // Empties the dictionary, grows it once for the source's entry count and adds the source's entries
    // in the source's visiting order. Assigning a dictionary to itself changes nothing.
    virtual void Assign(const AvHashDict& other)
    {
        if (&other == this) return;
        Clear();
        Grow(other.mCount);
        for (const Node* n = other.mHead; n; n = n->next) Link(new Node(n->hash, n->value));
    }

    // For every entry of `other`, in its visiting order: overwrites the value of a key present here, adds
    // an absent key as Insert does. Merging a dictionary into itself changes nothing.
    virtual void Merge(const AvHashDict& other)
    {
        for (const Node* n = other.mHead; n; n = n->next) {
            Node* found = FindNode(n->value.first, n->hash);
            if (found == n) continue;
            if (found)
                found->value.second = n->value.second;
            else
                Insert(n->value.first, n->value.second);
        }
    }

    // Copies the value of `key` into *out and returns true; returns false and leaves *out alone when the
    // key is absent.
    virtual bool TryGet(const K& key, V* out) const
    {
        const Node* n = FindNode(key, Hash()(key));
        if (!n) return false;
        *out = n->value.second;
        return true;
    }

    virtual void Remove(const K& key)
    {
        if (Node* n = FindNode(key, Hash()(key))) Unlink(n);
    }

    // Adds the entry when the key is absent; a present key keeps its value. The table grows first, for
    // one more entry, even when the key turns out to be present.
    void Insert(const K& key, const V& value) { InsertNode(key, value); }

    std::pair<iterator, bool> insert(const value_type& entry) { return InsertNode(entry.first, entry.second); }

    // The value of `key`, added as a default value when absent (the table grows only then).
    V& operator[](const K& key)
    {
        const uint32_t hash = Hash()(key);
        if (Node* n = FindNode(key, hash)) return n->value.second;
        Grow(mCount + 1);
        Node* n = new Node(hash, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
        Link(n);
        return n->value.second;
    }

    V& at(const K& key)
    {
        Node* n = FindNode(key, Hash()(key));
        if (!n) throw std::out_of_range("AvHashDict::at");
        return n->value.second;
    }
    const V& at(const K& key) const { return const_cast<AvHashDict*>(this)->at(key); }

    iterator find(const K& key) { return iterator(FindNode(key, Hash()(key))); }
    const_iterator find(const K& key) const { return const_iterator(FindNode(key, Hash()(key))); }
    size_type count(const K& key) const { return FindNode(key, Hash()(key)) ? 1 : 0; }

    // Removes the entry and returns the position of the next one.
    iterator erase(const_iterator pos)
    {
        Node* n = pos.mNode;
        Node* next = n->next;
        Unlink(n);
        return iterator(next);
    }
    iterator erase(iterator pos) { return erase(const_iterator(pos)); }
    size_type erase(const K& key)
    {
        Node* n = FindNode(key, Hash()(key));
        if (!n) return 0;
        Unlink(n);
        return 1;
    }

    void clear() { Clear(); }

    iterator begin() { return iterator(mHead); }
    iterator end() { return iterator(nullptr); }
    const_iterator begin() const { return const_iterator(mHead); }
    const_iterator end() const { return const_iterator(nullptr); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    size_type size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    size_type bucket_count() const { return mBuckets.empty() ? AvHashNextBucketCount(0) : mBuckets.size(); }
    size_type bucket(const K& key) const { return Hash()(key) % bucket_count(); }
    float max_load_factor() const { return kMaxLoadFactor; }

    void swap(AvHashDict& other) { Swap(other); }

    // Replaces every value of `dst` by a copy of the object it points to (the four template tables of an
    // item variant use this): empties `dst`, then for each entry of `src` in its visiting order adds
    // (key, new pointer to a copy made with the object's own class `new`). A null source value stays a
    // null value. V is a counted pointer type with an `element_type`.
    static void AssignDeep(AvHashDict& dst, const AvHashDict& src)
    {
        if (&dst == &src) return;
        dst.Clear();
        for (const Node* n = src.mHead; n; n = n->next) {
            using Object = typename V::element_type;
            const V& value = n->value.second;
            dst.Insert(n->value.first, value.IsValid() ? V(new Object(*value.GetRawPointer())) : V());
        }
    }

private:
    static constexpr float kMaxLoadFactor = 1.0f;

    std::size_t BucketOf(const Node* n) const { return n->hash % mBuckets.size(); }

    Node* FindNode(const K& key, uint32_t hash) const
    {
        if (mCount == 0) return nullptr;  // also when the buckets are not taken yet
        const std::size_t b = hash % mBuckets.size();
        for (Node* n = mBuckets[b]; n && BucketOf(n) == b; n = n->next)
            if (n->hash == hash && Equal()(n->value.first, key)) return n;
        return nullptr;
    }

    std::pair<iterator, bool> InsertNode(const K& key, const V& value)
    {
        Grow(mCount + 1);
        const uint32_t hash = Hash()(key);
        if (Node* n = FindNode(key, hash)) return {iterator(n), false};
        Node* n = new Node(hash, key, value);
        Link(n);
        return {iterator(n), true};
    }

    // Rebuilds the table when it must hold more than one entry per bucket afterwards; otherwise takes
    // the starting buckets if it has none yet and is to hold an entry.
    void Grow(std::size_t entries)
    {
        const auto hint = static_cast<uint64_t>(static_cast<float>(entries) / kMaxLoadFactor);
        if (hint > bucket_count())
            Rehash(AvHashNextBucketCount(hint));
        else if (mBuckets.empty() && entries > 0)
            mBuckets.assign(AvHashNextBucketCount(0), nullptr);
    }

    void Rehash(std::size_t newCount)
    {
        if (newCount == mBuckets.size()) return;
        std::vector<Node*> fronts(newCount, nullptr);
        std::vector<Node*> chains(newCount, nullptr);  // per bucket, built by pushing at the front
        for (Node* n = mHead; n;) {
            Node* next = n->next;
            const std::size_t b = n->hash % newCount;
            n->next = chains[b];
            chains[b] = n;
            n = next;
        }
        mHead = mTail = nullptr;
        for (std::size_t b = 0; b < newCount; ++b) {
            for (Node* n = chains[b]; n;) {
                Node* next = n->next;
                Append(n);
                n = next;
            }
            fronts[b] = chains[b];
        }
        mBuckets.swap(fronts);
    }

    void Append(Node* n)
    {
        n->prev = mTail;
        n->next = nullptr;
        if (mTail)
            mTail->next = n;
        else
            mHead = n;
        mTail = n;
    }

    void InsertBefore(Node* n, Node* before)
    {
        n->next = before;
        n->prev = before->prev;
        if (before->prev)
            before->prev->next = n;
        else
            mHead = n;
        before->prev = n;
    }

    void InsertAfter(Node* n, Node* after)
    {
        n->prev = after;
        n->next = after->next;
        if (after->next)
            after->next->prev = n;
        else
            mTail = n;
        after->next = n;
    }

    // Places a new entry in the sequence (see the rules at the top) and counts it.
    void Link(Node* n)
    {
        const std::size_t b = BucketOf(n);
        if (Node* first = mBuckets[b])
            InsertAfter(n, first);
        else
            LinkIntoEmptyBucket(n, b);
        ++mCount;
    }

    // An entry of an empty bucket goes between the entries of the nearest non-empty buckets below and
    // above it. Both directions are searched together, so runs of neighbouring keys (ascending or
    // descending ids) find a neighbour at once instead of crossing the empty part of the table.
    void LinkIntoEmptyBucket(Node* n, std::size_t b)
    {
        mBuckets[b] = n;
        const std::size_t buckets = mBuckets.size();
        for (std::size_t d = 1; d < buckets; ++d) {
            const bool upInRange = d < buckets - b;
            const bool downInRange = d <= b;
            if (!upInRange && !downInRange) break;
            if (upInRange && mBuckets[b + d]) {
                InsertBefore(n, mBuckets[b + d]);
                return;
            }
            if (downInRange && mBuckets[b - d]) {
                Node* last = mBuckets[b - d];
                while (last->next && BucketOf(last->next) == b - d) last = last->next;
                InsertAfter(n, last);
                return;
            }
        }
        Append(n);  // the only entry
    }

    void Unlink(Node* n)
    {
        const std::size_t b = BucketOf(n);
        if (mBuckets[b] == n) mBuckets[b] = (n->next && BucketOf(n->next) == b) ? n->next : nullptr;
        if (n->prev)
            n->prev->next = n->next;
        else
            mHead = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            mTail = n->prev;
        --mCount;
        delete n;
    }

    void CopyInOrder(const AvHashDict& other)
    {
        try {
            for (const Node* src = other.mHead; src; src = src->next) {
                Node* n = new Node(src->hash, src->value);
                Append(n);
                const std::size_t b = BucketOf(n);
                if (!mBuckets[b]) mBuckets[b] = n;
                ++mCount;
            }
        } catch (...) {
            DeleteAll();
            throw;
        }
    }

    // Detaches the whole sequence before destroying it, so a value whose destructor reaches back into
    // this dictionary finds it already empty.
    void DeleteAll()
    {
        Node* n = mHead;
        mHead = mTail = nullptr;
        mCount = 0;
        while (n) {
            Node* next = n->next;
            delete n;
            n = next;
        }
    }

    void Swap(AvHashDict& other)
    {
        mBuckets.swap(other.mBuckets);
        std::swap(mHead, other.mHead);
        std::swap(mTail, other.mTail);
        std::swap(mCount, other.mCount);
    }

    std::vector<Node*> mBuckets;  // first entry of each bucket, or null; none before the first entry
    Node* mHead = nullptr;
    Node* mTail = nullptr;
    std::size_t mCount = 0;
};

}  // namespace Sexy
