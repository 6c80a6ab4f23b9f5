/*
 * Fills an image record from an XML element and moves it to or from a saved game. ReadXml gathers
 * the attributes once and offers each known key to a reader for its type; Serialize hands the
 * fields to the container by address.
 */
#include "game/draw/NImg.h"

#include "game/draw/LayerTables.h"
#include "game/draw/TemplateXmlReaders.h"
#include "script/services/XmlResource.h"
#include "serialize/SerializeContainer.h"

namespace Sexy {

// Fields are merged one by one, so the caller chooses the defaults by what it passes in. A new
// record given only a frame of 3 keeps sequence -1, layer 6 and scale 1; a copy of another image
// keeps that image's values instead.
bool NImg::ReadXml(const pugi::xml_node& element, NImg& img)
{
    XmlAttributeDict attributes;
    CollectXmlAttributes(element, attributes);
    const GameKeys::ImageEntryKeys& keys = GameKeys::ImageEntry();
    ReadTextAttribute(attributes, keys.uid, img.uid);
    ReadTextAttribute(attributes, keys.name, img.name);
    ReadTextAttribute(attributes, keys.subtype, img.subtype);
    ReadTextAttribute(attributes, keys.image, img.image);
    ReadIntegerAttribute(attributes, keys.frame, img.frame);
    ReadIntegerAttribute(attributes, keys.sequence, img.sequence);
    ReadIntegerAttribute(attributes, keys.z, img.z);
    ReadIntegerAttribute(attributes, keys.minTime, img.min_time);
    ReadIntegerAttribute(attributes, keys.maxTime, img.max_time);
    ReadFlagAttribute(attributes, keys.animated, img.animated);
    ReadFlagAttribute(attributes, keys.disabled, img.disabled);
    ReadFlagAttribute(attributes, keys.visible, img.visible);
    ReadFlagAttribute(attributes, keys.clickable, img.clickable);
    ReadFlagAttribute(attributes, keys.isRandom, img.is_random);
    ReadFlagAttribute(attributes, keys.isRndFirst, img.is_rnd_first);
    ReadLayerAttribute(attributes, keys.layer, img.layer);
    ReadPointAttribute(attributes, keys.pos, img.pos);
    ReadFloatAttribute(attributes, keys.scaleX, img.scale_x);
    ReadFloatAttribute(attributes, keys.scaleY, img.scale_y);
    return true;
}

// Values carry no names, so the order of these calls is the saved layout and must be the same for
// writing and reading. It is not the declaration order: the two scales come before is_random here
// but are declared last.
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
