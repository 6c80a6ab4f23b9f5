#pragma once
// The system-memory copy of a texture level. Growing it leaves the new bytes as they are instead of clearing
// them: a discarding lock is written whole by its caller, and a level that must read as zeros is cleared once
// where that is wanted, so a large level is not written twice before its upload.

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

template <class T>
struct D3D9UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = D3D9UninitializedAllocator<U>;
    };
    D3D9UninitializedAllocator() = default;
    template <class U>
    D3D9UninitializedAllocator(const D3D9UninitializedAllocator<U>&) noexcept
    {}
    // Made with no value: left as the memory holds it (default-initialised).
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using D3D9LockBytes = std::vector<uint8_t, D3D9UninitializedAllocator<uint8_t>>;
