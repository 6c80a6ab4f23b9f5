// Triangle lists and strips drawn with the same states share one OpenGL draw: consecutive ones, and a
// later one that joins an earlier group past draws it cannot touch. The pixels are those of separate
// draws, and whatever comes between two draws (an upload, a rewritten vertex buffer, a read-back, a
// released texture, a query, another target) sees the first one drawn; a texture they do not use, made
// and uploaded between them, does not part them.
#include "D3D9DeviceFixture.h"

#include "platform/d3d9/IDirect3DQuery9.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"

#include <random>

namespace {

class DeviceDrawMerging : public D3D9DeviceFixture {
protected:
    IDirect3DTexture9* MakeTexture(UINT size)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        return texture;
    }

    // Every texel of the texture's level 0 becomes value(x, y).
    template <class Texel>
    void Paint(IDirect3DTexture9* texture, UINT size, Texel value)
    {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < size; ++y) {
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<char*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < size; ++x) row[x] = value(x, y);
        }
        texture->UnlockRect(0);
    }

    void PaintSolid(IDirect3DTexture9* texture, D3DCOLOR colour)
    {
        Paint(texture, 1, [colour](UINT, UINT) { return colour; });
    }

    // The quad of drawQuad as a triangle list.
    void DrawQuadAsList(float x1, float y1, float x2, float y2, D3DCOLOR color)
    {
        const ScreenVertex a{x1 - 0.5f, y1 - 0.5f, 0, 1, color, 0, 0};
        const ScreenVertex b{x2 - 0.5f, y1 - 0.5f, 0, 1, color, 1, 0};
        const ScreenVertex c{x1 - 0.5f, y2 - 0.5f, 0, 1, color, 0, 1};
        const ScreenVertex d{x2 - 0.5f, y2 - 0.5f, 0, 1, color, 1, 1};
        const ScreenVertex list[6] = {a, b, c, c, b, d};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(ScreenVertex)), D3D_OK);
    }

    static int GlDraws() { return D3D9TestHooks::counters().glDraws; }
};

// Overlapping blended strips, lists and a fan with gradients, a filtered texture and perspective vertices:
// the picture is the same whether each draw is sent as it came or the alike ones are gathered.
TEST_F(DeviceDrawMerging, GatheredDrawsGiveThePixelsOfSeparateOnes)
{
    IDirect3DTexture9* texture = MakeTexture(8);
    Paint(texture, 8, [](UINT x, UINT y) {
        return D3DCOLOR(0x80000000u | ((x * 37u) & 0xFF) << 16 | ((y * 53u) & 0xFF) << 8 | ((x * y * 11u) & 0xFF));
    });
    auto scene = [&](bool gather) {
        D3D9TestHooks::settings().gatherDraws = gather;
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
        set2DStates();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTexture(0, texture);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        for (int i = 0; i < 12; ++i) {
            const float x = 1.3f + 4.1f * float(i);
            const float y = 2.7f + 3.3f * float(i % 5);
            const float rhw = i % 3 == 0 ? 0.5f + 0.1f * float(i) : 1.0f;
            const D3DCOLOR tint = 0xC0000000u | (0x10u * D3DCOLOR(i)) << 16 | 0xFF00u | (0xF0u - 0x10u * D3DCOLOR(i));
            const ScreenVertex v[4] = {{x, y, 0, rhw, tint, 0.1f, 0.2f},
                                       {x + 13.2f, y + 1.1f, 0, rhw, 0xFFFFFFFFu, 1.7f, 0.0f},
                                       {x - 0.8f, y + 17.9f, 0, 1.0f, 0x40FF0000u, 0.0f, 2.1f},
                                       {x + 11.6f, y + 15.4f, 0, rhw, tint, 1.9f, 1.3f}};
            if (i % 4 == 3) {
                const ScreenVertex list[6] = {v[0], v[1], v[2], v[2], v[1], v[3]};
                device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(ScreenVertex));
            } else {
                device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
            }
            if (i == 6) {
                // A fan never joins: the triangles after it start a new group.
                const ScreenVertex fan[4] = {v[0], v[1], v[3], v[2]};
                device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(ScreenVertex));
            }
        }
        device->SetTexture(0, nullptr);
        return readBackBuffer();
    };
    const int before = GlDraws();
    const auto alone = scene(false);
    const int separateDraws = GlDraws() - before;
    const auto gathered = scene(true);
    EXPECT_EQ(separateDraws, 13);
    EXPECT_EQ(GlDraws() - before - separateDraws, 3) << "two groups around the fan, and the fan";
    ASSERT_EQ(alone.size(), gathered.size());
    int differing = 0;
    for (size_t i = 0; i < alone.size(); ++i) differing += alone[i] != gathered[i];
    EXPECT_EQ(differing, 0);
    texture->Release();
}

