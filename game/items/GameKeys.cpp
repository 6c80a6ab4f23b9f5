/*
 * Builds each group of fixed texts and hashes on the first call of its accessor and hands out the
 * same constant object from then on, so callers may keep the reference.
 */
#include "game/items/GameKeys.h"

#include "core/SuperFastHash.h"

namespace Sexy {
namespace GameKeys {

uint32_t HashOfText(const std::string& text)
{
    // The length is passed explicitly, so a zero byte inside the text is hashed like any other.
    return SuperFastHash(text.data(), static_cast<int32_t>(text.size()));
}

const VariantKeys& Variant()
{
    static const VariantKeys keys;
    return keys;
}

const TemplateKeys& Template()
{
    static const TemplateKeys keys;
    return keys;
}

const LevelMapItemKeys& LevelMapItems()
{
    static const LevelMapItemKeys keys;
    return keys;
}

MovedOffFootprintKeys::MovedOffFootprintKeys()
{
    for (const char* subtype : {"general", "indian_2", "indianwarr", "questman_boat"}) subtypes.Add(subtype);
}

bool MovedOffFootprintKeys::Contains(const std::string& subtype) const
{
    // Compares whole texts, case included: "general" matches, while "General" and the empty text
    // do not.
    for (const std::string& entry : subtypes)
        if (entry == subtype) return true;
    return false;
}

const MovedOffFootprintKeys& MovedOffFootprint()
{
    static const MovedOffFootprintKeys keys;
    return keys;
}

const ConditionKeys& Conditions()
{
    static const ConditionKeys keys;
    return keys;
}

const GetParameterKeys& GetParameters()
{
    static const GetParameterKeys keys;
    return keys;
}

const SubtypeKeys& Subtypes()
{
    static const SubtypeKeys keys;
    return keys;
}

const MapItemKeys& MapItem()
{
    static const MapItemKeys keys;
    return keys;
}

const ItemEventKeys& ItemEvents()
{
    static const ItemEventKeys keys;
    return keys;
}

const BuildingKeys& Building()
{
    static const BuildingKeys keys;
    return keys;
}

}  // namespace GameKeys
}  // namespace Sexy
