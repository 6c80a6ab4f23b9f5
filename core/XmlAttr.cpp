/*
 * Reads an attribute as an AvString; pugixml gives empty text for a missing one.
 */
#include "core/XmlAttr.h"

namespace Sexy {

AvString ReadXmlAttrString(const pugi::xml_node& node, const char* name)
{
    return AvString(node.attribute(name).value());
}

}  // namespace Sexy
