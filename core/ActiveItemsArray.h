#pragma once
// A vector of owned object pointers: destroying the array deletes every element that is set. Elements
// are added and read with the vector operations. Not pooled.

#include <vector>

namespace Sexy {

template <class T>
class ActiveItemsArray : public std::vector<T*> {
public:
    ActiveItemsArray() = default;
    ActiveItemsArray(const ActiveItemsArray&) = delete;  // two owners would delete twice
    ActiveItemsArray& operator=(const ActiveItemsArray&) = delete;

    virtual ~ActiveItemsArray()
    {
        for (T* item : *this) delete item;
        this->clear();
        this->shrink_to_fit();
    }
};

}  // namespace Sexy