struct WorldVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

// Three textures drawn in turn, 400 blended quads of random places and sizes, pre-transformed and
// transformed (through two views), some turned, some behind the eye: the picture is the same whether
// each draw is sent as it came or the alike ones are gathered, and gathering past draws that do not
// touch sends fewer OpenGL draws than gathering only consecutive ones would.
TEST_F(DeviceDrawMerging, DrawsJoinAnEarlierGroupOnlyPastDrawsTheyCannotTouch)
{
    IDirect3DTexture9* textures[3] = {MakeTexture(4), MakeTexture(4), MakeTexture(4)};
    for (int t = 0; t < 3; ++t)
        Paint(textures[t], 4, [t](UINT x, UINT y) {
            return D3DCOLOR(0x90000000u | (0x50u * UINT(t) + 17u * x) << 16 | (31u * y) << 8 | (0xC0u - 40u * UINT(t)));
        });
    auto scene = [&](bool gather, int* consecutiveGroups) {
        D3D9TestHooks::settings().gatherDraws = gather;
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
        set2DStates();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        std::mt19937 random(23);
        auto uniform = [&random](float low, float high) {
            return low + (high - low) * float(random() % 10000) / 10000.0f;
        };
        *consecutiveGroups = 0;
        int lastKind = -1;
        for (int i = 0; i < 400; ++i) {
            const int texture = int(random() % 3);
            const int form = int(random() % 4);  // pre-transformed, two views, or behind the eye
            const float x = uniform(-4.0f, float(kSize)), y = uniform(-4.0f, float(kSize));
            const float w = uniform(1.0f, 9.0f), h = uniform(1.0f, 9.0f);
            const bool turned = random() % 5 == 0;
            const D3DCOLOR tint = 0x80FFFFFFu | D3DCOLOR(random() % 0x7Fu) << 24;
            const int kind = texture * 4 + (form == 0 ? 0 : 1 + (form - 1) % 2);
            if (kind != lastKind) ++*consecutiveGroups;
            lastKind = kind;
            device->SetTexture(0, textures[texture]);
            const float dx = turned ? h * 0.5f : 0.0f;
            if (form == 0) {
                set2DStates();
                const ScreenVertex v[4] = {{x, y, 0, 1, tint, 0, 0},
                                           {x + w, y + dx, 0, 1, tint, 1, 0},
                                           {x - dx, y + h, 0, 1, 0xFFFFFFFFu, 0, 1},
                                           {x + w - dx, y + h + dx, 0, 1, tint, 1, 1}};
                device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
            } else {
                device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
                setGameView(kSize, kSize, form == 2 ? 7.0f : 0.0f);
                // A vertex behind the eye: w grows with z, and the first corner's is negative, so the
                // drawn part of its triangles reaches past what the other corners span.
                float behindZ = 0.0f;
                if (form == 3) {
                    D3DMATRIX behind{};
                    behind.m[0][0] = 2.0f / float(kSize);
                    behind.m[1][1] = 2.0f / float(kSize);
                    behind.m[2][2] = 0.5f;
                    behind.m[2][3] = 1.0f;
                    behind.m[3][3] = 0.5f;
                    device->SetTransform(D3DTS_PROJECTION, &behind);
                    behindZ = -0.7f;
                }
                const auto at = [](float px, float py, float pz, D3DCOLOR c, float u, float v) {
                    return WorldVertex{px - 0.5f, 0.5f - py, pz, c, u, v};
                };
                const WorldVertex v[6] = {at(x, y, behindZ, tint, 0, 0),    at(x + w, y + dx, 0, tint, 1, 0),
                                          at(x - dx, y + h, 0, tint, 0, 1), at(x - dx, y + h, 0, tint, 0, 1),
                                          at(x + w, y + dx, 0, tint, 1, 0), at(x + w - dx, y + h + dx, 0, tint, 1, 1)};
                device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(WorldVertex));
            }
        }
        device->SetTexture(0, nullptr);
        return readBackBuffer();
    };
    int consecutive = 0;
    const int before = GlDraws();
    const auto alone = scene(false, &consecutive);
    const int separateDraws = GlDraws() - before;
    const auto gathered = scene(true, &consecutive);
    const int gatheredDraws = GlDraws() - before - separateDraws;
    EXPECT_EQ(separateDraws, 400);
    EXPECT_LT(gatheredDraws, consecutive) << "groups joined past draws apart from them";
    ASSERT_EQ(alone.size(), gathered.size());
    int differing = 0;
    for (size_t i = 0; i < alone.size(); ++i) differing += alone[i] != gathered[i];
    EXPECT_EQ(differing, 0);
    for (IDirect3DTexture9* texture : textures) texture->Release();
}

