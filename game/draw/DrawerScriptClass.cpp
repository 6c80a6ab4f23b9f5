// "Drawer_class": level scripts drive an item's drawer (its raw holder, filled when the item's script
// object is made) - showing and hiding image groups, play-once animations with end messages, tints,
// and the modifiers (blink, fades, scale-in, bump, tree sway). A call through a holder whose item died
// raises the bridge's TypeError. Alpha, scale and speed values come in thousandths.

#include "engine/EngineLog.h"
#include "game/draw/LayeredDrawer.h"
#include "game/draw/TreeShearModifier.h"
#include "game/draw/TweenedModifiers.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/ScriptArgs.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"

#include <string>
#include <vector>

namespace Sexy {

using namespace tinypy;
using namespace ScriptArgs;

namespace {
namespace methods {

LayeredDrawer* TakeDrawer(tp_machine* tp)
{
    return GetNative<LayeredDrawer>(tp, tp_next_param(tp), kDrawerMagic);
}

// A selector argument: a string, or a list whose strings are each one selector; anything else selects
// nothing.
std::vector<std::string> TakeNames(tp_machine* tp)
{
    const tp_obj value = tp_next_param(tp);
    std::vector<std::string> names;
    if (value.type == TP_STRING) {
        names.push_back(TpToAvString(value));
    } else if (value.type == TP_LIST) {
        const int32_t count = tp_len_raw(tp, value);
        for (int32_t i = 0; i < count; ++i) {
            const tp_obj item = tp_list_get(tp, value, i);
            if (item.type == TP_STRING) names.push_back(TpToAvString(item));
        }
    }
    return names;
}

int32_t OptionalInt(tp_machine* tp, int32_t fallback)
{
    return HasMore(tp) ? TakeInt(tp) : fallback;
}

float OptionalFloat(tp_machine* tp, float fallback)
{
    return HasMore(tp) ? TakeFloat(tp) : fallback;
}

bool OptionalTruth(tp_machine* tp, bool fallback)
{
    return HasMore(tp) ? TakeTruth(tp) : fallback;
}

AvString OptionalString(tp_machine* tp, const char* fallback)
{
    return HasMore(tp) ? TakeString(tp) : AvString(fallback);
}

// Attaches the modifier to each name's members; true when any member took it.
bool AttachToNames(LayeredDrawer* drawer, const std::vector<std::string>& names, LayerModifier* modifier,
                   const AvString& excludedSubtype = AvString())
{
    bool attached = false;
    for (const std::string& name : names)
        attached = drawer->AttachModifier(AvString(), name, modifier, excludedSubtype) || attached;
    return attached;
}

tp_obj ShowImages(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const bool show = OptionalTruth(tp, true);
    for (const std::string& name : names) show ? drawer->ShowImages(name) : drawer->HideImages(name);
    // The played runs read from it that a group the script shows is one of the item's pictures and now
    // seen (the arrow over the raider): a name the item lacks shows nothing and logs nothing.
    if (show && EngineLogDebugLines())
        for (const std::string& name : names)
            if (drawer->IsImageVisible(name)) EngineDebugLog("Images shown: %s", name.c_str());
    return tp_None;
}

tp_obj SetImagesAlpha(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const AvString name = TakeString(tp);
    drawer->SetImagesAlpha(name, TakeFloat(tp) * 0.001f);
    return tp_None;
}

tp_obj SetImagesScale(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const AvString name = TakeString(tp);
    drawer->SetImagesScale(name, TakeFloat(tp) * 0.001f);
    return tp_None;
}

tp_obj SetSequence(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const AvString name = TakeString(tp);
    drawer->SetSequence(name, TakeInt(tp));
    return tp_None;
}

tp_obj SetFramesProgress(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const AvString name = TakeString(tp);
    const float progress = TakeFloat(tp);
    const int32_t startFrame = OptionalInt(tp, 0);
    const int32_t endOffset = OptionalInt(tp, 0);
    drawer->SetFramesProgress(name, progress, startFrame, endOffset);
    return tp_None;
}

tp_obj SetProgressedAnimation(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    drawer->SetProgressedAnimation(TakeString(tp));
    return tp_None;
}

tp_obj SetAnimBoost(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const float speed = TakeFloat(tp) * 0.001f;
    for (const std::string& name : names) drawer->SetAnimBoost(name, speed);
    return tp_None;
}

tp_obj SetFrame(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const AvString name = TakeString(tp);
    drawer->SetFrame(name, TakeInt(tp));
    return tp_None;
}

tp_obj Hide(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    drawer->SetHidden(TakeTruth(tp));
    return tp_None;
}

// (name, total) or (name, endMessage, [endParameter], [eventPoint], [eventName], [total]).
tp_obj PlayAnimationOnce(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const AvString name = TakeString(tp);
    if (HasMore(tp) && tp_params_left(tp) == 1) {
        const tp_obj only = tp_next_param(tp);
        if (only.type == TP_NUMBER) {
            drawer->PlayAnimationOnce(name, AvString(), AvString(), -1, AvString(), tp_int32(only.num));
            return tp_None;
        }
        drawer->PlayAnimationOnce(name, TpToAvString(tp_type(tp, TP_STRING, only)), AvString(), -1, AvString(), 0);
        return tp_None;
    }
    const AvString endMessage = TakeString(tp);
    const AvString endParameter = OptionalString(tp, "");
    const int32_t eventPoint = OptionalInt(tp, -1);
    const AvString eventName = OptionalString(tp, "");
    const int32_t total = OptionalInt(tp, 0);
    drawer->PlayAnimationOnce(name, endMessage, endParameter, eventPoint, eventName, total);
    return tp_None;
}

tp_obj StopAnimation(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const AvString name = TakeString(tp);
    drawer->StopAnimation(name, OptionalInt(tp, 0));
    return tp_None;
}

template <bool Add>
tp_obj AnimationEvent(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const int32_t point = TakeInt(tp);
    const AvString eventName = TakeString(tp);
    for (const std::string& name : names)
        Add ? drawer->AddAnimationEvent(name, point, eventName) : drawer->SetAnimationEvent(name, point, eventName);
    return tp_None;
}

tp_obj HighlightImages(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const bool on = OptionalTruth(tp, true);
    for (const std::string& name : names) drawer->HighlightImages(name, on);
    return tp_None;
}

tp_obj ColorizeImages(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const uint32_t colour = static_cast<uint32_t>(TakeInt(tp)) | 0xFF000000u;
    const bool on = OptionalTruth(tp, true);
    for (const std::string& name : names) drawer->ColorizeImages(name, colour, on);
    return tp_None;
}

// The blink's remaining arguments (count, optional colour and intensity) are read here, after the
// half duration, which Blink fixes and BlinkEx reads first.
tp_obj AddBlink(tp_machine* tp, LayeredDrawer* drawer, const std::vector<std::string>& names, float halfDuration)
{
    const int32_t count = TakeInt(tp);
    const int32_t colour = OptionalInt(tp, -1);
    const float intensity = OptionalFloat(tp, 0.5f);
    auto* blink = new BlinkModifier(count, colour, intensity, halfDuration);
    AttachToNames(drawer, names, blink);
    drawer->AddModifier(blink);
    return tp_None;
}

tp_obj Blink(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    return AddBlink(tp, drawer, names, 250.0f);
}

tp_obj BlinkEx(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const float halfDuration = TakeFloat(tp);
    return AddBlink(tp, drawer, names, halfDuration);
}

tp_obj SetShaded(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const bool on = OptionalTruth(tp, true);
    for (const std::string& name : names) drawer->SetShaded(name, on);
    return tp_None;
}

tp_obj ShowIn(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    auto* showIn = new ShowInModifier(OptionalInt(tp, 250));
    AttachToNames(drawer, names, showIn);
    drawer->AddModifier(showIn);
    showIn->Start();
    return tp_None;
}

tp_obj ShowOut(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const int32_t duration = OptionalInt(tp, 250);
    IDrawerOwner* owner = drawer->GetOwner();
    auto* showOut = new ShowOutModifier(owner ? owner->GetDrawerMessageQueue() : nullptr, duration);
    AttachToNames(drawer, names, showOut);
    drawer->AddModifier(showOut);
    return tp_None;
}

tp_obj ScaleIn(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const TPoint<int> point = GetTPPoint(tp);
    const int32_t duration = OptionalInt(tp, 1000);
    const AvString easing = OptionalString(tp, "elastic");
    auto* scaleIn = new ScaleInModifier(duration, easing, point.x, point.y);
    AttachToNames(drawer, names, scaleIn);
    drawer->AddModifier(scaleIn);
    scaleIn->Start();
    return tp_None;
}

// A scale-in over the duration with a fade-in over 30 % of it.
tp_obj ResIn(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const TPoint<int> point = GetTPPoint(tp);
    const int32_t duration = OptionalInt(tp, 1000);
    const AvString easing = OptionalString(tp, "elastic");
    auto* scaleIn = new ScaleInModifier(duration, easing, point.x, point.y);
    auto* showIn = new ShowInModifier(static_cast<int32_t>(int64_t(duration) * 3 / 10));
    for (const std::string& name : names) {
        drawer->AttachModifier(AvString(), name, scaleIn, AvString());
        drawer->AttachModifier(AvString(), name, showIn, AvString());
    }
    drawer->AddModifier(scaleIn);
    drawer->AddModifier(showIn);
    scaleIn->Start();
    showIn->Start();
    return tp_None;
}

// A bump of every member of the names but the "no_bump" ones; nothing lasts when none took it.
tp_obj ScaleBump(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const TPoint<int> point = GetTPPoint(tp);
    const int32_t duration = OptionalInt(tp, 500);
    const float scale = OptionalFloat(tp, 1.025f);
    const AvString easing = OptionalString(tp, "linear");
    auto* bump = new ScaleBumpModifier(duration, scale, easing, point.x, point.y);
    if (AttachToNames(drawer, names, bump, "no_bump"))
        drawer->AddModifier(bump);
    else
        delete bump;
    return tp_None;
}

tp_obj SetTreeMode(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    const std::vector<std::string> names = TakeNames(tp);
    const float pivot = TakeFloat(tp);
    const float limit = OptionalFloat(tp, 5.0f);
    const float factor = OptionalFloat(tp, 1.0f);
    auto* shear = new TreeShearModifier();
    shear->SetLimit(limit);
    shear->SetFactor(factor);
    bool switched = false;
    for (const std::string& name : names) switched = drawer->SetTreeMode(name, pivot, shear) || switched;
    if (switched)
        drawer->AddModifier(shear);
    else
        delete shear;
    return tp_None;
}

template <void (LayeredDrawer::*Operation)(const std::string&)>
tp_obj ForEachName(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    for (const std::string& name : TakeNames(tp)) (drawer->*Operation)(name);
    return tp_None;
}

tp_obj IsHided(tp_machine* tp)
{
    return Flag(TakeDrawer(tp)->IsHidden());
}

tp_obj IsPartiallyInFog(tp_machine* tp)
{
    const IDrawerOwner* owner = TakeDrawer(tp)->GetOwner();
    return Flag(owner && owner->IsPartiallyInFog() && !owner->IsFullyInFog());
}

}  // namespace methods
}  // namespace

tp_obj LayeredDrawer::RegisterScriptClass(tp_machine* tp)
{
    const tp_obj cls = tp_make_object(tp);
    TpSetFunc(tp, cls, "__init__", &WrapNativeAsCData<kDrawerMagic>);
    TpSetFunc(tp, cls, "ShowImages", &methods::ShowImages);
    TpSetFunc(tp, cls, "SetImagesAlpha", &methods::SetImagesAlpha);
    TpSetFunc(tp, cls, "SetImagesScale", &methods::SetImagesScale);
    TpSetFunc(tp, cls, "SetSequence", &methods::SetSequence);
    TpSetFunc(tp, cls, "SetFramesProgress", &methods::SetFramesProgress);
    TpSetFunc(tp, cls, "SetProgressedAnimation", &methods::SetProgressedAnimation);
    TpSetFunc(tp, cls, "SetAnimBoost", &methods::SetAnimBoost);
    TpSetFunc(tp, cls, "SetFrame", &methods::SetFrame);
    TpSetFunc(tp, cls, "Hide", &methods::Hide);
    TpSetFunc(tp, cls, "PlayAnimationOnce", &methods::PlayAnimationOnce);
    TpSetFunc(tp, cls, "StopAnimation", &methods::StopAnimation);
    TpSetFunc(tp, cls, "SetAnimationEvent", &methods::AnimationEvent<false>);
    TpSetFunc(tp, cls, "AddAnimationEvent", &methods::AnimationEvent<true>);
    TpSetFunc(tp, cls, "HighlightImages", &methods::HighlightImages);
    TpSetFunc(tp, cls, "ColorizeImages", &methods::ColorizeImages);
    TpSetFunc(tp, cls, "Blink", &methods::Blink);
    TpSetFunc(tp, cls, "BlinkEx", &methods::BlinkEx);
    TpSetFunc(tp, cls, "SetShaded", &methods::SetShaded);
    TpSetFunc(tp, cls, "ShowIn", &methods::ShowIn);
    TpSetFunc(tp, cls, "ShowOut", &methods::ShowOut);
    TpSetFunc(tp, cls, "ScaleIn", &methods::ScaleIn);
    TpSetFunc(tp, cls, "ResIn", &methods::ResIn);
    TpSetFunc(tp, cls, "ScaleBump", &methods::ScaleBump);
    TpSetFunc(tp, cls, "SetTreeMode", &methods::SetTreeMode);
    TpSetFunc(tp, cls, "RestartEffect", &methods::ForEachName<&LayeredDrawer::RestartEffect>);
    TpSetFunc(tp, cls, "StopEffect", &methods::ForEachName<&LayeredDrawer::StopEffect>);
    TpSetFunc(tp, cls, "StartEffectOnce", &methods::ForEachName<&LayeredDrawer::StartEffectOnce>);
    TpSetFunc(tp, cls, "ResetAnimTime", &methods::ForEachName<&LayeredDrawer::ResetAnimTime>);
    TpSetFunc(tp, cls, "IsHided", &methods::IsHided);
    TpSetFunc(tp, cls, "IsPartiallyInFog", &methods::IsPartiallyInFog);
    return cls;
}

}  // namespace Sexy
