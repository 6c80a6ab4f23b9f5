/*
 * Fills an event record from the attributes of an XML element and passes its three fields through
 * a serialize container.
 */
#include "game/items/NGEvent.h"

#include "framework/widgets/NumberText.h"
#include "serialize/SerializeContainer.h"

#include <cstring>

namespace Sexy {

bool NGEvent::ReadXml(const pugi::xml_node& element)
{
    // A field whose attribute is absent keeps its earlier value.
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const char* key = attribute.name();
        if (std::strcmp(key, "id") == 0)
            id = attribute.value();
        else if (std::strcmp(key, "t1") == 0)
            t1 = attribute.value();
        else if (std::strcmp(key, "i1") == 0)
            ParseDecimal(attribute.value(), i1);
    }
    return true;
}

// The call order is the saved layout, for reading as for writing.
void NGEvent::Serialize(SerializeContainer* container)
{
    container->SerializeString(&id);
    container->SerializeString(&t1);
    container->SerializeInt(&i1);
}

}  // namespace Sexy
