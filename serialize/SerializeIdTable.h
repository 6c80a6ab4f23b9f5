#pragma once
// A table from object ids to values for the loading side of saved games: the load registries, the object
// table's body offsets and the plain-pointer ids a load met.
//
// A large level's load enters tens of thousands of ids and looks each one up again for every pointer to
// it. The ids a game writes run 1, 2, 3 ... without gaps, so the entries lie side by side in one array and
// an index by id finds an entry's place: no hashing and nothing allocated per entry. Reserve sizes both
// once from the object table's count. The index grows for ids up to a few times the entry count; any
// other id (a saved game is outside input) goes to a hashed index of its own, so no id makes the table
// large.
//
// It offers the map operations the loader and its tests use. Entries are visited in the order they were
// added (erase moves the last entry into the place it frees). Clear detaches every entry before
// destroying them, so a value whose destructor reaches back into the table finds it already empty.

#include "core/INFree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Sexy {

template <class V>
class SerializeIdTable : public INFree {
public:
    using Entry = std::pair<int, V>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    SerializeIdTable() = default;
    SerializeIdTable(const SerializeIdTable&) = delete;
    SerializeIdTable& operator=(const SerializeIdTable&) = delete;
    virtual ~SerializeIdTable() = default;

    // Room for the ids 1 .. `count` without the table growing.
    void Reserve(size_t count)
    {
        mEntries.reserve(count);
        if (count + 1 > mIndex.size()) GrowIndex(count + 1);
    }

    // Adds the entry when the id is absent; a present id keeps its value.
    void Insert(int id, const V& value)
    {
        if (Find(id) != kNone) return;
        const auto place = static_cast<uint32_t>(mEntries.size()) + 1;
        mEntries.emplace_back(id, value);
        SetPlace(id, place);
    }

    // Copies the value of `id` into *out and returns true; false, *out untouched, when the id is absent.
    bool TryGet(int id, V* out) const
    {
        const size_t at = Find(id);
        if (at == kNone) return false;
        *out = mEntries[at].second;
        return true;
    }

    iterator find(int id)
    {
        const size_t at = Find(id);
        return at == kNone ? mEntries.end() : mEntries.begin() + static_cast<std::ptrdiff_t>(at);
    }
    const_iterator find(int id) const
    {
        const size_t at = Find(id);
        return at == kNone ? mEntries.end() : mEntries.begin() + static_cast<std::ptrdiff_t>(at);
    }
    size_t count(int id) const { return Find(id) == kNone ? 0 : 1; }

    // Removes the entry of the id; 1 when there was one. The last entry takes its place.
    size_t erase(int id)
    {
        const size_t at = Find(id);
        if (at == kNone) return 0;
        SetPlace(id, 0);
        if (at + 1 != mEntries.size()) {
            mEntries[at] = std::move(mEntries.back());
            SetPlace(mEntries[at].first, static_cast<uint32_t>(at) + 1);
        }
        mEntries.pop_back();
        return 1;
    }
    // Removes the entry at the position; iterators into the table are invalid afterwards.
    void erase(const_iterator pos) { erase(pos->first); }

    iterator begin() { return mEntries.begin(); }
    iterator end() { return mEntries.end(); }
    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }

    size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }

    void Clear() override
    {
        std::vector<Entry> entries;
        entries.swap(mEntries);
        for (const Entry& entry : entries) SetPlace(entry.first, 0);
        mFar.clear();
        // The values go only now, with the table already empty.
        entries.clear();
    }
    void clear() { Clear(); }

private:
    static constexpr size_t kNone = ~size_t{0};
    // The index grows for an id below this many times the entry count (and below kIndexFloor in any case).
    static constexpr size_t kIndexSpread = 4;
    static constexpr size_t kIndexFloor = 4096;

    size_t Find(int id) const
    {
        const auto key = static_cast<uint32_t>(id);
        if (key < mIndex.size()) {
            const uint32_t place = mIndex[key];
            return place ? place - 1 : kNone;
        }
        if (mFar.empty()) return kNone;
        const auto found = mFar.find(id);
        return found == mFar.end() ? kNone : found->second - 1;
    }

    // Sets the place (position + 1, or 0 for none) of an id.
    void SetPlace(int id, uint32_t place)
    {
        const auto key = static_cast<uint32_t>(id);
        if (key >= mIndex.size() && place != 0 && key < std::max(kIndexFloor, kIndexSpread * mEntries.size()))
            GrowIndex(std::max(static_cast<size_t>(key) + 1, mIndex.size() * 2));
        if (key < mIndex.size()) {
            mIndex[key] = place;
            return;
        }
        if (place != 0)
            mFar[id] = place;
        else
            mFar.erase(id);
    }

    // Ids of the hashed index that the grown index covers move into it.
    void GrowIndex(size_t size)
    {
        mIndex.resize(size, 0);
        for (auto far = mFar.begin(); far != mFar.end();) {
            if (static_cast<uint32_t>(far->first) < size) {
                mIndex[static_cast<uint32_t>(far->first)] = far->second;
                far = mFar.erase(far);
            } else {
                ++far;
            }
        }
    }

    std::vector<Entry> mEntries;
    std::vector<uint32_t> mIndex;            // by id: the entry's position + 1, or 0
    std::unordered_map<int, uint32_t> mFar;  // the same for ids beyond the index
};

}  // namespace Sexy
