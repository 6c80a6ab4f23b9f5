#pragma once
// The counted shared pointer `yasper::ptr<T>`: an object pointer and a pointer to a shared 32-bit use
// count. Counts come from one process-wide block pool (GetPtrCounterPool). When the last pointer goes,
// the count returns to the pool and the object is deleted as its own class (through its virtual
// destructor and its class's operator delete).
//
// Counts are atomic: the level-loading thread and the main thread copy pointers to the same objects
// while a level loads.
//
// Using an empty pointer (member access, dereference, GetRawPointer) runs the null guard: a walk of the
// current stack goes to the log line by line, the installed level-dump hook runs, and
// yasper::NullPointerException is thrown.
//
// The layout is exactly the two fields (object, count) with no virtual table: script holders keep a
// pointer as those two words.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class CPool;

// The pool of every pointer's use count (48000 per slab); built on the first call, never destroyed.
CPool& GetPtrCounterPool();

namespace yasper {

using Counter = std::atomic<int32_t>;

class NullPointerException : public std::exception {
public:
    const char* what() const noexcept override;
};

// The null guard alone, for callers that tested the pointer themselves. Never returns.
[[noreturn]] void ThrowNullPointerException();

// What the null guard calls after the stack walk and before it throws: the application installs its
// level-dump operation here. Null (the default) calls nothing.
using NullGuardDumpFn = void (*)();
void SetNullGuardDumpHook(NullGuardDumpFn fn);
// The installed level-dump operation, for other reports that write the level dump too; null when none.
NullGuardDumpFn GetNullGuardDumpHook();

namespace detail {
Counter* NewCounter();             // a count of 1 from the counter pool, or null when the pool has none
void FreeCounter(Counter* count);  // back to the counter pool
}  // namespace detail

template <class T>
class ptr {
public:
    using element_type = T;

    ptr() noexcept = default;

    // Takes ownership of `object` with a fresh count of 1. A null object gives an invalid pointer that
    // still holds a count but deletes nothing.
    explicit ptr(T* object) : mObject(object), mCount(detail::NewCounter()) {}

    ptr(const ptr& other) noexcept : mObject(other.mObject), mCount(other.mCount) { Retain(); }

    // From a pointer to a derived class: shares its count.
    template <class X, class = std::enable_if_t<std::is_convertible<X*, T*>::value>>
    ptr(const ptr<X>& other) noexcept : mObject(other.mObject), mCount(other.mCount)
    {
        Retain();
    }

    ptr(ptr&& other) noexcept : mObject(other.mObject), mCount(other.mCount)
    {
        other.mObject = nullptr;
        other.mCount = nullptr;
    }

    ~ptr() { release(); }

    ptr& operator=(const ptr& other)
    {
        if (&other != this && other.mCount != mCount) {
            ptr copy(other);
            Swap(copy);
        } else if (&other != this) {
            mObject = other.mObject;
        }
        return *this;
    }

    ptr& operator=(ptr&& other) noexcept
    {
        if (&other != this) {
            ptr moved(std::move(other));
            Swap(moved);
        }
        return *this;
    }

    // From a pointer to a derived class. The object is read through the guarded access: an empty source
    // releases this pointer, shares the source's count and then runs the null guard.
    template <class X, class = std::enable_if_t<std::is_convertible<X*, T*>::value>>
    ptr& operator=(const ptr<X>& other)
    {
        if (other.mCount == mCount && other.mObject == mObject) return *this;
        release();
        mCount = other.mCount;
        Retain();
        mObject = other.GetRawPointer();
        return *this;
    }

    // Takes ownership of `object` with a fresh count; a null object leaves the pointer unchanged.
    ptr& operator=(T* object)
    {
        if (object && object != mObject) {
            ptr fresh(object);
            Swap(fresh);
        }
        return *this;
    }

    // Drops this pointer's reference (deleting the object with the last one) and empties the pointer.
    void release()
    {
        // Deleting through a pointer to an incomplete type skips the destructor without a word, and an
        // inline copy of this function made where the type was only declared may be the one the linker keeps.
        static_assert(sizeof(T) > 0, "yasper::ptr deletes its object: its type must be complete here");
        Counter* count = mCount;
        T* object = mObject;
        mCount = nullptr;
        mObject = nullptr;
        if (count && count->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            detail::FreeCounter(count);
            delete object;
        }
    }

    // True when the pointer holds both an object and a count.
    bool IsValid() const noexcept { return mObject && mCount; }
    explicit operator bool() const noexcept { return IsValid(); }

    // Guarded access: the object, or the null guard when there is none.
    T* GetRawPointer() const
    {
        if (!mObject) ThrowNullPointerException();
        return mObject;
    }
    T* operator->() const { return GetRawPointer(); }
    T& operator*() const { return *GetRawPointer(); }

    // The object without the guard (null when empty), for callers that test it themselves.
    T* get() const noexcept { return mObject; }

    // Number of pointers sharing this pointer's count; 0 when it has none.
    int32_t GetCount() const noexcept { return mCount ? mCount->load(std::memory_order_relaxed) : 0; }

    void swap(ptr& other) noexcept { Swap(other); }

    // Pointers to the same object are equal; comparisons with raw pointers compare the object.
    template <class X>
    bool operator==(const ptr<X>& other) const noexcept
    {
        return mObject == other.get();
    }
    template <class X>
    bool operator!=(const ptr<X>& other) const noexcept
    {
        return mObject != other.get();
    }
    bool operator==(const T* object) const noexcept { return mObject == object; }
    bool operator!=(const T* object) const noexcept { return mObject != object; }
    bool operator<(const ptr& other) const noexcept { return std::less<T*>()(mObject, other.mObject); }

private:
    template <class X>
    friend class ptr;
    template <class To, class From>
    friend ptr<To> static_pointer_cast(const ptr<From>& from) noexcept;
    template <class To, class From>
    friend ptr<To> dynamic_pointer_cast(const ptr<From>& from) noexcept;

    ptr(T* object, Counter* count) noexcept : mObject(object), mCount(count) { Retain(); }

    void Retain() noexcept
    {
        if (mCount) mCount->fetch_add(1, std::memory_order_relaxed);
    }

    void Swap(ptr& other) noexcept
    {
        std::swap(mObject, other.mObject);
        std::swap(mCount, other.mCount);
    }

    T* mObject = nullptr;
    Counter* mCount = nullptr;
};

// A pointer of another static type sharing `from`'s count (for reading shared objects back from a
// registry of their base interface).
template <class To, class From>
ptr<To> static_pointer_cast(const ptr<From>& from) noexcept
{
    return ptr<To>(static_cast<To*>(from.mObject), from.mCount);
}

// As static_pointer_cast, checked: an empty pointer when the object is not a To.
template <class To, class From>
ptr<To> dynamic_pointer_cast(const ptr<From>& from) noexcept
{
    To* object = dynamic_cast<To*>(from.mObject);
    return object ? ptr<To>(object, from.mCount) : ptr<To>();
}

}  // namespace yasper
