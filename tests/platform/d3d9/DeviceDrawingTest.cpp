// Pixels the Direct3D 9 shaped device draws: clears, the half-pixel rule, texture formats, blending,
// the mask stage, render targets with top-down rows, culling and viewport clipping.
#include "D3D9DeviceFixture.h"

#include <cmath>

namespace {

using DeviceDrawing = D3D9DeviceFixture;

// Viewport {8, 4, 16, 8} is x, y, width and height, so it spans columns 8 to 23 and rows 4 to 11.
// Pixel (23, 11) is the last one inside, and column 24 and row 3 are the first ones outside. The
// first clear has to come before SetViewport: it gives the whole target the colour that the
// outside pixels are compared with.
TEST_F(DeviceDrawing, ClearFillsTheViewportOnly)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    D3DVIEWPORT9 vp{8, 4, 16, 8, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    auto pixels = readBackBuffer();
    EXPECT_EQ(pixels[4 * kSize + 8], 0xFFFF0000u);
    EXPECT_EQ(pixels[11 * kSize + 23], 0xFFFF0000u);
    EXPECT_EQ(pixels[3 * kSize + 8], 0xFF102030u) << "row above the viewport";
    EXPECT_EQ(pixels[4 * kSize + 24], 0xFF102030u) << "column right of the viewport";
    // The fixture's zero-initialised present parameters ask for no automatic depth buffer and none
    // is set here, so a depth clear has nothing to act on and must be refused.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "no depth buffer";
}

// drawQuad shifts its corners to 1.5..5.5 across and 2.5..6.5 down, which encloses the centres of
// columns 2 to 5 and rows 3 to 6, as Direct3D 9 puts pixel centres at whole coordinates. The loop
// checks a 10x10 block rather than just the quad, so an extra row or column fails as surely as a
// missing one.
TEST_F(DeviceDrawing, HalfPixelPlacementCoversExactlyTheIntendedPixels)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    set2DStates();
    drawQuad(2, 3, 6, 7, 0xFFFFFFFFu);
    auto pixels = readBackBuffer();
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            EXPECT_EQ(pixels[y * kSize + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    }
}

TEST_F(DeviceDrawing, TransformedVerticesFollowTheGameProjection)
{
    // The window's 2D view: orthographic projection of the target, view moving (0,0) to the top left,
    // vertices at (x - 0.5, 0.5 - y).
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // This has to precede SetFVF below, because set2DStates selects the pre-transformed vertex
    // format. Turning lighting off matters here, since lighting would otherwise replace the
    // diffuse colour of untransformed vertices.
    set2DStates();
    setGameView(kSize, kSize);
    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
        float u, v;
    };
    // For example, at(10, 20) is (9.5, -19.5). The view adds (-32, 32), giving (-22.5, 12.5), and
    // the projection scales by 2/64 to about (-0.703, 0.391). The viewport maps that to (9.5,
    // 19.5) on the target, the same half-pixel corner drawQuad would use.
    auto at = [](float x, float y) { return Vertex{x - 0.5f, 0.5f - y, 0, 0xFF00FF00u, 0, 0}; };
    const Vertex strip[4] = {at(10, 20), at(14, 20), at(10, 22), at(14, 22)};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex)), D3D_OK);
    auto pixels = readBackBuffer();
    // The strip should fill columns 10 to 13 and rows 20 to 21. The first two checks are its
    // opposite corners, and the other four lie one pixel beyond the top, right, bottom and left
    // edges.
    EXPECT_EQ(pixels[20 * kSize + 10], 0xFF00FF00u);
    EXPECT_EQ(pixels[21 * kSize + 13], 0xFF00FF00u);
    EXPECT_EQ(pixels[19 * kSize + 10], 0xFF000000u);
    EXPECT_EQ(pixels[20 * kSize + 14], 0xFF000000u);
    EXPECT_EQ(pixels[22 * kSize + 10], 0xFF000000u);
    EXPECT_EQ(pixels[20 * kSize + 9], 0xFF000000u);
}

// Uploads one 2x2 texture through LockRect and draws it 1:1 with point sampling.
struct FormatCase {
    D3DFORMAT format;
    // An empty vector marks a 32-bit format and makes the upload copy texel32; otherwise the first
    // element is written to all four texels and texel32 is ignored.
    std::vector<uint16_t> texels16;
    uint32_t texel32;
    D3DCOLOR expected;  // on the opaque black back buffer, blended by alpha
};

