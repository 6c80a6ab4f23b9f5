/*
 * Turns XML attributes, gathered once by name, into typed fields. A dictionary reader writes its
 * target only when the attribute is there, so defaults and earlier values survive. The text,
 * layer, float and point readers also take an empty value as absent, while the integer and flag
 * readers hand it to their parsers. The uid is read from the element itself and needs no
 * dictionary.
 */
#include "game/draw/TemplateXmlReaders.h"

#include "core/XmlAttr.h"
#include "framework/widgets/NumberText.h"
#include "game/draw/LayerTables.h"
#include "script/services/XmlResource.h"

#include <cfloat>

namespace Sexy {

namespace {

// The value of a present attribute with a non-empty value, or null.
const char* NonEmptyValue(const XmlAttributeDict& attributes, const std::string& key)
{
    pugi::xml_attribute attribute;
    if (!attributes.TryGet(key, &attribute)) return nullptr;
    // In pugixml this is an empty string rather than null when there is no value, so its first
    // character can be read. The pointer belongs to the XML document and must not outlive it.
    const char* value = attribute.value();
    return *value ? value : nullptr;
}

}  // namespace

void CollectXmlAttributes(const pugi::xml_node& element, XmlAttributeDict& attributes)
{
    // The dictionary holds pugixml handles, not copies of the text, so the document must stay
    // loaded while the dictionary is in use.
    for (const pugi::xml_attribute& attribute : element.attributes()) attributes.Insert(attribute.name(), attribute);
}

void ReadTextAttribute(const XmlAttributeDict& attributes, const std::string& key, std::string& value)
{
    if (const char* text = NonEmptyValue(attributes, key)) value = text;
}

void ReadIntegerAttribute(const XmlAttributeDict& attributes, const std::string& key, int32_t& value)
{
    pugi::xml_attribute attribute;
    if (attributes.TryGet(key, &attribute)) value = ParseXmlInteger(attribute.value());
}

void ReadFlagAttribute(const XmlAttributeDict& attributes, const std::string& key, bool& value)
{
    pugi::xml_attribute attribute;
    if (attributes.TryGet(key, &attribute)) value = ParseXmlFlag(attribute.value());
}

void ReadLayerAttribute(const XmlAttributeDict& attributes, const std::string& key, int32_t& value)
{
    if (const char* text = NonEmptyValue(attributes, key)) value = LayerFromName(text);
}

void ReadFloatAttribute(const XmlAttributeDict& attributes, const std::string& key, float& value)
{
    if (const char* text = NonEmptyValue(attributes, key)) {
        // Parsed as a double so that the limits can be compared before the number is narrowed to a
        // float.
        double number = 0;
        StringToDouble(text, number);
        // A number too large for a float (from a long digit string) saturates instead of overflowing.
        value = number > FLT_MAX ? FLT_MAX : number < -FLT_MAX ? -FLT_MAX : static_cast<float>(number);
    }
}

void ReadPointAttribute(const XmlAttributeDict& attributes, const std::string& key, TPoint<int>& value)
{
    if (const char* text = NonEmptyValue(attributes, key)) value = StringToPoint(text);
}

AvString ReadUidAttribute(const pugi::xml_node& element)
{
    return ReadXmlAttrString(element, "uid");
}

}  // namespace Sexy
