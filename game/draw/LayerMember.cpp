#include "game/draw/LayerMember.h"

#include "game/draw/LayerModifier.h"
#include "game/draw/LayerTables.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"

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

void LayerMember::SetName(const AvString& name)
{
    mName = name;
    mNameHash = NameHash(name);
    mArrow = mNameHash == GameKeys::ItemDrawing().arrow;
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
    // Only tree-shear modifiers are saved with a member, and no member carries one yet: the record
    // holds their count, always 0 here; a stream that names some cannot be read by this build.
    int saved = 0;
    container->SerializeArrayHeader(&saved);
    if (saved != 0) ThrowSerializeError("Layer member with %d saved modifiers", saved);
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
