// The particle library's graphics device: blend pairs, textures shared through the particle texture table,
// vertex buffers, and quads drawn through Sexy::Graphics into the recording render fakes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "framework/widgets/ByteHash.h"
#include "framework/widgets/CGraphics_RurAze.h"
#include "framework/widgets/CTexture_RurAze.h"
#include "framework/widgets/CVertexBuffer_RurAze.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ParticleTestSupport.h"
#include "framework/widgets/ParticleTextureTable.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "platform/particles/IPyroParticleLibrary.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/particles/ParticleVertex.h"

using PyroParticles::CGraphics_RurAze;
using PyroParticles::CTexture_RurAze;
using PyroParticles::PyroGraphics::CBitmap;
using PyroParticles::PyroGraphics::ITexture;
using PyroParticles::PyroGraphics::IVertexBuffer;
using PyroParticles::PyroGraphics::IVertexBuffer2;
using PyroParticles::PyroGraphics::ParticleVertex;
using Sexy::Color;
using Sexy::Graphics;
using Sexy::ParticleTextureTable;
using Sexy::SexyImage;
using widgets_test::BatchSizes;
using widgets_test::CallNumbers;

namespace {

// Exercises the particle device against recording fakes, so that blend modes, triangle batches and
// uploads can be read back from call logs. The fixture makes textures and vertex buffers through
// the device and owns them; a test binds a context and a texture, renders a range of quads and
// inspects the newest batch or the texture's picture. Images are shared through a static table
// that outlives the textures, so it has to be emptied after each test. The last test drives the
// same device from the particle library with whole effects.
std::vector<uint32_t> Solid(int32_t count, uint32_t pixel)
{
    return std::vector<uint32_t>(size_t(count), pixel);
}

class ParticleDeviceTest : public widgets_test::FakeRenderTest {
protected:
    // Textures go before the table that owns their images, and both go while the render fakes of
    // the base fixture are still set up. Without the Clear, images would stay in the static table
    // and upset the image counts of later tests.
    void TearDown() override
    {
        mTextures.clear();
        mBitmaps.clear();
        ParticleTextureTable::Clear();
        Sexy::EndCurrentRenderTarget();
        widgets_test::FakeRenderTest::TearDown();
    }

    // A texture of the device made from the pixels (kept alive by the fixture).
    CTexture_RurAze* MakeTexture(std::vector<uint32_t> pixels, int32_t width, int32_t height)
    {
        // The fixture keeps the pixels because the bitmap is made from a bare pointer to them.
        // Each vector sits behind its own unique_ptr, so growing mPixels does not move it.
        mPixels.push_back(std::make_unique<std::vector<uint32_t>>(std::move(pixels)));
        CBitmap* bitmap = nullptr;
        EXPECT_EQ(mDevice.CreateBitmap(&bitmap, mPixels.back()->data(), width, height, 0), 0);
        mBitmaps.emplace_back(bitmap);
        ITexture* texture = nullptr;
        EXPECT_EQ(mDevice.CreateTexture(&texture, bitmap, 0), 0);
        mTextures.emplace_back(texture);
        return static_cast<CTexture_RurAze*>(texture);
    }

    // A buffer of quadCount quads; quad q covers (10q, 0) .. (10q + 8, 8) with colour 0xFF000000 + q.
    IVertexBuffer* MakeQuads(int32_t quadCount)
    {
        IVertexBuffer* buffer = nullptr;
        EXPECT_EQ(mDevice.CreateVertexBuffer(&buffer, quadCount * 4, PyroParticles::PyroGraphics::kVertexSize,
                                             PyroParticles::PyroGraphics::kVertexFormat, 0),
                  0);
        mBuffers.emplace_back(buffer);
        auto* vertices = static_cast<ParticleVertex*>(buffer->GetData());
        for (int32_t q = 0; q < quadCount; ++q) {
            const float x = float(q * 10);
            // The index in the colour tells quads apart in the log: quad 3 has blue 3, logged as
            // 3/255 = 0.0117647.
            const uint32_t color = 0xFF000000u + uint32_t(q);
            vertices[q * 4 + 0] = {x, 0, 0, 1, color, 0, 0};
            vertices[q * 4 + 1] = {x + 8, 0, 0, 1, color, 1, 0};
            vertices[q * 4 + 2] = {x + 8, 8, 0, 1, color, 1, 1};
            vertices[q * 4 + 3] = {x, 8, 0, 1, color, 0, 1};
        }
        return buffer;
    }

