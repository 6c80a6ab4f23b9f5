/*
 * Keeps a two-way link between a native object and the holders that carry its address, so either
 * side can go first. Both sides change together under one lock.
 */
#include "script/bridge/ScriptHolderLinks.h"

#include "script/bridge/NativeHolder.h"

#include <algorithm>
#include <mutex>

namespace Sexy {

namespace {

// Never destroyed: machines and native objects released while the process exits still find it.
std::mutex& LinksMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

void ForgetLinksLocked(NativeHolder* holder)
{
    holder->links = nullptr;
    holder->handle = nullptr;
}

NVmItem* UnlinkLocked(NativeHolder* holder, std::vector<NativeHolder*>* list)
{
    NVmItem* handle = holder->handle;
    // The list is null-tolerant and order is kept; the holder's own fields are cleared after its
    // handle was read.
    if (list) list->erase(std::remove(list->begin(), list->end(), holder), list->end());
    ForgetLinksLocked(holder);
    return handle;
}

}  // namespace

ScriptHolderLinks::~ScriptHolderLinks()
{
    ClearAll();
}

void ScriptHolderLinks::Link(NativeHolder* holder, NVmItem* handle)
{
    if (!holder) return;
    std::lock_guard<std::mutex> lock(LinksMutex());
    // Uses the locked helper because the mutex is already held and is not recursive; calling
    // Unlink here would lock it twice.
    if (holder->links) UnlinkLocked(holder, &holder->links->mHolders);
    holder->links = this;
    holder->handle = handle;
    mHolders.push_back(holder);
}

NVmItem* ScriptHolderLinks::Unlink(NativeHolder* holder)
{
    std::lock_guard<std::mutex> lock(LinksMutex());
    if (!holder->links) return nullptr;
    return UnlinkLocked(holder, &holder->links->mHolders);
}

void ScriptHolderLinks::ClearAll()
{
    std::lock_guard<std::mutex> lock(LinksMutex());
    for (NativeHolder* holder : mHolders) {
        // Holders of other kinds keep their object and lose only the link.
        if (holder->kind == NativeHolder::kRaw) holder->object = nullptr;
        // Leaves mHolders untouched, so the loop's iterators stay valid until the clear below.
        ForgetLinksLocked(holder);
    }
    mHolders.clear();
}

}  // namespace Sexy
