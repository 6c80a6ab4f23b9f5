#pragma once
// A quest item held in the player's inventory: its name (its identity), two further texts, how many
// the player holds, and the image and frame that show it.

#include "core/AvDictionary.h"
#include "core/AvString.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class InventoryItem : public ISerializeItem {
public:
    using Params = AvDictionary<AvString, AvString>;

    InventoryItem() = default;

    // Sets the five fields; count becomes 0.
    void Set(const AvString& name, const AvString& text1, const AvString& text2, const AvString& image, int frame);
    // "name", two empty texts, "image" and the decimal value of "frame" (a missing key reads as "").
    void SetFromParams(const Params& params);

    void Serialize(SerializeContainer* container) override;

    // The decimal value of a parameter: leading blanks and a sign allowed, digits up to the first other
    // character, 0 when there are none; saturates at the 32-bit limits.
    static int ParamToInt(const Params& params, const char* key);
    static AvString ParamText(const Params& params, const char* key);

    AvString name;
    AvString text1;
    AvString text2;
    int count = 0;
    AvString image;
    int frame = 0;
};

}  // namespace Sexy
