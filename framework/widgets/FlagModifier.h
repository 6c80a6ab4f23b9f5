#pragma once
// The pass flags of the widget tree and the two records that carry them. The flags are one 32-bit word
// with the same bits everywhere in the tree (the kWidgetFlag constants). A FlagModifier turns a word into
// (word OR add) AND NOT remove; PassFlags is what the update and draw passes hand down the tree: the
// widgets in front of the base modal widget (and the modal widget itself) use the above flags, the widgets
// behind it the below flags.

#include <cstdint>

namespace Sexy {

constexpr uint32_t kWidgetFlagUpdate = 1;
constexpr uint32_t kWidgetFlagMarkDirty = 2;
constexpr uint32_t kWidgetFlagDraw = 4;
constexpr uint32_t kWidgetFlagClip = 8;
constexpr uint32_t kWidgetFlagMouse = 16;
constexpr uint32_t kWidgetFlagFocus = 32;
constexpr uint32_t kWidgetFlagHitAll = 64;

struct FlagModifier {
    uint32_t add = 0;
    uint32_t remove = 0;

    uint32_t Apply(uint32_t flags) const { return (flags | add) & ~remove; }
};

struct PassFlags {
    uint32_t aboveFlags = 0;
    uint32_t belowFlags = 0;
    bool isAbove = true;

    uint32_t Effective() const { return isAbove ? aboveFlags : belowFlags; }
};

}  // namespace Sexy
