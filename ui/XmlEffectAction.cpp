/*
 * Reads one action element into plain fields and draws the duration of each run. Read fills either
 * the end values or the image text, depending on the kind, and leaves the time negative for a
 * random duration, which DrawDuration tests through IsRandom.
 */
#include "ui/XmlEffectAction.h"

#include "core/EaseNames.h"
#include "framework/widgets/MersenneTwister.h"
#include "ui/AnimationText.h"

namespace Sexy {

XmlEffectAction::~XmlEffectAction() = default;

// The position in the list is the Kind value, so both must keep the same order: "wait" gives 3,
// kWait. Unknown or empty text reads as kMove.
int32_t XmlEffectAction::ParseKind(const std::string& text)
{
    static const char* const kKinds[] = {"move", "cycle", "pingpong", "wait", "set", "setimage", "setanim", "spline"};
    for (int32_t kind = 0; kind < 8; kind++)
        if (text == kKinds[kind]) return kind;
    return kMove;
}

void XmlEffectAction::Read(const pugi::xml_node& node)
{
    // Only one of mTo and mImageText is filled below, so clearing both stops a second Read from
    // keeping the other kind's value.
    mFrom.clear();
    mTo.clear();
    mParams.clear();
    mImageText.clear();
    mId = node.attribute("id").as_string();
    mKind = ParseKind(node.attribute("type").as_string());
    mParams = AnimationText::ReadNameList(node.attribute("params").as_string());
    mFrom = AnimationText::ReadNumberList(node.attribute("from").as_string());
    const std::string to = node.attribute("to").as_string();
    if (mKind == kSetImage || mKind == kSetAnim) {
        AnimationText::ReadImageText(to);  // refuses an index out of bounds now, not at run time
        mImageText = to;
    } else {
        mTo = AnimationText::ReadNumberList(to);
    }
    const AnimationText::Duration duration = AnimationText::ReadDuration(node.attribute("time").as_string());
    mTime = duration.time;
    mRandomMin = duration.randomMin;
    mRandomMax = duration.randomMax;
    // Without an easing child the node is null and both parsers receive an empty string.
    const pugi::xml_node easing = node.child("easing");
    mTransition = static_cast<int16_t>(ParseEaseEquation(easing.attribute("type").as_string()));
    mEquation = static_cast<int16_t>(ParseEaseType(easing.attribute("subtype").as_string()));
}

float XmlEffectAction::DrawDuration() const
{
    if (!IsRandom()) return mTime;
    return RandomFloat(mRandomMin, mRandomMax);
}

}  // namespace Sexy
