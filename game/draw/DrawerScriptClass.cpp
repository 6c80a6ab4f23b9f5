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
#include "script/bridge/ScriptMethod.h"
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

// A method that reads the drawer, then its arguments by the readers, and calls the member function.
template <auto Method, auto... Take>
constexpr auto DrawerMethod = &ScriptMethod<TakeDrawer, Method, Take...>;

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

// The drawer and the selectors most methods begin with.
struct DrawerNames {
    LayeredDrawer* drawer;
    std::vector<std::string> names;
};

DrawerNames TakeDrawerNames(tp_machine* tp)
{
    LayeredDrawer* drawer = TakeDrawer(tp);
    return DrawerNames{drawer, TakeNames(tp)};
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

// A script number in thousandths (alpha, scale and speed values).
float TakeThousandths(tp_machine* tp)
{
    return TakeFloat(tp) * 0.001f;
}

// An optional switch, on when the call leaves it out.
bool TakeOptionalOn(tp_machine* tp)
{
    return OptionalTruth(tp, true);
}

// An optional percentage, 0 when the call leaves it out.
int32_t TakeOptionalPercent(tp_machine* tp)
{
    return OptionalInt(tp, 0);
}

// (names, value): the drawer's setter applied to each selector of a string or a list.
template <auto Take, auto Set>
tp_obj SetForNames(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    const auto value = Take(tp);
    for (const std::string& name : call.names) (call.drawer->*Set)(name, value);
    return tp_None;
}

// Attaches the modifier to each name's members; true when any member took it.
bool AttachToNames(const DrawerNames& call, LayerModifier* modifier, const AvString& excludedSubtype = AvString())
{
    bool attached = false;
    for (const std::string& name : call.names)
        attached = call.drawer->AttachModifier(AvString(), name, modifier, excludedSubtype) || attached;
    return attached;
}

// Attaches the modifier to each name's members and gives it to the drawer, which owns it from then on.
template <typename Modifier>
Modifier* AddToNames(const DrawerNames& call, Modifier* modifier)
{
    AttachToNames(call, modifier);
    call.drawer->AddModifier(modifier);
    return modifier;
}

tp_obj ShowImages(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    const bool show = OptionalTruth(tp, true);
    for (const std::string& name : call.names) show ? call.drawer->ShowImages(name) : call.drawer->HideImages(name);
    // The played runs read from it that a group the script shows is one of the item's pictures and now
    // seen (the arrow over the raider): a name the item lacks shows nothing and logs nothing.
    if (show && EngineLogDebugLines())
        for (const std::string& name : call.names)
            if (call.drawer->IsImageVisible(name)) EngineDebugLog("Images shown: %s", name.c_str());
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

template <bool Add>
tp_obj AnimationEvent(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    const int32_t point = TakeInt(tp);
    const AvString eventName = TakeString(tp);
    for (const std::string& name : call.names)
        Add ? call.drawer->AddAnimationEvent(name, point, eventName)
            : call.drawer->SetAnimationEvent(name, point, eventName);
    return tp_None;
}

tp_obj ColorizeImages(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    const uint32_t colour = static_cast<uint32_t>(TakeInt(tp)) | 0xFF000000u;
    const bool on = OptionalTruth(tp, true);
    for (const std::string& name : call.names) call.drawer->ColorizeImages(name, colour, on);
    return tp_None;
}

// The blink's remaining arguments (count, optional colour and intensity) are read here, after the
// half duration, which Blink fixes and BlinkEx reads first.
tp_obj AddBlink(tp_machine* tp, const DrawerNames& call, float halfDuration)
{
    const int32_t count = TakeInt(tp);
    const int32_t colour = OptionalInt(tp, -1);
    const float intensity = OptionalFloat(tp, 0.5f);
    AddToNames(call, new BlinkModifier(count, colour, intensity, halfDuration));
    return tp_None;
}

tp_obj Blink(tp_machine* tp)
{
    return AddBlink(tp, TakeDrawerNames(tp), 250.0f);
}

tp_obj BlinkEx(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    return AddBlink(tp, call, TakeFloat(tp));
}

tp_obj ShowIn(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    AddToNames(call, new ShowInModifier(OptionalInt(tp, 250)))->Start();
    return tp_None;
}

tp_obj ShowOut(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    const int32_t duration = OptionalInt(tp, 250);
    IDrawerOwner* owner = call.drawer->GetOwner();
    AddToNames(call, new ShowOutModifier(owner ? owner->GetDrawerMessageQueue() : nullptr, duration));
    return tp_None;
}

// The scale-in's arguments after the names: the centre point, then an optional duration (1000) and
// easing ("elastic").
struct ScaleInArgs {
    TPoint<int> point;
    int32_t duration;
    AvString easing;

    static ScaleInArgs Take(tp_machine* tp)
    {
        const TPoint<int> point = GetTPPoint(tp);
        const int32_t duration = OptionalInt(tp, 1000);
        return ScaleInArgs{point, duration, OptionalString(tp, "elastic")};
    }

    ScaleInModifier* Make() const { return new ScaleInModifier(duration, easing, point.x, point.y); }
};

tp_obj ScaleIn(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    AddToNames(call, ScaleInArgs::Take(tp).Make())->Start();
    return tp_None;
}

// A scale-in over the duration with a fade-in over 30 % of it.
tp_obj ResIn(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    const ScaleInArgs args = ScaleInArgs::Take(tp);
    ScaleInModifier* scaleIn = args.Make();
    auto* showIn = new ShowInModifier(static_cast<int32_t>(int64_t(args.duration) * 3 / 10));
    for (const std::string& name : call.names) {
        call.drawer->AttachModifier(AvString(), name, scaleIn, AvString());
        call.drawer->AttachModifier(AvString(), name, showIn, AvString());
    }
    call.drawer->AddModifier(scaleIn);
    call.drawer->AddModifier(showIn);
    scaleIn->Start();
    showIn->Start();
    return tp_None;
}

// A bump of every member of the names but the "no_bump" ones; nothing lasts when none took it.
tp_obj ScaleBump(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    const TPoint<int> point = GetTPPoint(tp);
    const int32_t duration = OptionalInt(tp, 500);
    const float scale = OptionalFloat(tp, 1.025f);
    const AvString easing = OptionalString(tp, "linear");
    auto* bump = new ScaleBumpModifier(duration, scale, easing, point.x, point.y);
    if (AttachToNames(call, bump, "no_bump"))
        call.drawer->AddModifier(bump);
    else
        delete bump;
    return tp_None;
}

tp_obj SetTreeMode(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    const float pivot = TakeFloat(tp);
    const float limit = OptionalFloat(tp, 5.0f);
    const float factor = OptionalFloat(tp, 1.0f);
    auto* shear = new TreeShearModifier();
    shear->SetLimit(limit);
    shear->SetFactor(factor);
    bool switched = false;
    for (const std::string& name : call.names) switched = call.drawer->SetTreeMode(name, pivot, shear) || switched;
    if (switched)
        call.drawer->AddModifier(shear);
    else
        delete shear;
    return tp_None;
}

template <void (LayeredDrawer::*Operation)(const std::string&)>
tp_obj ForEachName(tp_machine* tp)
{
    const DrawerNames call = TakeDrawerNames(tp);
    for (const std::string& name : call.names) (call.drawer->*Operation)(name);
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
    TpSetFunc(tp, cls, "SetImagesAlpha",
              methods::DrawerMethod<&LayeredDrawer::SetImagesAlpha, TakeString, methods::TakeThousandths>);
    TpSetFunc(tp, cls, "SetImagesScale",
              methods::DrawerMethod<&LayeredDrawer::SetImagesScale, TakeString, methods::TakeThousandths>);
    TpSetFunc(tp, cls, "SetSequence", methods::DrawerMethod<&LayeredDrawer::SetSequence, TakeString, TakeInt>);
    TpSetFunc(tp, cls, "SetFramesProgress", &methods::SetFramesProgress);
    TpSetFunc(tp, cls, "SetProgressedAnimation",
              methods::DrawerMethod<&LayeredDrawer::SetProgressedAnimation, TakeString>);
    TpSetFunc(tp, cls, "SetAnimBoost", &methods::SetForNames<methods::TakeThousandths, &LayeredDrawer::SetAnimBoost>);
    TpSetFunc(tp, cls, "SetFrame", methods::DrawerMethod<&LayeredDrawer::SetFrame, TakeString, TakeInt>);
    TpSetFunc(tp, cls, "Hide", methods::DrawerMethod<&LayeredDrawer::SetHidden, TakeTruth>);
    TpSetFunc(tp, cls, "PlayAnimationOnce", &methods::PlayAnimationOnce);
    TpSetFunc(tp, cls, "StopAnimation",
              methods::DrawerMethod<&LayeredDrawer::StopAnimation, TakeString, methods::TakeOptionalPercent>);
    TpSetFunc(tp, cls, "SetAnimationEvent", &methods::AnimationEvent<false>);
    TpSetFunc(tp, cls, "AddAnimationEvent", &methods::AnimationEvent<true>);
    TpSetFunc(tp, cls, "HighlightImages",
              &methods::SetForNames<methods::TakeOptionalOn, &LayeredDrawer::HighlightImages>);
    TpSetFunc(tp, cls, "ColorizeImages", &methods::ColorizeImages);
    TpSetFunc(tp, cls, "Blink", &methods::Blink);
    TpSetFunc(tp, cls, "BlinkEx", &methods::BlinkEx);
    TpSetFunc(tp, cls, "SetShaded", &methods::SetForNames<methods::TakeOptionalOn, &LayeredDrawer::SetShaded>);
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