TEST_F(DeviceDrawing, TextureFormatsUploadTheirTexels)
{
    // The X8 texel has a zero top byte yet must draw opaque, because that format carries no alpha.
    // In A1R5G5B5, 0x001F is full blue with alpha 0, so source-alpha blending leaves the black
    // background. In A4R4G4B4, 0xFF0F holds alpha F, red F, green 0 and blue F, hence opaque
    // magenta.
    const FormatCase cases[] = {
        {D3DFMT_A8R8G8B8, {}, 0xFF336699u, 0xFF336699u}, {D3DFMT_X8R8G8B8, {}, 0x00336699u, 0xFF336699u},
        {D3DFMT_R5G6B5, {0xF800}, 0, 0xFFFF0000u},       {D3DFMT_X1R5G5B5, {0x03E0}, 0, 0xFF00FF00u},
        {D3DFMT_A1R5G5B5, {0x001F}, 0, 0xFF000000u},  // alpha bit clear: transparent
        {D3DFMT_A4R4G4B4, {0xFF0F}, 0, 0xFFFF00FFu},
    };
    set2DStates();
    // With blending on, the alpha decoded from each format shows up in the colour; without it the
    // transparent case would draw blue.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const FormatCase& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                // Rows are stepped by the returned Pitch, which may be larger than the width times
                // the texel size.
                char* row = static_cast<char*>(locked.pBits) + y * locked.Pitch;
                if (c.texels16.empty())
                    std::memcpy(row + x * 4, &c.texel32, 4);
                else
                    std::memcpy(row + x * 2, &c.texels16[0], 2);
            }
        }
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        drawQuad(4, 4, 6, 6, 0xFFFFFFFFu);
        device->SetTexture(0, nullptr);
        // The texture goes away before the read-back, so the expected pixels also require the draw
        // to survive the release of the texture it used.
        texture->Release();
        auto pixels = readBackBuffer();
        EXPECT_EQ(pixels[4 * kSize + 4], c.expected) << "format " << c.format;
        EXPECT_EQ(pixels[5 * kSize + 5], c.expected) << "format " << c.format;
    }
}

TEST_F(DeviceDrawing, TexelsMapOneToOneAndRowsStayTopDown)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 4; ++y) {
        auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<char*>(locked.pBits) + y * locked.Pitch);
        // Red grows with the column and blue with the row, so each texel is unique and a flipped,
        // swapped or shifted image cannot pass.
        for (int x = 0; x < 4; ++x) row[x] = 0xFF000000u | (static_cast<D3DCOLOR>(x * 60) << 16) | (y * 60);
    }
    texture->UnlockRect(0);
    set2DStates();
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // The quad starts at 9.5 and is 4 wide, so pixel 10 samples u = (10 - 9.5) / 4 = 0.125, the
    // centre of the first of four texels. Linear filtering then puts its full weight on one texel;
    // a half-pixel error would mix neighbours.
    drawQuad(10, 10, 14, 14, 0xFFFFFFFFu);
    auto pixels = readBackBuffer();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(pixels[(10 + y) * kSize + 10 + x], 0xFF000000u | (static_cast<D3DCOLOR>(x * 60) << 16) | (y * 60))
                << "linear filtering at texel centres gives the texel itself: " << x << "," << y;
        }
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(DeviceDrawing, BlendingAndColourModulation)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    set2DStates();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Alpha 0x80 is 128/255, so red becomes about 128 and the blue beneath keeps 127/255 of its
    // 255, about 127. The checks allow 2 either way for rounding.
    drawQuad(0, 0, 4, 4, 0x80FF0000u);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // One plus one blending adds green to the blue background, giving 0x00FFFF, while the alpha
    // sum saturates at FF. The blend factors change between the two draws, so each must be drawn
    // with its own.
    drawQuad(8, 0, 12, 4, 0xFF00FF00u);
    auto pixels = readBackBuffer();
    const D3DCOLOR mixed = pixels[0];
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 127, 2);
    EXPECT_EQ(pixels[8], 0xFF00FFFFu) << "additive";
}

TEST_F(DeviceDrawing, ATextureFactorChangedAloneReachesTheStage)
{
    IDirect3DTexture9* white = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    white->LockRect(0, &locked, nullptr, 0);
    const D3DCOLOR texel = 0xFFFFFFFFu;
    std::memcpy(locked.pBits, &texel, 4);
    white->UnlockRect(0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    set2DStates();
    device->SetTexture(0, white);
    // Selecting argument 1 takes the colour from the texture factor alone, while alpha comes from
    // the white texel and stays 1. The vertex colour has no effect.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Only the factor changes between the draws: the stage's combiner stays as it was.
    const D3DCOLOR factors[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int i = 0; i < 3; ++i) {
        // The factor is a render state, not a stage state, so a device that refreshed it only on
        // stage changes would paint a later quad in an earlier colour. The quads start at columns
        // 0, 8 and 16, the pixels compared below.
        device->SetRenderState(D3DRS_TEXTUREFACTOR, factors[i]);
        drawQuad(float(8 * i), 0, float(8 * i + 4), 4, 0xFFFFFFFFu);
    }
    device->SetTexture(0, nullptr);
    white->Release();
    auto pixels = readBackBuffer();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixels[size_t(8 * i)], factors[i]) << "draw " << i;
}

