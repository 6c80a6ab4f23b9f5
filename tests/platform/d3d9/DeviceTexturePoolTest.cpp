// Released texture storage kept for the next texture of the same shape: taken only by that shape, a kept
// render target comes back cleared and a kept picture's unwritten level draws as zeros, never as what the
// storage's last texture held; the pool stays within its bytes and gives back what waits too long. Storage
// asked for ahead is made on another context (started ahead of a level's open, or at its first request, never
// with the device) and serves a texture of its shape drawn on the device's. A new picture holds zeros beside
// what was written into it, whatever its storage held.

#include "D3D9DeviceFixture.h"
#include "platform/d3d9/D3D9TexturePool.h"
#include "platform/window/GlApi.h"

namespace {

using TexturePool = D3D9DeviceFixture;

constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kBlue = 0xFF0000FFu;

IDirect3DTexture9* MakePicture(IDirect3DDevice9* device, UINT width, UINT height, D3DCOLOR fill)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            static_cast<D3DCOLOR*>(locked.pBits)[y * static_cast<UINT>(locked.Pitch) / 4 + x] = fill;
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

TEST_F(TexturePool, AReleasedPictureServesTheNextOfItsShapeAndItsOldTexelsNeverShow)
{
    IDirect3DTexture9* first = MakePicture(device, 8, 8, kRed);
    const GLuint storage = first->glName();
    first->Release();
    EXPECT_EQ(device->texturePool().size(), 1u);
    EXPECT_EQ(device->texturePool().bytes(), 8u * 8u * 4u);

    // Another shape makes storage of its own; the same shape takes the kept one.
    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other, nullptr), D3D_OK);
    EXPECT_NE(other->glName(), storage);
    IDirect3DTexture9* second = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &second, nullptr), D3D_OK);
    EXPECT_EQ(second->glName(), storage);
    EXPECT_EQ(device->texturePool().size(), 0u);

    // Drawn before anything was written into it, it shows zeros (transparent black), as a new texture does.
    set2DStates();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    device->SetTexture(0, second);
    drawQuad(0, 0, 8, 8, 0xFFFFFFFFu);
    device->SetTexture(0, nullptr);
    const std::vector<D3DCOLOR> pixels = readBackBuffer();
    EXPECT_EQ(pixels[4 * kSize + 4] & 0x00FFFFFFu, 0u);
    EXPECT_EQ(pixels[4 * kSize + 20], kBlue);
    // A lock of the level reads zeros too.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(second->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const D3DCOLOR*>(locked.pBits)[0], 0u);
    second->UnlockRect(0);
    second->Release();
    other->Release();
}

TEST_F(TexturePool, AKeptRenderTargetComesBackCleared)
{
    IDirect3DTexture9* first = nullptr;
    IDirect3DSurface9* surface = makeRenderTarget(16, &first);
    ASSERT_NE(surface, nullptr);
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &back);
    device->SetRenderTarget(0, surface);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    device->SetRenderTarget(0, back);
    const GLuint storage = first->glName();
    surface->Release();
    first->Release();
    EXPECT_EQ(device->liveDefaultPoolResources(), 0);

    IDirect3DTexture9* second = nullptr;
    IDirect3DSurface9* again = makeRenderTarget(16, &second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(second->glName(), storage);
    EXPECT_EQ(readTarget(again), std::vector<D3DCOLOR>(16 * 16, 0u));
    again->Release();
    second->Release();
    back->Release();
}

