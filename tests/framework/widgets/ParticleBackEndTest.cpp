// Particle quads drawn by the particle device through Sexy::Graphics on both real back ends, read back
// pixel by pixel: additive and normal blending over a background, and texture coordinates.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/KWindowCommon.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/BackEndTestSupport.h"
#include "framework/widgets/CGraphics_RurAze.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ParticleTextureTable.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "platform/particles/ParticleVertex.h"

using PyroParticles::PyroGraphics::ParticleVertex;

namespace {

// Draws two textured quads through the particle device into a real render back end and compares
// single pixels of the result with blend results worked out by hand. The texture is half opaque
// and half clear, so one quad shows both the blended colour and the untouched background. The
// fixture empties the shared texture table before the base fixture shuts down, because the table's
// images outlive the textures made from them.
class ParticleBackEnd : public widgets_test::BackEndTest {
protected:
    void TearDown() override
    {
        Sexy::ParticleTextureTable::Clear();
        BackEndTest::TearDown();
    }
    static void ExpectRgb(uint32_t p, int r, int g, int b, const char* what, int tolerance = 4)
    {
        BackEndTest::ExpectRgb(p, r, g, b, what, tolerance);
    }
};

// One quad from (x, y) to (x + 20, y + 20) over the whole texture.
void WriteQuad(ParticleVertex* out, float x, float y, uint32_t color)
{
    // Corners run top left, top right, bottom right, bottom left; the last two numbers are the
    // texture coordinates, 0 to 1 over the whole texture.
    out[0] = {x, y, 0, 1, color, 0, 0};
    out[1] = {x + 20, y, 0, 1, color, 1, 0};
    out[2] = {x + 20, y + 20, 0, 1, color, 1, 1};
    out[3] = {x, y + 20, 0, 1, color, 0, 1};
}

}  // namespace

TEST_P(ParticleBackEnd, AdditiveAndNormalQuadsOverABackground)
{
    // A texture whose left half is opaque white and whose right half is clear.
    std::vector<uint32_t> pixels(8 * 8, 0x00FFFFFFu);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 4; x++) pixels[size_t(y) * 8 + size_t(x)] = 0xFFFFFFFFu;
    PyroParticles::CGraphics_RurAze device(&mHost);
    PyroParticles::PyroGraphics::CBitmap bitmap(pixels.data(), 8, 8, 0);
    PyroParticles::PyroGraphics::ITexture* made = nullptr;
    ASSERT_EQ(device.CreateTexture(&made, &bitmap, 0), 0);
    std::unique_ptr<PyroParticles::PyroGraphics::ITexture> texture(made);
    PyroParticles::PyroGraphics::IVertexBuffer* buffer = nullptr;
    // Eight vertices make two quads; RenderQuads below counts in quads, so its index 1 starts at
    // vertex 4.
    ASSERT_EQ(device.CreateVertexBuffer(&buffer, 8, PyroParticles::PyroGraphics::kVertexSize, 0, 0), 0);
    std::unique_ptr<PyroParticles::PyroGraphics::IVertexBuffer> owner(buffer);
    auto* vertices = static_cast<ParticleVertex*>(buffer->GetData());
    WriteQuad(vertices, 20, 20, 0xFFFF0000u);
    WriteQuad(vertices + 4, 80, 20, 0x80FF0000u);

    Sexy::Graphics g;
    g.SetColor(Sexy::Color(0, 0, 255));
    g.FillRect(0, 0, kWidth, kHeight);
    device.SetGraphics(&g);
    device.SetTexture(0, texture.get());
    // The pair (4, 1) selects additive blending, and (5, 6) further down selects normal blending.
    device.SetBlend(4, 1);
    EXPECT_EQ(device.RenderQuads(buffer, 0, 1, 0), 0);
    device.SetBlend(5, 6);
    EXPECT_EQ(device.RenderQuads(buffer, 1, 1, 0), 0);
    EXPECT_EQ(g.GetDrawMode(), Sexy::kDrawModeNormal);
    EXPECT_EQ(g.GetColor(), Sexy::Color(0, 0, 255));

    const std::vector<uint32_t> shot = Read();
    ASSERT_EQ(shot.size(), size_t(kWidth) * kHeight);
    // The texture's opaque half covers x 20 to 30 here. Adding red (255, 0, 0) to blue (0, 0, 255)
    // gives (255, 0, 255).
    ExpectRgb(At(shot, 24, 30), 255, 0, 255, "additive red over blue");
    ExpectRgb(At(shot, 36, 30), 0, 0, 255, "clear half of the additive quad");
    // Alpha 0x80 is 128/255, so red becomes 128 and the blue behind keeps 255 - 128 = 127.
    ExpectRgb(At(shot, 84, 30), 128, 0, 127, "half-transparent red over blue");
    ExpectRgb(At(shot, 96, 30), 0, 0, 255, "clear half of the normal quad");
    ExpectRgb(At(shot, 60, 60), 0, 0, 255, "background");
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, ParticleBackEnd, ::testing::Values(K_RENDERER_D3D9, K_RENDERER_GL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // no spaces or punctuation such as dashes.
                             return std::string(info.param == K_RENDERER_D3D9 ? "Direct3D9" : "OpenGL");
                         });
