#include "framework/widgets/WindowlessWidgetsHost.h"

#include "engine/EngineLog.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"

namespace Sexy {

int32_t WindowlessWidgetsHost::GetAppWidth()
{
    return 1024;
}

int32_t WindowlessWidgetsHost::GetAppHeight()
{
    return 768;
}

KWindow* WindowlessWidgetsHost::GetWindow()
{
    return nullptr;
}

int32_t WindowlessWidgetsHost::GetDisplayModeCounter()
{
    // Without a window the display mode never switches.
    return 0;
}

SharedItemRef<SexyImage> WindowlessWidgetsHost::GetImageThrow(const std::u16string& id)
{
    const std::string narrow = WStringToString(id);
    EngineLog("Sexy::ResourceManager::GetImageThrow : ERROR : Image resource not found: %s", narrow.c_str());
    throw ResourceManagerException(u"Image resource not found: " + id);
}

SharedItemRef<SexyFont> WindowlessWidgetsHost::GetFontThrow(const std::u16string& id)
{
    const std::string narrow = WStringToString(id);
    EngineLog("Sexy::ResourceManager::GetFontThrow : ERROR : Font resource not found: %s", narrow.c_str());
    throw ResourceManagerException(u"Font resource not found: " + id);
}

SharedItemRef<SexyImage> WindowlessWidgetsHost::GetLoadedImage(const std::u16string&)
{
    // No resource is ever loaded here.
    return SharedItemRef<SexyImage>();
}

std::u16string WindowlessWidgetsHost::GetImageAttribute(const std::u16string&, const std::string&)
{
    return std::u16string();
}

std::u16string WindowlessWidgetsHost::ResolveGlobalName(const std::string& name)
{
    std::lock_guard<std::mutex> hold(mNamesLock);
    auto found = mNames.find(name);
    if (found != mNames.end()) return found->second;
    return mNames[name] = ToWideString(name);
}

ImageManager* WindowlessWidgetsHost::GetImageManager()
{
    static ImageManager manager;
    return &manager;
}

std::u16string WindowlessWidgetsHost::GetSystemFontsFolder()
{
    return u"res/fonts/sys/";
}

void WindowlessWidgetsHost::CopyToClipboard(const std::u16string&)
{
    // No system clipboard without a window: the copy goes nowhere.
}

std::u16string WindowlessWidgetsHost::GetClipboardText()
{
    return std::u16string();
}

PyroParticles::IPyroParticleLibrary* WindowlessWidgetsHost::GetParticleLibrary()
{
    return nullptr;
}

PyroParticles::CGraphics_RurAze* WindowlessWidgetsHost::GetParticleDevice()
{
    return nullptr;
}

bool WindowlessWidgetsHost::IsInputBlocked()
{
    // Nothing here ever blocks input (the game's sublevel fade does, in the game's application).
    return false;
}

void WindowlessWidgetsHost::SetCursor(int32_t)
{
    // No window, so no cursor to change.
}

bool WindowlessWidgetsHost::IsWindowActive()
{
    // Without a window nothing can take the focus away.
    return true;
}

int WindowlessWidgetsHost::GetSoundThrow(const std::u16string& id)
{
    throw ResourceManagerException(u"Sound resource not found: " + id);
}

int WindowlessWidgetsHost::FindSound(const std::u16string&)
{
    return -1;
}

void WindowlessWidgetsHost::PlaySample(int, bool, int)
{
    // No sound manager: there is no sample to play.
}

}  // namespace Sexy
