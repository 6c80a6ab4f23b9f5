#pragma once
// A small tagged value for typed data from XML files and scripts: a boolean, an integer, a float, a
// string, a point, a map cell or a list of further tagged values. All fields are always present; the
// tag says which one holds the value. Copies are deep (a list value is a tree copied as a whole).

#include "core/AvList.h"
#include "core/AvString.h"
#include "core/NCell.h"
#include "core/TPoint.h"

#include <cstdint>

namespace Sexy {

class VariantType {
public:
    enum Type : int32_t {
        None = 0,
        Bool = 1,
        Int = 2,
        Float = 3,
        String = 4,
        Point = 5,
        Cell = 6,
        List = 7,
    };

    // One 32-bit word read according to the tag.
    union Scalar {
        bool boolValue;
        int32_t intValue;
        float floatValue;
    };

    VariantType();
    explicit VariantType(bool value);
    explicit VariantType(int32_t value);
    VariantType(const VariantType& other);
    VariantType& operator=(const VariantType& other);
    ~VariantType();

    int32_t type;
    Scalar scalar;
    AvString str;
    TPoint<float> point;
    NCell cell;
    AvList<VariantType> list;

private:
    void CopyTaggedField(const VariantType& other);
};

}  // namespace Sexy
