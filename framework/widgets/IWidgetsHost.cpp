#include "framework/widgets/IWidgetsHost.h"

#include <atomic>
#include <map>
#include <mutex>

#include "engine/EngineLog.h"
#include "engine/KSysLock.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MusicSoundBase.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"

#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/Widget.h"

namespace Sexy {

namespace {

class DefaultWidgetsHost : public IWidgetsHost {
public:
    int32_t GetAppWidth() override { return 1024; }
    int32_t GetAppHeight() override { return 768; }
    KWindow* GetWindow() override { return nullptr; }
    int32_t GetDisplayModeCounter() override { return 0; }
    SharedItemRef<SexyImage> GetImageThrow(const std::u16string& id) override
    {
        const std::string narrow = WStringToString(id);
        EngineLog("Sexy::ResourceManager::GetImageThrow : ERROR : Image resource not found: %s", narrow.c_str());
        throw ResourceManagerException(u"Image resource not found: " + id);
    }
    SharedItemRef<SexyFont> GetFontThrow(const std::u16string& id) override
    {
        const std::string narrow = WStringToString(id);
        EngineLog("Sexy::ResourceManager::GetFontThrow : ERROR : Font resource not found: %s", narrow.c_str());
        throw ResourceManagerException(u"Font resource not found: " + id);
    }
    SharedItemRef<SexyImage> GetLoadedImage(const std::u16string&) override { return SharedItemRef<SexyImage>(); }
    std::u16string ResolveGlobalName(const std::string& name) override
    {
        std::lock_guard<std::mutex> hold(mNamesLock);
        auto found = mNames.find(name);
        if (found != mNames.end()) return found->second;
        return mNames[name] = ToWideString(name);
    }
    ImageManager* GetImageManager() override
    {
        static ImageManager manager;
        return &manager;
    }
    std::u16string GetSystemFontsFolder() override { return u"res/fonts/sys/"; }
    void CopyToClipboard(const std::u16string&) override {}

private:
    std::mutex mNamesLock;
    std::map<std::string, std::u16string> mNames;
};

DefaultWidgetsHost gDefaultHost;
std::atomic<IWidgetsHost*> gHost{nullptr};

}  // namespace

KSysLock* IWidgetsHost::GetParticleLock()
{
    static KSysLock lock;
    return &lock;
}

PyroParticles::IPyroParticleLibrary* IWidgetsHost::GetParticleLibrary()
{
    return nullptr;
}

PyroParticles::CGraphics_RurAze* IWidgetsHost::GetParticleDevice()
{
    return nullptr;
}

void IWidgetsHost::PlaySample(int, bool, int) {}

bool IWidgetsHost::IsSoundSuspended()
{
    return MusicSoundBase::IsSoundSuspended();
}

void IWidgetsHost::SetSoundSuspended(bool suspended)
{
    if (suspended)
        MusicSoundBase::SuspendSound();
    else
        MusicSoundBase::ResumeSound();
}

int IWidgetsHost::GetSoundThrow(const std::u16string& id)
{
    throw ResourceManagerException(u"Sound resource not found: " + id);
}

FontManager* IWidgetsHost::GetFontManager()
{
    static FontManager manager;
    return &manager;
}

void IWidgetsHost::DeferDeleteWidget(Widget* widget)
{
    for (Widget* queued : mDeferredWidgets)
        if (queued == widget) return;
    mDeferredWidgets.push_back(widget);
}

void IWidgetsHost::DeleteDeferredWidgets()
{
    // A destructor may queue more widgets; they are deleted in the same call.
    while (!mDeferredWidgets.empty()) {
        std::vector<Widget*> batch;
        batch.swap(mDeferredWidgets);
        for (Widget* widget : batch) delete widget;
    }
}

IWidgetsHost* GetWidgetsHost()
{
    IWidgetsHost* host = gHost.load();
    return host ? host : &gDefaultHost;
}

IWidgetsHost* SetWidgetsHost(IWidgetsHost* host)
{
    return gHost.exchange(host);
}

}  // namespace Sexy
