#pragma once
// One action of an animation description file: what it animates (parameter names), from where to where,
// how long (or a random duration between two bounds) and with which easing; for the image-setting kinds
// the image text instead of end values. Holders may change an action through XmlEffect::GetAction
// before the effect's next reset.

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace Sexy {

class XmlEffectAction {
public:
    enum Kind : int32_t {
        kMove = 0,
        kCycle = 1,
        kPingPong = 2,
        kWait = 3,
        kSet = 4,
        kSetImage = 5,
        kSetAnim = 6,
        kSpline = 7,
    };

    XmlEffectAction() = default;
    virtual ~XmlEffectAction();

    // Reads the action element; throws AnimationFileError for values out of bounds.
    void Read(const pugi::xml_node& node);

    // The duration of one run: the time, or a fresh draw in [minimum, maximum) when the time is random.
    float DrawDuration() const;
    bool IsRandom() const { return mTime < 0.0f; }

    static int32_t ParseKind(const std::string& text);

    std::string mId;
    int32_t mKind = kMove;
    int16_t mTransition = 0;
    int16_t mEquation = 2;
    float mTime = 0.0f;
    float mRandomMin = 0.0f;
    float mRandomMax = 0.0f;
    std::string mImageText;
    std::vector<float> mFrom;
    std::vector<float> mTo;
    std::vector<std::string> mParams;
};

}  // namespace Sexy
