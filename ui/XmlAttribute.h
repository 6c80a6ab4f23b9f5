#pragma once
// One attribute of the dialog description file, kept as a view of its text in the document that the
// dialog manager holds for its whole life: the text is read from the document whenever it is asked
// for, and the readers below turn it into the value forms of the file. A dialog file holds
// thousands of attributes, so the objects come from a block pool of their own.

#include <pugixml.hpp>

#include <cstdint>

#include "core/Pooled.h"
#include "framework/widgets/Color.h"

namespace Sexy {

class XmlAttribute : public Pooled<XmlAttribute, 4608> {
public:
    explicit XmlAttribute(const pugi::xml_attribute& attribute) : mValue(attribute.value()) {}
    // The text lies in a document that outlives the attribute; null reads as "".
    explicit XmlAttribute(const char* value) : mValue(value ? value : "") {}
    virtual ~XmlAttribute() = default;

    // The text as written ("" for an empty handle).
    const char* GetValue() const { return mValue; }

    // Signed integer: blanks and a sign, "0x" hexadecimal, leading-zero octal, else decimal; reading
    // stops at the first unfit character; held at the 32-bit limits.
    int32_t GetInt() const;
    // Unsigned 32-bit number in the same syntax; a minus negates modulo 2^32; held at 0xFFFFFFFF.
    uint32_t GetUnsigned() const;
    // True when the text begins with '1', 't', 'T', 'y' or 'Y'.
    bool GetBool() const;
    // Colour 0xAARRGGBB; an alpha byte of 0 reads as opaque.
    Color GetColor() const;
    // Colour with the alpha byte as written.
    Color GetColorWithAlpha() const;
    // Hexadecimal digits with an optional "0x", held at the signed 32-bit limits.
    int32_t GetHexInt() const;

private:
    const char* mValue;
};

}  // namespace Sexy
