#pragma once
// Told when a tweened command of an XML animation completes: the animation's name, the command's
// on-complete word and the name of its action.

#include <string>

namespace Sexy {

class IXmlEffectListener {
public:
    virtual ~IXmlEffectListener();
    virtual void OnEffectComplete(std::string animation, std::string onComplete, std::string action) = 0;
};

}  // namespace Sexy
