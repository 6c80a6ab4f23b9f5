#pragma once
// The owning container of moving items (particles, particle-library effects, image effects) that the
// effect layers are built on. It advances and draws them and deletes each one on the first update that
// finds it finished. Items added during an update take a free slot at once or wait in pending and join
// on the next update; slots of deleted items are reused, so an item keeps its slot for its whole life.
//
// An item may remove itself (or clear the whole container) from inside its own Update, for instance when
// its completion reaches a script that removes that very effect: the slot is emptied at once and the
// item is deleted after its Update has returned.

#include "ui/IMoveItem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sexy {

class Graphics;

class MoveableItemsArray {
public:
    // Items are drawn when their position lies within the view grown by this much on every side.
    static constexpr float kCullMargin = 100.0f;

    MoveableItemsArray() = default;
    virtual ~MoveableItemsArray();
    MoveableItemsArray(const MoveableItemsArray&) = delete;
    MoveableItemsArray& operator=(const MoveableItemsArray&) = delete;

    // Takes ownership of a present item: the first free live slot, else the end of pending.
    void Add(IMoveItem* item);
    // Moves pending items into live slots, then advances the alive items and deletes the finished ones.
    void Update(int32_t dt);
    // Draws the alive items whose position lies within the view at (x, y) grown by the margin, with the
    // graphics translated by (-x, -y).
    void DrawVisible(Graphics& g, float x, float y);
    // Draws every alive live item, in slot order.
    void DrawAll(Graphics& g);
    // Deletes the first live item with this id (0 or more); a negative id removes nothing.
    void RemoveById(int32_t id);
    // Every live item, then every pending one; the container keeps ownership.
    void CollectLive(std::vector<IMoveItem*>& out) const;
    // Deletes every item.
    void Clear();

    int32_t GetSlotCount() const { return static_cast<int32_t>(mLive.size()); }
    int32_t GetPendingCount() const { return static_cast<int32_t>(mPending.size()); }
    IMoveItem* GetSlot(int32_t index) const { return mLive[static_cast<size_t>(index)]; }

private:
    // Deletes the item unless its Update is running, in which case the update loop deletes it.
    void Dispose(IMoveItem* item);

    std::vector<IMoveItem*> mPending;
    std::vector<IMoveItem*> mLive;
    IMoveItem* mUpdating = nullptr;
    bool mUpdatingRemoved = false;
};

}  // namespace Sexy
