#pragma once
// Reading helpers shared by the template records: an element's attributes gathered once into a
// dictionary by name, and the optional float, point and uid readings that leave a field alone when the
// file does not give it (so reading into an existing record merges).

#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/TPoint.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

using XmlAttributeDict = AvHashDict<std::string, pugi::xml_attribute>;

// Every attribute of the element by name; a name met twice keeps its first attribute.
void CollectXmlAttributes(const pugi::xml_node& element, XmlAttributeDict& attributes);

// When the key is present with a non-empty value: that value. Otherwise the text is left as it was.
void ReadTextAttribute(const XmlAttributeDict& attributes, const std::string& key, std::string& value);

// When the key is present: ParseXmlInteger of its value. Otherwise the integer is left as it was.
void ReadIntegerAttribute(const XmlAttributeDict& attributes, const std::string& key, int32_t& value);

// When the key is present: ParseXmlFlag of its value. Otherwise the flag is left as it was.
void ReadFlagAttribute(const XmlAttributeDict& attributes, const std::string& key, bool& value);

// When the key is present with a non-empty value: the layer of that name (LayerFromName). Otherwise the
// layer is left as it was.
void ReadLayerAttribute(const XmlAttributeDict& attributes, const std::string& key, int32_t& value);

// When the key is present with a non-empty value: StringToDouble of it (0 for a malformed number).
// Otherwise the float is left as it was.
void ReadFloatAttribute(const XmlAttributeDict& attributes, const std::string& key, float& value);

// When the key is present with a non-empty value: StringToPoint of it. Otherwise the point is left alone.
void ReadPointAttribute(const XmlAttributeDict& attributes, const std::string& key, TPoint<int>& value);

// The element's "uid", empty when absent.
AvString ReadUidAttribute(const pugi::xml_node& element);

}  // namespace Sexy
