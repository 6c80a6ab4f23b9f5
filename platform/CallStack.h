#pragma once
// The program's one stack walk, shared by the crash report and the logging StackWalker: collects the
// calling thread's return addresses with the unwinder (frame pointers are not needed) and names the
// module that holds an address.

#include <cstddef>
#include <cstdint>

namespace plat {

class CallStack {
public:
    // Fills up to maxFrames addresses, then returns their count. Without a start address the list
    // begins with the caller's caller. With one (the interrupted instruction of a crash) it begins with
    // that address and goes on with the frames the unwinder finds below it (or, when the unwinder never
    // reached it, below the caller). skip drops that many frames from the front.
    static int collect(std::uintptr_t startAddress, int skip, std::uintptr_t* addresses, int maxFrames);
    // The file-name part of the module holding the address into the buffer; false (and the buffer left
    // alone) when the address lies in no known module.
    static bool moduleName(std::uintptr_t address, char* buffer, std::size_t size);
    // Loads the unwinder ahead of time so a crash report does not have to.
    static void prepare();
};

}  // namespace plat
