// A back buffer that is the window's own buffer draws the same pixels as one that is a texture, and
// becomes a texture, keeping its picture, when the window's size leaves it.
#include "D3D9DeviceFixture.h"

namespace {

// Draws one fixed scene into a back buffer that is the window's own buffer and into one that is a
// texture, and checks which of the two the device uses after creation, Reset and a window resize.
// The tests share the fixture's device and its open scene, so EndScene comes before the device is
// released, reset or presented, and BeginScene follows before more is drawn. drawScene works on
// whichever back buffer is current, and pixels must be read back before recreateDevice drops the
// device that drew them.
class WindowBackBuffer : public D3D9DeviceFixture {
protected:
    bool backBufferIsWindow()
    {
        IDirect3DSurface9* back = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        const bool window = back->texture()->drawsToWindow();
        // GetBackBuffer added a reference; Direct3D 9 wants those on the back buffer given back
        // before a Reset, which the size and format cases go through.
        back->Release();
        return window;
    }

    // A new device on the same window, its back buffer a texture or (where it can be) the window.
    void recreateDevice(bool texture)
    {
        device->EndScene();
        device->Release();
        device = nullptr;
        // Written before CreateDevice, so that the new device is made under it.
        D3D9TestHooks::settings().backBufferTexture = texture;
        params = defaultParams();
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &params, &device),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    // Clears of rectangles and viewports, triangles whose edges run through pixel centres (where the
    // rasterizer's edge rule decides), culling, and transformed vertices in a viewport off the corner.
    void drawScene()
    {
        // Needs a viewport over the whole target, since Clear stays within the viewport; the
        // smaller one set below is left in place at the end.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        const D3DRECT rects[2] = {{1, 2, 9, 5}, {50, 40, 63, 63}};
        device->Clear(2, rects, D3DCLEAR_TARGET, 0xFF3050F0u, 1.0f, 0);
        set2DStates();
        // Direct3D 9 puts pixel centres at whole coordinates, so these corners lie on centres. The
        // triangles share the edge from (20, 9) to (7, 25), where red and green show which one
        // owns each pixel.
        const ScreenVertex ties[6] = {{3, 3, 0, 1, 0xFFFF0000u, 0, 0},  {20, 9, 0, 1, 0xFFFF0000u, 0, 0},
                                      {7, 25, 0, 1, 0xFFFF0000u, 0, 0}, {20, 9, 0, 1, 0xFF00FF00u, 0, 0},
                                      {7, 25, 0, 1, 0xFF00FF00u, 0, 0}, {30, 30, 0, 1, 0xFF00FF00u, 0, 0}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, ties, sizeof(ScreenVertex));
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        // Both triangles run clockwise on screen, the first with edges (28, 0) and (0, 18), so
        // D3DCULL_CW drops them. A path that mirrors y without swapping the winding would show
        // them.
        const ScreenVertex culled[6] = {{32, 2, 0, 1, 0xFFFFFF00u, 0, 0},    {60, 2, 0, 1, 0xFFFFFF00u, 0, 0},
                                        {32, 20, 0, 1, 0xFFFFFF00u, 0, 0},   {40, 22, 0, 1, 0xFF00FFFFu, 0, 0},
                                        {60, 4.5f, 0, 1, 0xFF00FFFFu, 0, 0}, {60, 30, 0, 1, 0xFF00FFFFu, 0, 0}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, culled, sizeof(ScreenVertex));
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3DVIEWPORT9 vp{8, 30, 40, 30, 0.0f, 1.0f};
        device->SetViewport(&vp);
        setGameView(40, 30);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        struct Vertex {
            float x, y, z;
            D3DCOLOR color;
            float u, v;
        };
        const Vertex fan[4] = {{-5, 5, 0, 0xFFFFFFFFu, 0, 0},
                               {30, -3, 0, 0xFF8080FFu, 0, 0},
                               {44, -40, 0, 0xFFFF80FFu, 0, 0},
                               {2.5f, -20.5f, 0, 0xFF80FF80u, 0, 0}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(Vertex));
        // Clipped to the viewport, which starts at (8, 30), this fills only x 8 to 11 and y 30 to
        // 35.
        const D3DRECT inside = {0, 0, 12, 36};
        device->Clear(1, &inside, D3DCLEAR_TARGET, 0xFFA0A0A0u, 1.0f, 0);
    }
};

TEST_F(WindowBackBuffer, DrawsTheSamePixelsAsATextureBackBuffer)
{
    ASSERT_TRUE(backBufferIsWindow()) << "the window has the back buffer's size and channels";
    drawScene();
    const std::vector<D3DCOLOR> window = readBackBuffer();
    recreateDevice(true);
    ASSERT_FALSE(backBufferIsWindow());
    drawScene();
    const std::vector<D3DCOLOR> texture = readBackBuffer();
    ASSERT_EQ(window.size(), texture.size());
    int differing = 0;
    for (size_t i = 0; i < window.size(); ++i) {
        if (window[i] == texture[i]) continue;
        // Every differing pixel is counted, but only the first five are printed.
        if (++differing <= 5)
            ADD_FAILURE() << "pixel " << i % kSize << "," << i / kSize << ": window " << std::hex << window[i]
                          << ", texture " << texture[i];
    }
    EXPECT_EQ(differing, 0);
    // Two black pictures would compare equal too. Pixel (4, 3) lies in the first cleared rectangle
    // and just above the red triangle's edge, so it must not be black.
    EXPECT_NE(window[3 * kSize + 4], 0xFF000000u) << "the scene drew something";
}

TEST_F(WindowBackBuffer, OnlyADiscardedBackBufferOfTheWindowsSizeIsTheWindow)
{
    struct Case {
        const char* what;
        UINT width;
        D3DSWAPEFFECT swap;
        D3DFORMAT format;
        bool window;
    };
    // Each row after the first changes one thing from it, so a failure points at a single
    // condition.
    const Case cases[] = {
        {"the window's size, discarded", kSize, D3DSWAPEFFECT_DISCARD, D3DFMT_X8R8G8B8, true},
        {"kept after present", kSize, D3DSWAPEFFECT_COPY, D3DFMT_X8R8G8B8, false},
        {"another size", kSize / 2, D3DSWAPEFFECT_DISCARD, D3DFMT_X8R8G8B8, false},
        {"with alpha", kSize, D3DSWAPEFFECT_DISCARD, D3DFMT_A8R8G8B8, false},
    };
    for (const Case& c : cases) {
        device->EndScene();
        D3DPRESENT_PARAMETERS p = defaultParams();
        p.BackBufferWidth = c.width;
        p.SwapEffect = c.swap;
        p.BackBufferFormat = c.format;
        ASSERT_EQ(device->Reset(&p), D3D_OK) << c.what;
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(backBufferIsWindow(), c.window) << c.what;
    }
}

TEST_F(WindowBackBuffer, BecomesATextureWithItsPictureWhenTheWindowIsResized)
{
    ASSERT_TRUE(backBufferIsWindow());
    drawScene();
    const std::vector<D3DCOLOR> before = readBackBuffer();
    // No Reset follows: the device itself has to notice the new size, by the end of the next
    // Present at the latest.
    window->setClientSize(kSize + 32, kSize + 16);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_FALSE(backBufferIsWindow());
    EXPECT_EQ(readBackBuffer(), before);
    // Later frames draw into the texture.
    const D3DVIEWPORT9 whole{0, 0, kSize, kSize, 0.0f, 1.0f};
    // drawScene left a 40 x 30 viewport, which would confine the clear to its own area.
    device->SetViewport(&whole);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
    EXPECT_EQ(readBackBuffer(), std::vector<D3DCOLOR>(kSize * kSize, 0xFF204060u));
}

}  // namespace
