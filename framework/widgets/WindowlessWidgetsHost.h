#pragma once
// The widgets' host where there is no application: the one GetWidgetsHost answers before an application
// installs itself, and the base of the hosts that tools, benchmarks and tests install. It answers as a
// program without window, resources or sound would: 1024 x 768, no window, display-mode counter 0, no
// resources (the getters log and raise, and no picture has attributes), a name table and an image manager of its own,
// "res/fonts/sys/", no clipboard, input never blocked, cursors ignored, the window counted as active,
// no sounds, no particle library or device.

#include "framework/widgets/IWidgetsHost.h"

#include <map>
#include <mutex>
#include <string>

namespace Sexy {

class WindowlessWidgetsHost : public IWidgetsHost {
public:
    int32_t GetAppWidth() override;
    int32_t GetAppHeight() override;
    KWindow* GetWindow() override;
    int32_t GetDisplayModeCounter() override;
    SharedItemRef<SexyImage> GetImageThrow(const std::u16string& id) override;
    SharedItemRef<SexyFont> GetFontThrow(const std::u16string& id) override;
    SharedItemRef<SexyImage> GetLoadedImage(const std::u16string& id) override;
    std::u16string GetImageAttribute(const std::u16string& id, const std::string& attribute) override;
    std::u16string ResolveGlobalName(const std::string& name) override;
    ImageManager* GetImageManager() override;
    std::u16string GetSystemFontsFolder() override;
    void CopyToClipboard(const std::u16string& text) override;
    std::u16string GetClipboardText() override;
    PyroParticles::IPyroParticleLibrary* GetParticleLibrary() override;
    PyroParticles::CGraphics_RurAze* GetParticleDevice() override;
    bool IsInputBlocked() override;
    void SetCursor(int32_t kind) override;
    bool IsWindowActive() override;
    int GetSoundThrow(const std::u16string& id) override;
    int FindSound(const std::u16string& id) override;
    void PlaySample(int id, bool loop, int count) override;

private:
    std::mutex mNamesLock;
    std::map<std::string, std::u16string> mNames;
};

}  // namespace Sexy
