#pragma once
// Stand-ins for the drawing tests: an application that hands out images by identifier, and particle
// effects that record what is done with them.

#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SharedItem.h"
#include "game/draw/IParticleEffect.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace drawtest {

// Images by identifier; installed for the host's lifetime.
class FakeImageHost : public Sexy::IWidgetsHost {
public:
    FakeImageHost() { mPrevious = Sexy::SetWidgetsHost(this); }
    ~FakeImageHost() override { Sexy::SetWidgetsHost(mPrevious); }

    // A width x height picture whose animation lasts totalTime ms (0: not animated).
    Sexy::SexyImage* AddImage(const std::string& id, int32_t width, int32_t height, int32_t totalTime = 0)
    {
        auto image = std::make_unique<Sexy::SexyImage>();
        image->Create(width, height);
        Sexy::ImageAnimInfo info;
        info.mSequenceTotalTime = totalTime;
        image->SetAnimInfo(info);
        auto& slot = mImages[std::u16string(id.begin(), id.end())];
        slot.item = std::make_unique<Sexy::SharedItem<Sexy::SexyImage>>();
        slot.item->SetObject(image.get());
        slot.image = std::move(image);
        return slot.image.get();
    }

    int32_t GetAppWidth() override { return 1024; }
    int32_t GetAppHeight() override { return 768; }
    KWindow* GetWindow() override { return nullptr; }
    int32_t GetDisplayModeCounter() override { return 0; }
    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string& id) override
    {
        auto found = mImages.find(id);
        if (found == mImages.end()) throw Sexy::ResourceManagerException(u"Image resource not found: " + id);
        return Sexy::SharedItemRef<Sexy::SexyImage>(found->second.item.get());
    }
    Sexy::SharedItemRef<Sexy::SexyImage> GetLoadedImage(const std::u16string& id) override
    {
        auto found = mImages.find(id);
        if (found == mImages.end()) return Sexy::SharedItemRef<Sexy::SexyImage>();
        return Sexy::SharedItemRef<Sexy::SexyImage>(found->second.item.get());
    }
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string& id) override
    {
        throw Sexy::ResourceManagerException(u"Font resource not found: " + id);
    }
    std::u16string ResolveGlobalName(const std::string& name) override
    {
        return std::u16string(name.begin(), name.end());
    }
    Sexy::ImageManager* GetImageManager() override { return &mImageManager; }
    std::u16string GetSystemFontsFolder() override { return u"res/fonts/sys/"; }
    void CopyToClipboard(const std::u16string&) override {}

private:
    struct Slot {
        std::unique_ptr<Sexy::SexyImage> image;
        std::unique_ptr<Sexy::SharedItem<Sexy::SexyImage>> item;
    };
    Sexy::IWidgetsHost* mPrevious = nullptr;
    std::map<std::u16string, Slot> mImages;
    Sexy::ImageManager mImageManager;
};

// What the fake effects were asked to do, in order ("init:name", "start", "stop", "advance:10").
struct EffectLog {
    std::vector<std::string> calls;
    bool active = true;
};

class FakeParticleEffect : public Sexy::IParticleEffect {
public:
    explicit FakeParticleEffect(EffectLog* log) : mLog(log) {}
    void Init(const std::string& effectName, float, float) override { mLog->calls.push_back("init:" + effectName); }
    void Start() override { mLog->calls.push_back("start"); }
    void Stop() override { mLog->calls.push_back("stop"); }
    bool IsActive() const override { return mLog->active; }
    void Advance(int dt) override { mLog->calls.push_back("advance:" + std::to_string(dt)); }

private:
    EffectLog* mLog;
};

// Installs a factory of fake effects writing into one log for its lifetime.
class FakeEffects {
public:
    FakeEffects()
    {
        mPrevious = Sexy::SetParticleEffectFactory(
            [this]() -> std::unique_ptr<Sexy::IParticleEffect> { return std::make_unique<FakeParticleEffect>(&log); });
    }
    ~FakeEffects() { Sexy::SetParticleEffectFactory(mPrevious); }
    EffectLog log;

private:
    Sexy::ParticleEffectFactory mPrevious;
};

}  // namespace drawtest
