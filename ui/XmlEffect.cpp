/*
 * Turns an animation description into lookup tables and plays it as blocks of tweened commands.
 * Load parses the document and fills the action and block tables, Reset numbers and binds the
 * commands, and StartBlock runs one block. When a tween ends, OnTweenComplete finds its command by
 * key, tells the listener and may start the next block. Load has to come before Restart, which
 * looks for the block "start" in the tables.
 */
#include "ui/XmlEffect.h"

#include <exception>

#include "engine/EngineLog.h"
#include "framework/widgets/ImageManager.h"
#include "script/services/XmlResource.h"
#include "ui/AnimationText.h"
#include "ui/IXmlEffectListener.h"

namespace Sexy {

XmlEffect::XmlEffect() = default;

XmlEffect::~XmlEffect()
{
    // Expires the weak copy that OnTweenComplete takes, so a completion still on the stack can
    // tell that its listener destroyed the effect.
    mAlive.reset();
    ClearTables();
}

void XmlEffect::ClearTables()
{
    mTweener.removeAllTweens();
    mCommands.clear();
    mBlocks.clear();
    mActions.clear();
}

// Sets neither failure flag: after a missing block the effect is stopped, yet HasFailed can still
// be false.
void XmlEffect::Fail()
{
    mTweener.removeAllTweens();
    Stop();
}

bool XmlEffect::Load(const std::string& name)
{
    // The argument may be mName itself, as when a caller passes GetName() to load the same file
    // again.
    if (&name != &mName) mName = name;
    ClearTables();
    mDocument.reset();
    // Set up front and cleared only at the end, so each early return leaves HasFailed true.
    mLoadFailed = true;
    mBindFailed = false;
    const std::string path = "res/animations/" + mName + ".xml";
    try {
        std::string description;
        if (!LoadXmlResource(path.c_str(), mDocument, pugi::parse_default, &description)) {
            EngineLog("animation '%s' parse error: '%s'", mName.c_str(), description.c_str());
            Fail();
            return false;
        }
        BuildTables();
    } catch (const std::exception& error) {
        // BuildTables can throw halfway; dropping what it had read keeps a refused file from
        // leaving blocks that could start.
        ClearTables();
        EngineLog("XmlEffect::Load( '%s' ) failed", mName.c_str());
        EngineLog("animation '%s': %s", mName.c_str(), error.what());
        Fail();
        return false;
    }
    mLoadFailed = false;
    return true;
}

void XmlEffect::BuildTables()
{
    ClearTables();
    const pugi::xml_node root = mDocument.child("animation");
    size_t actionsRead = 0;
    for (const pugi::xml_node& node : root.child("commands").children()) {
        if (node.type() != pugi::node_element || !node.attribute("id")) continue;
        // Counts elements, not table entries: a repeated id replaces the earlier action but still
        // uses up the limit, and the 257th element with an id throws.
        if (++actionsRead > kMaxActions) throw AnimationFileError("too many actions");
        yasper::ptr<XmlEffectAction> action(new XmlEffectAction());
        action->Read(node);
        mActions[action->mId] = action;
    }
    size_t blocksRead = 0, commandsRead = 0;
    for (const pugi::xml_node& node : root.child("program").children()) {
        if (node.type() != pugi::node_element || !node.attribute("id")) continue;
        if (++blocksRead > kMaxBlocks) throw AnimationFileError("too many blocks");
        yasper::ptr<EffectBlock> block(new EffectBlock());
        // The limit on commands spans the file, so each block is handed what the earlier ones
        // left: after 1000 commands, 24.
        block->Read(node, kMaxCommands - commandsRead);
        commandsRead += block->mCommands.size();
        mBlocks[block->mId] = block;
    }
}

void XmlEffect::Reset()
{
    mTweener.removeAllTweens();
    mCommands.clear();
    bool bound = true;
    for (auto& [id, block] : mBlocks) {
        for (yasper::ptr<EffectCommand>& command : block->mCommands) {
            // The key is the running index as text: blocks of two and three commands get "0" to
            // "4". The tween reports it back as param.name.
            const std::string key = std::to_string(mCommands.size());
            mCommands[key] = command;
            // A failed bind doesn't end the loop, so the remaining commands are still bound and
            // entered in the map.
            if (!command->Bind(this, key)) bound = false;
        }
    }
    mBindFailed = !bound;
    BaseEffect::Restart();
    mTweener.removeAllTweens();
    if (HasFailed()) Fail();
}

void XmlEffect::Restart()
{
    Reset();
    if (HasFailed()) return;
    StartBlock("start");
}

void XmlEffect::StartBlock(const std::string& name)
{
    auto found = mBlocks.find(name);
    if (found == mBlocks.end()) {
        EngineLog("XmlEffect: Block '%s' was not found", name.c_str());
        Fail();
        return;
    }
    // Held here: a command's run cannot drop the block, but a copy keeps the loop safe all the same.
    const yasper::ptr<EffectBlock> block = found->second;
    for (yasper::ptr<EffectCommand>& command : block->mCommands) command->Run();
}

yasper::ptr<XmlEffectAction> XmlEffect::GetAction(const std::string& name)
{
    yasper::ptr<XmlEffectAction> action = FindAction(name);
    if (!action) EngineLog("XmlEffect: EffectAction '%s' was not found", name.c_str());
    return action;
}

yasper::ptr<XmlEffectAction> XmlEffect::FindAction(const std::string& id) const
{
    auto found = mActions.find(id);
    return found == mActions.end() ? yasper::ptr<XmlEffectAction>() : found->second;
}

// The pointer leads into this effect, so it must not be used after the effect is gone. Names match
// exactly, in lower case.
float* XmlEffect::ResolveValue(const std::string& name)
{
    if (name == "x") return &mValueX;
    if (name == "y") return &mValueY;
    if (name == "alpha") return &mValueAlpha;
    if (name == "scalex") return &mValueScaleX;
    if (name == "scaley") return &mValueScaleY;
    if (name == "angle") return &mValueAngle;
    if (name == "param1") return &mValueParam1;
    if (name == "param2") return &mValueParam2;
    if (name == "param3") return &mValueParam3;
    if (name == "param4") return &mValueParam4;
    return nullptr;
}

void XmlEffect::ApplyValues()
{
    mOffsetX = mValueX;
    mOffsetY = mValueY;
    mAlpha = mValueAlpha;
    mScaleX = mValueScaleX;
    mScaleY = mValueScaleY;
}

void XmlEffect::ApplyImage(const std::string& imageText, bool animation)
{
    SexyImage* image = nullptr;
    int32_t index = 0;
    try {
        const AnimationText::ImageText text = AnimationText::ReadImageText(imageText);
        index = text.index;
        image = GetGlobalImage(text.id, true);
    } catch (const std::exception& error) {
        // An unknown image draws nothing rather than ending the program in the middle of an update.
        EngineLog("XmlEffect: image '%s' of animation '%s' failed: %s", imageText.c_str(), mName.c_str(), error.what());
    }
    // Reached after a failure too: the image is then null, while the index is 0 if the text was
    // unreadable, or the one read if only the image lookup threw.
    SetImage(image);
    if (animation) {
        mSequence = index;
        mAnimated = true;
    } else {
        mCel = index;
    }
}

void XmlEffect::OnTweenStep(tween::TweenerParam&)
{
    ApplyValues();
}

void XmlEffect::OnTweenComplete(tween::TweenerParam& param)
{
    auto found = mCommands.find(param.name);
    // Tweens whose name is no current command key end without a word to the listener.
    if (found == mCommands.end()) return;
    // Copies: the listener may reload or destroy the effect.
    const yasper::ptr<EffectCommand> command = found->second;
    const std::string onComplete = command->mOnComplete;
    const std::string block = command->mBlockOnComplete;
    const std::weak_ptr<bool> alive = mAlive;
    auto tell = [&] {
        if (mListener) mListener->OnEffectComplete(mName, onComplete, command->mActionName);
    };
    if (onComplete == "stop") {
        Stop();
        tell();
    } else if (onComplete == "stop_no_hide") {
        tell();
    } else {
        tell();
        // The listener may have destroyed the effect, so no member is touched before this check.
        // The two branches above need none, as telling is their last step.
        if (alive.expired()) return;
        if (!block.empty()) StartBlock(block);
    }
}

}  // namespace Sexy
