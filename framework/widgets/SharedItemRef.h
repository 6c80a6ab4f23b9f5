#pragma once
// A counted handle to a manager's shared item (see SharedItem.h), or to an object of its own. The object
// it gives is its own one when it has one, else the item's (null without item). Copies refer to the same
// item and count it; an own object is never shared by a copy: the copy borrows the pointer only.

#include "framework/widgets/SharedItem.h"

namespace Sexy {

template <class T>
class SharedItemRef {
public:
    SharedItemRef() = default;
    explicit SharedItemRef(SharedItem<T>* item) { Attach(item); }
    SharedItemRef(const SharedItemRef& other) : mOwned(other.mOwned) { Attach(other.mItem); }
    SharedItemRef& operator=(const SharedItemRef& other)
    {
        if (this == &other) return *this;
        SharedItem<T>* item = other.mItem;
        if (item) item->AddRef();  // before letting go: other may be held only through our item
        T* owned = other.mOwned;
        Release();
        mItem = item;
        mOwned = owned;
        return *this;
    }
    virtual ~SharedItemRef() { Release(); }

    // Lets go of what the handle holds: deletes an own object, drops the item's count.
    void Release()
    {
        if (mOwns) delete mOwned;
        mOwned = nullptr;
        mOwns = false;
        if (mItem) mItem->Release();
        mItem = nullptr;
    }
    // Makes the handle hold an object of its own (deleted with the handle).
    void SetOwned(T* object)
    {
        Release();
        mOwned = object;
        mOwns = object != nullptr;
    }

    // Makes the handle give an object it neither owns nor counts.
    void SetBorrowed(T* object)
    {
        Release();
        mOwned = object;
    }

    T* Get() const
    {
        if (mOwned) return mOwned;
        return mItem ? mItem->GetObject() : nullptr;
    }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }
    SharedItem<T>* GetItem() const { return mItem; }

private:
    void Attach(SharedItem<T>* item)
    {
        mItem = item;
        if (mItem) mItem->AddRef();
    }

    SharedItem<T>* mItem = nullptr;
    T* mOwned = nullptr;
    bool mOwns = false;
};

}  // namespace Sexy
