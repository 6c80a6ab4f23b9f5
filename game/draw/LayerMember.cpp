/*
 * Keeps the state that image and effect members share and moves it in and out of a save. A
 * modifier is linked by AttachModifier and drops out of the list in Update once it is finished;
 * the member does not delete it. SetName derives the hash and the arrow flag from the text, and
 * AdvanceTime relies on that flag to keep a hidden arrow's clock running.
 */
#include "game/draw/LayerMember.h"

#include "game/draw/LayerModifier.h"
#include "game/draw/LayerTables.h"
#include "game/draw/TreeShearModifier.h"
#include "script/services/NMsgSystem.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"

#include <algorithm>

namespace Sexy {

LayerMember::~LayerMember() = default;

void LayerMember::Update(int)
{
    if (!mHasModifiers) return;
    mModifiers.erase(std::remove_if(mModifiers.begin(), mModifiers.end(),
                                    [](LayerModifier* modifier) { return modifier->IsFinished(); }),
                     mModifiers.end());
}

void LayerMember::AdvanceTime(int dt)
{
    // Adding 0.5 before the cut rounds a positive step: speed 0.5 with dt 33 gives 16.5 + 0.5, so
    // 17. The fraction is not carried over: speed 0.4 with dt 1 gives 0.9, which adds 0.
    if (mVisible || mArrow) mTime += static_cast<int32_t>(mSpeed * static_cast<float>(dt) + 0.5f);
}

void LayerMember::Draw(Graphics*, const TPoint<float>&, const TPoint<float>&, Transform*) {}

void LayerMember::SetColorized(uint32_t colour, bool on)
{
    mColour = colour;
    SetHighlighted(on);
}

void LayerMember::AttachModifier(LayerModifier* modifier)
{
    mModifiers.Add(modifier);
    mHasModifiers = true;
}

void LayerMember::PostMessage(const AvString& message, const AvString& param1) const
{
    if (mMessageQueue) mMessageQueue->SendMsg(message, param1, AvString(), nullptr);
}

void LayerMember::SetName(const AvString& name)
{
    mName = name;
    mNameHash = NameHash(name);
    mArrow = mNameHash == GameKeys::ItemDrawing().arrow;
}

void LayerMember::SerializeSavedModifiers(SerializeContainer* container)
{
    if (container->IsWriting()) {
        // The header needs the number before the records, so the list is walked twice with the
        // same filter. That filter is also what makes the cast below valid.
        int count = 0;
        for (LayerModifier* modifier : mModifiers)
            if (modifier->IsSerializable()) ++count;
        container->SerializeArrayHeader(&count);
        for (LayerModifier* modifier : mModifiers) {
            if (!modifier->IsSerializable()) continue;
            TreeShearModifier* shear = static_cast<TreeShearModifier*>(modifier);
            SerializeStaticPtr(container, &shear);
        }
        return;
    }
    if (!container->IsReading()) return;
    int count = 0;
    container->SerializeArrayHeader(&count);
    mModifiers.Clear();
    for (int i = 0; i < count; ++i) {
        TreeShearModifier* shear = nullptr;
        SerializeStaticPtr(container, &shear);
        // Update asks each listed modifier whether it is finished, without a null test.
        if (!shear) ThrowSerializeError("Layer member: null saved modifier");
        mModifiers.Add(shear);
    }
}

void LayerMember::Serialize(SerializeContainer* container)
{
    container->SerializePointF(&mOffset);
    container->SerializeBool(&mVisible);
    container->SerializeFloat(&mAlpha);
    container->SerializeUInt(&mColour);
    container->SerializeFloat(&mScale);
    container->SerializeFloat(&mShear);
    container->SerializeFloat(&mHighlight);
    container->SerializeBool(&mReservedFlag);
    container->SerializeBool(&mShaded);
    container->SerializeFloat(&mSpeed);
    container->SerializeInt(&mTime);
    SerializeSavedModifiers(container);
    // May be true beside an empty list, since modifiers that are not saved leave it set; Update
    // then walks nothing.
    container->SerializeBool(&mHasModifiers);
    container->SerializeString(&mName);
    container->SerializeUInt(&mNameHash);
    container->SerializeBool(&mArrow);
    container->SerializeString(&mSubtype);
    container->SerializeInt(&mZ);
    container->SerializeBool(&mReservedFlag2);
    container->SerializeBool(&mIsEffect);
}

}  // namespace Sexy
