#pragma once
// The endless sway of trees: the top of a tree image leans out to a limit at full speed and comes back
// at half speed. The only modifier saved with members and drawers (as static-pointer records through
// its own identity table); taken from a pool of its own (1280 per slab). It never finishes by itself.

#include "core/Pooled.h"
#include "game/draw/LayerModifier.h"

namespace Sexy {

class TreeShearModifier : public LayerModifier, public Pooled<TreeShearModifier, 1280> {
public:
    using Pooled<TreeShearModifier, 1280>::operator new;
    using Pooled<TreeShearModifier, 1280>::operator delete;

    // A random forward speed near 2 pi per second, half of it back, a random lean in [0, 5) pixels,
    // limit 5 and factor 1.
    TreeShearModifier();
    // Leaves the load tables of a saved game under way, so a failed load never reaches it again.
    ~TreeShearModifier() override;
    // Deletes the modifiers the saved game under way has made and no drawer has taken yet: after a
    // failed load nothing else owns them. A drawer whose own record fails calls it, and every end of a
    // load does (ClearSerializeRegistries).
    static void DeleteUnclaimedLoaded();

    // The base record, then forward speed, return speed, current speed, shear, limit and factor.
    void Serialize(SerializeContainer* container) override;
    // Notes that the modifier is one the load under way made (and holds in its tables).
    void OnBeforeLoad() override;

    // shear += factor x speed x dt / 1000; at the limit it turns back, at 0 forward again.
    void Update(int dt) override;
    float ModifyShear(float) override { return mShear; }

    void SetLimit(float limit) { mLimit = limit; }
    void SetFactor(float factor) { mFactor = factor; }
    float GetShear() const { return mShear; }
    float GetLimit() const { return mLimit; }
    float GetFactor() const { return mFactor; }
    float GetForwardSpeed() const { return mForwardSpeed; }
    float GetReturnSpeed() const { return mReturnSpeed; }
    float GetCurrentSpeed() const { return mCurrentSpeed; }
    void SetShear(float shear) { mShear = shear; }

private:
    float mForwardSpeed;
    float mReturnSpeed;
    float mCurrentSpeed;
    float mShear;
    float mLimit = 5.0f;
    float mFactor = 1.0f;
    // Made for a saved game's record: only such a modifier can be in the load tables, so only its end
    // looks for itself there (scripts replace thousands of fresh ones while a large level loads).
    bool mMadeByLoad = false;
};

}  // namespace Sexy
