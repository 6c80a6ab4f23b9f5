#pragma once
// The game actions of one map item: when a global event arrives, the level board asks each registered
// checks object for the actions waiting on that event, tests their conditions against the game state and
// hands each action of a passing game action to the owner's script function "do_game_action". A game
// action runs at most once. Enabled and registered only for items the level file gave game actions.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "game/items/NGameAction.h"
#include "platform/yasper.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class CoreItem;

class CheckActions : public ISerializeItem {
public:
    CheckActions() = default;
    CheckActions(const CheckActions&) = delete;
    CheckActions& operator=(const CheckActions&) = delete;

    // Appends this object to the checks list of the owner's level board.
    void Register();

    void Serialize(SerializeContainer* container) override;

    bool enabled = false;
    CoreItem* owner = nullptr;
    AvArray<yasper::ptr<NGameAction>> actions;
};

}  // namespace Sexy
