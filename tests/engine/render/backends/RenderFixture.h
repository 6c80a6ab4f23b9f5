#pragma once
// A small game window of one back end, made through the engine factories, with helpers that read the
// game area back as engine pixels (red in the lowest byte).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/KBatch.h"
#include "engine/KGraphic.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/backends/KRenderBackendsSetup.h"

// Reads the window's game area (before the flip) as engine pixels; empty on failure.
std::vector<uint32_t> readGameArea(KWindow* window);
// Helpers for expectations on engine pixels.
inline int red(uint32_t p)
{
    return static_cast<int>(p & 0xFF);
}
inline int green(uint32_t p)
{
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int blue(uint32_t p)
{
    return static_cast<int>((p >> 16) & 0xFF);
}
inline uint32_t rgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) | 0xFF000000u;
}

// Test names of the back ends for suites instantiated over all of them.
inline std::string backEndName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == K_RENDERER_D3D9 ? "Direct3D9" : info.param == K_RENDERER_D3D8 ? "Direct3D8" : "OpenGL";
}

class RenderWindow {
public:
    RenderWindow(int32_t type, int32_t width, int32_t height) : width(width), height(height)
    {
        installRenderBackends();
        window.reset(createWindow(type, 0));
        if (window) created = window->createGameWindow(width, height, 32, true, "render test", 0);
    }
    ~RenderWindow()
    {
        window.reset();
        // A later test that makes no window of its own makes no pictures or batches for this back end.
        setRendererType(K_RENDERER_NONE);
    }

    std::vector<uint32_t> read() { return readGameArea(window.get()); }
    uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * width + x];
    }

    std::unique_ptr<KWindow> window;
    bool created = false;
    int32_t width;
    int32_t height;
};
