/*
 * Converts a footprint between its text form, its rectangle with tile codes, and the save stream.
 * Parse and Serialize both limit the sides through SideInRange and leave an empty footprint when
 * they refuse a size.
 */
#include "game/items/ItemTiles.h"

#include "core/TileCodes.h"
#include "engine/EngineLog.h"
#include "framework/widgets/NumberText.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializeError.h"

namespace Sexy {

namespace {

// Zero is a valid side; the upper bound keeps a footprint to 64 * 64 = 4096 codes.
bool SideInRange(int32_t side)
{
    return side >= 0 && side <= ItemTiles::kMaxSide;
}

}  // namespace

void ItemTiles::Parse(const AvString& text)
{
    rect = TRect<int>();
    codes.Clear();
    if (text.empty()) return;

    AvArray<AvString> fields;
    text.Split(';', fields);
    int32_t values[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < 4 && i < fields.Count(); ++i) ParseDecimal(fields[size_t(i)], values[i]);
    if (!SideInRange(values[2]) || !SideInRange(values[3])) {
        EngineLog("ItemTiles: footprint of %d x %d tiles refused (at most %d per side): %s", values[2], values[3],
                  kMaxSide, text.c_str());
        return;
    }
    rect = TRect<int>(values[0], values[1], values[2], values[3]);
    // Starting from zeros leaves tiles without row data outside the footprint. With w = 3, field 4
    // is written from code 0 and field 5 from code 3.
    codes.assign(size_t(rect.width) * size_t(rect.height), 0);
    // Rows beyond the last would write nothing.
    for (int32_t row = 0; row < rect.height && row + 4 < fields.Count(); ++row)
        DecodeRleTiles(row * rect.width, codes, fields[size_t(row + 4)]);
}

bool ItemTiles::operator==(const ItemTiles& other) const
{
    return rect == other.rect && codes == other.codes;
}

void ItemTiles::Serialize(SerializeContainer* container)
{
    if (container->IsReading()) codes.Clear();
    container->SerializeRect(&rect);
    SerializeArray(*container, codes);
    if (!container->IsReading()) return;
    // The sides are tested first, so a negative one never reaches the conversion to size_t.
    const bool sizesFit =
        SideInRange(rect.width) && SideInRange(rect.height) && codes.size() == size_t(rect.width) * size_t(rect.height);
    if (!sizesFit) {
        // Copied before the reset so that the error reports the sizes read.
        const TRect<int> read = rect;
        const int32_t count = codes.Count();
        rect = TRect<int>();
        codes.Clear();
        ThrowSerializeError("Serialized footprint holds %d codes for %d x %d tiles", count, read.width, read.height);
    }
}

}  // namespace Sexy
