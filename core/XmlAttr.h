#pragma once
// Reading an XML attribute into the program's string.

#include "core/AvString.h"

#include <pugixml.hpp>

namespace Sexy {

// The value of the first attribute of that exact name, or the empty string when there is none.
AvString ReadXmlAttrString(const pugi::xml_node& node, const char* name);

}  // namespace Sexy
