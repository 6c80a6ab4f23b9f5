#pragma once
// Draws a map item (or an item picture in a dialog) as members sorted into fourteen fixed layers: one
// member per image and effect entry of the item's template variant, kept in order of depth inside each
// layer and addressed by name through selectors. The drawer sees its owner only through the few values
// it reads (IDrawerOwner), not through the item classes. Every draw leaves the colour, colorize flag,
// draw mode and translation of the drawing context as it found them.

#include "core/AvArray.h"
#include "core/AvDictionary.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "game/draw/LayerMember.h"
#include "game/draw/LayerTables.h"
#include "platform/yasper.h"
#include "serialize/ISerializeItem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tinypy {
struct tp_machine;
struct tp_obj;
}  // namespace tinypy

namespace Sexy {

class Graphics;
class LayerModifier;
class NEff;
class NImg;
class NMsgSystem;
class Transform;

// What a drawer reads of the item that owns it.
class IDrawerOwner {
public:
    virtual ~IDrawerOwner() = default;
    // The item's map position in pixels.
    virtual TPoint<float> GetDrawerPosition() const = 0;
    // True when every cell the item covers is fogged.
    virtual bool IsFullyInFog() const = 0;
    virtual bool IsPartiallyInFog() const = 0;
    // The item's message queue, which members post to.
    virtual NMsgSystem* GetDrawerMessageQueue() = 0;
};

class LayeredDrawer : public ISerializeItem {
public:
    using enLayer = Sexy::enLayer;
    using MemberArray = AvArray<yasper::ptr<LayerMember>>;
    using ImageDict = AvDictionary<AvString, yasper::ptr<NImg>>;
    using EffectDict = AvDictionary<AvString, yasper::ptr<NEff>>;

    LayeredDrawer();
    LayeredDrawer(const LayeredDrawer&) = delete;
    LayeredDrawer& operator=(const LayeredDrawer&) = delete;
    // Deletes the modifiers, then releases the members.
    ~LayeredDrawer() override;

    // Replaces all members and modifiers: one image member per image entry with a picture, one effect
    // member per effect entry with an effect file, each dictionary in key order, then every layer
    // sorted by z. Either dictionary may be null. An entry whose layer is not one of the fourteen is
    // dropped with a log line.
    void Build(const ImageDict* images, const EffectDict* effects);
    // Sets the owner and hands every member the owner's message queue.
    void SetOwner(IDrawerOwner* owner);
    IDrawerOwner* GetOwner() const { return mOwner; }

    // One tick: modifiers step every second call with the summed time, members every call with
    // trunc(speed * dt). Nothing while frozen or while the owner is fully in fog.
    void Update(int dt);

    // Draws one layer of the item in order: the members are placed at the owner's map position (scaled
    // with position by the transform's scale) plus their offsets, from the caller's drawing origin
    // position. Members named "click_only" only give click areas and are never drawn. Nothing while
    // frozen or hidden, or while the owner is fully in fog; an unknown layer draws nothing.
    void DrawLayer(Graphics* g, TPoint<float> position, Transform* transform, int32_t layer);
    // All fourteen layers in order, for item pictures outside the map: the hidden flag and the owner's
    // fog play no part, and the owner's position is truncated to whole pixels, unscaled.
    void DrawAll(Graphics* g, TPoint<float> position, Transform* transform);
    // The placement-zone pictures of one layer: the "holo" members tinted by the state (0 red, 1 green,
    // 2 blue, 3 green as a building's work area, translucent) and, in state 1, the "arrow" members in white
    // with sequence 0. Each is shown only for its own draw and left hidden.
    void DrawZones(Graphics* g, TPoint<float> position, Transform* transform, int32_t layer, int32_t state);
    // The box of the image members' cel rectangles (only the visible ones when visibleOnly), relative to
    // the item's position; it always contains the origin.
    TRect<int> GetImagesRect(bool visibleOnly) const;

    // Animation sequence of the selected image members; the empty selector skips the members named
    // "arrow", "arrow_tut" and "select".
    void SetSequence(const std::string& selector, int32_t sequence);
    // Offset of the first selected image member; (0, 0) when none is selected.
    TPoint<float> GetImagePos(const std::string& selector) const;
    // IsVisible of the first selected member; false when none is selected.
    bool IsImageVisible(const std::string& selector) const;

    // Selector operations: a non-empty selector takes the members of that name in build order, the
    // empty one every member of every layer in layer order; nothing while frozen. Members named
    // "click_only" are never hidden, highlighted, tinted or put in tree mode, and members in the
    // unshaded set are never shaded.
    void ShowImages(const std::string& selector);
    void HideImages(const std::string& selector);
    void HighlightImages(const std::string& selector, bool on);
    void ColorizeImages(const std::string& selector, uint32_t colour, bool on);
    void SetImagesAlpha(const std::string& selector, float alpha);
    void SetImagesScale(const std::string& selector, float scale);
    void SetAnimBoost(const std::string& selector, float speed);
    void SetShaded(const std::string& selector, bool on);
    // Switches the selected members not yet in tree mode to it and, when any was switched, attaches the
    // shear modifier to the whole selection. True when any was switched; the caller appends the modifier.
    bool SetTreeMode(const std::string& selector, float pivot, LayerModifier* shear);
    void RestartEffect(const std::string& selector);
    void StopEffect(const std::string& selector);
    void StartEffectOnce(const std::string& selector);

