#pragma once
// A small offscreen window with a Direct3D 9 shaped device, and helpers to draw and read pixels back.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/IDirect3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/window/PlatformWindow.h"

// Pre-transformed vertex: screen position, rhw, colour, texture coordinates (FVF 0x144).
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

class D3D9DeviceFixture : public ::testing::Test {
protected:
    static constexpr UINT kSize = 64;

    void SetUp() override
    {
        D3D9TestHooks::restoreDefaults();
        plat::WindowDesc desc;
        desc.clientWidth = kSize;
        desc.clientHeight = kSize;
        window = plat::PlatformWindow::create(desc, nullptr);
        ASSERT_NE(window, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        params = defaultParams();
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &params, &device),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    void TearDown() override
    {
        if (device) device->Release();
        if (d3d) d3d->Release();
        delete window;
        D3D9TestHooks::restoreDefaults();
    }

    D3DPRESENT_PARAMETERS defaultParams() const
    {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = kSize;
        p.BackBufferHeight = kSize;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    }

    // The 2D states the game's picture code sets before drawing.
    void set2DStates()
    {
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    }

    // The game's 2D view of a width x height target for transformed vertices: an orthographic projection,
    // and a view that puts (0, 0) at the top left, moved shiftX to the left, so that (x - 0.5, 0.5 - y)
    // lands on pixel (x, y).
    void setGameView(UINT width, UINT height, float shiftX = 0.0f)
    {
        D3DMATRIX projection{};
        projection.m[0][0] = 2.0f / float(width);
        projection.m[1][1] = 2.0f / float(height);
        projection.m[2][2] = 1.0f;
        projection.m[3][3] = 1.0f;
        D3DMATRIX view = D3D9DeviceState::identity();
        view.m[3][0] = -float(width / 2) + shiftX;
        view.m[3][1] = float(height / 2);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_VIEW, &view);
    }

    // A size x size render target texture; its level's surface, or null when the device refused it.
    IDirect3DSurface9* makeRenderTarget(UINT size, IDirect3DTexture9** texture)
    {
        *texture = nullptr;
        EXPECT_EQ(device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, texture,
                                        nullptr),
                  D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        if (*texture) (*texture)->GetSurfaceLevel(0, &surface);
        return surface;
    }

    // Pixels of a colour target as D3DCOLOR values, rows from the top.
    std::vector<D3DCOLOR> readTarget(IDirect3DSurface9* surface)
    {
        std::vector<D3DCOLOR> pixels;
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        IDirect3DTexture9* copy = nullptr;
        EXPECT_EQ(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = nullptr;
        copy->GetSurfaceLevel(0, &level);
        EXPECT_EQ(device->GetRenderTargetData(surface, level), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        pixels.resize(desc.Width * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[y * desc.Width], static_cast<char*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
        copy->UnlockRect(0);
        level->Release();
        copy->Release();
        return pixels;
    }

    std::vector<D3DCOLOR> readBackBuffer()
    {
        IDirect3DSurface9* back = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        auto pixels = readTarget(back);
        back->Release();
        return pixels;
    }

    // A quad covering pixels x1..x2-1, y1..y2-1 with Direct3D 9's half-pixel placement.
    void drawQuad(float x1, float y1, float x2, float y2, D3DCOLOR color, float u1 = 0, float v1 = 0, float u2 = 1,
                  float v2 = 1)
    {
        const ScreenVertex quad[4] = {{x1 - 0.5f, y1 - 0.5f, 0, 1, color, u1, v1},
                                      {x2 - 0.5f, y1 - 0.5f, 0, 1, color, u2, v1},
                                      {x1 - 0.5f, y2 - 0.5f, 0, 1, color, u1, v2},
                                      {x2 - 0.5f, y2 - 0.5f, 0, 1, color, u2, v2}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    }

    static D3DCOLOR opaque(D3DCOLOR c) { return c | 0xFF000000u; }

    plat::WindowHandle window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
};
