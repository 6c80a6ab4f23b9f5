#include "ui/EffectCommand.h"

#include <algorithm>

#include "engine/EngineLog.h"
#include "ui/AnimationText.h"
#include "ui/XmlEffect.h"

namespace Sexy {

EffectCommand::~EffectCommand() = default;

void EffectCommand::Read(const pugi::xml_node& node)
{
    mActionName = node.attribute("action").as_string();
    mActionOnComplete = node.attribute("action_on_complete").as_string();
    mBlockOnComplete = node.attribute("block_on_complete").as_string();
    mOnComplete = node.attribute("on_complete").as_string();
    mTargets.clear();
}

bool EffectCommand::Bind(XmlEffect* owner, const std::string& key)
{
    mTargets.clear();
    mOwner = owner;
    mKey = key;
    mAdded.reset();
    mParam.reset();
    mRandomTime = false;
    mAction = owner->FindAction(mActionName);
    if (!mAction) {
        EngineLog("EffectCommand: Action '%s' was not found", mActionName.c_str());
        return false;
    }
    for (const std::string& name : mAction->mParams)
        if (float* target = owner->ResolveValue(AnimationText::Trim(name))) mTargets.push_back(target);
    Prepare();
    return true;
}

void EffectCommand::Prepare()
{
    mParam.reset();
    mRandomTime = false;
    const XmlEffectAction& action = *mAction;
    if (action.mKind == XmlEffectAction::kSet || action.mKind == XmlEffectAction::kSetImage ||
        action.mKind == XmlEffectAction::kSetAnim)
        return;
    mRandomTime = action.IsRandom();
    const float duration = action.DrawDuration();
    if (action.mKind == XmlEffectAction::kWait) {
        mParam.reset(new tween::TweenerParam(mKey, duration, 0, 1, 0.0f));
        return;
    }
    mParam.reset(new tween::TweenerParam(mKey, duration, action.mTransition, action.mEquation, 0.0f));
    // Targets skip unknown names, so a malformed file may have more targets than values or the other way
    // round: pair them only as far as both go.
    const size_t count = std::min(mTargets.size(), action.mTo.size());
    for (size_t i = 0; i < count; i++) mParam->AddTweenedValue(mTargets[i], action.mTo[i]);
}

void EffectCommand::RunImageAction()
{
    mOwner->ApplyImage(mAction->mImageText, mAction->mKind == XmlEffectAction::kSetAnim);
}

void EffectCommand::Run()
{
    if (!mOwner || !mAction) return;
    const XmlEffectAction& action = *mAction;
    switch (action.mKind) {
    case XmlEffectAction::kSet: {
        const size_t count = std::min(mTargets.size(), action.mTo.size());
        for (size_t i = 0; i < count; i++) *mTargets[i] = action.mTo[i];
        mOwner->ApplyValues();
        return;
    }
    case XmlEffectAction::kSetImage:
    case XmlEffectAction::kSetAnim: RunImageAction(); return;
    default: break;
    }
    if (mRandomTime) {
        // A fresh duration; the running tween of this command alone is taken back below, so that the
        // other commands of its block run on and complete.
        Prepare();
    }
    if (action.mKind != XmlEffectAction::kWait && !action.mFrom.empty()) {
        const size_t count = std::min(mTargets.size(), action.mFrom.size());
        for (size_t i = 0; i < count; i++) *mTargets[i] = action.mFrom[i];
        mOwner->ApplyValues();
    }
    if (!mParam) return;
    // A command runs at most one tween: a block started again while it runs (a completion that
    // restarts its own block from several commands, or two blocks that start each other) restarts
    // this command's tween instead of adding another beside it, which would double the tweens on
    // every pass.
    if (mAdded) mOwner->GetTweener().removeTween(*mAdded);
    mAdded.reset();
    if (mOwner->GetTweener().getTweenCount() >= static_cast<int32_t>(XmlEffect::kMaxTweens)) {
        EngineLog("XmlEffect: animation '%s' holds %zu tweens, command '%s' not started", mOwner->GetName().c_str(),
                  XmlEffect::kMaxTweens, mActionName.c_str());
        return;
    }
    mAdded.reset(new tween::TweenerParam(*mParam));
    for (tween::TweenerProperty& property : mAdded->properties) property.initialValue = *property.target;
    mOwner->GetTweener().addTween(*mAdded);
}

}  // namespace Sexy
