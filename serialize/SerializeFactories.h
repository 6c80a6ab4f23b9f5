#pragma once
// Create-by-id factories and lookups of the load registries (serialize/SerializeRegistries.h).
//
// A stream names no classes: the class of the object made for an id is the class of the field being
// read. Every object is registered under its id before its body is read, so references back to it
// from inside that body (cycles) resolve to the same object.
//
// Because the stream is outside input, a lookup checks that the object registered under an id is of
// the class the field asks for, and a factory refuses an id that is already registered under another
// form; both raise SerializeError ("cannot load this saved game") instead of handing out an object of
// the wrong class.
//
// Three reference forms:
//   shared  yasper::ptr<T> field; the shared registry holds a reference until the load ends
//   raw     T* field, the object also held by a shared reference elsewhere in the saved game
//   static  T* field into the class's own table (SerializeStaticTable<T> below)

#include "serialize/ISerializeItem.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeRegistries.h"

#include <utility>

namespace Sexy {

// How a blank object of a class is made for an id. The default runs the default constructor through
// the class's own operator new (pooled classes take a block from their pool). A class whose blank
// object needs another constructor specialises this template.
template <class T>
T* NewBlankSerializedObject()
{
    return new T();
}

// The own table of a class read through static-form pointers; specialised for the three classes.
template <class T>
struct SerializeStaticTable;

template <>
struct SerializeStaticTable<MapCell> {
    static SerializeIdTable<MapCell*>& Get() { return GetMapCellRegistry(); }
};

template <>
struct SerializeStaticTable<TreeShearModifier> {
    static SerializeIdTable<TreeShearModifier*>& Get() { return GetTreeShearModifierRegistry(); }
};

template <>
struct SerializeStaticTable<MainWidget> {
    static SerializeIdTable<MainWidget*>& Get() { return GetMainWidgetRegistry(); }
};

namespace SerializeDetail {

[[noreturn]] inline void ThrowWrongClass(int id)
{
    ThrowSerializeError("Serialized object %d is not of the class the stream refers to it as", id);
}

// The registered object as T, or SerializeError when it is of another class.
template <class T>
T* CheckedCast(ISerializeItem* item, int id)
{
    T* object = dynamic_cast<T*>(item);
    if (!object) ThrowWrongClass(id);
    return object;
}

// A factory may not register an id twice: a second object for one id means the stream refers to
// the id with different classes or forms.
inline void CheckUnregistered(const SerializeIdTable<ISerializeItem*>& raw, int id)
{
    if (raw.count(id) != 0) ThrowSerializeError("Serialized object %d is referred to with different classes", id);
}
inline void CheckUnregistered(int id)
{
    CheckUnregistered(GetSerializeItemRawRegistry(), id);
}

// The static form factory with the class's table already at hand (a load reads a quarter of a million
// map cells; each registry getter is a call with a guard).
template <class T>
T* CreateStaticObjectIn(SerializeIdTable<T*>& table, int id)
{
    if (id == 0) return nullptr;
    auto& raw = GetSerializeItemRawRegistry();
    CheckUnregistered(raw, id);
    T* object = NewBlankSerializedObject<T>();
    table.Insert(id, object);
    raw.Insert(id, static_cast<ISerializeItem*>(object));
    return object;
}

}  // namespace SerializeDetail

// Shared form lookup. Id 0: true, the reference left as it was. An id in the shared registry: the
// reference shares the registered object (checked to be a T) and the result is true. Otherwise false.
template <class T>
bool FindSerializedObject(int id, yasper::ptr<T>* reference)
{
    if (id == 0) return true;
    // Read in place: a load resolves tens of thousands of references, each count change is atomic.
    auto& registry = GetSerializeItemRegistry();
    const auto found = registry.find(id);
    if (found == registry.end()) return false;
    yasper::ptr<T> object = yasper::dynamic_pointer_cast<T>(found->second);
    if (!object) SerializeDetail::ThrowWrongClass(id);
    *reference = std::move(object);
    return true;
}

// Raw form lookup of an id found in the shared registry: the object as T, holding no count. Id 0 gives
// null; an unregistered id raises SerializeError.
template <class T>
T* GetSerializedObject(int id)
{
    if (id == 0) return nullptr;
    auto& registry = GetSerializeItemRegistry();
    const auto found = registry.find(id);
    if (found == registry.end()) ThrowSerializeError("Serialized object %d is not registered", id);
    return SerializeDetail::CheckedCast<T>(found->second.get(), id);
}

// Shared form factory: a blank T registered under the id in the shared and raw registries (the
// caller's reference and the registry's make two counts). Id 0 gives null and registers nothing.
template <class T>
yasper::ptr<T> CreateSerializedObject(int id)
{
    if (id == 0) return yasper::ptr<T>();
    auto& raw = GetSerializeItemRawRegistry();
    SerializeDetail::CheckUnregistered(raw, id);
    yasper::ptr<T> object(NewBlankSerializedObject<T>());
    ISerializeItem* item = object.GetRawPointer();
    GetSerializeItemRegistry().Insert(id, yasper::ptr<ISerializeItem>(object));
    raw.Insert(id, item);
    return object;
}

// Raw form factory: as the shared form, but the caller gets a plain pointer; the shared registry's
// reference keeps the object alive until the shared reference written elsewhere is read.
template <class T>
T* CreateSerializedRawObject(int id)
{
    return CreateSerializedObject<T>(id).GetRawPointer();
}

// Static form factory: a blank T entered into its class's own table and the raw registry; owned by
// whatever refers to it (a passability map owns its cells).
template <class T>
T* CreateSerializedStaticObject(int id)
{
    return SerializeDetail::CreateStaticObjectIn(SerializeStaticTable<T>::Get(), id);
}

}  // namespace Sexy
