/*
 * Backs yasper::ptr: makes and frees its use counts in one shared block pool, and runs the null
 * guard, which logs the stack, calls the installed dump hook and throws.
 */
#include "platform/yasper.h"

#include "core/CPool.h"
#include "core/LogHook.h"
#include "platform/SexyStackWalkerPre.h"

#include <new>

CPool& GetPtrCounterPool()
{
    return Sexy::StaticPool<yasper::Counter>(48000, sizeof(yasper::Counter));
}

namespace yasper {

namespace {
std::atomic<NullGuardDumpFn> gDumpHook{nullptr};
}

const char* NullPointerException::what() const noexcept
{
    return "[Yasper Exception] Attempted to dereference null pointer";
}

void SetNullGuardDumpHook(NullGuardDumpFn fn)
{
    gDumpHook.store(fn);
}

NullGuardDumpFn GetNullGuardDumpHook()
{
    return gDumpHook.load();
}

void ThrowNullPointerException()
{
    {
        SexyStackWalkerPre walker;
        walker.ShowCallstack(1);  // from the caller of the guard on
    }
    // Loaded once into a local, so a hook cleared between the test and the call is not called as
    // null.
    if (NullGuardDumpFn dump = gDumpHook.load()) dump();
    throw NullPointerException();
}

namespace detail {

Counter* NewCounter()
{
    void* block = GetPtrCounterPool().Alloc(sizeof(Counter));
    return block ? ::new (block) Counter(1) : nullptr;
}

void FreeCounter(Counter* count)
{
    // Placement new built the count in a pool block, so its destructor is run by hand and the
    // block goes back with the size it was taken with.
    count->~Counter();
    GetPtrCounterPool().Free(count, sizeof(Counter));
}

}  // namespace detail

}  // namespace yasper