TEST_F(TexturePool, ThePoolKeepsWithinItsBytesAndGivesBackWhatWaitsTooLong)
{
    const plat::GlApi& gl = plat::gl();
    const auto storage = [&gl] {
        D3D9TexturePool::Storage made;
        gl.GenTextures(1, &made.texture);
        return made;
    };
    const auto shape = [](UINT width) { return D3D9TexturePool::Shape{width, 4, 1, D3DFMT_A8R8G8B8, false}; };
    D3D9TexturePool pool(1000, 3);
    const D3D9TexturePool::Storage a = storage();
    const D3D9TexturePool::Storage b = storage();
    EXPECT_FALSE(pool.keep(shape(1), a, 600));
    EXPECT_FALSE(pool.keep(shape(2), b, 300));
    // Room for a third: the oldest goes.
    EXPECT_TRUE(pool.keep(shape(3), storage(), 300));
    EXPECT_EQ(pool.bytes(), 600u);
    EXPECT_EQ(pool.take(shape(1)).texture, 0u);
    // Larger than the whole pool: given back at once.
    EXPECT_TRUE(pool.keep(shape(4), storage(), 1001));
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(pool.take(shape(2)).texture, b.texture);
    pool.keep(shape(2), b, 300);

    // Three presents after it was kept, storage goes; the younger stays.
    EXPECT_FALSE(pool.presented());
    pool.keep(shape(5), storage(), 100);
    EXPECT_FALSE(pool.presented());
    EXPECT_TRUE(pool.presented());
    EXPECT_EQ(pool.size(), 1u);
    D3D9TexturePool::Storage young = pool.take(shape(5));
    EXPECT_NE(young.texture, 0u);
    gl.DeleteTextures(1, &young.texture);
    pool.clear();
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.bytes(), 0u);
}

TEST_F(TexturePool, StorageAskedForAheadIsMadeElsewhereAndServesItsShapeWrittenOrNot)
{
    // Storage that is not pooled is not made: system memory, block-compressed, a default-pool picture.
    device->prepareTextureStorage(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    device->prepareTextureStorage(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    device->prepareTextureStorage(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    EXPECT_EQ(device->preparingTextureStorage(), 0u);
    // Two pictures of one shape, whose level count 0 means the whole chain, as CreateTexture counts it.
    device->prepareTextureStorage(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    device->prepareTextureStorage(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    EXPECT_EQ(device->preparingTextureStorage(), 2u);
    // A texture of another shape hands the requests over; they are made while this thread waits.
    IDirect3DTexture9* other = MakePicture(device, 8, 8, kBlue);
    device->waitPreparingTextureStorage();
    ASSERT_EQ(device->preparingTextureStorage(), 0u);
    // What was made joins the pool once the device's thread takes it in.
    device->servePreparedStorage();
    other->Release();
    EXPECT_EQ(device->texturePool().size(), 3u);
    EXPECT_EQ(device->texturePool().bytes(), 8u * 8u * 4u + 2u * 1364u);

    // One is written and drawn, the other drawn unwritten: red, and zeros.
    IDirect3DTexture9* written = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &written, nullptr), D3D_OK);
    IDirect3DTexture9* unwritten = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &unwritten, nullptr), D3D_OK);
    EXPECT_EQ(device->texturePool().size(), 1u);
    for (UINT level = 0; level < written->GetLevelCount(); ++level) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(written->LockRect(level, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        const UINT side = 16u >> level;
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side; ++x)
                static_cast<D3DCOLOR*>(locked.pBits)[y * static_cast<UINT>(locked.Pitch) / 4 + x] = kRed;
        ASSERT_EQ(written->UnlockRect(level), D3D_OK);
    }
    set2DStates();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    device->SetTexture(0, written);
    drawQuad(0, 0, 16, 16, 0xFFFFFFFFu);
    device->SetTexture(0, unwritten);
    drawQuad(16, 0, 32, 16, 0xFFFFFFFFu);
    device->SetTexture(0, nullptr);
    const std::vector<D3DCOLOR> pixels = readBackBuffer();
    EXPECT_EQ(pixels[4 * kSize + 4], kRed);
    EXPECT_EQ(pixels[4 * kSize + 20] & 0x00FFFFFFu, 0u);
    EXPECT_EQ(pixels[4 * kSize + 40], kBlue);
    written->Release();
    unwritten->Release();
}

TEST_F(TexturePool, StorageAskedForAheadComesFromThePoolWhenItKeepsTheShape)
{
    // Two released pictures of one shape are kept; storage is asked ahead for three of that shape.
    IDirect3DTexture9* first = MakePicture(device, 16, 16, kRed);
    IDirect3DTexture9* second = MakePicture(device, 16, 16, kRed);
    first->Release();
    second->Release();
    for (int i = 0; i < 3; ++i) device->prepareTextureStorage(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    device->servePreparedStorage();
    device->waitPreparingTextureStorage();
    ASSERT_EQ(device->preparingTextureStorage(), 0u);
    device->servePreparedStorage();
    // The kept two serve two of them; only the third is made: the shape is not held twice over.
    EXPECT_EQ(device->texturePool().size(), 3u);
    EXPECT_EQ(device->texturePool().bytes(), 3u * 16u * 16u * 4u);

    IDirect3DTexture9* again = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &again, nullptr), D3D_OK);
    EXPECT_EQ(device->texturePool().size(), 2u);
    // The open is over: what was set aside or made for it and not taken is given back.
    device->dropPreparedTextureStorage();
    EXPECT_EQ(device->texturePool().size(), 0u);
    EXPECT_EQ(device->texturePool().bytes(), 0u);
    again->Release();
    // A released texture is kept again as before.
    EXPECT_EQ(device->texturePool().size(), 1u);
}

