/*
 * Gathers the calling thread's return addresses with backtrace and finds an address's module
 * through dladdr. collect first builds the whole list on its own stack and only then applies skip
 * and maxFrames, so skip counts from the start address when one is given.
 */
#include "platform/CallStack.h"

#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>

namespace plat {

namespace {

constexpr int kMaxUnwound = 128;

}  // namespace

__attribute__((noinline)) int CallStack::collect(std::uintptr_t startAddress, int skip, std::uintptr_t* addresses,
                                                 int maxFrames)
{
    void* frames[kMaxUnwound];
    int count = backtrace(frames, kMaxUnwound);
    // The caller's frame, found by the address this function returns to (a sanitizer may add frames).
    int callerFrame = 1;
    for (int i = 0; i < count; ++i)
        if (frames[i] == __builtin_return_address(0)) {
            callerFrame = i;
            break;
        }

    // One slot more than the unwinder can fill, for a start address that is not among the frames.
    std::uintptr_t list[kMaxUnwound + 1];
    int length = 0;
    int first = callerFrame + 1;
    if (startAddress) {
        first = callerFrame;
        for (int i = 0; i < count; ++i)
            if (reinterpret_cast<std::uintptr_t>(frames[i]) == startAddress) {
                // The start address is put in front separately, so its own frame is stepped over
                // here and not listed twice.
                first = i + 1;
                break;
            }
        list[length++] = startAddress;
    }
    for (int i = first; i < count; ++i) list[length++] = reinterpret_cast<std::uintptr_t>(frames[i]);

    int written = 0;
    for (int i = skip > 0 ? skip : 0; i < length && written < maxFrames; ++i) addresses[written++] = list[i];
    return written;
}

bool CallStack::moduleName(std::uintptr_t address, char* buffer, std::size_t size)
{
    Dl_info info{};
    if (size == 0 || !dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fname || !info.dli_fname[0])
        return false;
    const char* name = std::strrchr(info.dli_fname, '/');
    name = name ? name + 1 : info.dli_fname;
    std::strncpy(buffer, name, size - 1);
    buffer[size - 1] = '\0';
    return true;
}

void CallStack::prepare()
{
    // The results are unused; glibc loads its unwinder library on the first backtrace call.
    void* frames[2];
    backtrace(frames, 2);
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&CallStack::prepare), &info);
}

}  // namespace plat