    // The device drawing into g with a white 4 x 4 texture bound.
    CTexture_RurAze* DrawWithWhiteTexture(Graphics& g)
    {
        CTexture_RurAze* texture = MakeTexture(Solid(16, 0xFFFFFFFFu), 4, 4);
        mDevice.SetGraphics(&g);
        mDevice.SetTexture(0, texture);
        return texture;
    }

    // The newest batch, or null as long as nothing has created one. Tests that may run before the
    // first draw check for null before touching the log.
    fakes::FakeBatch* Batch() { return mBackends.batches.empty() ? nullptr : mBackends.batches.back(); }

    // Declared first and therefore destroyed last, after the textures, bitmaps and buffers that
    // were made through it.
    CGraphics_RurAze mDevice{&mHost};
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mPixels;
    std::vector<std::unique_ptr<CBitmap>> mBitmaps;
    std::vector<std::unique_ptr<ITexture>> mTextures;
    std::vector<std::unique_ptr<IVertexBuffer>> mBuffers;
};

// A drawing context that notes the triangle count of every DrawTrianglesTex call.
class CountingGraphics : public Graphics {
public:
    // Notes the count and then passes the call on, so the drawing still reaches the fakes and
    // their logs can be checked as well.
    void DrawTrianglesTex(SexyImage* image, const Sexy::SexyTriVertex (*vertices)[3], int32_t count) override
    {
        mCounts.push_back(count);
        Graphics::DrawTrianglesTex(image, vertices, count);
    }
    std::vector<int> mCounts;
};

}  // namespace

TEST_F(ParticleDeviceTest, NewDeviceAndBlendPairs)
{
    EXPECT_EQ(mDevice.GetApplication(), &mHost);
    EXPECT_EQ(mDevice.GetGraphics(), nullptr);
    EXPECT_EQ(mDevice.GetTexture(), nullptr);
    EXPECT_EQ(mDevice.GetDrawMode(), Sexy::kDrawModeNormal);

    struct Case {
        int32_t source, destination, mode;
    };
    // Of these pairs only (4, 1) is additive, and its reverse (1, 4) is not. The pair comes twice
    // with normal pairs between and after, which shows that each call sets the mode anew.
    const Case cases[] = {{4, 1, Sexy::kDrawModeAdditive}, {5, 6, Sexy::kDrawModeNormal},
                          {4, 2, Sexy::kDrawModeNormal},   {1, 4, Sexy::kDrawModeNormal},
                          {4, 1, Sexy::kDrawModeAdditive}, {0, 0, Sexy::kDrawModeNormal}};
    for (const Case& c : cases) {
        EXPECT_EQ(mDevice.SetBlend(c.source, c.destination), 0);
        EXPECT_EQ(mDevice.GetDrawMode(), c.mode) << c.source << "," << c.destination;
    }

    PyroParticles::PyroGraphics::IDeviceObject* indices = nullptr;
    // Index buffers are refused with -1 and the output pointer stays null, while the render state,
    // transform and flush calls below are accepted with 0.
    EXPECT_EQ(mDevice.CreateIndexBuffer(&indices, 6, 0, 0), -1);
    EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(mDevice.SetRenderState(1, 2), 0);
    EXPECT_EQ(mDevice.SetTransform(nullptr), 0);
    EXPECT_EQ(mDevice.Flush(), 0);
}