TEST_F(TexturePool, ATextureDoesNotWaitForItsStorageWhileAnotherThreadMakesIt)
{
    // The storage thread holds the shape's storage in hand, unmade, as a busy machine can keep it.
    D3D9TestHooks::closeStorageGate();
    device->prepareTextureStorage(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    device->servePreparedStorage();
    while (!D3D9TestHooks::storageAtGate()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The texture wanted now makes its own storage rather than wait.
    IDirect3DTexture9* now = MakePicture(device, 16, 16, kRed);
    EXPECT_TRUE(D3D9TestHooks::storageAtGate());
    // Made later, that storage serves the next texture of its shape.
    D3D9TestHooks::openStorageGate();
    while (device->preparingTextureStorage() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    device->servePreparedStorage();
    EXPECT_EQ(device->texturePool().size(), 1u);
    IDirect3DTexture9* next = MakePicture(device, 16, 16, kBlue);
    EXPECT_EQ(device->texturePool().size(), 0u);
    next->Release();
    now->Release();
}

TEST_F(TexturePool, TheStorageThreadStartsWhenAskedToOrAtTheFirstRequestNotWithTheDevice)
{
    // A device that no level's open is coming to makes no second context (the main menu's memory).
    EXPECT_FALSE(device->storageThreadRuns());
    MakePicture(device, 8, 8, kRed)->Release();
    EXPECT_FALSE(device->storageThreadRuns());
    // Started ahead of an open (the level choice opens), once.
    device->startStorageThread();
    EXPECT_TRUE(device->storageThreadRuns());
    device->startStorageThread();
    EXPECT_TRUE(device->storageThreadRuns());

    // Without that, the open's first request starts it, and its storage is made there.
    device->Release();
    device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &params, &device),
              D3D_OK);
    EXPECT_FALSE(device->storageThreadRuns());
    device->prepareTextureStorage(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    device->servePreparedStorage();
    EXPECT_TRUE(device->storageThreadRuns());
    device->waitPreparingTextureStorage();
    device->servePreparedStorage();
    EXPECT_EQ(device->texturePool().size(), 1u);
}

TEST_F(TexturePool, APictureWrittenInRectanglesHoldsZerosBesideThemWhateverItsStorageHeld)
{
    // New storage holds what the driver left there (old memory, on some drivers: the hook stands in for one),
    // kept storage what its last texture held. Whichever way the storage came, and whether the driver clears
    // textures itself or zeros are uploaded, the texels no rectangle wrote read and draw as zeros.
    enum class From { New, MadeAhead, Kept };
    struct Case {
        const char* name;
        From from;
        bool driverClear;
        bool drawn;  // read by drawing the texture, otherwise by locking it
    };
    const Case cases[] = {
        {"new storage, the driver's clear, locked", From::New, true, false},
        {"new storage, zeros uploaded, drawn", From::New, false, true},
        {"storage made ahead, the driver's clear, drawn", From::MadeAhead, true, true},
        {"storage made ahead, zeros uploaded, locked", From::MadeAhead, false, false},
        {"kept storage, the driver's clear, drawn", From::Kept, true, true},
        {"kept storage, zeros uploaded, locked", From::Kept, false, false},
    };
    // A picture of 6 x 5 in two bands, and its last column repeated beside it, as pictures are uploaded.
    const D3DRECT written[] = {{0, 0, 6, 3}, {0, 3, 6, 5}, {6, 0, 7, 5}};
    constexpr D3DCOLOR kGreen = 0xFF00FF00u;
    constexpr UINT kSide = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->Release();
        device = nullptr;
        D3D9TestHooks::settings().driverTextureClear = c.driverClear;
        D3D9TestHooks::settings().oldMemoryInNewStorage = true;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &params, &device),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        if (c.from == From::Kept) MakePicture(device, kSide, kSide, kRed)->Release();
        if (c.from == From::MadeAhead) {
            device->prepareTextureStorage(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
            device->servePreparedStorage();
            while (device->preparingTextureStorage() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            device->servePreparedStorage();
        }
        EXPECT_EQ(device->texturePool().size(), c.from == From::New ? 0u : 1u);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        EXPECT_EQ(device->texturePool().size(), 0u);
        for (const D3DRECT& rect : written) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(0, &locked, &rect, D3DLOCK_DISCARD), D3D_OK);
            for (int32_t y = 0; y < rect.y2 - rect.y1; ++y)
                for (int32_t x = 0; x < rect.x2 - rect.x1; ++x)
                    static_cast<D3DCOLOR*>(locked.pBits)[y * locked.Pitch / 4 + x] = kGreen;
            ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        }
        std::vector<D3DCOLOR> texels(kSide * kSide);
        if (c.drawn) {
            set2DStates();
            device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
            device->SetTexture(0, texture);
            drawQuad(0, 0, kSide, kSide, 0xFFFFFFFFu);
            device->SetTexture(0, nullptr);
            const std::vector<D3DCOLOR> pixels = readBackBuffer();
            for (UINT y = 0; y < kSide; ++y)
                for (UINT x = 0; x < kSide; ++x) texels[y * kSide + x] = pixels[y * kSize + x] & 0x00FFFFFFu;
        } else {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            for (UINT y = 0; y < kSide; ++y)
                for (UINT x = 0; x < kSide; ++x)
                    texels[y * kSide + x] = static_cast<const D3DCOLOR*>(locked.pBits)[y * locked.Pitch / 4 + x];
            texture->UnlockRect(0);
        }
        int wrong = 0;
        for (UINT y = 0; y < kSide; ++y) {
            for (UINT x = 0; x < kSide; ++x) {
                bool inside = false;
                for (const D3DRECT& r : written)
                    inside =
                        inside || (int32_t(x) >= r.x1 && int32_t(x) < r.x2 && int32_t(y) >= r.y1 && int32_t(y) < r.y2);
                const D3DCOLOR expected = inside ? (c.drawn ? kGreen & 0x00FFFFFFu : kGreen) : 0u;
                if (texels[y * kSide + x] != expected && wrong++ < 3)
                    ADD_FAILURE() << "texel " << x << ", " << y << ": " << std::hex << texels[y * kSide + x];
            }
        }
        EXPECT_EQ(wrong, 0);
        texture->Release();
    }
}

}  // namespace
