#pragma once
// One drawable piece of a map item: an image or an effect entry of its template variant, placed at an
// offset from the item's position. The base keeps what every member shares (visibility, tint,
// highlight, speed, its clock, its name and sort key, the modifiers acting on it); image and effect
// members add their own state. Members are created and driven by a LayeredDrawer and shared by
// yasper::ptr between its layer arrays and its name index.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "core/TPoint.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class Graphics;
class LayerModifier;
class NMsgSystem;
class Transform;

class LayerMember : public ISerializeItem {
public:
    LayerMember() = default;
    LayerMember(const LayerMember&) = delete;
    LayerMember& operator=(const LayerMember&) = delete;
    ~LayerMember() override;

    // The shared part of the saved body (kinds write theirs after it).
    void Serialize(SerializeContainer* container) override;

    // 0 for the base, 1 image member, 2 effect member.
    virtual int GetKind() const { return 0; }
    // The owning item's message queue, for the member's script messages; not owned.
    virtual void SetMessageQueue(NMsgSystem* queue) { mMessageQueue = queue; }
    // One tick: the kinds advance their clocks; the base drops finished modifiers from its own list
    // (the drawer deletes them).
    virtual void Update(int dt);
    // While visible (or always for the arrow): time += trunc(speed * dt + 0.5).
    virtual void AdvanceTime(int dt);
    // Draws the member: offset is the item's map position and position the caller's drawing origin,
    // both as the drawer hands them on; the transform's scale applies to the member's own offset. The
    // base draws nothing.
    virtual void Draw(Graphics* g, const TPoint<float>& offset, const TPoint<float>& position, Transform* transform);
    virtual bool IsVisible() const { return mVisible; }
    virtual void SetVisible(bool visible) { mVisible = visible; }
    virtual void SetHighlighted(bool on) { mHighlight = on ? kHighlightStrength : 0.0f; }
    virtual void SetColorized(uint32_t colour, bool on);
    virtual void SetAlpha(float alpha) { mAlpha = alpha; }
    virtual void SetScale(float scale) { mScale = scale; }
    virtual void SetSpeed(float speed) { mSpeed = speed; }
    virtual void SetShaded(bool shaded) { mShaded = shaded; }
    virtual bool IsTreeMode() const { return false; }
    // Image members then draw as a quad sheared about a line pivot pixels below the frame's top.
    virtual void SetTreeMode(float pivot) { (void)pivot; }
    // Play control of image members (the base does nothing): leave a stop and, playing once, start a
    // new run of total ms (0: the picture's own length); stop at a percentage of the length; time 0.
    virtual void RestartAnimation(int32_t total) { (void)total; }
    virtual void StopAtPercent(int32_t percent) { (void)percent; }
    virtual void ResetAnimTime() {}
    // Effect control of effect members (the base does nothing).
    virtual void RestartEffect() {}
    virtual void StopEffect() {}
    virtual void StartEffectOnce() {}

    static constexpr float kHighlightStrength = 0.2f;

    const AvString& GetName() const { return mName; }
    uint32_t GetNameHash() const { return mNameHash; }
    const AvString& GetSubtype() const { return mSubtype; }
    int32_t GetZ() const { return mZ; }
    int32_t GetTime() const { return mTime; }
    void SetTime(int32_t time) { mTime = time; }
    const TPoint<float>& GetOffset() const { return mOffset; }
    float GetAlpha() const { return mAlpha; }
    uint32_t GetColour() const { return mColour; }
    float GetScale() const { return mScale; }
    float GetHighlight() const { return mHighlight; }
    float GetSpeed() const { return mSpeed; }
    bool IsShaded() const { return mShaded; }
    bool IsEffect() const { return mIsEffect; }
    NMsgSystem* GetMessageQueue() const { return mMessageQueue; }
    AvArray<LayerModifier*>& GetModifiers() { return mModifiers; }
    // Appends a modifier that acts on this member (not owned).
    void AttachModifier(LayerModifier* modifier);

protected:
    // The saved modifiers (only tree-shear modifiers) as an array record of static-pointer records; on
    // reading they replace the member's list.
    void SerializeSavedModifiers(SerializeContainer* container);
    // Sets the name, its hash and the arrow flag together.
    void SetName(const AvString& name);
    // Posts a script message with an empty second parameter and no dictionary, when the member has a
    // queue.
    void PostMessage(const AvString& message, const AvString& param1) const;

    TPoint<float> mOffset{0.0f, 0.0f};
    bool mVisible = true;
    bool mReservedFlag = false;
    bool mShaded = false;
    bool mHasModifiers = false;
    float mAlpha = 1.0f;
    uint32_t mColour = 0xFFFFFFFFu;
    float mScale = 1.0f;
    float mShear = 0.0f;
    float mHighlight = 0.0f;
    float mSpeed = 1.0f;
    int32_t mTime = 0;
    NMsgSystem* mMessageQueue = nullptr;
    AvArray<LayerModifier*> mModifiers;
    AvString mName;
    uint32_t mNameHash = 0;
    bool mArrow = false;
    AvString mSubtype;
    int32_t mZ = 0;
    bool mReservedFlag2 = false;
    bool mIsEffect = false;
};

}  // namespace Sexy
