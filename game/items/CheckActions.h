#pragma once
// The game actions of one map item: when a global event arrives, the level board asks each registered
// checks object for the actions waiting on that event, tests their conditions against the game state and
// hands each action of a passing game action to the owner's script function "do_game_action". A game
// action runs at most once. Enabled and registered only for items the level file gave game actions.
//
// Conditions read the player's progress (IPlayerProgress), the owner's level board (its clusters, quests
// and units managers and the level-switching flag) and the script objects of items. Nothing here reports
// an error: whatever is missing (the owner's script object, a referenced item or its script object, a
// manager, a level value) makes the condition false or its value 0.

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
    ~CheckActions() override;
    CheckActions(const CheckActions&) = delete;
    CheckActions& operator=(const CheckActions&) = delete;

    // Appends this object to the checks list of the owner's level board, once: nothing while it is
    // disabled or the owner has no board yet (the item registers again when it is handed to its board,
    // CoreItem::SetBoard), and nothing once it is registered. An item dropped before it joins a board
    // thus leaves no pointer in the board's list.
    void Register();

    // The game action when this object is enabled and one of its events is the named event (an event
    // "_another_event" names it in t1); otherwise null.
    yasper::ptr<NGameAction> FindEvent(const AvString& eventName, const yasper::ptr<NGameAction>& action) const;
    // Runs the actions when every condition holds (also when there are none); stops at the first false.
    void TryAction(const yasper::ptr<NGameAction>& action);
    // Hands each action to the owner's "do_game_action" (while its script object is there), then marks
    // the game action done.
    void RunAction(const yasper::ptr<NGameAction>& action);
    // One condition against the game state. The quest tests store the owner's location in a negative i1.
    bool TestCondition(NGCondition& condition);
    // The owner for an empty uid; else the item of that uid in the location's cluster (a negative index
    // meaning the owner's location), null when the board has no such location or item.
    CoreItem* FindItemByUid(const AvString& itemUid, int32_t locationIndex) const;

    // enabled, then the game actions as shared pointers (each stored once); the owner is set again by
    // its item after loading.
    void Serialize(SerializeContainer* container) override;

    bool enabled = false;
    CoreItem* owner = nullptr;
    // In a board's checks list: set by Register and by reading the board's saved list; not saved.
    bool registered = false;
    AvArray<yasper::ptr<NGameAction>> actions;
};

}  // namespace Sexy
