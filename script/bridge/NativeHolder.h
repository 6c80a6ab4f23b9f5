#pragma once
// The "cdata" convention: a script object that stands for a native object carries, under "cdata", a data
// value whose native pointer points at a holder, and the holder holds the native object:
// - a raw holder holds its address and does not own it; it is cleared (address null) when the native
//   object dies, if the wrapper was given the object's ScriptHolderLinks;
// - a counted holder holds a counted pointer (`yasper::ptr<T>`) and so one count of the object.
// Every holder also records the static type it was filled with, so that an accessor asking for another
// type is refused instead of being handed the wrong object.
//
// A data value is known to be one of ours by its release callback, which is one of the three below;
// nothing is read through the pointer of any other data value.

#include "platform/yasper.h"
#include "script/vm/Tinypy.h"

#include <cstdint>
#include <new>
#include <typeinfo>

class CPool;

namespace Sexy {

class NVmItem;
class ScriptHolderLinks;

struct NativeHolder {
    enum Kind : int32_t { kRaw = 1, kCounted = 2 };

    Kind kind;
    const std::type_info* type;  // static type of the object; null while a raw holder is empty
    void* object;                // the native object; null when a raw holder is empty or cleared
    // A counted holder's `yasper::ptr<T>`, placed here; destroyed (its count released) by dropCounted.
    alignas(yasper::ptr<int>) unsigned char counted[sizeof(yasper::ptr<int>)];
    void (*dropCounted)(NativeHolder* holder);
    // Runs first when the holder is freed (a map item drops its script handle).
    void (*beforeRelease)(NativeHolder* holder);
    ScriptHolderLinks* links;  // the links that clear this holder, or null
    NVmItem* handle;           // the handle of the twin this holder stands in, or null
};

// The pools holders come from: blocks of a holder's size, 4096 per slab, growable.
CPool& GetScriptPtrHolderPool();
CPool& GetScriptRawPtrPool();

// Release callbacks of the data values (run by the collector when a value is freed, or when its machine
// is destroyed). Raw: frees the holder. Counted: releases the count (the object is deleted with the
// last one), then frees the holder. Item: tells the twin's handle that the twin is gone and runs the
// holder's first step (the item drops its handle) before the counted release.
void ReleaseRawHolder(tinypy::tp_machine* tp, tinypy::tp_obj value);
void ReleasePtrHolder(tinypy::tp_machine* tp, tinypy::tp_obj value);
void ReleaseItemPtrHolder(tinypy::tp_machine* tp, tinypy::tp_obj value);

// The holder of a data value made by the bridge; null for any other value.
NativeHolder* HolderOf(const tinypy::tp_obj& data);

// A new empty raw holder; raises "(tp_malloc) MemoryError: out of memory" when none can be had.
NativeHolder* NewRawHolder(tinypy::tp_machine* tp);
// A new counted holder taking one count of the pointer.
template <class T>
NativeHolder* NewCountedHolder(tinypy::tp_machine* tp, const yasper::ptr<T>& pointer);
// A data value over a holder with the release callback; the holder is freed if the value cannot be made.
tinypy::tp_obj MakeHolderData(tinypy::tp_machine* tp, int32_t magic, NativeHolder* holder,
                              tinypy::tp_release_fn release);

namespace detail {

NativeHolder* AllocHolder(tinypy::tp_machine* tp, NativeHolder::Kind kind);

template <class T>
void DropCounted(NativeHolder* holder)
{
    std::launder(reinterpret_cast<yasper::ptr<T>*>(holder->counted))->~ptr();
}

}  // namespace detail

template <class T>
NativeHolder* NewCountedHolder(tinypy::tp_machine* tp, const yasper::ptr<T>& pointer)
{
    static_assert(sizeof(yasper::ptr<T>) <= sizeof(NativeHolder::counted), "a counted pointer is two words");
    NativeHolder* holder = detail::AllocHolder(tp, NativeHolder::kCounted);
    new (holder->counted) yasper::ptr<T>(pointer);
    holder->type = &typeid(T);
    holder->object = static_cast<void*>(pointer.get());
    holder->dropCounted = &detail::DropCounted<T>;
    return holder;
}

// The counted pointer of a counted holder filled with type T (the caller has checked the type).
template <class T>
const yasper::ptr<T>& CountedPointerOf(const NativeHolder* holder)
{
    return *std::launder(reinterpret_cast<const yasper::ptr<T>*>(holder->counted));
}

}  // namespace Sexy
