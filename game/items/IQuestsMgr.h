#pragma once
// What the game-action checks ask of the level's quests manager: whether a quest of a location has
// been started or completed, and whether any quest is under way. The quests manager implements it (its
// answers come from the quests script); the level board hands it out, and tests use a fake.

#include "core/AvString.h"

#include <cstdint>

namespace Sexy {

class IQuestsMgr {
public:
    virtual ~IQuestsMgr() = default;

    virtual bool IsQuestStarted(const AvString& name, int32_t locationIndex) = 0;
    virtual bool IsQuestComplete(const AvString& name, int32_t locationIndex) = 0;
    virtual bool HasStartedQuests() = 0;
};

}  // namespace Sexy
