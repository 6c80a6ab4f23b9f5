#pragma once
// Stand-ins for the drawing tests: an application that hands out images by identifier, particle
// effects that record what is done with them, and a variant's entries read from XML.

#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SharedItem.h"
#include "framework/widgets/WindowlessWidgetsHost.h"
#include "game/draw/IParticleEffect.h"
#include "game/draw/LayeredDrawer.h"
#include "game/draw/NEff.h"
#include "game/draw/NImg.h"
#include "script/services/IMsgListener.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace drawtest {

// Entries of one variant from XML: <img .../> and <eff .../> children keyed by their uid.
struct Variant {
    Sexy::LayeredDrawer::ImageDict images;
    Sexy::LayeredDrawer::EffectDict effects;
};

inline Variant ReadVariant(const char* xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    Variant variant;
    for (pugi::xml_node node : doc.first_child().children()) {
        if (std::string(node.name()) == "img") {
            yasper::ptr<Sexy::NImg> img(new Sexy::NImg());
            Sexy::NImg::ReadXml(node, *img);
            variant.images.Insert(img->uid, img);
        } else {
            yasper::ptr<Sexy::NEff> eff(new Sexy::NEff());
            Sexy::NEff::ReadXml(node, *eff);
            variant.effects.Insert(eff->uid, eff);
        }
    }
    return variant;
}

// Images by identifier; installed for the host's lifetime.
class FakeImageHost : public Sexy::WindowlessWidgetsHost {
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
    // The drawer tests' two pictures: "ANIM", 16 x 16 and animated over a second, and "STILL", 8 x 8.
    void AddAnimAndStill()
    {
        AddImage("ANIM", 16, 16, 1000);
        AddImage("STILL", 8, 8);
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

// What the fake effects were asked to do, in order ("init:name", "start", "stop", "advance:10",
// "pos:x,y", and "draw:tx,ty,alpha,colorize" with the context's translation, alpha and colorize flag).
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
    void SetPos(float x, float y) override { mLog->calls.push_back("pos:" + Numbers({x, y})); }
    void Draw(Sexy::Graphics& g) override
    {
        mLog->calls.push_back(
            "draw:" + Numbers({g.mTransX, g.mTransY, float(g.GetAlpha()), g.GetColorizeImages() ? 1.0f : 0.0f}));
    }

private:
    static std::string Numbers(std::initializer_list<float> values)
    {
        std::string text;
        for (float value : values) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", double(value));
            text += (text.empty() ? "" : ",") + std::string(buffer);
        }
        return text;
    }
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

// Hears an item's messages as "name:first parameter", in order.
class MessageRecorder : public Sexy::IMsgListener {
public:
    void OnMsg(const Sexy::AvString& name, const Sexy::AvString& param1, const Sexy::AvString&,
               const Sexy::AvHashDict<std::string, std::string>&) override
    {
        got.push_back(name + ":" + param1);
    }
    std::vector<std::string> got;
};

}  // namespace drawtest
