#include "game/draw/NImg.h"

#include "game/draw/LayerTables.h"
#include "game/draw/TemplateXmlReaders.h"
#include "script/services/XmlResource.h"
#include "serialize/SerializeContainer.h"

namespace Sexy {

bool NImg::ReadXml(const pugi::xml_node& element, NImg& img)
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
    const GameKeys::ImageEntryKeys& keys = GameKeys::ImageEntry();
    text(keys.uid, img.uid);
    text(keys.name, img.name);
    text(keys.subtype, img.subtype);
    text(keys.image, img.image);
    integer(keys.frame, img.frame);
    integer(keys.sequence, img.sequence);
    integer(keys.z, img.z);
    integer(keys.minTime, img.min_time);
    integer(keys.maxTime, img.max_time);
    flag(keys.animated, img.animated);
    flag(keys.disabled, img.disabled);
    flag(keys.visible, img.visible);
    flag(keys.clickable, img.clickable);
    flag(keys.isRandom, img.is_random);
    flag(keys.isRndFirst, img.is_rnd_first);
    if (attributes.TryGet(keys.layer, &found) && *found.value()) img.layer = LayerFromName(found.value());
    ReadPointAttribute(attributes, keys.pos, img.pos);
    ReadFloatAttribute(attributes, keys.scaleX, img.scale_x);
    ReadFloatAttribute(attributes, keys.scaleY, img.scale_y);
    return true;
}

void NImg::Serialize(SerializeContainer* container)
{
    container->SerializeStdString(&uid);
    container->SerializeStdString(&name);
    container->SerializeStdString(&subtype);
    container->SerializeStdString(&image);
    container->SerializeInt(&frame);
    container->SerializeInt(&sequence);
    container->SerializeInt(&layer);
    container->SerializeInt(&z);
    container->SerializePoint(&pos);
    container->SerializeBool(&animated);
    container->SerializeBool(&disabled);
    container->SerializeBool(&visible);
    container->SerializeBool(&clickable);
    container->SerializeFloat(&scale_x);
    container->SerializeFloat(&scale_y);
    container->SerializeBool(&is_random);
    container->SerializeBool(&is_rnd_first);
    container->SerializeInt(&min_time);
    container->SerializeInt(&max_time);
}

}  // namespace Sexy