// Two quads of one texture with a quad of another between them: the third joins the first only when
// it cannot touch the one between, and a draw to another target sends everything before it.
TEST_F(DeviceDrawMerging, ALaterDrawJoinsAnEarlierGroupOnlyWhenItCannotTouchWhatCameBetween)
{
    struct Case {
        const char* what;
        float thirdX;      // the third quad's left edge; the middle quad covers 20..30
        bool otherTarget;  // a draw to a render target texture between the second and the third
        int glDraws;
        D3DCOLOR at25;  // the pixel where the middle quad lies
    };
    const Case cases[] = {
        {"apart", 40, false, 2, 0xFF00FF00u},
        {"two pixels apart", 32, false, 2, 0xFF00FF00u},
        {"a pixel apart, which counts as touching", 31, false, 3, 0xFF00FF00u},
        {"touching", 30, false, 3, 0xFF00FF00u},
        {"over the middle one", 22, false, 3, 0xFFFF0000u},
        {"apart, with another target between", 40, true, 4, 0xFF00FF00u},
    };
    IDirect3DTexture9* red = MakeTexture(1);
    IDirect3DTexture9* green = MakeTexture(1);
    PaintSolid(red, 0xFFFF0000u);
    PaintSolid(green, 0xFF00FF00u);
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* surface = makeRenderTarget(8, &target);
    ASSERT_NE(surface, nullptr);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        set2DStates();
        const int first = GlDraws();
        device->SetTexture(0, red);
        drawQuad(2, 10, 12, 20, 0xFFFFFFFFu);
        device->SetTexture(0, green);
        drawQuad(20, 10, 30, 20, 0xFFFFFFFFu);
        if (c.otherTarget) {
            device->SetRenderTarget(0, surface);
            drawQuad(0, 0, 8, 8, 0xFFFFFFFFu);
            device->SetRenderTarget(0, back);
        }
        device->SetTexture(0, red);
        drawQuad(c.thirdX, 10, c.thirdX + 6, 20, 0xFFFFFFFFu);
        const auto pixels = readBackBuffer();
        EXPECT_EQ(GlDraws() - first, c.glDraws) << "OpenGL draws";
        EXPECT_EQ(pixels[15 * kSize + 5], 0xFFFF0000u);
        EXPECT_EQ(pixels[15 * kSize + 25], c.at25);
        EXPECT_EQ(pixels[15 * kSize + int(c.thirdX) + 3], 0xFFFF0000u);
        EXPECT_EQ(pixels[15 * kSize + 15], 0xFF000000u);
    }
    device->SetTexture(0, nullptr);
    back->Release();
    surface->Release();
    target->Release();
    green->Release();
    red->Release();
}

enum class Between { Nothing, Upload, OtherTexture, RewrittenBuffer, ReadBack, ReleasedTexture, Query, NewState };