    // Play control of the selected image members (an empty subtype takes every subtype).
    void StopAnimation(const std::string& selector, int32_t percent);
    void ResetAnimTime(const std::string& selector);
    void SetFrame(const std::string& selector, int32_t frame);
    void SetFramesProgress(const std::string& selector, float progress, int32_t startFrame, int32_t endOffset);
    void SetAnimationEvent(const std::string& selector, int32_t point, const AvString& eventName);
    void AddAnimationEvent(const std::string& selector, int32_t point, const AvString& eventName);
    // Shows each selected image member and plays it once from the start over total ms (0: the picture's
    // own length), with the end message and, when eventName is not empty, that single event.
    void PlayAnimationOnce(const std::string& selector, const AvString& endMessage, const AvString& endParameter,
                           int32_t eventPoint, const AvString& eventName, int32_t total);
    void SetProgressedAnimation(const std::string& selector);

    // Names the modifier and attaches it to the selected members, skipping those whose subtype is the
    // (non-empty) excluded one. True when any member was attached; the caller appends the modifier.
    bool AttachModifier(const AvString& modifierName, const std::string& selector, LayerModifier* modifier,
                        const AvString& excludedSubtype);

    // Creates the script class "Drawer_class", whose instances drive the drawer in their raw holder.
    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);

    float GetSpeed() const { return mSpeed; }
    void SetSpeed(float speed) { mSpeed = speed; }
    bool IsFrozen() const { return mFrozen; }
    void SetFrozen(bool frozen) { mFrozen = frozen; }
    bool IsHidden() const { return mHidden; }
    void SetHidden(bool hidden) { mHidden = hidden; }
    int32_t GetUpdateCount() const { return mUpdateCount; }

    const MemberArray& GetLayer(int32_t layer) const { return mLayers[static_cast<size_t>(layer)]; }
    const AvArray<LayerMember*>& GetMembers() const { return mMembers; }
    // The members of a name in build order; null for a name no member has.
    const MemberArray* FindByName(const std::string& name) const;
    // Appends a modifier the drawer then owns and steps.
    void AddModifier(LayerModifier* modifier) { mModifiers.Add(modifier); }
    const AvArray<LayerModifier*>& GetModifiers() const { return mModifiers; }

    // The drawer's record with its members and its tree-shear modifiers. A damaged stream raises
    // SerializeError and leaves the drawer empty.
    void Serialize(SerializeContainer* container) override;

private:
    void ClearAll();
    // Room in the member lists for the entries Build will add, so they do not grow one member at a time.
    void ReserveMembers(const ImageDict* images, const EffectDict* effects);
    void AddMember(const yasper::ptr<LayerMember>& member, int32_t layer);
    // Calls fn on each selected member but those named "click_only".
    template <class Fn>
    void ForEachSelectedButClickOnly(const std::string& selector, Fn fn) const;
    // Calls fn on each selected image member whose subtype is the given one (any for an empty one).
    template <class Fn>
    void ForEachImage(const std::string& selector, const AvString& subtype, Fn fn) const;
    void SerializeBody(SerializeContainer* container);
    // Reads the saved modifiers and checks that they belong to this drawer alone.
    void ReadSavedModifiers(SerializeContainer* container);
    // Calls fn on each selected member: those of the name, or every member of every layer in layer
    // order for the empty name. Nothing while frozen. fn returns false to stop.
    template <class Fn>
    void ForEachSelected(const std::string& selector, Fn fn) const;
    bool OwnerHidesInFog() const { return mOwner && mOwner->IsFullyInFog(); }
    // The owner's map position, (0, 0) without owner.
    TPoint<float> OwnerPosition() const;
    // Draws the members of a valid layer except the "click_only" ones.
    void DrawMembers(Graphics* g, const TPoint<float>& offset, const TPoint<float>& position, Transform* transform,
                     int32_t layer) const;

    bool mHidden = false;
    bool mFrozen = false;
    IDrawerOwner* mOwner = nullptr;
    float mSpeed = 1.0f;
    int32_t mUpdateCount = 0;
    int32_t mPendingTime = 0;
    std::array<MemberArray, kLayerCount> mLayers;
    AvArray<LayerMember*> mMembers;
    AvHashDict<std::string, std::shared_ptr<MemberArray>> mNameIndex;
    AvArray<LayerModifier*> mModifiers;  // owned
};

}  // namespace Sexy