TEST_F(DeviceDrawing, SecondStageMultipliesAlphaByTheMask)
{
    // Returns a 1x1 texture the caller owns and must release.
    auto solid = [&](D3DCOLOR value) {
        IDirect3DTexture9* t = nullptr;
        device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
        D3DLOCKED_RECT locked;
        t->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, &value, 4);
        t->UnlockRect(0);
        return t;
    };
    IDirect3DTexture9* colour = solid(0xFF00FF00u);
    IDirect3DTexture9* mask = solid(0x40FFFFFFu);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    set2DStates();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, colour);
    device->SetTexture(1, mask);
    // Stage 1 passes the colour of stage 0 through and multiplies its alpha by the mask's. That
    // alpha is 1 x 0x40/255, so blending over black leaves green at about 0x40 and adds no red or
    // blue.
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // The field order has to match the FVF set below: position with rhw, diffuse colour, then two
    // coordinate pairs. Stage 1 reads the second pair because its TEXCOORDINDEX is 1.
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR color;
        float u, v, u2, v2;
    };
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0, 0, 0},
                            {3.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 1, 0, 1, 0},
                            {-0.5f, 3.5f, 0, 1, 0xFFFFFFFFu, 0, 1, 0, 1},
                            {3.5f, 3.5f, 0, 1, 0xFFFFFFFFu, 1, 1, 1, 1}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    colour->Release();
    mask->Release();
    auto pixels = readBackBuffer();
    EXPECT_NEAR(static_cast<int>((pixels[kSize + 1] >> 8) & 0xFF), 0x40, 2) << "green times the mask's alpha";
    EXPECT_EQ(pixels[kSize + 1] & 0x00FF00FFu, 0u);
}

TEST_F(DeviceDrawing, RenderTargetRowsStayTopDownWhenDrawnBack)
{
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* surface = makeRenderTarget(8, &target);
    ASSERT_NE(surface, nullptr);
    IDirect3DSurface9* back = nullptr;
    // The back buffer surface is kept so that it can be bound again after drawing to the texture;
    // GetBackBuffer adds a reference, released at the end.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    D3DVIEWPORT9 vp;
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 8u) << "a new target gets a full viewport";
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    set2DStates();
    drawQuad(0, 0, 8, 2, 0xFFFF0000u);  // top two rows red
    auto targetPixels = readTarget(surface);
    EXPECT_EQ(targetPixels[0], 0xFFFF0000u);
    EXPECT_EQ(targetPixels[7 * 8], 0x00000000u);

    // The texture must stop being the render target before it is sampled. Binding the back buffer
    // also brings back a full viewport; with the 8x8 one, the quad at 20..27 would be clipped
    // away.
    device->SetRenderTarget(0, back);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->SetTexture(0, target);
    drawQuad(20, 20, 28, 28, 0xFFFFFFFFu);
    device->SetTexture(0, nullptr);
    auto pixels = readBackBuffer();
    EXPECT_EQ(pixels[20 * kSize + 20], 0xFFFF0000u) << "the target's top row lands on top";
    // Row 27 shows the target's last row, which holds 0x00000000. Blending is off, so its black is
    // written as it is, and the X8R8G8B8 back buffer is expected to read back with FF in the top
    // byte.
    EXPECT_EQ(pixels[27 * kSize + 20], 0xFF000000u);
    surface->Release();
    back->Release();
    target->Release();
}

TEST_F(DeviceDrawing, CullModesFollowScreenWinding)
{
    set2DStates();
    // Clockwise on screen (y down): top left, top right, bottom left.
    const ScreenVertex clockwise[3] = {
        {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {16, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {0, 16, 0, 1, 0xFFFFFFFFu, 0, 0}};
    struct Case {
        DWORD cull;
        bool drawn;
    };
    // The cull mode names the winding that is thrown away, so D3DCULL_CCW keeps this clockwise
    // triangle and D3DCULL_CW drops it. Pixel (2, 2) is well inside its edges, so the result does
    // not hinge on edge rules.
    for (const Case c : {Case{D3DCULL_NONE, true}, Case{D3DCULL_CCW, true}, Case{D3DCULL_CW, false}}) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ScreenVertex));
        EXPECT_EQ(readBackBuffer()[2 * kSize + 2] == 0xFFFFFFFFu, c.drawn) << "cull mode " << c.cull;
    }
}

TEST_F(DeviceDrawing, PreTransformedDrawsAreClippedToTheViewport)
{
    // The clear comes before SetViewport because clears are limited to the viewport, and the
    // pixels outside it need a known colour.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    D3DVIEWPORT9 vp{16, 16, 8, 8, 0.0f, 1.0f};
    device->SetViewport(&vp);
    set2DStates();
    // The quad spans the whole target, but only columns and rows 16 to 23 may change. Pixel (24,
    // 24) is the first one past the far corner.
    drawQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    auto pixels = readBackBuffer();
    EXPECT_EQ(pixels[16 * kSize + 16], 0xFFFFFFFFu) << "pre-transformed positions are target pixels";
    EXPECT_EQ(pixels[15 * kSize + 16], 0xFF000000u);
    EXPECT_EQ(pixels[24 * kSize + 24], 0xFF000000u);
}

}  // namespace
