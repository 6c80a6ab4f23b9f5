/*
 * Holders come from one of two pools, chosen by kind, are put into script data values by
 * MakeHolderData, and return to their pool from the release callback set on the value. Each
 * callback first unlinks the holder and lets the twin's handle forget its twin; the counted ones
 * then give up the count, and the block is freed last. HolderOf recognises a bridge value by that
 * same callback.
 */
#include "script/bridge/NativeHolder.h"

#include "core/CPool.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/ScriptHolderLinks.h"
#include "script/vm/Tinypy.h"

#include <cstring>

namespace Sexy {

using namespace tinypy;

namespace {

struct PtrHolderPoolTag;
struct RawPtrPoolTag;

void FreeHolder(NativeHolder* holder)
{
    // Must pick the same pool as AllocHolder, so a holder's kind may not change between allocation
    // and free.
    CPool& pool = holder->kind == NativeHolder::kRaw ? GetScriptRawPtrPool() : GetScriptPtrHolderPool();
    pool.Free(holder);
}

// The twin whose "cdata" this holder is goes away: its handle must not keep calling it, even where someone
// else still holds the handle after the native object drops its own reference.
void TellHandle(NativeHolder* holder)
{
    if (NVmItem* handle = ScriptHolderLinks::Unlink(holder)) handle->ForgetTwinOf(holder);
}

void ReleaseCounted(NativeHolder* holder)
{
    if (holder->dropCounted) holder->dropCounted(holder);
    holder->dropCounted = nullptr;
    holder->object = nullptr;
}

}  // namespace

CPool& GetScriptPtrHolderPool()
{
    return StaticPool<PtrHolderPoolTag>(4096, static_cast<int32_t>(sizeof(NativeHolder)));
}

CPool& GetScriptRawPtrPool()
{
    return StaticPool<RawPtrPoolTag>(4096, static_cast<int32_t>(sizeof(NativeHolder)));
}

namespace detail {

NativeHolder* AllocHolder(tp_machine* tp, NativeHolder::Kind kind)
{
    CPool& pool = kind == NativeHolder::kRaw ? GetScriptRawPtrPool() : GetScriptPtrHolderPool();
    void* block = pool.Alloc(sizeof(NativeHolder));
    if (!block) tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    // Zeroing leaves object, type and both callbacks null, which later code takes as empty or
    // nothing to run.
    std::memset(block, 0, sizeof(NativeHolder));
    auto* holder = static_cast<NativeHolder*>(block);
    holder->kind = kind;
    return holder;
}

}  // namespace detail

NativeHolder* NewRawHolder(tp_machine* tp)
{
    return detail::AllocHolder(tp, NativeHolder::kRaw);
}

tp_obj MakeHolderData(tp_machine* tp, int32_t magic, NativeHolder* holder, tp_release_fn release)
{
    tp_obj data;
    // Until tp_make_data succeeds no value owns the holder, so a throw has to undo everything
    // here: the link, the count if there is one, then the block. beforeRelease is not run on this
    // path.
    try {
        data = tp_make_data(tp, magic, holder);
    } catch (...) {
        ScriptHolderLinks::Unlink(holder);
        if (holder->kind == NativeHolder::kCounted) ReleaseCounted(holder);
        FreeHolder(holder);
        throw;
    }
    tp_set_release(data, release);
    return data;
}

void ReleaseRawHolder(tp_machine*, tp_obj value)
{
    auto* holder = static_cast<NativeHolder*>(value.ptr);
    TellHandle(holder);
    FreeHolder(holder);
}

void ReleasePtrHolder(tp_machine*, tp_obj value)
{
    auto* holder = static_cast<NativeHolder*>(value.ptr);
    TellHandle(holder);
    ReleaseCounted(holder);
    FreeHolder(holder);
}

void ReleaseItemPtrHolder(tp_machine*, tp_obj value)
{
    auto* holder = static_cast<NativeHolder*>(value.ptr);
    TellHandle(holder);
    // DropScriptHandleOf reads holder->object, so this must come before ReleaseCounted, which
    // nulls that field and may delete the item.
    if (holder->beforeRelease) holder->beforeRelease(holder);
    ReleaseCounted(holder);
    FreeHolder(holder);
}

NativeHolder* HolderOf(const tp_obj& data)
{
    if (data.type != TP_DATA || !data.ptr) return nullptr;
    const tp_release_fn release = tp_get_release(data);
    if (release != &ReleaseRawHolder && release != &ReleasePtrHolder && release != &ReleaseItemPtrHolder)
        return nullptr;
    return static_cast<NativeHolder*>(data.ptr);
}

}  // namespace Sexy
