#pragma once
// Pointer records: a field that points at another serializable object is written as a tag and the
// object's id, never as the object's body; the body goes once into the object table.
//
//   14 | 3, int32 id    counted pointer (SerializeSharedPtr)
//   13 | 3, int32 id    plain pointer (SerializeRawPtr, SerializeStaticPtr: the same bytes)
//
// The id 0 is a null pointer. On reading, the object for an id is found again, or made blank through
// its class's factory and registered, and then its body is read from the object table. An id whose
// body the table lacks, or that is registered as another class, raises SerializeError.
//
// Each serializer writes when the container is writing and reads when it is reading; with both
// modes off it does nothing.
//
// A failed load leaves partly read objects behind: a loader reads its roots into empty pointers and
// puts them in place of the running game's objects only when the whole load has succeeded.

#include "serialize/SerializeContainer.h"
#include "serialize/SerializeFactories.h"
#include "serialize/SerializeTags.h"

namespace Sexy {

namespace SerializeDetail {

inline void WritePointerRecord(SerializeContainer* container, unsigned char tag, ISerializeItem* key)
{
    int id = key ? container->GetOrAssignId(key) : 0;
    container->WriteByte(tag);
    container->SerializeInt(&id);
}

inline int ReadPointerRecord(SerializeContainer* container, unsigned char tag, const char* message)
{
    container->ExpectTag(tag, message);
    int id = 0;
    container->SerializeInt(&id);
    return id;
}

inline void ReadNewObjectBody(SerializeContainer* container, int id, ISerializeItem* object)
{
    if (!container->ReadObjectBody(id, object))
        ThrowSerializeError("Serialized object %d has no body in the object table", id);
}

}  // namespace SerializeDetail

// Counted pointer. Reading id 0 leaves the pointer as it was (null in a blank object).
template <class T>
void SerializeSharedPtr(SerializeContainer* container, yasper::ptr<T>* pointer)
{
    if (container->IsWriting()) {
        T* object = pointer->IsValid() ? pointer->GetRawPointer() : nullptr;
        SerializeDetail::WritePointerRecord(container, kSerializeTagSharedPtr, object);
        return;
    }
    if (!container->IsReading()) return;
    const int id = SerializeDetail::ReadPointerRecord(container, kSerializeTagSharedPtr, "NOT SPTR 1");
    if (FindSerializedObject<T>(id, pointer)) return;
    *pointer = CreateSerializedObject<T>(id);
    SerializeDetail::ReadNewObjectBody(container, id, pointer->GetRawPointer());
}

// Plain pointer to an object that a counted pointer elsewhere in the saved game also holds.
template <class T>
void SerializeRawPtr(SerializeContainer* container, T** pointer)
{
    if (container->IsWriting()) {
        SerializeDetail::WritePointerRecord(container, kSerializeTagRawPtr, *pointer);
        return;
    }
    if (!container->IsReading()) return;
    const int id = SerializeDetail::ReadPointerRecord(container, kSerializeTagRawPtr, "NOT SPTR 2");
    if (id == 0) {
        *pointer = nullptr;
        return;
    }
    container->NoteRawReference(id);
    auto& registry = GetSerializeItemRegistry();
    if (const auto found = registry.find(id); found != registry.end()) {
        *pointer = SerializeDetail::CheckedCast<T>(found->second.get(), id);
        return;
    }
    *pointer = CreateSerializedRawObject<T>(id);
    SerializeDetail::ReadNewObjectBody(container, id, *pointer);
}

// Plain pointer into the own table of its class (map cells, tree shear modifiers, the in-level
// interface widget).
template <class T>
void SerializeStaticPtr(SerializeContainer* container, T** pointer)
{
    if (container->IsWriting()) {
        SerializeDetail::WritePointerRecord(container, kSerializeTagRawPtr, *pointer);
        return;
    }
    if (!container->IsReading()) return;
    const int id = SerializeDetail::ReadPointerRecord(container, kSerializeTagRawPtr, "NOT SPTR 3");
    if (id == 0) {
        *pointer = nullptr;
        return;
    }
    auto& table = SerializeStaticTable<T>::Get();
    T* found = nullptr;
    if (table.TryGet(id, &found)) {
        *pointer = found;
        return;
    }
    *pointer = SerializeDetail::CreateStaticObjectIn(table, id);
    SerializeDetail::ReadNewObjectBody(container, id, *pointer);
}

}  // namespace Sexy