TEST_F(ParticleDeviceTest, QuadsGoOutInBatchesOfAHundred)
{
    IVertexBuffer* buffer = MakeQuads(300);
    Graphics g;
    CTexture_RurAze* texture = DrawWithWhiteTexture(g);

    struct Case {
        int32_t first, count;
        std::vector<int> triangles;
    };
    // A quad is two triangles, so a full batch of 100 quads counts 200: 250 quads go out as 100 +
    // 100 + 50, or {200, 200, 100}. The row {50, 250} ends exactly at the last of the 300 quads
    // and shows that batches are counted from the first quad drawn, not from the start of the
    // buffer.
    const Case cases[] = {
        {0, 1, {2}}, {0, 100, {200}}, {0, 101, {200, 2}}, {0, 250, {200, 200, 100}}, {50, 250, {200, 200, 100}},
        {0, 0, {}}};
    for (const Case& c : cases) {
        // Each row must see its own calls alone. On the first pass there may be no batch yet.
        if (Batch()) Batch()->log.clear();
        EXPECT_EQ(mDevice.RenderQuads(buffer, c.first, c.count, 0), 0);
        std::vector<int> sizes = Batch() ? BatchSizes(*Batch()) : std::vector<int>();
        EXPECT_EQ(sizes, c.triangles) << c.first << " + " << c.count;
    }

    // Quad 3 alone: the triangles (A, B, C) and (D, A, C) with its corners, texture coordinates in the
    // texture's pixels.
    Batch()->log.clear();
    EXPECT_EQ(mDevice.RenderQuads(buffer, 3, 1, 0), 0);
    std::vector<std::string> triangles;
    // A find from position 0 that returns 0 means the call starts with this name.
    for (const std::string& call : Batch()->log.calls)
        if (call.rfind("addColouredTriangle(", 0) == 0) triangles.push_back(call);
    ASSERT_EQ(triangles.size(), 2u);
    const std::vector<float> first = CallNumbers(triangles[0]);
    const std::vector<float> second = CallNumbers(triangles[1]);
    // Six numbers for three texture points, then seven for each corner beginning with its x and y:
    // 6 + 3 * 7 = 27. The positions are therefore at 6, 13 and 20.
    ASSERT_EQ(first.size(), 27u);
    ASSERT_EQ(second.size(), 27u);
    // Texture coordinates 0 and 1 become 0 and 4, because the texture is 4 pixels wide and high.
    EXPECT_EQ((std::vector<float>{first[0], first[1], first[2], first[3], first[4], first[5]}),
              (std::vector<float>{0, 0, 4, 0, 4, 4}));
    EXPECT_EQ((std::vector<float>{first[6], first[7], first[13], first[14], first[20], first[21]}),
              (std::vector<float>{30, 0, 38, 0, 38, 8}));
    // Quad 3 starts at x = 3 * 10 = 30 and is 8 wide, so D is (30, 8), A is (30, 0) and C is (38,
    // 8).
    EXPECT_EQ((std::vector<float>{second[6], second[7], second[13], second[14], second[20], second[21]}),
              (std::vector<float>{30, 8, 30, 0, 38, 8}));
    EXPECT_EQ(Fake(texture->GetImage())->log.last("setModulationColor"), "setModulationColor(0,0,0.0117647,1)");
}

