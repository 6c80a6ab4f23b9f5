/*
 * Fills a quest item from string parameters and saves or loads it. Parameter reading has no
 * failure result: a missing key gives empty text, and text without a number gives 0. Both setters
 * zero the count, so a caller sets the amount afterwards.
 */
#include "game/profile/InventoryItem.h"

#include "serialize/SerializeContainer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Sexy {

void InventoryItem::Set(const AvString& newName, const AvString& newText1, const AvString& newText2,
                        const AvString& newImage, int newFrame)
{
    name = newName;
    text1 = newText1;
    text2 = newText2;
    image = newImage;
    frame = newFrame;
    count = 0;
}

void InventoryItem::SetFromParams(const Params& params)
{
    Set(ParamText(params, "name"), AvString(), AvString(), ParamText(params, "image"), ParamToInt(params, "frame"));
}

AvString InventoryItem::ParamText(const Params& params, const char* key)
{
    auto found = params.find(key);
    return found == params.end() ? AvString() : found->second;
}

int InventoryItem::ParamToInt(const Params& params, const char* key)
{
    const AvString text = ParamText(params, key);
    errno = 0;
    // strtoll saturates at its own wider limits, and the checks below narrow the result:
    // "3000000000" gives 2147483647 and "12px" gives 12.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < INT_MIN) return INT_MIN;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

void InventoryItem::Serialize(SerializeContainer* container)
{
    // In the saved order count stands between text2 and image, unlike the argument order of Set.
    container->SerializeString(&name);
    container->SerializeString(&text1);
    container->SerializeString(&text2);
    container->SerializeInt(&count);
    container->SerializeString(&image);
    container->SerializeInt(&frame);
}

}  // namespace Sexy