// Two draws of the same texture side by side, with something between them: the first draw shows what
// was true when it was made. A texture the draws do not use, made and uploaded between them, leaves them
// one OpenGL draw.
TEST_F(DeviceDrawMerging, WhatComesBetweenTwoDrawsSeesTheFirstDrawn)
{
    struct Case {
        Between between;
        const char* what;
        D3DCOLOR left, right;
        int glDraws;
    };
    const Case cases[] = {
        {Between::Nothing, "nothing", 0xFFFF0000u, 0xFFFF0000u, 1},
        {Between::Upload, "the texture uploaded again", 0xFFFF0000u, 0xFF00FF00u, 2},
        {Between::OtherTexture, "another texture made and uploaded", 0xFFFF0000u, 0xFFFF0000u, 1},
        {Between::RewrittenBuffer, "the vertex buffer rewritten", 0xFFFF0000u, 0xFF0000FFu, 1},
        {Between::ReadBack, "a read-back", 0xFFFF0000u, 0xFFFF0000u, 2},
        {Between::ReleasedTexture, "the texture released", 0xFFFF0000u, 0xFF00FF00u, 2},
        {Between::Query, "an event query", 0xFFFF0000u, 0xFFFF0000u, 2},
        {Between::NewState, "a colour operation", 0xFFFF0000u, 0xFFFFFFFFu, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture9* red = MakeTexture(1);
        IDirect3DTexture9* green = MakeTexture(1);
        PaintSolid(red, 0xFFFF0000u);
        PaintSolid(green, 0xFF00FF00u);
        IDirect3DVertexBuffer9* buffer = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x144,
                                             D3DPOOL_DEFAULT, &buffer, nullptr),
                  D3D_OK);
        auto fillBuffer = [&](float x1, float x2, D3DCOLOR color) {
            void* data = nullptr;
            ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
            const ScreenVertex a{x1 - 0.5f, 9.5f, 0, 1, color, 0, 0};
            const ScreenVertex b{x2 - 0.5f, 9.5f, 0, 1, color, 1, 0};
            const ScreenVertex d{x1 - 0.5f, 19.5f, 0, 1, color, 0, 1};
            const ScreenVertex e{x2 - 0.5f, 19.5f, 0, 1, color, 1, 1};
            const ScreenVertex list[6] = {a, b, d, d, b, e};
            std::memcpy(data, list, sizeof list);
            buffer->Unlock();
        };
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        set2DStates();
        device->SetTexture(0, red);
        const bool fromBuffer = c.between == Between::RewrittenBuffer;
        if (fromBuffer) {
            // The texture is white here; the vertex colour shows which vertices were drawn.
            PaintSolid(red, 0xFFFFFFFFu);
            fillBuffer(10, 20, 0xFFFF0000u);
            device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
        }
        const int first = GlDraws();
        if (fromBuffer)
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        else
            DrawQuadAsList(10, 10, 20, 20, 0xFFFFFFFFu);
        std::vector<D3DCOLOR> readBetween;
        IDirect3DQuery9* query = nullptr;
        switch (c.between) {
        case Between::Nothing: break;
        case Between::Upload: PaintSolid(red, 0xFF00FF00u); break;
        case Between::OtherTexture: {
            IDirect3DTexture9* other = MakeTexture(4);
            Paint(other, 4, [](UINT, UINT) { return 0xFF0000FFu; });
            const D3DRECT corner{0, 0, 2, 2};
            D3DLOCKED_RECT locked;
            ASSERT_EQ(other->LockRect(0, &locked, &corner, D3DLOCK_DISCARD), D3D_OK);
            other->UnlockRect(0);
            other->Release();
            break;
        }
        case Between::RewrittenBuffer: fillBuffer(30, 40, 0xFF0000FFu); break;
        case Between::ReadBack: readBetween = readBackBuffer(); break;
        case Between::ReleasedTexture:
            device->SetTexture(0, green);
            red->Release();
            red = nullptr;
            break;
        case Between::Query:
            ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
            query->Issue(D3DISSUE_END);
            break;
        case Between::NewState: device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2); break;
        }
        if (fromBuffer)
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        else
            DrawQuadAsList(30, 10, 40, 20, 0xFFFFFFFFu);
        const auto pixels = readBackBuffer();
        EXPECT_EQ(pixels[15 * kSize + 15], c.left);
        EXPECT_EQ(pixels[15 * kSize + 35], c.right);
        EXPECT_EQ(pixels[15 * kSize + 25], 0xFF000000u);
        EXPECT_EQ(GlDraws() - first, c.glDraws) << "OpenGL draws for the two";
        if (!readBetween.empty()) {
            EXPECT_EQ(readBetween[15 * kSize + 15], c.left) << "the first draw, read before the second";
            EXPECT_EQ(readBetween[15 * kSize + 35], 0xFF000000u);
        }
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetTexture(0, nullptr);
        if (query) query->Release();
        buffer->Release();
        green->Release();
        if (red) red->Release();
    }
}

}  // namespace
