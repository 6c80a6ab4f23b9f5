#pragma once
// Pairing native objects with script objects through "cdata" holders (see NativeHolder.h).
//
// Two ways a pair is made:
// - native object first (map items, managers, the in-level interface, dialogs, the dialog and profile
//   managers): a wrapper makes the data value and attaches the object's handle to the machine; native
//   code passes the value to a script ("t" argument), the script calls the class with it, and the class's
//   "__init__" (InitWithCData family) stores it as "cdata" and runs the class's completion step, which
//   initialises the handle with the new instance (NVmItem::Init);
// - script object first (drawers, the service classes): the class's "__init__" (WrapNativeAsCData family)
//   gives the instance an empty raw holder, which native code fills with SetNativeInScript.
//
// Every accessor checks what it reads and raises a script TypeError rather than hand native code a wrong
// object: the value must carry a holder of the bridge, of the magic asked for, of the right kind (raw for
// GetNative, counted for GetNativePtr), filled with the static type asked for (wrap and read with the
// same type), and neither still empty (never filled) nor cleared by its native object's death; the two
// are told apart in the error text. A none object is fatal, as the machine's
// uncaught errors are: "GetNative parameter is None" (or "GetNativePtr ...") and the script traceback.

#include "platform/yasper.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeHolder.h"
#include "script/bridge/ScriptHolderLinks.h"
#include "script/vm/Tinypy.h"

#include <cstdint>
#include <typeinfo>

