#pragma once
// An image effect driven by an animation description file ("res/animations/<name>.xml"): the file's
// actions, its program of blocks and their commands become tables; every command is bound to a
// prepared tween; starting runs the block "start", and blocks chain when tweens complete. A listener is
// told of every completed tweened command.
//
// Animation names come from scripts and data during play, so nothing here ends the program: a missing
// or refused file, a missing block or a command whose action is missing writes its line to the log and
// fails this effect alone (it stops and is no longer alive, so its holder drops it).
//
// Command keys are re-used at every reset: the commands map holds one entry per command.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "core/Pooled.h"
#include "platform/yasper.h"
#include "ui/BaseEffect.h"
#include "ui/EffectBlock.h"
#include "ui/EffectCommand.h"
#include "ui/XmlEffectAction.h"

namespace Sexy {

class IXmlEffectListener;

class XmlEffect : public BaseEffect, public Pooled<XmlEffect, 16> {
public:
    static constexpr size_t kMaxActions = 256;
    static constexpr size_t kMaxBlocks = 256;
    static constexpr size_t kMaxCommands = 1024;  // over all blocks of a file
    // Each command runs at most one tween at a time; the tweener of an effect holds no more than this.
    static constexpr size_t kMaxTweens = kMaxCommands;

    XmlEffect();
    ~XmlEffect() override;

    using Pooled<XmlEffect, 16>::operator new;
    using Pooled<XmlEffect, 16>::operator delete;

    // Loads "res/animations/<name>.xml" and rebuilds the tables; false (with a log line, the effect
    // stopped and failed) when the file is missing, malformed or out of bounds.
    bool Load(const std::string& name);
    // Binds every command again, moves to the start position, visible and running, no tweens left.
    void Reset();
    // Runs every command of the block at once.
    void StartBlock(const std::string& name);
    // The action for reading or changing before the next reset; an empty handle (and a log line) when
    // there is none.
    yasper::ptr<XmlEffectAction> GetAction(const std::string& name);

    void Restart() override;
    void OnTweenStep(tween::TweenerParam& param) override;
    void OnTweenComplete(tween::TweenerParam& param) override;

    void SetListener(IXmlEffectListener* listener) { mListener = listener; }
    IXmlEffectListener* GetListener() const { return mListener; }
    const std::string& GetName() const { return mName; }
    // True after a failed load or a reset that could not bind every command.
    bool HasFailed() const { return mLoadFailed || mBindFailed; }

    // Used by commands: the action of that id (empty when missing), the animated value of a parameter
    // name (null for an unknown name), the copy of the animated values to the draw fields, and the
    // image of an image text.
    yasper::ptr<XmlEffectAction> FindAction(const std::string& id) const;
    float* ResolveValue(const std::string& name);
    void ApplyValues();
    void ApplyImage(const std::string& imageText, bool animation);

    size_t GetCommandCount() const { return mCommands.size(); }
    size_t GetBlockCount() const { return mBlocks.size(); }
    size_t GetActionCount() const { return mActions.size(); }

    // The animated values, by name as in the description file.
    float mValueX = 0.0f;
    float mValueY = 0.0f;
    float mValueAlpha = 255.0f;
    float mValueScaleX = 1.0f;
    float mValueScaleY = 1.0f;
    float mValueAngle = 0.0f;
    float mValueParam1 = 0.0f;
    float mValueParam2 = 0.0f;
    float mValueParam3 = 0.0f;
    float mValueParam4 = 0.0f;

private:
    void ClearTables();
    void BuildTables();
    void Fail();

    pugi::xml_document mDocument;
    IXmlEffectListener* mListener = nullptr;
    std::string mName;
    std::map<std::string, yasper::ptr<XmlEffectAction>> mActions;
    std::map<std::string, yasper::ptr<EffectCommand>> mCommands;
    std::map<std::string, yasper::ptr<EffectBlock>> mBlocks;
    bool mLoadFailed = false;
    bool mBindFailed = false;
};

}  // namespace Sexy
