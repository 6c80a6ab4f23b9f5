/*
 * Fills an effect record from an XML element and moves it to or from a saved game. ReadXml gathers
 * the element's attributes into a dictionary, then looks up each known key; Serialize passes the
 * same fields by address to the container.
 */
#include "game/draw/NEff.h"

#include "game/draw/LayerTables.h"
#include "game/draw/TemplateXmlReaders.h"
#include "script/services/XmlResource.h"
#include "serialize/SerializeContainer.h"

namespace Sexy {

// The result depends on what the record held before: a new record given only z = 5 keeps layer 6
// and stays visible and perpetual.
bool NEff::ReadXml(const pugi::xml_node& element, NEff& eff)
{
    XmlAttributeDict attributes;
    CollectXmlAttributes(element, attributes);
    pugi::xml_attribute found;
    const GameKeys::EffectEntryKeys& keys = GameKeys::EffectEntry();
    ReadTextAttribute(attributes, keys.uid, eff.uid);
    ReadTextAttribute(attributes, keys.name, eff.name);
    ReadTextAttribute(attributes, keys.effName, eff.eff_name);
    if (attributes.TryGet(keys.category, &found) && keys.pyro == found.value()) eff.category = 1;
    ReadLayerAttribute(attributes, keys.layer, eff.layer);
    ReadIntegerAttribute(attributes, keys.z, eff.z);
    ReadIntegerAttribute(attributes, keys.minTime, eff.min_time);
    ReadIntegerAttribute(attributes, keys.maxTime, eff.max_time);
    ReadPointAttribute(attributes, keys.pos, eff.pos);
    ReadFlagAttribute(attributes, keys.disabled, eff.disabled);
    ReadFlagAttribute(attributes, keys.visible, eff.visible);
    ReadFlagAttribute(attributes, keys.isRandom, eff.is_random);
    ReadFlagAttribute(attributes, keys.isPerpetual, eff.is_perpetual);
    return true;
}

// Values carry no names, so the order of these calls is the saved layout. It differs from the
// declaration order in no field, but a reordered, added or dropped call would shift every value
// after it.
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
