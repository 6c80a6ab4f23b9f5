/*
 * Holds owned items in a slot table and a pending queue and runs them frame by frame. Update first
 * seats the pending items, then steps or deletes each slot. A removal goes through Dispose, which
 * checks mUpdating so that an item is not deleted while its own Update is still on the stack.
 * Slots are nulled rather than erased, so indexes stay valid during a pass.
 */
#include "game/draw/MoveableItemsArray.h"

#include "core/TRect.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"

namespace Sexy {

MoveableItemsArray::~MoveableItemsArray()
{
    Clear();
}

void MoveableItemsArray::Add(IMoveItem* item)
{
    for (IMoveItem*& slot : mLive)
        if (slot == nullptr) {
            slot = item;
            return;
        }
    mPending.push_back(item);
}

void MoveableItemsArray::Update(int32_t dt)
{
    if (!mPending.empty()) {
        std::vector<IMoveItem*> joining;
        // The queue is emptied by the swap before its items are seated.
        joining.swap(mPending);
        // The search index only moves forward: with slots {A, null, B} and C, D joining, C takes
        // slot 1 and D is appended as slot 3.
        size_t free = 0;
        for (IMoveItem* item : joining) {
            while (free < mLive.size() && mLive[free] != nullptr) ++free;
            if (free < mLive.size())
                mLive[free] = item;
            else
                mLive.push_back(item);
        }
    }

    const size_t count = mLive.size();
    // The bound is checked on every pass: an item's update may clear the container.
    for (size_t i = 0; i < count && i < mLive.size(); ++i) {
        IMoveItem* item = mLive[i];
        if (item == nullptr) continue;
        if (!item->IsAlive()) {
            // The slot is emptied first, so code reached from the destructor no longer finds the
            // item here.
            mLive[i] = nullptr;
            delete item;
            continue;
        }
        mUpdating = item;
        mUpdatingRemoved = false;
        item->Update(dt);
        // Cleared before the delete, so later removals of other items go straight to delete.
        mUpdating = nullptr;
        if (mUpdatingRemoved) delete item;
    }
}

void MoveableItemsArray::DrawVisible(Graphics& g, float x, float y)
{
    IWidgetsHost* host = GetWidgetsHost();
    const TRect<float> view(x - kCullMargin, y - kCullMargin, float(host->GetAppWidth()) + 2.0f * kCullMargin,
                            float(host->GetAppHeight()) + 2.0f * kCullMargin);
    g.TranslateF(-x, -y);
    for (IMoveItem* item : mLive) {
        if (item == nullptr || !item->IsAlive()) continue;
        const std::pair<float, float> pos = item->GetPos();
        // Only the position is tested, not the item's size. With x 200 and a width of 800 the view
        // spans 100 to 1100.
        if (view.Contains(pos.first, pos.second)) item->Draw(g);
    }
    g.TranslateF(x, y);
}

void MoveableItemsArray::DrawAll(Graphics& g)
{
    for (IMoveItem* item : mLive)
        if (item != nullptr && item->IsAlive()) item->Draw(g);
}

void MoveableItemsArray::RemoveById(int32_t id)
{
    // A particle's id is -1 until it is set, so such items cannot be matched by accident.
    if (id < 0) return;
    for (IMoveItem*& slot : mLive)
        if (slot != nullptr && slot->GetID() == id) {
            IMoveItem* item = slot;
            slot = nullptr;
            Dispose(item);
            return;
        }
}

void MoveableItemsArray::CollectLive(std::vector<IMoveItem*>& out) const
{
    out.clear();
    for (IMoveItem* item : mLive)
        if (item != nullptr) out.push_back(item);
    for (IMoveItem* item : mPending) out.push_back(item);
}

void MoveableItemsArray::Clear()
{
    std::vector<IMoveItem*> live, pending;
    // Both lists are emptied before anything is deleted, so a running Update sees size 0 and
    // stops.
    live.swap(mLive);
    pending.swap(mPending);
    for (IMoveItem* item : live)
        if (item != nullptr) Dispose(item);
    for (IMoveItem* item : pending) Dispose(item);
}

void MoveableItemsArray::Dispose(IMoveItem* item)
{
    if (item == mUpdating)
        mUpdatingRemoved = true;
    else
        delete item;
}

}  // namespace Sexy
