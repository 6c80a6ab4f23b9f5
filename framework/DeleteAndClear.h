#pragma once
// Deletes what an owning raw pointer holds and leaves the pointer empty, so a second teardown is harmless.

namespace Sexy {

template <typename T>
void DeleteAndClear(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

}  // namespace Sexy
