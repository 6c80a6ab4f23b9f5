/*
 * Implements construction and copying of the tagged value. Each constructor first sets defaults
 * through the plain one, then fills the field its tag names, so unused fields hold known values.
 * Assignment reuses the copy constructor and swaps the result in.
 */
#include "core/VariantType.h"

#include <utility>

namespace Sexy {

VariantType::VariantType() : type(None), scalar{}, point(0.0f, 0.0f)
{
    scalar.intValue = 0;
}

VariantType::VariantType(bool value) : VariantType()
{
    scalar.boolValue = value;
    type = Bool;
}

VariantType::VariantType(int32_t value) : VariantType()
{
    scalar.intValue = value;
    type = Int;
}

VariantType::VariantType(const VariantType& other) : VariantType()
{
    CopyTaggedField(other);
}

VariantType& VariantType::operator=(const VariantType& other)
{
    if (&other == this) return *this;
    // The copy is finished before this object changes, so `other` may be an element of this
    // value's own list; the old contents go away with `copy` at the end.
    VariantType copy(other);
    std::swap(type, copy.type);
    std::swap(scalar, copy.scalar);
    str.swap(copy.str);
    std::swap(point, copy.point);
    std::swap(cell, copy.cell);
    list.swap(copy.list);
    return *this;
}

VariantType::~VariantType() = default;

// Only the field that the tag names is copied; the others keep their defaults.
void VariantType::CopyTaggedField(const VariantType& other)
{
    type = other.type;
    switch (type) {
    case Bool: scalar.boolValue = other.scalar.boolValue; break;
    case Int: scalar.intValue = other.scalar.intValue; break;
    case Float: scalar.floatValue = other.scalar.floatValue; break;
    case String: str = other.str; break;
    case Point: point = other.point; break;
    case Cell: cell = other.cell; break;
    case List:
        list.Clear();
        for (const VariantType& child : other.list) list.PushBack(child);
        break;
    // None, or a number outside the enum, keeps its tag but copies no field.
    default: break;
    }
}

}  // namespace Sexy
