#pragma once
// The program's growable array: a standard vector with whole-array virtual operations, so any array can
// be copied, refilled or shrunk through a base reference. Arrays created with `new` take their object
// from a pool of their own class (8192 per slab). Elements follow their own copy rules: a counted
// pointer gains a reference when copied in and drops it when removed; raw pointers are never owned.

#include "core/Pooled.h"

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace Sexy {

template <class T>
class AvArray : public std::vector<T>, public Pooled<AvArray<T>, 8192> {
    using Base = std::vector<T>;

public:
    AvArray() = default;
    AvArray(const AvArray&) = default;
    AvArray(AvArray&&) noexcept = default;
    AvArray& operator=(const AvArray&) = default;
    AvArray& operator=(AvArray&&) noexcept = default;

    // count copies of value.
    AvArray(int32_t count, const T& value)
    {
        if (count > 0) Base::reserve(std::size_t(count));
        for (int32_t i = 0; i < count; ++i) Base::push_back(value);
    }

    explicit AvArray(const Base& items) : Base(items) {}

    virtual ~AvArray() = default;

    // The array becomes a copy of the `count` elements at `data` (which may point into this array).
    virtual void Assign(const T* data, int32_t count)
    {
        if (count <= 0 || !data) {
            Base::clear();
            return;
        }
        if (PointsInside(data)) {
            Base copy(data, data + count);
            Base::swap(copy);
            return;
        }
        Base::assign(data, data + count);
    }

    // The array becomes a copy of `other`; assigning an array to itself changes nothing.
    virtual void AssignArray(const AvArray& other)
    {
        if (&other != this) Base::assign(other.begin(), other.end());
    }

    virtual void AssignVector(const Base& items)
    {
        if (&items != static_cast<const Base*>(this)) Base::assign(items.begin(), items.end());
    }

    virtual void CopyFrom(const AvArray& other) { AssignArray(other); }

    // The array becomes the `count` elements of `source` from index `start`. A range that does not lie
    // inside `source` throws std::out_of_range and leaves the array unchanged.
    virtual void AssignRange(const AvArray& source, int32_t start, int32_t count)
    {
        if (start < 0 || count < 0 || std::size_t(start) + std::size_t(count) > source.size())
            throw std::out_of_range("vector");
        Base part(source.begin() + start, source.begin() + start + count);
        Base::swap(part);
    }

    // Appends a copy of every element of `other` (which may be this array).
    virtual void Append(const AvArray& other)
    {
        if (&other == this) {
            Base copy(*this);
            Base::insert(Base::end(), copy.begin(), copy.end());
            return;
        }
        Base::insert(Base::end(), other.begin(), other.end());
    }

    // Builds a copy of this array in `storage` (raw memory for one array) and returns it; the caller
    // owns it. When copying throws, nothing is left constructed in the storage.
    virtual AvArray* CloneInto(void* storage) const { return ::new (storage) AvArray(*this); }

    // Sets every existing element to `value`; the size stays.
    virtual void Fill(T value)
    {
        for (T& item : *this) item = value;
    }

    virtual void SetAt(uint32_t index, const T& value)
    {
        if (index >= Base::size()) throw std::out_of_range("vector");
        (*this)[index] = value;
    }

    // Removes the element at `index`, keeping the order of the rest; an index outside the array is
    // ignored.
    virtual void EraseAt(int32_t index)
    {
        if (index < 0 || std::size_t(index) >= Base::size()) return;
        Base::erase(Base::begin() + index);
    }

    // Removes the element at `index` by moving the last element into its place (order is not kept).
    // An index outside the array changes nothing. Returns the new size.
    virtual int32_t RemoveFast(int32_t index)
    {
        const int32_t count = Count();
        if (index < 0 || index >= count) return count;
        if (index != count - 1) (*this)[std::size_t(index)] = Base::back();
        Base::pop_back();
        return count - 1;
    }

    void Add(const T& value) { Base::push_back(value); }
    void Clear() { Base::clear(); }
    int32_t Count() const { return static_cast<int32_t>(Base::size()); }

private:
    bool PointsInside(const T* p) const
    {
        const T* first = Base::data();
        std::less<const T*> before;
        return first && !before(p, first) && before(p, first + Base::size());
    }
};

}  // namespace Sexy
