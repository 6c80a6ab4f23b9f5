/*
 * Builds the members of a map item from its template entries, then updates, draws, controls and
 * saves them. A member sits in three places: its layer's array, which owns it and gives the draw
 * order, the name index, which owns it too and serves the selectors, and a flat raw list used for
 * updates. AddMember and reading fill all three and ClearAll empties them together. Modifiers in
 * the drawer's list are deleted here, after the members have let go of them. SetOwner has to
 * follow Build or a read, because new members start without a message queue.
 */
#include "game/draw/LayeredDrawer.h"

#include "engine/EngineLog.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/Transform.h"
#include "game/draw/EffectMember.h"
#include "game/draw/ImageMember.h"
#include "game/draw/LayerModifier.h"
#include "game/draw/MemberReference.h"
#include "game/draw/NEff.h"
#include "game/draw/NImg.h"
#include "game/draw/SavedDrawState.h"
#include "game/draw/TreeShearModifier.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"

#include <algorithm>

namespace Sexy {

namespace {

// Accepts 0 to 13. The test has to come before the casts to size_t, which would turn kLayerUnknown
// (-1) into a huge index.
bool IsValidLayer(int32_t layer)
{
    return layer >= 0 && layer < kLayerCount;
}

// Serves both the layer arrays and the arrays of the name index. The members go through
// SerializeShared because the same member appears in one of each and both must end up holding it.
void SerializeMemberArray(SerializeContainer* container, LayeredDrawer::MemberArray& array)
{
    int count = array.Count();
    container->SerializeInt(&count);
    if (container->IsReading()) {
        array.Clear();
        MemberReference::CheckedCount(container, count, "Layered drawer");
        array.reserve(SerializeDetail::ReserveFor(count));
        for (int i = 0; i < count; ++i) {
            yasper::ptr<LayerMember> member;
            MemberReference::SerializeShared(container, &member);
            // Drawing and the selectors call members without a null test, so a null reference ends
            // the read.
            if (!member.IsValid()) ThrowSerializeError("Layered drawer: null member");
            array.Add(member);
        }
        return;
    }
    for (yasper::ptr<LayerMember>& member : array) MemberReference::SerializeShared(container, &member);
}

// The owner's position and the origin in the transform's scale (a scale of 1 leaves them alone).
void ScaleByTransform(const Transform* transform, TPoint<float>* offset, TPoint<float>* position)
{
    // Without a transform nothing is scaled. DrawZones passes a null position to scale the owner's
    // offset alone: at scale 0.5 an offset of (100, 40) becomes (50, 20).
    if (!transform) return;
    if (transform->GetScaleX() != 1.0f) {
        offset->x *= transform->GetScaleX();
        if (position) position->x *= transform->GetScaleX();
    }
    if (transform->GetScaleY() != 1.0f) {
        offset->y *= transform->GetScaleY();
        if (position) position->y *= transform->GetScaleY();
    }
}

// The translucent tint of the placement zones of a state; false for a state without one.
bool ZoneColour(int32_t state, uint32_t* colour)
{
    switch (state) {
    case 0: *colour = 0x7BFF4444u; return true;
    case 1: *colour = 0x7B44FF44u; return true;
    case 2: *colour = 0x7B00D4FFu; return true;
    case 3: *colour = 0x7B44FF44u; return true;
    // The colour is left untouched here, and DrawZones then draws with whatever colour is already
    // set.
    default: return false;
    }
}

}  // namespace

LayeredDrawer::LayeredDrawer()
{
    InitLayerTables();
}

LayeredDrawer::~LayeredDrawer()
{
    ClearAll();
}

// Each modifier's member list is emptied before the delete, so its destructor finds no members to
// act on. The raw list goes before the layers release their references, so it does not point at
// freed members in between. Speed, flags and tick counters keep their values.
void LayeredDrawer::ClearAll()
{
    for (LayerModifier* modifier : mModifiers) {
        modifier->GetMembers().Clear();
        delete modifier;
    }
    mModifiers.Clear();
    mNameIndex.Clear();
    mMembers.Clear();
    for (MemberArray& layer : mLayers) layer.Clear();
}

// The layer must be valid, since it is used as an index unchecked. The member must already have
// its final name, because the index key is taken here and is not updated later; that is why Build
// initialises a member before adding it.
void LayeredDrawer::AddMember(const yasper::ptr<LayerMember>& member, int32_t layer)
{
    mLayers[static_cast<size_t>(layer)].Add(member);
    mMembers.Add(member.GetRawPointer());
    std::shared_ptr<MemberArray> named;
    // The first member of a name creates the array and later ones append to it. The index and the
    // local pointer share one array, so the Add below reaches the indexed one even when it was
    // inserted a moment ago.
    if (!mNameIndex.TryGet(member->GetName(), &named)) {
        named = std::make_shared<MemberArray>();
        mNameIndex.Insert(member->GetName(), named);
    }
    named->Add(member);
}

// Repeats the filters of Build to get the sizes: three images in layer 6 and one effect in layer 8
// reserve 4 in the flat list, 3 and 1 in those layers. Only capacity depends on it, so a miscount
// would cost reallocations or memory, not members.
void LayeredDrawer::ReserveMembers(const ImageDict* images, const EffectDict* effects)
{
    std::array<size_t, kLayerCount> perLayer{};
    size_t total = 0;
    const auto count = [&](int32_t layer) {
        if (!IsValidLayer(layer)) return;
        ++perLayer[static_cast<size_t>(layer)];
        ++total;
    };
    if (images)
        for (const auto& entry : *images)
            if (entry.second.IsValid() && !entry.second->image.empty()) count(entry.second->layer);
    if (effects)
        for (const auto& entry : *effects)
            if (entry.second.IsValid() && !entry.second->eff_name.empty()) count(entry.second->layer);
    mMembers.reserve(total);
    for (size_t layer = 0; layer < mLayers.size(); ++layer) mLayers[layer].reserve(perLayer[layer]);
}

// Replaces all members and modifiers; either dictionary may be null. The speed returns to 1, while
// the hidden and frozen flags and the tick counters stay as they were.
void LayeredDrawer::Build(const ImageDict* images, const EffectDict* effects)
{
    mSpeed = 1.0f;
    ClearAll();
    ReserveMembers(images, effects);
    if (images) {
        for (const auto& entry : *images) {
            const yasper::ptr<NImg>& img = entry.second;
            // An entry without a picture name is skipped silently, whereas one with a bad layer is
            // logged, and neither stops the build.
            if (!img.IsValid() || img->image.empty()) continue;
            if (!IsValidLayer(img->layer)) {
                EngineLog("LayeredDrawer::Build : image '%s' (%s) has no valid layer (%d), dropped", img->uid.c_str(),
                          img->image.c_str(), img->layer);
                continue;
            }
            yasper::ptr<ImageMember> member(new ImageMember());
            member->InitFromImage(img);
            AddMember(member, img->layer);
        }
    }
    if (effects) {
        for (const auto& entry : *effects) {
            const yasper::ptr<NEff>& eff = entry.second;
            if (!eff.IsValid() || eff->eff_name.empty()) continue;
            if (!IsValidLayer(eff->layer)) {
                EngineLog("LayeredDrawer::Build : effect '%s' (%s) has no valid layer (%d), dropped", eff->uid.c_str(),
                          eff->eff_name.c_str(), eff->layer);
                continue;
            }
            yasper::ptr<EffectMember> member(new EffectMember());
            member->InitFromEffect(eff);
            AddMember(member, eff->layer);
        }
    }
    // Members of equal depth keep their build order (images before effects, each by uid). Most layers hold
    // one member or are built in depth order already; those are left as they are, without the sort's buffer.
    const auto byDepth = [](const yasper::ptr<LayerMember>& a, const yasper::ptr<LayerMember>& b) {
        return a->GetZ() < b->GetZ();
    };
    // Sorts the layer arrays alone, from low to high z, so higher members are drawn later and on
    // top: z values 3, 1, 1 become 1, 1, 3 with the two equal ones in their old order. The flat
    // list and the name arrays stay in build order, so updates and named selections do not follow
    // depth.
    for (auto& layer : mLayers)
        if (!std::is_sorted(layer.begin(), layer.end(), byDepth)) std::stable_sort(layer.begin(), layer.end(), byDepth);
}

// Reaches the members that exist now; ones built or read later need another call. A null owner
// takes the queue away, after which PostMessage does nothing.
void LayeredDrawer::SetOwner(IDrawerOwner* owner)
{
    mOwner = owner;
    NMsgSystem* queue = owner ? owner->GetDrawerMessageQueue() : nullptr;
    for (LayerMember* member : mMembers) member->SetMessageQueue(queue);
}

void LayeredDrawer::Update(int dt)
{
    // Returns before the counter and the pending time change, so time spent frozen or in fog is
    // not made up afterwards.
    if (mFrozen || OwnerHidesInFog()) return;
    ++mUpdateCount;
    bool stepped = false;
    // Modifiers run on even ticks and receive the time of both: dt 16 on an odd tick is kept, and
    // dt 17 on the next gives them 33. Members run on each tick.
    if (mUpdateCount % 2 == 0) {
        for (LayerModifier* modifier : mModifiers) modifier->Update(dt + mPendingTime);
        mPendingTime = 0;
        stepped = !mModifiers.empty();
    } else {
        mPendingTime = dt;
    }
    // The drawer's speed applies to members but not to modifiers. The product is cut to whole
    // units: speed 1.5 with dt 17 gives 25.5, so members get 25.
    const int memberDt = static_cast<int>(mSpeed * static_cast<float>(dt));
    for (LayerMember* member : mMembers) member->Update(memberDt);
    // The sweep belongs after the member updates, because LayerMember::Update asks its modifiers
    // whether they are finished and so needs them alive. On a tick in which no modifier ran it is
    // skipped; one marked finished from elsewhere waits for the next even tick.
    if (!stepped) return;
    for (size_t i = 0; i < mModifiers.size();) {
        LayerModifier* modifier = mModifiers[i];
        if (!modifier->IsFinished()) {
            ++i;
            continue;
        }
        // Members drop finished modifiers on their own update; any that has not yet forgets it here.
        for (LayerMember* member : modifier->GetMembers()) {
            // Any pointer left in a member would dangle after the delete below.
            AvArray<LayerModifier*>& list = member->GetModifiers();
            list.erase(std::remove(list.begin(), list.end(), modifier), list.end());
        }
        modifier->GetMembers().Clear();
        delete modifier;
        // The index stays put, because the erase moves the next modifier into this slot.
        mModifiers.erase(mModifiers.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

TPoint<float> LayeredDrawer::OwnerPosition() const
{
    return mOwner ? mOwner->GetDrawerPosition() : TPoint<float>(0.0f, 0.0f);
}

// Expects a valid layer. Visibility is not tested here: Draw is called for hidden members too, and
// acting on the flag is left to them. Members named "click_only" are left out whatever their flags
// say.
void LayeredDrawer::DrawMembers(Graphics* g, const TPoint<float>& offset, const TPoint<float>& position,
                                Transform* transform, int32_t layer) const
{
    const uint32_t clickOnly = GameKeys::ItemDrawing().clickOnlyHash;
    for (const yasper::ptr<LayerMember>& member : mLayers[static_cast<size_t>(layer)])
        if (member->GetNameHash() != clickOnly) member->Draw(g, offset, position, transform);
}

// The position is taken by value because it is scaled in place together with the owner's offset.
// The saved state undoes colours and modes that the members set on g.
void LayeredDrawer::DrawLayer(Graphics* g, TPoint<float> position, Transform* transform, int32_t layer)
{
    if (mFrozen || OwnerHidesInFog() || mHidden || !IsValidLayer(layer)) return;
    const SavedDrawState saved(g);
    TPoint<float> offset = OwnerPosition();
    ScaleByTransform(transform, &offset, &position);
    DrawMembers(g, offset, position, transform, layer);
    saved.Restore();
}

// Unlike DrawLayer, this ignores fog and the hidden flag, and passes the offset and position on
// without scaling them by the transform.
void LayeredDrawer::DrawAll(Graphics* g, TPoint<float> position, Transform* transform)
{
    if (mFrozen) return;
    const SavedDrawState saved(g);
    const TPoint<float> owner = OwnerPosition();
    // Drops the fraction towards zero, so an owner at (12.9, -3.7) draws from (12, -3).
    const TPoint<float> offset(static_cast<float>(static_cast<int32_t>(owner.x)),
                               static_cast<float>(static_cast<int32_t>(owner.y)));
    for (int32_t layer = 0; layer < kLayerCount; ++layer) {
        DrawMembers(g, offset, position, transform, layer);
        // Restoring after each layer keeps a colour or mode set in one layer from tinting the
        // next.
        saved.Restore();
    }
}

// Draws the "holo" members of the layer and, in state 1, the "arrow" members too; everything else
// in it is passed over. The owner's offset is scaled by the transform, but the position goes on as
// given, unlike in DrawLayer.
void LayeredDrawer::DrawZones(Graphics* g, TPoint<float> position, Transform* transform, int32_t layer, int32_t state)
{
    if (mFrozen || OwnerHidesInFog() || mHidden || !IsValidLayer(layer)) return;
    const SavedDrawState saved(g);
    TPoint<float> offset = OwnerPosition();
    ScaleByTransform(transform, &offset, nullptr);
    g->SetColorizeImages(true);
    const GameKeys::ItemDrawingKeys& hashes = GameKeys::ItemDrawing();
    for (const yasper::ptr<LayerMember>& member : mLayers[static_cast<size_t>(layer)]) {
        const uint32_t hash = member->GetNameHash();
        if (hash == hashes.holo) {
            uint32_t colour = 0;
            if (ZoneColour(state, &colour)) g->SetColor(Color::FromPacked(colour));
        } else if (hash == hashes.arrow && state == 1) {
            g->SetColor(Color(255, 255, 255, 255));
            // The kind test protects the cast, since an effect may carry the same name. The
            // sequence stays at 0 after this draw.
            if (member->GetKind() == 1) static_cast<ImageMember*>(member.GetRawPointer())->SetSequence(0);
        } else {
            continue;
        }
        // These members are shown for this one draw and end hidden, whatever their flag was
        // before, so a following DrawLayer meets them as hidden.
        member->SetVisible(true);
        member->Draw(g, offset, position, transform);
        member->SetVisible(false);
    }
    saved.Restore();
}

TRect<int> LayeredDrawer::GetImagesRect(bool visibleOnly) const
{
    // Starting from zero keeps the origin inside the result: a single image at (10, 20) sized 30
    // by 40 gives (0, 0) sized 40 by 60. With no matching image the rectangle is empty.
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const MemberArray& layer : mLayers)
        for (const yasper::ptr<LayerMember>& member : layer) {
            if (member->GetKind() != 1 || (visibleOnly && !member->IsVisible())) continue;
            const TRect<int> rect = static_cast<const ImageMember*>(member.GetRawPointer())->GetImageRect();
            left = std::min(left, rect.x);
            top = std::min(top, rect.y);
            right = std::max(right, rect.x + rect.width);
            bottom = std::max(bottom, rect.y + rect.height);
        }
    return TRect<int>(left, top, right - left, bottom - top);
}

const LayeredDrawer::MemberArray* LayeredDrawer::FindByName(const std::string& name) const
{
    std::shared_ptr<MemberArray> named;
    // The local shared pointer ends with this call, so the returned array lives on through the
    // index's own reference and is valid until the index is cleared.
    return mNameIndex.TryGet(name, &named) ? named.get() : nullptr;
}

template <class Fn>
void LayeredDrawer::ForEachSelected(const std::string& selector, Fn fn) const
{
    // A frozen drawer selects nothing, so the setters built on this have no effect and the getters
    // return their defaults.
    if (mFrozen) return;
    // A selector is one exact member name, and an empty one means all members, layer by layer in
    // draw order. The callback returns false to stop early. It must not add or remove members,
    // because the loops iterate over the live arrays.
    if (!selector.empty()) {
        if (const MemberArray* named = FindByName(selector))
            for (const yasper::ptr<LayerMember>& member : *named)
                if (!fn(member.GetRawPointer())) return;
        return;
    }
    for (const auto& layer : mLayers)
        for (const yasper::ptr<LayerMember>& member : layer)
            if (!fn(member.GetRawPointer())) return;
}

void LayeredDrawer::SetSequence(const std::string& selector, int32_t sequence)
{
    const GameKeys::ItemDrawingKeys& hashes = GameKeys::ItemDrawing();
    ForEachSelected(selector, [&](LayerMember* member) {
        if (member->GetKind() != 1) return true;
        const uint32_t hash = member->GetNameHash();
        // A call for all members leaves the arrow, the tutorial arrow and the selection picture on
        // their own sequences; naming one of them as the selector still changes it.
        if (selector.empty() && (hash == hashes.arrow || hash == hashes.arrowTut || hash == hashes.select)) return true;
        static_cast<ImageMember*>(member)->SetSequence(sequence);
        return true;
    });
}

// The first image selected decides and effects are passed over. The result is the member's own
// offset, not a map position, and (0, 0) when no image matches.
TPoint<float> LayeredDrawer::GetImagePos(const std::string& selector) const
{
    TPoint<float> position(0.0f, 0.0f);
    ForEachSelected(selector, [&](LayerMember* member) {
        if (member->GetKind() != 1) return true;
        position = member->GetOffset();
        return false;
    });
    return position;
}

bool LayeredDrawer::IsImageVisible(const std::string& selector) const
{
    bool visible = false;
    ForEachSelected(selector, [&](LayerMember* member) {
        // The first selected member of any kind gives the answer, so an effect can decide it.
        // Nothing selected reads as not visible.
        visible = member->IsVisible();
        return false;
    });
    return visible;
}

template <class Fn>
void LayeredDrawer::ForEachImage(const std::string& selector, const AvString& subtype, Fn fn) const
{
    ForEachSelected(selector, [&](LayerMember* member) {
        // The kind test makes the cast valid. An empty subtype lets all images through.
        if (member->GetKind() == 1 && (subtype.empty() || member->GetSubtype() == subtype))
            fn(static_cast<ImageMember*>(member));
        return true;
    });
}

template <class Fn>
void LayeredDrawer::ForEachSelectedButClickOnly(const std::string& selector, Fn fn) const
{
    const uint32_t clickOnly = GameKeys::ItemDrawing().clickOnlyHash;
    ForEachSelected(selector, [&](LayerMember* member) {
        // The exclusion holds even when the selector is the name itself, so
        // HideImages("click_only") changes nothing. ShowImages and the alpha, scale and speed
        // setters use ForEachSelected directly and do reach such members.
        if (member->GetNameHash() != clickOnly) fn(member);
        return true;
    });
}

void LayeredDrawer::ShowImages(const std::string& selector)
{
    ForEachSelected(selector, [](LayerMember* member) {
        member->SetVisible(true);
        return true;
    });
}

void LayeredDrawer::HideImages(const std::string& selector)
{
    ForEachSelectedButClickOnly(selector, [](LayerMember* member) { member->SetVisible(false); });
}

void LayeredDrawer::HighlightImages(const std::string& selector, bool on)
{
    ForEachSelectedButClickOnly(selector, [on](LayerMember* member) { member->SetHighlighted(on); });
}

void LayeredDrawer::ColorizeImages(const std::string& selector, uint32_t colour, bool on)
{
    ForEachSelectedButClickOnly(selector, [=](LayerMember* member) { member->SetColorized(colour, on); });
}

void LayeredDrawer::SetImagesAlpha(const std::string& selector, float alpha)
{
    ForEachSelected(selector, [=](LayerMember* member) {
        member->SetAlpha(alpha);
        return true;
    });
}

void LayeredDrawer::SetImagesScale(const std::string& selector, float scale)
{
    ForEachSelected(selector, [=](LayerMember* member) {
        member->SetScale(scale);
        return true;
    });
}

// This factor comes on top of the drawer's speed, which has already scaled the tick: with dt 10,
// drawer speed 2 and member speed 1.5, AdvanceTime is given 20 and adds 30.
void LayeredDrawer::SetAnimBoost(const std::string& selector, float speed)
{
    ForEachSelected(selector, [=](LayerMember* member) {
        member->SetSpeed(speed);
        return true;
    });
}

void LayeredDrawer::SetShaded(const std::string& selector, bool on)
{
    ForEachSelected(selector, [=](LayerMember* member) {
        // The exempt names are skipped when switching off as well, so their flag is not touched in
        // either direction.
        if (!IsUnshadedNameHash(member->GetNameHash())) member->SetShaded(on);
        return true;
    });
}

bool LayeredDrawer::SetTreeMode(const std::string& selector, float pivot, LayerModifier* shear)
{
    bool switched = false;
    ForEachSelectedButClickOnly(selector, [&](LayerMember* member) {
        if (member->IsTreeMode()) return;
        member->SetTreeMode(pivot);
        // Asked again after the call because the base SetTreeMode does nothing; a member that
        // cannot shear stays out of tree mode and does not count as switched.
        switched = switched || member->IsTreeMode();
    });
    // One shear serves the whole selection and is attached once, after the loop. If nothing
    // switched, for instance when all were in tree mode already, it is neither renamed nor
    // attached and the result is false.
    if (switched) AttachModifier(AvString(), selector, shear, AvString());
    return switched;
}

void LayeredDrawer::RestartEffect(const std::string& selector)
{
    ForEachSelected(selector, [](LayerMember* member) {
        if (member->GetKind() == 2) member->RestartEffect();
        return true;
    });
}

void LayeredDrawer::StopEffect(const std::string& selector)
{
    ForEachSelected(selector, [](LayerMember* member) {
        if (member->GetKind() == 2) member->StopEffect();
        return true;
    });
}

void LayeredDrawer::StartEffectOnce(const std::string& selector)
{
    ForEachSelected(selector, [](LayerMember* member) {
        if (member->GetKind() == 2) member->StartEffectOnce();
        return true;
    });
}

void LayeredDrawer::StopAnimation(const std::string& selector, int32_t percent)
{
    ForEachImage(selector, AvString(), [=](ImageMember* image) { image->StopAtPercent(percent); });
}

void LayeredDrawer::ResetAnimTime(const std::string& selector)
{
    ForEachImage(selector, AvString(), [](ImageMember* image) { image->ResetAnimTime(); });
}

void LayeredDrawer::SetFrame(const std::string& selector, int32_t frame)
{
    ForEachImage(selector, AvString(), [=](ImageMember* image) { image->SetFrame(frame); });
}

void LayeredDrawer::SetFramesProgress(const std::string& selector, float progress, int32_t startFrame,
                                      int32_t endOffset)
{
    ForEachImage(selector, AvString(),
                 [=](ImageMember* image) { image->SetFramesProgress(progress, startFrame, endOffset); });
}

void LayeredDrawer::SetAnimationEvent(const std::string& selector, int32_t point, const AvString& eventName)
{
    ForEachImage(selector, AvString(), [&](ImageMember* image) { image->SetAnimationEvent(point, eventName); });
}

void LayeredDrawer::AddAnimationEvent(const std::string& selector, int32_t point, const AvString& eventName)
{
    ForEachImage(selector, AvString(), [&](ImageMember* image) { image->AddAnimationEvent(point, eventName); });
}

void LayeredDrawer::PlayAnimationOnce(const std::string& selector, const AvString& endMessage,
                                      const AvString& endParameter, int32_t eventPoint, const AvString& eventName,
                                      int32_t total)
{
    ForEachImage(selector, AvString(), [&](ImageMember* image) {
        // The order matters: a hidden member's clock stands still unless it is the arrow, and
        // RestartAnimation starts a new run just for a member that already plays once. A total of
        // 0 takes the picture's own length.
        image->SetVisible(true);
        image->SetPlayOnce(endMessage, endParameter, eventPoint, eventName);
        image->RestartAnimation(total);
    });
}

void LayeredDrawer::SetProgressedAnimation(const std::string& selector)
{
    // Belongs before SetFramesProgress, which applies to members in progress mode.
    ForEachImage(selector, AvString(), [](ImageMember* image) { image->SetProgressMode(); });
}

bool LayeredDrawer::AttachModifier(const AvString& modifierName, const std::string& selector, LayerModifier* modifier,
                                   const AvString& excludedSubtype)
{
    modifier->SetName(modifierName);
    bool attached = false;
    ForEachSelected(selector, [&](LayerMember* member) {
        // An empty excluded subtype excludes nobody.
        if (!excludedSubtype.empty() && member->GetSubtype() == excludedSubtype) return true;
        member->AttachModifier(modifier);
        // The link is kept on both sides: the member needs it to apply the hooks, and the drawer
        // walks this list to remove the pointer from members before it deletes the modifier. A
        // false result means no member was selected.
        modifier->GetMembers().Add(member);
        attached = true;
        return true;
    });
    return attached;
}

void LayeredDrawer::Serialize(SerializeContainer* container)
{
    if (!container->IsReading()) {
        SerializeBody(container);
        return;
    }
    // The stream replaces the contents, and SerializeBody appends to the lists, so they have to be
    // empty first.
    ClearAll();
    try {
        SerializeBody(container);
    } catch (...) {
        // A failed read leaves a drawer without members or modifiers, though its flags, speed and
        // counters may already hold values from the stream.
        ClearAll();
        // Modifiers its members had read before the failure belong to no drawer now.
        TreeShearModifier::DeleteUnclaimedLoaded();
        throw;
    }
}

// Reading and writing share this sequence, so the order of the calls is the saved format. The
// owner and the message queue are not part of it, which is why SetOwner is needed after a read.
void LayeredDrawer::SerializeBody(SerializeContainer* container)
{
    container->SerializeBool(&mHidden);
    container->SerializeFloat(&mSpeed);
    container->SerializeBool(&mFrozen);
    container->SerializeInt(&mUpdateCount);
    container->SerializeInt(&mPendingTime);

    int memberCount = mMembers.Count();
    container->SerializeInt(&memberCount);
    if (container->IsReading()) {
        MemberReference::CheckedCount(container, memberCount, "Layered drawer");
        mMembers.reserve(SerializeDetail::ReserveFor(memberCount));
        for (int i = 0; i < memberCount; ++i) {
            LayerMember* member = nullptr;
            MemberReference::SerializeRaw(container, &member);
            if (!member) ThrowSerializeError("Layered drawer: null member");
            mMembers.Add(member);
        }
    } else {
        for (LayerMember*& member : mMembers) MemberReference::SerializeRaw(container, &member);
    }

    int layerCount = kLayerCount;
    container->SerializeInt(&layerCount);
    // The loop below handles exactly 14 arrays; with another count, everything after it would be
    // read from the wrong place. When writing, the two numbers are equal by construction.
    if (layerCount != kLayerCount) ThrowSerializeError("Layered drawer: %d layers", layerCount);
    for (MemberArray& layer : mLayers) SerializeMemberArray(container, layer);

    int indexCount = static_cast<int>(mNameIndex.size());
    container->SerializeInt(&indexCount);
    if (container->IsReading()) {
        MemberReference::CheckedCount(container, indexCount, "Layered drawer");
        for (int i = 0; i < indexCount; ++i) {
            std::string name;
            container->SerializeStdString(&name);
            auto named = std::make_shared<MemberArray>();
            SerializeMemberArray(container, *named);
            mNameIndex.Insert(name, named);
        }
    } else {
        for (auto& entry : mNameIndex) {
            // The key is copied because SerializeStdString wants a string it may write to.
            std::string name = entry.first;
            container->SerializeStdString(&name);
            SerializeMemberArray(container, *entry.second);
        }
    }

    if (container->IsReading()) {
        // Modifiers come last because their check compares them with the complete member list.
        ReadSavedModifiers(container);
        return;
    }
    // Counts what will be written, since the header precedes the records. Modifiers without the
    // serializable flag are left out, so a running fade does not survive a save.
    int modifierCount = 0;
    for (LayerModifier* modifier : mModifiers)
        if (modifier->IsSerializable()) ++modifierCount;
    container->SerializeArrayHeader(&modifierCount);
    for (LayerModifier* modifier : mModifiers) {
        if (!modifier->IsSerializable()) continue;
        TreeShearModifier* shear = static_cast<TreeShearModifier*>(modifier);
        SerializeStaticPtr(container, &shear);
    }
}

void LayeredDrawer::ReadSavedModifiers(SerializeContainer* container)
{
    int count = 0;
    container->SerializeArrayHeader(&count);
    for (int i = 0; i < count; ++i) {
        TreeShearModifier* shear = nullptr;
        SerializeStaticPtr(container, &shear);
        if (!shear) ThrowSerializeError("Layered drawer: null saved modifier");
        // The drawer deletes its modifiers: one held by two lists would be freed twice.
        if (shear->GetLoadedBy()) ThrowSerializeError("Layered drawer: a saved modifier belongs to two drawers");
        // Claiming the modifier here also exposes one that this drawer's own list names twice, as
        // the second record meets the mark. Once in the list it is deleted by ClearAll if a later
        // check throws.
        shear->SetLoadedBy(this);
        mModifiers.Add(shear);
    }
    // A modifier acts only on this drawer's members, and a member names only this drawer's modifiers:
    // anything else would outlive what it points at.
    for (LayerModifier* modifier : mModifiers)
        for (LayerMember* member : modifier->GetMembers())
            if (std::find(mMembers.begin(), mMembers.end(), member) == mMembers.end())
                ThrowSerializeError("Layered drawer: a saved modifier names another drawer's member");
    // Runs after the whole list has been claimed, so a mark of this drawer means the modifier is
    // in mModifiers. One that a member read but the list does not carry has no mark and is
    // refused; the sweep in Update would not find it.
    for (LayerMember* member : mMembers)
        for (LayerModifier* modifier : member->GetModifiers())
            if (modifier->GetLoadedBy() != this)
                ThrowSerializeError("Layered drawer: a member names a modifier of no drawer or of another");
}

}  // namespace Sexy
