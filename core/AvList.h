#pragma once
// The program's doubly linked list: a standard list with a few virtual operations. Not pooled. Elements
// are copied in and destroyed with their node (a counted pointer is released with it).

#include <cstdint>
#include <list>

namespace Sexy {

template <class T>
class AvList : public std::list<T> {
    using Base = std::list<T>;

public:
    AvList() = default;
    AvList(const AvList&) = default;
    AvList& operator=(const AvList&) = default;
    virtual ~AvList() = default;

    // Links a copy of `value` in after the last element and returns its position.
    virtual typename Base::iterator PushBack(const T& value) { return Base::insert(Base::end(), value); }

    virtual void Clear() { Base::clear(); }

    virtual int32_t Count() const { return static_cast<int32_t>(Base::size()); }

    virtual int32_t GetCount() const { return Count(); }
};

}  // namespace Sexy