TEST_F(ParticleDeviceTest, RenderingLeavesColourAndColorizeAndNormalMode)
{
    CTexture_RurAze* texture = MakeTexture(Solid(16, 0xFFFFFFFFu), 4, 4);
    IVertexBuffer* buffer = MakeQuads(2);
    auto* vertices = static_cast<ParticleVertex*>(buffer->GetData());
    // As fractions of 255 the channels are red 1, green 64/255 = 0.25098, blue 32/255 = 0.12549
    // and alpha 128/255 = 0.501961, which are the numbers expected in the log below.
    for (int32_t i = 0; i < 8; ++i) vertices[i].color = 0x80FF4020u;

    struct Case {
        bool colorize;
        int32_t modeBefore;
        std::pair<int32_t, int32_t> blend;
        int32_t pictureMode;
    };
    // The picture's blend mode must follow the device's blend pair, 0 for additive and 1 for
    // normal, whatever mode the context had before.
    const Case cases[] = {{true, Sexy::kDrawModePremultiplied, {4, 1}, 0},
                          {false, Sexy::kDrawModeAdditive, {5, 6}, 1},
                          {true, Sexy::kDrawModeMultiply, {5, 6}, 1},
                          {false, Sexy::kDrawModeNormal, {4, 1}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modeBefore);
        Graphics g;
        // Unlike the vertex colour in all four channels, so that any tint from the context would
        // show in the logged modulation colour.
        g.SetColor(Color(10, 20, 30, 40));
        g.SetColorizeImages(c.colorize);
        g.SetDrawMode(c.modeBefore);
        mDevice.SetGraphics(&g);
        mDevice.SetTexture(0, texture);
        mDevice.SetBlend(c.blend.first, c.blend.second);
        EXPECT_EQ(mDevice.RenderQuads(buffer, 0, 2, 0), 0);

        fakes::FakeGraphic* picture = Fake(texture->GetImage());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->log.last("setBlendMode"), "setBlendMode(" + std::to_string(c.pictureMode) + ")");
        // The context's colour does not tint the particles: each triangle has its vertex colour.
        EXPECT_EQ(picture->log.last("setModulationColor"), "setModulationColor(1,0.25098,0.12549,0.501961)");
        // The mode is not put back to modeBefore: rendering leaves it at normal. The colour and
        // the colorize flag do keep the caller's values, so code that draws next has to set the
        // mode again if it needs another one.
        EXPECT_EQ(g.GetDrawMode(), Sexy::kDrawModeNormal);
        EXPECT_EQ(g.GetColor(), Color(10, 20, 30, 40));
        EXPECT_EQ(g.GetColorizeImages(), c.colorize);
    }
}

TEST_F(ParticleDeviceTest, OnlyQuadsInsideTheBufferAreDrawn)
{
    IVertexBuffer* buffer = MakeQuads(8);
    Graphics g;
    CTexture_RurAze* texture = DrawWithWhiteTexture(g);

    struct Case {
        int32_t first, count, result;
        std::vector<int> triangles;
    };
    // A range that starts inside the buffer but runs past its end is cut and reported with 1: {6,
    // 5} draws quads 6 and 7, which is 4 triangles. A negative start is refused whole, so {-1, 2}
    // does not draw quad 0. In the last row 1 + 2147483647 does not fit in 32 bits, yet the 7
    // quads from quad 1 on must still be drawn, 14 triangles.
    const Case cases[] = {{0, 8, 0, {16}}, {6, 5, 1, {4}}, {8, 1, 1, {}},          {-1, 2, 1, {}},
                          {0, -1, 1, {}},  {7, 1, 0, {2}}, {2147483647, 1, 1, {}}, {1, 2147483647, 1, {14}}};
    for (const Case& c : cases) {
        if (Batch()) Batch()->log.clear();
        EXPECT_EQ(mDevice.RenderQuads(buffer, c.first, c.count, 0), c.result) << c.first << " + " << c.count;
        std::vector<int> sizes = Batch() ? BatchSizes(*Batch()) : std::vector<int>();
        EXPECT_EQ(sizes, c.triangles) << c.first << " + " << c.count;
    }

    // Vertices shorter than the library's layout, negative counts and buffers past 2 GB are refused.
    IVertexBuffer* refused = nullptr;
    // One byte less than the 28 of a vertex is refused.
    EXPECT_EQ(mDevice.CreateVertexBuffer(&refused, 4, 27, 0, 0), 1);
    EXPECT_EQ(mDevice.CreateVertexBuffer(&refused, -4, 28, 0, 0), 1);
    // 2^27 vertices of 28 bytes are 3758096384 bytes, more than the 2147483647 a signed 32-bit
    // size can hold.
    EXPECT_EQ(mDevice.CreateVertexBuffer(&refused, 1 << 27, 28, 0, 0), 1);
    EXPECT_EQ(refused, nullptr);

    // The fill interface copies only inside the buffer; a null buffer draws nothing and succeeds.
    IVertexBuffer2* filled = nullptr;
    ASSERT_EQ(mDevice.CreateVertexBuffer2(&filled, 8, 28, 0, 0), 0);
    std::unique_ptr<IVertexBuffer2> owner(filled);
    // Four bytes longer than the buffer's 224, so the source is never what limits the copies
    // below.
    std::vector<uint8_t> bytes(8 * 28 + 4, 0xAB);
    EXPECT_EQ(filled->Fill(bytes.data(), 0, 8 * 28, 0), 0);
    // Offset 4 plus 224 bytes ends at 228, past the end, and the fill is refused.
    EXPECT_EQ(filled->Fill(bytes.data(), 4, 8 * 28, 0), 1);
    // This range would end at byte 4, inside the buffer, so the negative offset has to be caught
    // on its own.
    EXPECT_EQ(filled->Fill(bytes.data(), -4, 8, 0), 1);
    EXPECT_EQ(mDevice.RenderQuads2(nullptr, 0, 1, 0), 0);

    // Without a context or a texture nothing is drawn.
    if (Batch()) Batch()->log.clear();
    // The texture and the context are taken away one at a time, so each missing piece is shown to
    // be enough to stop the drawing. The result is still 0, since this is not an error.
    mDevice.SetTexture(0, nullptr);
    EXPECT_EQ(mDevice.RenderQuads(buffer, 0, 1, 0), 0);
    mDevice.SetTexture(0, texture);
    mDevice.SetGraphics(nullptr);
    EXPECT_EQ(mDevice.RenderQuads(buffer, 0, 1, 0), 0);
    EXPECT_TRUE(!Batch() || BatchSizes(*Batch()).empty());
}

