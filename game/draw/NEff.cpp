#include "game/draw/NEff.h"

#include "game/draw/LayerTables.h"
#include "game/draw/TemplateXmlReaders.h"
#include "script/services/XmlResource.h"
#include "serialize/SerializeContainer.h"

namespace Sexy {

bool NEff::ReadXml(const pugi::xml_node& element, NEff& eff)
{
    XmlAttributeDict attributes;
    CollectXmlAttributes(element, attributes);
    pugi::xml_attribute found;
    auto text = [&](const std::string& key, std::string& field) {
        if (attributes.TryGet(key, &found) && *found.value()) field = found.value();
    };
    auto integer = [&](const std::string& key, int32_t& field) {
        if (attributes.TryGet(key, &found)) field = ParseXmlInteger(found.value());
    };
    auto flag = [&](const std::string& key, bool& field) {
        if (attributes.TryGet(key, &found)) field = ParseXmlFlag(found.value());
    };
    const GameKeys::EffectEntryKeys& keys = GameKeys::EffectEntry();
    text(keys.uid, eff.uid);
    text(keys.name, eff.name);
    text(keys.effName, eff.eff_name);
    if (attributes.TryGet(keys.category, &found) && keys.pyro == found.value()) eff.category = 1;
    if (attributes.TryGet(keys.layer, &found) && *found.value()) eff.layer = LayerFromName(found.value());
    integer(keys.z, eff.z);
    integer(keys.minTime, eff.min_time);
    integer(keys.maxTime, eff.max_time);
    ReadPointAttribute(attributes, keys.pos, eff.pos);
    flag(keys.disabled, eff.disabled);
    flag(keys.visible, eff.visible);
    flag(keys.isRandom, eff.is_random);
    flag(keys.isPerpetual, eff.is_perpetual);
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
