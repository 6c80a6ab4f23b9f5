/*
 * Turns an attribute's text into typed values: each getter fetches GetValue() anew and passes it
 * to one parser, so the accepted spellings are decided by the parsers and no converted value is
 * kept.
 */
#include "ui/XmlAttribute.h"

#include "script/services/XmlResource.h"
#include "ui/XmlValues.h"

namespace Sexy {

int32_t XmlAttribute::GetInt() const
{
    return ParseXmlInteger(GetValue());
}

uint32_t XmlAttribute::GetUnsigned() const
{
    return ParseXmlUnsigned(GetValue());
}

bool XmlAttribute::GetBool() const
{
    return ParseXmlFlag(GetValue());
}

Color XmlAttribute::GetColor() const
{
    return ParseXmlColor(GetValue());
}

Color XmlAttribute::GetColorWithAlpha() const
{
    return ParseXmlColorWithAlpha(GetValue());
}

int32_t XmlAttribute::GetHexInt() const
{
    return ParseXmlHexInteger(GetValue());
}

}  // namespace Sexy