TEST_F(ParticleDeviceTest, AVertexBufferTakesItsStorageOnlyWhenFirstWrittenOrDrawn)
{
    // Storage can come into being in two ways, by a draw of the untouched buffer or by GetData,
    // and both are tried on a new buffer.
    for (const bool drawn : {false, true}) {
        IVertexBuffer* made = nullptr;
        ASSERT_EQ(mDevice.CreateVertexBuffer(&made, 8, 28, 0, 0), 0);
        std::unique_ptr<IVertexBuffer> owner(made);
        const auto* buffer = static_cast<const PyroParticles::CVertexBuffer_RurAze*>(made);
        EXPECT_FALSE(buffer->HasStorage()) << "a new buffer holds no vertices yet";
        if (drawn) {
            Graphics g;
            DrawWithWhiteTexture(g);
            EXPECT_EQ(mDevice.RenderQuads(made, 0, 2, 0), 0);
            // The device holds a pointer to the local context, which ends with this block.
            mDevice.SetGraphics(nullptr);
        } else {
            // The last of the 224 bytes, which shows that the whole buffer is there after one
            // GetData call.
            static_cast<uint8_t*>(made->GetData())[8 * 28 - 1] = 7;
        }
        ASSERT_TRUE(buffer->HasStorage());
        EXPECT_EQ(buffer->GetBytes()[0], 0);
        EXPECT_EQ(buffer->GetBytes()[8 * 28 - 1], drawn ? 0 : 7) << "the whole buffer, zeroed, then written";
    }
}

