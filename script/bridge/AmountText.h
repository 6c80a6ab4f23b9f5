#pragma once
// An amount of a resource as a language writes it: the language text of the resource's label holds the
// amount's place, "%d" (" %d boards", « %d досок»). A language whose words change with the count gives
// the forms one after another, split by "|": two ("other|one": English "boards|board", the one for 1) or
// three ("many|one|few": Russian «досок|доска|доски», chosen as Russian chooses them: one for 1, 21, 31,
// ... but not 11; few for 2-4, 22-24, ... but not 12-14; many for the rest). A text without "%d" is no
// amount pattern.

#include <cstdint>
#include <string>

namespace Sexy {

// Whether the language text holds an amount's place.
bool IsAmountPattern(const std::u16string& text);
// The pattern's form for the amount, the amount in its place.
std::u16string FormatAmount(const std::u16string& pattern, int32_t amount);

}  // namespace Sexy
