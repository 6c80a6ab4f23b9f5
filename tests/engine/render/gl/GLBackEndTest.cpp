// The OpenGL back end: the capability probe, texture targets and sizes, filters, and the batch's
// flush rules and static buffer.
#include "../backends/RenderFixture.h"

#include <algorithm>
#include <map>
#include <string>

#include "engine/render/gl/KBatchGL.h"
#include "engine/render/gl/KGLCapabilities.h"
#include "engine/render/gl/KGraphicGL.h"
#include "engine/render/gl/KPixelShaderGL.h"
#include "engine/render/gl/KWindowGL.h"

namespace {

// Only its address matters: it gives the lookup a non-null result for a found entry point. It is
// an int, so that pointer must never be called as a function.
int gDummy = 0;

// Looks names up in a set of "present" entry points.
std::function<void*(const char*)> lookupIn(std::vector<std::string> present)
{
    // The names are captured by value, so the returned function stays usable after the argument is
    // gone. Matching is exact, and an empty list makes each lookup return null.
    return [present](const char* name) -> void* {
        for (const std::string& p : present)
            if (p == name) return &gDummy;
        return nullptr;
    };
}

TEST(GLCapabilities, ProbeFollowsTheDriverStrings)
{
    KGLCapabilities caps =
        KGLCapabilities::probe("1.1.0", "GDI Generic", "Microsoft Corporation", "", 0, false, lookupIn({}));
    EXPECT_FALSE(caps.accelerated);
    EXPECT_TRUE(caps.softwareRenderingNoted);
    EXPECT_EQ(caps.maxTextureSize, 1024) << "0 counts as 1024";
    // With no extensions and no entry points on offer, the clampToEdge value of 2 can come only
    // from the version string.
    caps = KGLCapabilities::probe("2.1", "Some Card", "MICROSOFT CORPORATION", "", 4096, true, lookupIn({}));
    EXPECT_TRUE(caps.accelerated) << "the vendor alone only logs";
    EXPECT_TRUE(caps.softwareRenderingNoted);
    EXPECT_EQ(caps.clampToEdge, 2) << "version 1.2 or later";
    // The odd casing and the trailing " x" show that the renderer is matched without regard to
    // case and as part of a longer string. Version 1.1 is too old for edge clamping by itself, so
    // the extension yields 1 instead of 2.
    caps = KGLCapabilities::probe("1.1", "gDi GeNeRiC x", "v", "GL_SGIS_texture_edge_clamp", 256, false, lookupIn({}));
    EXPECT_FALSE(caps.accelerated);
    EXPECT_EQ(caps.clampToEdge, 1);
    // The extension is advertised, but the lookup knows only three of its four functions.
    // glGenBuffersARB is found and still ends up null, so a caller can't meet a half-filled set.
    caps = KGLCapabilities::probe("1.4", "r", "v", "GL_ARB_vertex_buffer_object GL_NV_texture_rectangle", 256, false,
                                  lookupIn({"glGenBuffersARB", "glBindBufferARB", "glBufferDataARB"}));
    EXPECT_FALSE(caps.vertexBufferObjects);
    EXPECT_EQ(caps.entryPoints.GenBuffersARB, nullptr) << "one missing entry point unsets all four";
    EXPECT_TRUE(caps.textureRectangles);
    caps = KGLCapabilities::probe("1.4", "r", "v", "GL_ARB_multitexture GL_ARB_texture_rectangle", 256, false,
                                  lookupIn({"glMultiTexCoord2fARB", "glActiveTextureARB", "glClientActiveTextureARB"}));
    EXPECT_TRUE(caps.multitexture);
    EXPECT_FALSE(caps.textureRectangles) << "only the NV and EXT names count";
}

class GLBackEnd : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can use window
    // without a null check.
    void SetUp() override
    {
        w = std::make_unique<RenderWindow>(K_RENDERER_GL, 64, 48);
        ASSERT_TRUE(w->created);
        window = dynamic_cast<KWindowGL*>(w->window.get());
        ASSERT_NE(window, nullptr);
    }
    std::unique_ptr<RenderWindow> w;
    // Borrowed from w, which owns the window; valid only as long as w is.
    KWindowGL* window = nullptr;
};

