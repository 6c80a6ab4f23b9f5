/*
 * Rebuilds a block's command list from its XML node, replacing what an earlier read left.
 */
#include "ui/EffectBlock.h"

#include "ui/AnimationText.h"
#include "ui/EffectCommand.h"

namespace Sexy {

EffectBlock::~EffectBlock() = default;

void EffectBlock::Read(const pugi::xml_node& node, size_t maxCommands)
{
    mId = node.attribute("id").as_string();
    mCommands.clear();
    for (pugi::xml_node child = node.child("command"); child; child = child.next_sibling("command")) {
        // Tested before the next command is built: exactly maxCommands are accepted, and one more
        // throws with the earlier ones still in mCommands.
        if (mCommands.size() >= maxCommands) throw AnimationFileError("too many commands in block '" + mId + "'");
        yasper::ptr<EffectCommand> command(new EffectCommand());
        command->Read(child);
        mCommands.push_back(command);
    }
}

}  // namespace Sexy
