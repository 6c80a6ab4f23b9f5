#include "game/draw/NEff.h"

#include "game/draw/LayerTables.h"
#include "game/draw/TemplateXmlReaders.h"
#include "script/services/XmlResource.h"
#include "serialize/SerializeContainer.h"

#include <cstring>

namespace Sexy {

bool NEff::ReadXml(const pugi::xml_node& element, NEff& eff)
{
    XmlAttributeDict attributes;
    CollectXmlAttributes(element, attributes);
    pugi::xml_attribute found;
    auto text = [&](const char* key, std::string& field) {
        if (attributes.TryGet(key, &found) && *found.value()) field = found.value();
    };
    auto integer = [&](const char* key, int32_t& field) {
        if (attributes.TryGet(key, &found)) field = ParseXmlInteger(found.value());
    };
    auto flag = [&](const char* key, bool& field) {
        if (attributes.TryGet(key, &found)) field = ParseXmlFlag(found.value());
    };
    text("uid", eff.uid);
    text("name", eff.name);
    text("eff_name", eff.eff_name);
    if (attributes.TryGet("category", &found) && std::strcmp(found.value(), "pyro") == 0) eff.category = 1;
    if (attributes.TryGet("layer", &found) && *found.value()) eff.layer = LayerFromName(found.value());
    integer("z", eff.z);
    integer("min_time", eff.min_time);
    integer("max_time", eff.max_time);
    ReadPointAttribute(attributes, "pos", eff.pos);
    flag("disabled", eff.disabled);
    flag("visible", eff.visible);
    flag("is_random", eff.is_random);
    flag("is_perpetual", eff.is_perpetual);
    return true;
}

void NEff::Serialize(SerializeContainer* container)
{
    container->SerializeStdString(&uid);
    container->SerializeStdString(&name);
    container->SerializeStdString(&eff_name);
    container->SerializeInt(&category);
    container->SerializeInt(&layer);
    container->SerializeInt(&z);
    container->SerializePoint(&pos);
    container->SerializeBool(&disabled);
    container->SerializeBool(&visible);
    container->SerializeBool(&is_random);
    container->SerializeBool(&is_perpetual);
    container->SerializeInt(&min_time);
    container->SerializeInt(&max_time);
}

}  // namespace Sexy
