#pragma once
// Container serializers: arrays and dictionaries held by serializable objects.
//
//   array       11 | int32 count | count element encodings
//   dictionary  12 | int32 count | count pairs (key encoding, value encoding)
//
// What an element looks like is fixed per instance and is part of the file format:
//   SerializeArray<T>                tagged records, except Sexy::AvString: untagged strings
//   SerializeTaggedStringArray       tagged strings
//   SerializeCellArray               tagged cells
//   SerializeArrayOfPtr<T>           each element's own body, inline (the elements are never shared)
//   SerializeArrayOfSharedPtr<T>     counted-pointer records
//   SerializeArrayOfRawPtr<T>        plain-pointer records (raw kind)
//   SerializeArrayOfStaticPtr<T>     plain-pointer records (static kind)
//   SerializeFixedArray<T>           each element's own body, read in place
//   SerializeDict / SerializeOrderedDict / SerializeAssocVector
//                                    tagged key and value records, except the pairs
//                                    (std::string, std::string), (AvString, AvString) and
//                                    (AvString, int), which are untagged
//
// Reading appends to an array and replaces a dictionary's entries (a key stored twice keeps its
// first value). Elements are read into temporaries first and the collection changes only when the
// whole record has been read, so a damaged record leaves the collection as it was. Counts are
// checked against the bytes that remain.
//
// Each serializer writes while the container is writing and reads while it is reading; with both
// modes off it does nothing.

#include "core/AvArray.h"
#include "core/AvAssocVector.h"
#include "core/AvDictionary.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeTags.h"

#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Sexy {

