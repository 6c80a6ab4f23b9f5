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
    auto text = [&](const char* key, std::string& field) {
        if (attributes.TryGet(key, &found) && *found.value()) field = found.value();
    };
    auto integer = [&](const char* key, int32_t& field) {
        if (attributes.TryGet(key, &found)) field = ParseXmlInteger(found.value());
    };
    auto flag = [&](const char* key, bool& field) {
        if (attributes.TryGet(key, &found)) field = ParseXmlFlag(found.value());
    };
    text("uid", img.uid);
    text("name", img.name);
    text("subtype", img.subtype);
    text("image", img.image);
    integer("frame", img.frame);
    integer("sequence", img.sequence);
    integer("z", img.z);
    integer("min_time", img.min_time);
    integer("max_time", img.max_time);
    flag("animated", img.animated);
    flag("disabled", img.disabled);
    flag("visible", img.visible);
    flag("clickable", img.clickable);
    flag("is_random", img.is_random);
    flag("is_rnd_first", img.is_rnd_first);
    if (attributes.TryGet("layer", &found) && *found.value()) img.layer = LayerFromName(found.value());
    ReadPointAttribute(attributes, "pos", img.pos);
    ReadFloatAttribute(attributes, "scale_x", img.scale_x);
    ReadFloatAttribute(attributes, "scale_y", img.scale_y);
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
