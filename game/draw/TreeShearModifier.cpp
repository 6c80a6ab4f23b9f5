#include "game/draw/TreeShearModifier.h"

#include "framework/widgets/MersenneTwister.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeRegistries.h"

#include <vector>

namespace Sexy {

namespace {

// A load's end deletes the modifiers it made that no drawer took (the registries' cleanup step), added
// once the first modifier exists.
void EnrolUnclaimedCleanup()
{
    static const bool enrolled = (AddSerializeRegistryCleanup(&TreeShearModifier::DeleteUnclaimedLoaded), true);
    (void)enrolled;
}

}  // namespace

TreeShearModifier::TreeShearModifier()
{
    EnrolUnclaimedCleanup();
    mSerializable = true;
    mForwardSpeed = RandomFloat(-1.0f, 1.0f) + 4.0f * 1.5707964f;
    mReturnSpeed = mForwardSpeed * 0.5f;
    mCurrentSpeed = mForwardSpeed;
    mShear = RandomFloat(0.0f, 5.0f);
}

TreeShearModifier::~TreeShearModifier()
{
    // Only a modifier made for a record can be in the load tables (outside a load they are empty).
    if (!mMadeByLoad) return;
    SerializeIdTable<TreeShearModifier*>& table = GetTreeShearModifierRegistry();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->second == this) {
            GetSerializeItemRawRegistry().erase(it->first);
            table.erase(it);
            break;
        }
}

void TreeShearModifier::DeleteUnclaimedLoaded()
{
    std::vector<TreeShearModifier*> unclaimed;
    for (const auto& entry : GetTreeShearModifierRegistry())
        if (!entry.second->GetLoadedBy()) unclaimed.push_back(entry.second);
    // A modifier registered for a record whose body was never read has not been marked yet.
    for (TreeShearModifier* shear : unclaimed) shear->mMadeByLoad = true;
    // Each one leaves the table as it is deleted.
    for (TreeShearModifier* shear : unclaimed) delete shear;
}

void TreeShearModifier::OnBeforeLoad()
{
    mMadeByLoad = true;
    LayerModifier::OnBeforeLoad();
}

void TreeShearModifier::Update(int dt)
{
    mShear = mShear + mFactor * mCurrentSpeed * static_cast<float>(dt) / 1000.0f;
    if (mShear > mLimit) {
        mShear = mLimit;
        mCurrentSpeed = -mReturnSpeed;
    } else if (mShear < 0.0f) {
        mShear = 0.0f;
        mCurrentSpeed = mForwardSpeed;
    }
}

void TreeShearModifier::Serialize(SerializeContainer* container)
{
    LayerModifier::Serialize(container);
    container->SerializeFloat(&mForwardSpeed);
    container->SerializeFloat(&mReturnSpeed);
    container->SerializeFloat(&mCurrentSpeed);
    container->SerializeFloat(&mShear);
    container->SerializeFloat(&mLimit);
    container->SerializeFloat(&mFactor);
}

}  // namespace Sexy