namespace SerializeDetail {

// ---- tagged element encodings ----

inline void SerializeTagged(SerializeContainer& c, int* value)
{
    c.SerializeInt(value);
}
inline void SerializeTagged(SerializeContainer& c, unsigned int* value)
{
    c.SerializeUInt(value);
}
inline void SerializeTagged(SerializeContainer& c, bool* value)
{
    c.SerializeBool(value);
}
inline void SerializeTagged(SerializeContainer& c, std::string* value)
{
    c.SerializeStdString(value);
}
inline void SerializeTagged(SerializeContainer& c, AvString* value)
{
    c.SerializeString(value);
}
inline void SerializeTagged(SerializeContainer& c, NCell* value)
{
    c.SerializeCell(value);
}
inline void SerializeTagged(SerializeContainer& c, TPoint<int>* value)
{
    c.SerializePoint(value);
}
inline void SerializeTagged(SerializeContainer& c, TRect<int>* value)
{
    c.SerializeRect(value);
}

template <class T>
void SerializeTagged(SerializeContainer& c, yasper::ptr<T>* value)
{
    SerializeSharedPtr(&c, value);
}

// ---- untagged element encodings ----

inline void SerializeUntagged(SerializeContainer& c, int* value)
{
    if (c.IsWriting())
        c.WriteInt(*value);
    else
        *value = c.ReadInt();
}

inline void SerializeUntagged(SerializeContainer& c, std::string* value)
{
    if (c.IsWriting())
        c.WriteStdStringRaw(*value);
    else
        c.ReadStdStringRaw(value);
}

inline void SerializeUntagged(SerializeContainer& c, AvString* value)
{
    SerializeUntagged(c, static_cast<std::string*>(value));
}

// Encoding choices of the instances.
struct TaggedEncoding {
    template <class T>
    static void Serialize(SerializeContainer& c, T* value)
    {
        SerializeTagged(c, value);
    }
};

struct UntaggedEncoding {
    template <class T>
    static void Serialize(SerializeContainer& c, T* value)
    {
        SerializeUntagged(c, value);
    }
};

template <class T>
using ArrayEncoding = std::conditional_t<std::is_same_v<T, AvString>, UntaggedEncoding, TaggedEncoding>;

template <class K, class V>
constexpr bool kUntaggedPair = (std::is_same_v<K, std::string> && std::is_same_v<V, std::string>) ||
                               (std::is_same_v<K, AvString> && std::is_same_v<V, AvString>) ||
                               (std::is_same_v<K, AvString> && std::is_same_v<V, int>);

template <class K, class V>
using PairEncoding = std::conditional_t<kUntaggedPair<K, V>, UntaggedEncoding, TaggedEncoding>;

// ---- arrays ----

// Room reserved before reading elements. A stored count is only bounded by the bytes left, and an
// element in memory can be many times larger than its smallest encoding, so a crafted count could
// otherwise reserve far more memory than the stream could ever fill.
inline size_t ReserveFor(int count)
{
    return static_cast<size_t>(count < 1024 ? count : 1024);
}

// Writes the array record with one call per element.
template <class Array, class WriteElement>
void WriteArray(SerializeContainer& c, Array& array, WriteElement writeElement)
{
    c.WriteByte(kSerializeTagArray);
    c.WriteInt(static_cast<int>(array.size()));
    for (auto& element : array) writeElement(element);
}

// Reads the array record: every element into a temporary, appended once all have been read.
template <class T, class ReadElement>
void ReadArrayAppending(SerializeContainer& c, AvArray<T>& array, ReadElement readElement)
{
    c.ExpectTag(kSerializeTagArray, "Serialized is not Array");
    const int count = c.ReadElementCount();
    std::vector<T> read;
    read.reserve(ReserveFor(count));
    for (int i = 0; i < count; ++i) read.push_back(readElement());
    array.insert(array.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

template <class Encoding, class T>
void SerializeValueArray(SerializeContainer& c, AvArray<T>& array)
{
    if (c.IsWriting()) {
        WriteArray(c, array, [&c](T& element) { Encoding::Serialize(c, &element); });
    } else if (c.IsReading()) {
        ReadArrayAppending(c, array, [&c]() {
            T element{};
            Encoding::Serialize(c, &element);
            return element;
        });
    }
}

// Writes an inline element's body; it must add bytes, so that a reader can bound the element count
// by the bytes that follow.
inline void WriteInlineBody(SerializeContainer& c, ISerializeItem* element)
{
    if (!element) throw SerializeError("Inline array holds a null element");
    const int start = c.GetAppendPos();
    element->SerializeWrapper(&c);
    if (c.GetAppendPos() == start) throw SerializeError("Inline array element wrote no bytes");
}

template <class T>
std::unique_ptr<T> ReadInlineElement(SerializeContainer& c)
{
    std::unique_ptr<T> element(NewBlankSerializedObject<T>());
    element->SerializeWrapper(&c);
    return element;
}

// ---- dictionaries ----

template <class Dict>
void ClearDictionary(Dict& dict)
{
    dict.clear();
}

template <class K, class V>
void ClearDictionary(AvHashDict<K, V>& dict)
{
    dict.Clear();  // keeps the bucket count
}

template <class K, class V, class Dict>
void SerializeDictionary(SerializeContainer& c, Dict& dict)
{
    using Encoding = PairEncoding<K, V>;
    if (c.IsWriting()) {
        c.WriteByte(kSerializeTagDict);
        c.WriteInt(static_cast<int>(dict.size()));
        for (auto& entry : dict) {
            K key = entry.first;
            Encoding::Serialize(c, &key);
            Encoding::Serialize(c, &entry.second);
        }
        return;
    }
    if (!c.IsReading()) return;
    c.ExpectTag(kSerializeTagDict, "Serialized is not Dict");
    const int count = c.ReadElementCount();
    std::vector<std::pair<K, V>> read;
    read.reserve(ReserveFor(count));
    for (int i = 0; i < count; ++i) {
        std::pair<K, V> entry{};
        Encoding::Serialize(c, &entry.first);
        Encoding::Serialize(c, &entry.second);
        read.push_back(std::move(entry));
    }
    ClearDictionary(dict);
    for (const auto& entry : read) dict.Insert(entry.first, entry.second);  // a key stored twice keeps its first value
}

}  // namespace SerializeDetail

// ---- arrays ----

template <class T>
void SerializeArray(SerializeContainer& c, AvArray<T>& array)
{
    SerializeDetail::SerializeValueArray<SerializeDetail::ArrayEncoding<T>>(c, array);
}

inline void SerializeTaggedStringArray(SerializeContainer& c, AvArray<AvString>& array)
{
    SerializeDetail::SerializeValueArray<SerializeDetail::TaggedEncoding>(c, array);
}

inline void SerializeCellArray(SerializeContainer& c, AvArray<NCell>& array)
{
    SerializeArray(c, array);
}

// Objects written inline, each a new object on reading (never shared, never registered).
template <class T>
void SerializeArrayOfPtr(SerializeContainer& c, AvArray<yasper::ptr<T>>& array)
{
    using namespace SerializeDetail;
    if (c.IsWriting()) {
        WriteArray(c, array, [&c](yasper::ptr<T>& element) {
            WriteInlineBody(c, element.IsValid() ? element.GetRawPointer() : nullptr);
        });
    } else if (c.IsReading()) {
        ReadArrayAppending(c, array, [&c]() { return yasper::ptr<T>(ReadInlineElement<T>(c).release()); });
    }
}

template <class T>
void SerializeArrayOfPtr(SerializeContainer& c, AvArray<T*>& array)
{
    using namespace SerializeDetail;
    if (c.IsWriting()) {
        WriteArray(c, array, [&c](T* element) { WriteInlineBody(c, element); });
        return;
    }
    if (!c.IsReading()) return;
    c.ExpectTag(kSerializeTagArray, "Serialized is not Array");
    const int count = c.ReadElementCount();
    std::vector<std::unique_ptr<T>> read;
    read.reserve(ReserveFor(count));
    for (int i = 0; i < count; ++i) read.push_back(ReadInlineElement<T>(c));
    array.reserve(array.size() + read.size());
    for (auto& element : read) array.push_back(element.release());  // the owner class frees them
}

template <class T>
void SerializeArrayOfSharedPtr(SerializeContainer& c, AvArray<yasper::ptr<T>>& array)
{
    using namespace SerializeDetail;
    if (c.IsWriting()) {
        WriteArray(c, array, [&c](yasper::ptr<T>& element) { SerializeSharedPtr(&c, &element); });
    } else if (c.IsReading()) {
        ReadArrayAppending(c, array, [&c]() {
            yasper::ptr<T> element;
            SerializeSharedPtr(&c, &element);
            return element;
        });
    }
}

template <class T>
void SerializeArrayOfRawPtr(SerializeContainer& c, AvArray<T*>& array)
{
    using namespace SerializeDetail;
    if (c.IsWriting()) {
        WriteArray(c, array, [&c](T*& element) { SerializeRawPtr(&c, &element); });
    } else if (c.IsReading()) {
        ReadArrayAppending(c, array, [&c]() {
            T* element = nullptr;
            SerializeRawPtr(&c, &element);
            return element;
        });
    }
}

template <class T>
void SerializeArrayOfStaticPtr(SerializeContainer& c, AvArray<T*>& array)
{
    using namespace SerializeDetail;
    if (c.IsWriting()) {
        WriteArray(c, array, [&c](T*& element) { SerializeStaticPtr(&c, &element); });
    } else if (c.IsReading()) {
        ReadArrayAppending(c, array, [&c]() {
            T* element = nullptr;
            SerializeStaticPtr(&c, &element);
            return element;
        });
    }
}

// Objects held by value, read in place: the owner gives the array its final size before reading.
template <class T>
void SerializeFixedArray(SerializeContainer& c, AvArray<T>& array)
{
    using namespace SerializeDetail;
    if (c.IsWriting()) {
        WriteArray(c, array, [&c](T& element) { element.SerializeWrapper(&c); });
        return;
    }
    if (!c.IsReading()) return;
    c.ExpectTag(kSerializeTagArray, "Serialized is not Array");
    const int count = c.ReadInt();
    if (count < 0 || static_cast<size_t>(count) != array.size())
        throw SerializeError("Serialized Array has another size");
    for (T& element : array) element.SerializeWrapper(&c);
}

// ---- dictionaries ----

template <class K, class V>
void SerializeDict(SerializeContainer& c, AvHashDict<K, V>& dict)
{
    SerializeDetail::SerializeDictionary<K, V>(c, dict);
}

template <class K, class V>
void SerializeOrderedDict(SerializeContainer& c, AvDictionary<K, V>& dict)
{
    SerializeDetail::SerializeDictionary<K, V>(c, dict);
}

template <class K, class V>
void SerializeAssocVector(SerializeContainer& c, AvAssocVector<K, V>& dict)
{
    SerializeDetail::SerializeDictionary<K, V>(c, dict);
}

inline void SerializeCellDict(SerializeContainer& c, AvHashDict<std::string, NCell>& dict)
{
    SerializeDict(c, dict);
}

inline void SerializeRectDict(SerializeContainer& c, AvHashDict<std::string, TRect<int>>& dict)
{
    SerializeDict(c, dict);
}

}  // namespace Sexy