namespace Sexy {

// Magic numbers of the data values made here (the service classes, map paths and interface widgets have
// their own).
enum NativeMagic : int32_t {
    kDrawerMagic = 103,      // a map item's drawer, "Drawer_class" (raw, filled after creation)
    kResMagic = 111,         // a resource amount, "NRes_class" (counted)
    kBoardMagic = 666,       // the level board handed to the "level_board" module (raw, never owned)
    kItemMagic = 1000,       // map items (counted); managers, the in-level interface, the profile manager (raw)
    kDialogMagic = 2000,     // a script dialog (raw)
    kDialogsMgrMagic = 6111  // the dialog manager (raw)
};

// ---- Wrappers --------------------------------------------------------------------------------------

// A data value over a raw holder of the object. With links, the holder is cleared when they are (when
// the native object dies).
template <class T>
tinypy::tp_obj WrapRawAsTpData(tinypy::tp_machine* tp, T* object, int32_t magic, ScriptHolderLinks* links = nullptr);

// The WrapItemAsTpData family (level managers, the in-level interface, script dialogs): attaches the
// object's handle to the machine, then wraps the object raw, linked to the handle (so the holder is
// cleared when the handle, which dies with the object, goes). Anything the object needs first (its board
// or owner) the caller gives it before.
template <class T>
tinypy::tp_obj WrapItemAsTpData(NVm* vm, NVmItem* handle, T* object, int32_t magic);

// A map item: the handle is attached to the machine, and the data value holds one count of the item.
// When the collector frees it, the twin's handle forgets the twin, the item drops its handle
// (T::DropScriptHandle), and then the count is released. The item's board is the caller's to set first.
template <class T>
tinypy::tp_obj WrapItemPtrAsTpData(NVm* vm, NVmItem* handle, const yasper::ptr<T>& item, int32_t magic = kItemMagic);

// A new instance of the registered class, made by calling it with a data value holding one count of the
// pointer (its "__init__" stores it as "cdata"). The instance keeps the object alive until it is freed.
template <class T>
tinypy::tp_obj CreateTPInstanceWithPtr(const char* className, tinypy::tp_machine* tp, int32_t magic,
                                       const yasper::ptr<T>& pointer);
template <class T>
tinypy::tp_obj CallTPMethodWithPtr(tinypy::tp_machine* tp, int32_t magic, const yasper::ptr<T>& pointer,
                                   const char* className)
{
    return CreateTPInstanceWithPtr(className, tp, magic, pointer);
}

// A new plain dict whose "cdata" is a raw holder of the object with the magic 666; freeing it never
// touches the object.
template <class T>
tinypy::tp_obj WrapNativeInCDataObject(tinypy::tp_machine* tp, T* native, ScriptHolderLinks* links = nullptr);

// ---- Script initialisers ("__init__" of a class) -------------------------------------------------------

// (self): self["cdata"] = a data value of the magic over an empty raw holder. Returns none.
tinypy::tp_obj InitEmptyCData(tinypy::tp_machine* tp, int32_t magic);
template <int32_t Magic>
tinypy::tp_obj WrapNativeAsCData(tinypy::tp_machine* tp)
{
    return InitEmptyCData(tp, Magic);
}

// (self, cdata): self["cdata"] = cdata (which must be a data value); returns self.
tinypy::tp_obj TakeSelfWithCData(tinypy::tp_machine* tp);
// "__init__" without a completion step ("NRes_class", "MapPath_class"). Returns none.
tinypy::tp_obj InitWithCData(tinypy::tp_machine* tp);
// "__init__" that runs the class's completion step with self afterwards. Returns none.
template <void (*Complete)(tinypy::tp_machine*, tinypy::tp_obj)>
tinypy::tp_obj InitWithCDataThen(tinypy::tp_machine* tp)
{
    Complete(tp, TakeSelfWithCData(tp));
    return tinypy::tp_None;
}

// ---- Accessors ------------------------------------------------------------------------------------

template <class T>
T* GetNative(tinypy::tp_machine* tp, tinypy::tp_obj object, int32_t magic);
template <class T>
yasper::ptr<T> GetNativePtr(tinypy::tp_machine* tp, tinypy::tp_obj object, int32_t magic);
template <class T>
T* GetNativeFromScript(tinypy::tp_machine* tp, tinypy::tp_obj object, int32_t magic)
{
    return GetNative<T>(tp, object, magic);
}
template <class T>
yasper::ptr<T> GetNativePtrFromScript(tinypy::tp_machine* tp, tinypy::tp_obj object, int32_t magic)
{
    return GetNativePtr<T>(tp, object, magic);
}

// Fills the raw holder of object["cdata"] with the object (of any magic). With links, the holder is
// cleared when they are. A value without a raw holder of the bridge raises a TypeError.
template <class T>
void SetNativeInScript(tinypy::tp_machine* tp, T* native, tinypy::tp_obj object, ScriptHolderLinks* links = nullptr);
// The holder of object["cdata"], without reading through it; a TypeError when it is not a bridge holder.
NativeHolder* GetCDataHolder(tinypy::tp_machine* tp, tinypy::tp_obj object);

// ---- Implementation ----------------------------------------------------------------------------------

namespace detail {

enum class Accessor { kGetNative, kGetNativePtr };

// The checked holder of object["cdata"] for an accessor (raises or ends the program as described above).
NativeHolder* FindHolder(tinypy::tp_machine* tp, const tinypy::tp_obj& object, int32_t magic,
                         const std::type_info& type, Accessor accessor);
// The raw holder of object["cdata"] for SetNativeInScript.
NativeHolder* FindRawHolder(tinypy::tp_machine* tp, const tinypy::tp_obj& object);
tinypy::tp_obj NewPlainDictWithCData(tinypy::tp_machine* tp, const tinypy::tp_obj& cdata);
tinypy::tp_obj CallClassWith(tinypy::tp_machine* tp, const char* className, const tinypy::tp_obj& cdata);

template <class T>
void DropScriptHandleOf(NativeHolder* holder)
{
    static_cast<T*>(holder->object)->DropScriptHandle();
}

}  // namespace detail

template <class T>
tinypy::tp_obj WrapRawAsTpData(tinypy::tp_machine* tp, T* object, int32_t magic, ScriptHolderLinks* links)
{
    NativeHolder* holder = NewRawHolder(tp);
    holder->object = static_cast<void*>(object);
    holder->type = &typeid(T);
    if (links) links->Link(holder);
    return MakeHolderData(tp, magic, holder, &ReleaseRawHolder);
}

template <class T>
tinypy::tp_obj WrapItemAsTpData(NVm* vm, NVmItem* handle, T* object, int32_t magic)
{
    tinypy::tp_machine* tp = vm->GetMachine();
    NativeHolder* holder = NewRawHolder(tp);
    holder->object = static_cast<void*>(object);
    holder->type = &typeid(T);
    if (handle) {
        handle->SetNVm(vm);
        handle->GetHolderLinks().Link(holder, handle);
    }
    return MakeHolderData(tp, magic, holder, &ReleaseRawHolder);
}

template <class T>
tinypy::tp_obj WrapItemPtrAsTpData(NVm* vm, NVmItem* handle, const yasper::ptr<T>& item, int32_t magic)
{
    tinypy::tp_machine* tp = vm->GetMachine();
    NativeHolder* holder = NewCountedHolder(tp, item);
    holder->beforeRelease = &detail::DropScriptHandleOf<T>;
    if (handle) {
        handle->SetNVm(vm);
        handle->GetHolderLinks().Link(holder, handle);
    }
    return MakeHolderData(tp, magic, holder, &ReleaseItemPtrHolder);
}

template <class T>
tinypy::tp_obj CreateTPInstanceWithPtr(const char* className, tinypy::tp_machine* tp, int32_t magic,
                                       const yasper::ptr<T>& pointer)
{
    const tinypy::tp_obj cdata = MakeHolderData(tp, magic, NewCountedHolder(tp, pointer), &ReleasePtrHolder);
    return detail::CallClassWith(tp, className, cdata);
}

template <class T>
tinypy::tp_obj WrapNativeInCDataObject(tinypy::tp_machine* tp, T* native, ScriptHolderLinks* links)
{
    return detail::NewPlainDictWithCData(tp, WrapRawAsTpData(tp, native, kBoardMagic, links));
}

template <class T>
T* GetNative(tinypy::tp_machine* tp, tinypy::tp_obj object, int32_t magic)
{
    NativeHolder* holder = detail::FindHolder(tp, object, magic, typeid(T), detail::Accessor::kGetNative);
    return static_cast<T*>(holder->object);
}

template <class T>
yasper::ptr<T> GetNativePtr(tinypy::tp_machine* tp, tinypy::tp_obj object, int32_t magic)
{
    NativeHolder* holder = detail::FindHolder(tp, object, magic, typeid(T), detail::Accessor::kGetNativePtr);
    return CountedPointerOf<T>(holder);
}

template <class T>
void SetNativeInScript(tinypy::tp_machine* tp, T* native, tinypy::tp_obj object, ScriptHolderLinks* links)
{
    NativeHolder* holder = detail::FindRawHolder(tp, object);
    ScriptHolderLinks::Unlink(holder);
    holder->object = static_cast<void*>(native);
    holder->type = &typeid(T);
    if (links) links->Link(holder);
}

}  // namespace Sexy
