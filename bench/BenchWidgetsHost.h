#pragma once
// The application's part that the widgets ask for in a benchmark: the window, the logical screen size,
// an image manager and a system fonts folder. It has no resources: an image or font lookup throws as a
// missing resource does and a loaded-image lookup finds nothing. A benchmark that hands out pictures,
// fonts or the particle device derives and overrides those lookups.

#include <cstdint>
#include <string>

#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WindowlessWidgetsHost.h"

class KWindow;

namespace bench {

class WidgetsHost : public Sexy::WindowlessWidgetsHost {
public:
    explicit WidgetsHost(std::u16string systemFontsFolder = std::u16string(), int32_t width = 1024,
                         int32_t height = 768)
        : mSystemFontsFolder(std::move(systemFontsFolder)), mWidth(width), mHeight(height)
    {}

    KWindow* window = nullptr;
    Sexy::ImageManager images;

    int32_t GetAppWidth() override { return mWidth; }
    int32_t GetAppHeight() override { return mHeight; }
    KWindow* GetWindow() override { return window; }
    int32_t GetDisplayModeCounter() override { return 0; }
    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string& id) override
    {
        throw Sexy::ResourceManagerException(id);
    }
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string& id) override
    {
        throw Sexy::ResourceManagerException(id);
    }
    Sexy::SharedItemRef<Sexy::SexyImage> GetLoadedImage(const std::u16string&) override { return {}; }
    std::u16string ResolveGlobalName(const std::string& name) override
    {
        return std::u16string(name.begin(), name.end());
    }
    Sexy::ImageManager* GetImageManager() override { return &images; }
    std::u16string GetSystemFontsFolder() override { return mSystemFontsFolder; }
    void CopyToClipboard(const std::u16string&) override {}

private:
    std::u16string mSystemFontsFolder;
    int32_t mWidth;
    int32_t mHeight;
};

}  // namespace bench
