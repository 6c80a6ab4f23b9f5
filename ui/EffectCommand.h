#pragma once
// One command of a block: it starts an action of its effect and says what follows when the action's
// tween completes (a word for the listener, a block to start). Binding resolves the action and its
// animated values and prepares the tween record, which each run copies into the effect's tweener.

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "core/TweenerParam.h"
#include "platform/yasper.h"
#include "ui/XmlEffectAction.h"

namespace Sexy {

class XmlEffect;

class EffectCommand {
public:
    EffectCommand() = default;
    virtual ~EffectCommand();

    void Read(const pugi::xml_node& node);

    // Binds the command to the effect under `key`: resolves the action (false when the effect has no
    // such action), the targets and a fresh duration, and prepares the tween record.
    bool Bind(XmlEffect* owner, const std::string& key);
    // Runs the command once on its owner; nothing for a command that is not bound.
    void Run();

    std::string mKey;
    std::string mActionName;
    std::string mActionOnComplete;
    std::string mBlockOnComplete;
    std::string mOnComplete;
    std::vector<float*> mTargets;
    yasper::ptr<XmlEffectAction> mAction;
    std::unique_ptr<tween::TweenerParam> mParam;
    XmlEffect* mOwner = nullptr;
    bool mRandomTime = false;

private:
    // Prepares the tween record with a fresh duration.
    void Prepare();
    void RunImageAction();

    // The record as last added to the tweener (start values read then), so that a re-bind can take
    // back exactly this command's running tween.
    std::unique_ptr<tween::TweenerParam> mAdded;
};

}  // namespace Sexy