TEST_F(GLBackEnd, TexturesTargetsSizesAndFilters)
{
    ASSERT_TRUE(window->supportsNonSquareTextures()) << "Mesa offers rectangle textures";
    std::vector<uint32_t> pixels(300 * 200, 0xFFFFFFFFu);
    KGraphicGL p;
    // Each side is rounded up to a power of two by itself: 300 becomes 512 and 200 becomes 256.
    ASSERT_TRUE(p.makePictureFromArray(pixels.data(), 300, 200, true, false, false, nullptr));
    EXPECT_EQ(p.getTextureWidth(), 512);
    EXPECT_EQ(p.getTextureHeight(), 256);
    EXPECT_EQ(p.textureTarget(0), 0x84F5u) << "power-of-two sides differ: a rectangle texture";
    EXPECT_EQ(p.getCoordWidth(), 1.0f) << "rectangle textures are addressed in texels";
    EXPECT_EQ(p.textureInternalFormat(0), GL_RGB8);
    KGraphicGL mip;
    mip.setMipmapping(true);
    // The same picture with mipmapping on: 200 alone would round to 256, but the height is raised
    // to the width's 512. Equal sides then select the ordinary 2D target, whose coordinates run
    // from 0 to 1, so texel 256 lies at 0.5.
    ASSERT_TRUE(mip.makePictureFromArray(pixels.data(), 300, 200, false, true, false, nullptr));
    EXPECT_EQ(mip.getTextureHeight(), 512) << "mipmapped textures are square";
    EXPECT_EQ(mip.textureTarget(0), static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(mip.getCoordWidth(), 512.0f);
    // No picture is made here: the filter follows from the two flags alone. With mipmaps,
    // filtering decides whether two levels are blended or the nearest one is taken.
    KGraphicGL filter;
    filter.setFiltering(false);
    filter.setMipmapping(true);
    EXPECT_EQ(filter.currentFilter(), GL_LINEAR_MIPMAP_NEAREST);
    filter.setFiltering(true);
    EXPECT_EQ(filter.currentFilter(), GL_LINEAR_MIPMAP_LINEAR);
    filter.setMipmapping(false);
    EXPECT_EQ(filter.currentFilter(), GL_LINEAR);
    KGraphicGL target;
    // A side of 10 comes out as 64, not as 16, the next power of two.
    ASSERT_TRUE(target.makeRenderTarget(10, 10, true, true, false));
    EXPECT_EQ(target.getTextureWidth(), 64);
    EXPECT_FALSE(target.isTargetContentLost());
    KGraphicGL modulated;
    // Components are clamped to 0..1: 2 becomes 1, -1 becomes 0, and 0.5 is kept.
    modulated.setModulationColor(2, -1, 0.5f, 1);
    EXPECT_EQ(modulated.modulationRed(), 1.0f);
    EXPECT_EQ(modulated.modulationGreen(), 0.0f);
    EXPECT_EQ(modulated.modulationBlue(), 0.5f);
    EXPECT_TRUE(modulated.isModulating());
}

TEST_F(GLBackEnd, BatchFlushRulesAndStaticBuffer)
{
    std::vector<uint32_t> pixels(64, 0xFFFFFFFFu);
    KGraphicGL p;
    ASSERT_TRUE(p.makePictureFromArray(pixels.data(), 8, 8, true, true, false, nullptr));
    KBatchGL batch;
    // Room for 200 quads means 1200 vertices, six per quad, as capacity() confirms below. Pending
    // quads take four each, so 300 of them fit.
    ASSERT_TRUE(batch.allocateQuads(200));
    batch.beginBatch(&p);
    // The last quad fills the buffer exactly, and the vertices stay pending: reaching capacity
    // does not flush by itself.
    for (int i = 0; i < 300; ++i) batch.addRect(0, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(batch.pendingQuadVertices(), 1200) << "1200 vertices hold 300 quads";
    batch.addTriangle(0, 0, 1, 0, 0, 1, 1, 1, 1, 0);
    EXPECT_EQ(batch.pendingQuadVertices(), 0) << "quads and triangles are never pending together";
    EXPECT_EQ(batch.pendingTriangleVertices(), 3) << "alpha 0 triangles are added on OpenGL";
    batch.addBlitScaled(0, 0, 8, 8, 0, 0, 0.0f, 1.0f, 0, 0);
    EXPECT_EQ(batch.pendingTriangleVertices(), 3) << "scale 0 adds nothing";
    batch.endBatch();
    EXPECT_FALSE(batch.isBegun());
    EXPECT_FALSE(batch.allocateVertices(10, 3)) << "unknown kind";
    EXPECT_EQ(batch.capacity(), 1200) << "an unknown kind changes nothing";

    // Two white triangles of the static mesh (world y grows upwards from the game area's bottom edge):
    // the first over the bottom-left corner, the second over the top-right one.
    KBatchGL stat;
    ASSERT_TRUE(stat.allocateVertices(6, 2));
    // Static vertices are written between lockStatic and unlockStatic, before the draw.
    stat.lockStatic();
    // In window pixels, where y grows downwards, the second triangle has corners (64, 0), (34, 0)
    // and (64, 30). A pixel is inside it when x - y exceeds 34: (61, 2) gives 59 and (50, 10)
    // gives 40, while (36, 28) gives only 8.
    const float corners[6][2] = {{0, 0}, {20, 0}, {0, 20}, {64, 48}, {34, 48}, {64, 18}};
    for (int i = 0; i < 6; ++i) stat.setStaticVertex(i, corners[i][0], corners[i][1], 0, 0, 0, 1, 0.5f, 0.5f);
    stat.setStaticVertex(6, 0, 0, 0, 0, 0, 0, 0, 0);  // past the end: ignored
    stat.unlockStatic();
    window->setClearColor(0, 0, 0, 1);
    window->setWorldView(0, 0, 0, 1, true);
    // Starting at vertex 3 of 6, the request for 1000 is cut to the 3 that remain, which is one
    // triangle.
    stat.drawStatic(3, 1000, &p);  // drawn up to the last vertex, never past the array
    EXPECT_FALSE(stat.takeStaticLost());
    const std::vector<uint32_t> drawn = w->read();
    // Fatal on purpose: the pixel checks below index into this buffer.
    ASSERT_EQ(drawn.size(), 64u * 48u);
    EXPECT_EQ(w->at(drawn, 61, 2), rgb(255, 255, 255)) << "the second triangle, from vertex 3";
    EXPECT_EQ(w->at(drawn, 50, 10), rgb(255, 255, 255));
    // This pixel lies inside the first triangle, so it would be white if the start vertex were
    // ignored.
    EXPECT_EQ(w->at(drawn, 2, 45), rgb(0, 0, 0)) << "the first triangle is not drawn";
    EXPECT_EQ(w->at(drawn, 36, 28), rgb(0, 0, 0)) << "beyond the second triangle's long side";
    const int drawnPixels =
        static_cast<int>(std::count_if(drawn.begin(), drawn.end(), [](uint32_t q) { return q != rgb(0, 0, 0); }));
    // Half of a 30 by 30 square is 450 pixels. The tolerance of 30 allows for the pixels along the
    // diagonal, which may fall on either side.
    EXPECT_NEAR(drawnPixels, 30 * 30 / 2, 30) << "the second triangle alone";
}

TEST_F(GLBackEnd, PixelShadersReplaceTheColourUntilUnset)
{
    if (!window->supportsPixelShaders()) GTEST_SKIP() << "the driver has no fragment programs";
    KPixelShaderGL broken("!!ARBfp1.0\nNOT A PROGRAM;\nEND\n");
    EXPECT_EQ(broken.programName(), -1);
    // The program ignores the incoming colour and outputs its local constant 0, so the constant
    // set below decides what is drawn.
    KPixelShaderGL constant("!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n");
    ASSERT_NE(constant.programName(), -1);

    window->setWorldView(0, 0, 0, 1, true);
    std::unique_ptr<KGraphic> pen(createGraphic());
    window->setPixelShader(&constant);
    const float green[4] = {0, 1, 0, 1};
    // The constant goes to the shader currently set, so setPixelShader has to come first.
    window->setPixelShaderConstant(0, green);
    // All the fills ask for red, so a green pixel can come only from the program.
    pen->fillRectangle(0, 0, 10, 10, 1, 0, 0, 1);
    window->setPixelShader(&broken);  // binds nothing: the fixed pipeline draws
    pen->fillRectangle(10, 0, 20, 10, 1, 0, 0, 1);
    window->setPixelShader(nullptr);
    window->setPixelShaderConstant(0, green);  // no shader: ignored
    pen->fillRectangle(20, 0, 30, 10, 1, 0, 0, 1);
    // Read once after the three fills: the first square must keep its green although the shader
    // was unset later.
    const auto drawn = w->read();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(w->at(drawn, 5, 5), rgb(0, 255, 0)) << "the program's constant";
    EXPECT_EQ(w->at(drawn, 25, 5), rgb(255, 0, 0)) << "unset: the plain colour again";
}

}  // namespace