TEST_F(ParticleDeviceTest, TexturesShareImagesByTheirWholeContent)
{
    // 32 x 32 pixels: the hash samples about 32 of their 4096 bytes, and byte 50 is not among them.
    std::vector<uint32_t> disc = Solid(32 * 32, 0xFFFFFFFFu);
    std::vector<uint32_t> sameSample = disc;
    // Byte 50 lies in pixel 12 (50 / 4), so the two pictures differ in one channel of one pixel.
    reinterpret_cast<uint8_t*>(sameSample.data())[50] = 0x12;
    // The collision has to be real: if the keys differed, the separate images expected below would
    // prove nothing about comparing the full content.
    ASSERT_EQ(ParticleTextureTable::MakeKey(disc.data(), 32, 32),
              ParticleTextureTable::MakeKey(sameSample.data(), 32, 32));
    std::vector<uint32_t> other = Solid(32 * 32, 0xFF00FF00u);

    CTexture_RurAze* first = MakeTexture(disc, 32, 32);
    CTexture_RurAze* again = MakeTexture(disc, 32, 32);
    CTexture_RurAze* collision = MakeTexture(sameSample, 32, 32);
    CTexture_RurAze* different = MakeTexture(other, 32, 32);
    // 64 * 16 is 1024 pixels, as many as 32 * 32 and all white like the disc, so the size alone
    // tells the two apart.
    CTexture_RurAze* wide = MakeTexture(Solid(64 * 16, 0xFFFFFFFFu), 64, 16);
    EXPECT_EQ(first->GetImage(), again->GetImage());
    EXPECT_NE(first->GetImage(), collision->GetImage());
    EXPECT_NE(first->GetImage(), different->GetImage());
    EXPECT_NE(first->GetImage(), wide->GetImage());
    // Five textures, four images: the first two share one.
    EXPECT_EQ(ParticleTextureTable::GetImageCount(), 4);
    EXPECT_EQ(first->GetDevice(), &mDevice);

    // Each image holds its own pixels, ready to upload and purge at its first draw.
    SexyImage* image = collision->GetImage();
    EXPECT_EQ(image->GetWidth(), 32);
    EXPECT_EQ(image->GetHeight(), 32);
    ASSERT_TRUE(image->HasPixels());
    // The changed byte shows that the colliding texture got its own pixels and not those of the
    // first disc.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(image->GetPixels())[50], 0x12);
    ASSERT_NE(Fake(image), nullptr);
    // Creating a texture uploads nothing; the picture is made at the first draw.
    EXPECT_EQ(Fake(image)->log.count("makePictureFromArray"), 0);

    // Deleting textures leaves the table as it is; clearing it deletes its images.
    mTextures.clear();
    EXPECT_EQ(ParticleTextureTable::GetImageCount(), 4);
    // From here on the image pointer taken above is no longer valid.
    ParticleTextureTable::Clear();
    EXPECT_EQ(ParticleTextureTable::GetImageCount(), 0);

    // Bitmaps without pixels or of no size make no texture.
    CBitmap empty(nullptr, 4, 4, 0);
    CBitmap flat(disc.data(), 0, 4, 0);
    ITexture* texture = nullptr;
    // Three refusals: a null pixel pointer with a valid size, a width of 0 with valid pixels, and
    // no bitmap at all. Each returns 1 and leaves the output null.
    EXPECT_EQ(mDevice.CreateTexture(&texture, &empty, 0), 1);
    EXPECT_EQ(mDevice.CreateTexture(&texture, &flat, 0), 1);
    EXPECT_EQ(mDevice.CreateTexture(&texture, nullptr, 0), 1);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(ParticleDeviceTest, TexturesMadeOnALoadingThreadUploadAtTheirFirstDraw)
{
    std::vector<uint32_t> pixels = Solid(8 * 8, 0xFF336699u);
    CBitmap bitmap(pixels.data(), 8, 8, 0);
    ITexture* made = nullptr;
    std::thread loader([&] { mDevice.CreateTexture(&made, &bitmap, 0); });
    // The join comes before made is read, so the two threads do not touch it at the same time.
    loader.join();
    ASSERT_NE(made, nullptr);
    mTextures.emplace_back(made);
    auto* texture = static_cast<CTexture_RurAze*>(made);
    fakes::FakeGraphic* picture = Fake(texture->GetImage());
    ASSERT_NE(picture, nullptr);
    // An empty log means that creating the texture made no call on the picture from the loading
    // thread. The first RenderQuads below does the upload, on the thread that draws.
    EXPECT_TRUE(picture->log.calls.empty());

    Graphics g;
    mDevice.SetGraphics(&g);
    mDevice.SetTexture(0, texture);
    IVertexBuffer* buffer = MakeQuads(1);
    EXPECT_EQ(mDevice.RenderQuads(buffer, 0, 1, 0), 0);
    EXPECT_EQ(picture->log.count("makePictureFromArray"), 1);
    EXPECT_EQ(picture->width, 8.0f);
    EXPECT_EQ(picture->height, 8.0f);
    EXPECT_FALSE(texture->GetImage()->HasPixels());  // purged after the upload
}

TEST_F(ParticleDeviceTest, SampleEffectsDrawAdditiveAndNormalQuadsInBatches)
{
    // Deleted through the library's own destroy function. It is declared before the effects, so it
    // outlives the files and emitters made in the loop.
    std::unique_ptr<PyroParticles::IPyroParticleLibrary, void (*)(PyroParticles::IPyroParticleLibrary*)> library(
        CreateParticleLibrary(PyroParticles::kPyroLibraryVersion), DestroyParticleLibrary);
    ASSERT_NE(library, nullptr);
    library->Init(&mDevice);
    CountingGraphics g;
    mDevice.SetGraphics(&g);

    // A big burst as the library draws it: one fill and one render of every live particle, split here.
    const std::string bigBurst = "<pyro version=\"1\"><emitter texture=\"spark\" blend=\"add\" burst=\"250\" "
                                 "max_particles=\"300\" duration_ms=\"100\" life_ms=\"1000\"/></pyro>";
    struct Case {
        const char* name;
        std::string text;
        float seconds;
    };
    const Case cases[] = {{"task_end", widgets_test::ReadSampleEffect("task_end"), 0.04f},
                          {"smoke", widgets_test::ReadSampleEffect("smoke"), 3.0f},
                          {"building_install_01", widgets_test::ReadSampleEffect("building_install_01"), 0.2f},
                          {"big_burst", bigBurst, 0.04f}};
    bool sawAdditive = false, sawNormal = false, sawSplit = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.empty());
        widgets_test::BytesFile io(c.text);
        std::unique_ptr<PyroParticles::IPyroFile> file(library->LoadPyroFile(&io, c.name));
        file->Prepare();
        std::vector<std::unique_ptr<PyroParticles::IPyroEmitter>> emitters;
        for (int32_t i = 0; i < file->GetNumEmitters(); ++i)
            emitters.emplace_back(file->CreateEmitter(file->GetFileEmitter(i)->GetHandle()));
        float time = 0.0f;
        // Steps of 0.04 seconds: 0.04f gives a single step, while smoke runs for 3 seconds before
        // it is drawn.
        for (; time < c.seconds; time += 0.04f) {
            for (auto& emitter : emitters) {
                emitter->Advance(time, 0.04f);
                emitter->Move(time, 0.04f, 512.0f, 384.0f, 0.0f, true);
            }
        }
        for (int32_t i = 0; i < file->GetNumEmitters(); ++i) {
            const int32_t live =
                static_cast<PyroParticles::ParticleEmitter*>(emitters[size_t(i)].get())->GetParticleCount();
            // With no live particle the expected list would be empty and the comparison would pass
            // without any drawing.
            ASSERT_GT(live, 0) << "emitter " << i;
            std::vector<int> expected;
            // For 250 particles, left runs 250, 150, 50 and adds 200, 200 and 100.
            for (int32_t left = live; left > 0; left -= 100) expected.push_back(2 * std::min(left, 100));
            g.mCounts.clear();
            // Set to a mode no effect uses, so the normal mode found after Render was put there by
            // the device.
            g.SetDrawMode(Sexy::kDrawModeMultiply);
            emitters[size_t(i)]->Render();
            EXPECT_EQ(g.mCounts, expected) << "emitter " << i;
            EXPECT_EQ(g.GetDrawMode(), Sexy::kDrawModeNormal);

            // The device still has the blend and texture that the emitter set for this draw, so
            // they tell which picture mode to expect.
            const bool additive = mDevice.GetDrawMode() == Sexy::kDrawModeAdditive;
            fakes::FakeGraphic* picture = Fake(mDevice.GetTexture()->GetImage());
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->log.last("setBlendMode"), additive ? "setBlendMode(0)" : "setBlendMode(1)");
            sawAdditive |= additive;
            sawNormal |= !additive;
            sawSplit |= expected.size() > 1;
        }
        // The emitters go first, then their file is released, and both are gone before the library
        // is shut down with Done.
        emitters.clear();
        file->Release();
    }
    // These guard the coverage: if the samples changed and no longer had both blends and a split
    // batch, the loop alone could still pass.
    EXPECT_TRUE(sawAdditive);
    EXPECT_TRUE(sawNormal);
    EXPECT_TRUE(sawSplit);
    library->Done();
}
