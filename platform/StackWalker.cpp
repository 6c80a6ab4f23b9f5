#include "platform/StackWalker.h"

#include "core/LogHook.h"
#include "platform/CallStack.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kMaxFrames = 128;

// The demangled form of a symbol name, or the name itself when it is not a C++ name.
std::string Demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

}  // namespace

StackWalker::StackWalker(int options) : mOptions(options) {}

StackWalker::~StackWalker() = default;

void StackWalker::Prepare()
{
    plat::CallStack::prepare();
}

std::string StackWalker::DescribeFrame(int index, void* address)
{
    char head[64];
    std::snprintf(head, sizeof head, "#%d ", index);
    std::string line = head;

    Dl_info info{};
    // A return address points just past the call; look up the byte before it so that a call at the very
    // end of a function is named after that function.
    const bool known = dladdr(static_cast<char*>(address) - 1, &info) != 0;
    if (known && info.dli_sname) {
        line += Demangle(info.dli_sname);
        char offset[48];
        std::snprintf(offset, sizeof offset, " + 0x%zx",
                      std::size_t(static_cast<char*>(address) - static_cast<char*>(info.dli_saddr)));
        line += offset;
    } else {
        line += "??";
    }
    char where[48];
    std::snprintf(where, sizeof where, " [%p]", address);
    line += where;
    if (known && info.dli_fname) {
        line += " (";
        line += info.dli_fname;
        if (info.dli_fbase) {
            char rel[48];
            std::snprintf(rel, sizeof rel, " + 0x%zx",
                          std::size_t(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase)));
            line += rel;
        }
        line += ")";
    }
    return line;
}

__attribute__((noinline)) bool StackWalker::ShowCallstack(int skipFrames)
{
    // The call stack's list begins with the caller of this function (it must not be inlined there).
    std::uintptr_t addresses[kMaxFrames];
    const int count = plat::CallStack::collect(0, skipFrames, addresses, kMaxFrames);
    if (count <= 0) return false;
    void* frames[kMaxFrames];
    for (int i = 0; i < count; ++i) frames[i] = reinterpret_cast<void*>(addresses[i]);
    ShowFrames(frames, count);
    return true;
}

void StackWalker::ShowFrames(void* const* frames, int count)
{
    for (int i = 0; i < count; ++i) OnOutput(DescribeFrame(i, frames[i]).c_str());
}

void StackWalker::OnOutput(const char* line)
{
    Sexy::LogHookWrite(line);
}
