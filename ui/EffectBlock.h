#pragma once
// One block of an animation's program: its commands in file order, all started together.

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/yasper.h"

namespace Sexy {

class EffectCommand;

class EffectBlock {
public:
    EffectBlock() = default;
    virtual ~EffectBlock();

    // Reads the id and the `command` children in document order; throws AnimationFileError for more
    // than `maxCommands` of them.
    void Read(const pugi::xml_node& node, size_t maxCommands);

    std::string mId;
    std::vector<yasper::ptr<EffectCommand>> mCommands;
};

}  // namespace Sexy
