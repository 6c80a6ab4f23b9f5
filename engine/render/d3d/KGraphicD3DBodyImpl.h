/*
 * Creates, fills, binds and draws Direct3D textures through the calls that Shape supplies, with
 * one shared set of device state per shape. After bindPicturesToDevice, picture data passes
 * through uploadPixels, createTextureSlot and preparePixels, while render targets are built by
 * makeTarget. A draw asks deviceCanDraw, binds through a cache that skips states already sent,
 * then divides texel coordinates by the bound texture's size, so the bind must come before the
 * vertices. Around a device reset, releasePicturesForReset drops surfaces and targets, and
 * restoreRenderTargets rebuilds the targets empty. Requests for storage ahead of an upload read a
 * separate copy of the device and its capabilities under a lock.
 */
#pragma once
// The member definitions of KGraphicD3DBody, included only where a device shape instantiates it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>

#include "engine/EngineLog.h"
#include "engine/KCrashHandler.h"
#include "engine/KMiscTools.h"
#include "engine/KSysThread.h"
#include "engine/image/KImage.h"
#include "engine/render/KMatrixBuilders.h"
#include "engine/render/KPixelPreparation.h"
#include "engine/render/KUploadPlan.h"
#include "engine/render/d3d/KGraphicD3DBody.h"
#include "platform/d3d9/D3D9DeviceState.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"

namespace kgraphicd3d {

// Pi divided by 180, for the matrix builders, which take radians: an angle of 90 becomes about
// 1.5708.
constexpr float kDegrees = 0.017453292f;
// These bits describe the members of Vertex and MaskVertex in memory order: position, diffuse
// colour, then one or two texture coordinate pairs. A change to either struct needs the matching
// change here, or the device reads the wrong bytes.
constexpr DWORD kFvfTextured = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142
constexpr DWORD kFvfMasked = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;    // 0x242
// How long a load or make waits for a lost device before it fails.
constexpr int32_t kDeviceWaitLimitMs = 5000;
// The most texel bytes one lock of a picture's upload covers (a larger rectangle goes in bands of rows): the
// lock memory the Direct3D 9 device keeps between locks.
constexpr int32_t kUploadBandBytes = 1 << 20;

// 24 bytes: three floats, a packed colour and two floats. The draws pass sizeof of this struct as
// the stride, so padding or reordering would break the match with kFvfTextured.
struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

// 32 bytes: a Vertex followed by a second coordinate pair, which texture stage 1 samples for the
// mask.
struct MaskVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v, u2, v2;
};

// Indexed by a picture's blend source and destination numbers, so the order is fixed by those
// numbers: 4 is source alpha and 5 is inverse source alpha, the pair that coversWhenOpaque and
// fillScreenRect spell out as 4 and 5.
constexpr D3DBLEND kBlendCodes[11] = {D3DBLEND_ZERO,         D3DBLEND_ONE,          D3DBLEND_DESTCOLOR,
                                      D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,     D3DBLEND_INVSRCALPHA,
                                      D3DBLEND_DESTALPHA,    D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT,
                                      D3DBLEND_SRCCOLOR,     D3DBLEND_INVSRCCOLOR};

// Packs channels given in the range 0 to 1 into alpha, red, green, blue order from the top byte
// down. Fractions are cut off, not rounded: 0.5 gives 127 and 1.0 gives 255.
inline D3DCOLOR argb(float red, float green, float blue, float alpha)
{
    // The mask stops a channel from spilling into its neighbour's byte, but it does not clamp: a
    // value a little above 1.0, such as 1.01, becomes 257 and wraps to 1, so callers keep channels
    // within 0 to 1.
    auto channel = [](float v) { return static_cast<D3DCOLOR>(static_cast<int32_t>(v * 255.0f) & 0xFF); };
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

// Takes the pointer by reference and nulls it, so calling it again on the same variable does
// nothing.
inline void releaseSurface(IDirect3DSurface9*& surface)
{
    if (surface) surface->Release();
    surface = nullptr;
}

}  // namespace kgraphicd3d

// Built on first use, and one per Shape because the function is a template: the Direct3D 8 and
// Direct3D 9 shapes do not see each other's state.
template <class Shape>
typename KGraphicD3DBody<Shape>::Module& KGraphicD3DBody<Shape>::module()
{
    static Module m;
    return m;
}

// Kept apart from module() because threads other than the drawing thread read it; whoever touches
// its fields holds its lock.
template <class Shape>
typename KGraphicD3DBody<Shape>::Preparation& KGraphicD3DBody<Shape>::preparation()
{
    static Preparation p;
    return p;
}

// Forgets what was last sent to the device. The value -1 matches no real filter, address mode or
// blend number, so the next bind sends those states again whatever they are.
template <class Shape>
void KGraphicD3DBody<Shape>::resetCache()
{
    Module& m = module();
    m.boundTexture = nullptr;
    m.boundWidth = m.boundHeight = 1.0f;
    m.filter = m.address = m.sourceBlend = m.destinationBlend = -1;
    // A bool has no value for "unknown", so this flag is made true by sending the matching state
    // below. The same goes for the texture and the world matrix.
    m.blending = false;
    m.worldChanged = false;
    if (!m.device) return;
    m.device->SetTexture(0, nullptr);
    m.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    const D3DMATRIX identity = D3D9DeviceState::identity();
    m.device->SetTransform(D3DTS_WORLD, &identity);
}

// Needs no device check of its own: a non-null boundTexture implies a device, since unbindDevice
// clears both. The size goes back to 1 by 1 so that later divisions by it stay defined.
template <class Shape>
void KGraphicD3DBody<Shape>::unbindStage0()
{
    Module& m = module();
    if (m.boundTexture) {
        m.device->SetTexture(0, nullptr);
        m.boundTexture = nullptr;
        m.boundWidth = m.boundHeight = 1.0f;
    }
}

template <class Shape>
void KGraphicD3DBody<Shape>::setBlending(bool on)
{
    Module& m = module();
    if (m.blending != on) {
        m.device->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? 1 : 0);
        m.blending = on;
    }
}

// Both arguments index kBlendCodes without a range check, so they must lie in 0 to 10. The two
// factors are cached separately, so changing just the destination sends one state.
template <class Shape>
void KGraphicD3DBody<Shape>::sendBlendFactors(int32_t source, int32_t destination)
{
    Module& m = module();
    if (m.sourceBlend != source) {
        m.device->SetRenderState(D3DRS_SRCBLEND, kgraphicd3d::kBlendCodes[source]);
        m.sourceBlend = source;
    }
    if (m.destinationBlend != destination) {
        m.device->SetRenderState(D3DRS_DESTBLEND, kgraphicd3d::kBlendCodes[destination]);
        m.destinationBlend = destination;
    }
}

// Takes 16 floats laid out as a D3DMATRIX. The flag it sets is what makes the next plain draw go
// back to the identity matrix through resetWorldIfChanged; a transform sent directly would leak
// into later draws.
template <class Shape>
void KGraphicD3DBody<Shape>::setWorld(const float* matrix)
{
    module().device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(matrix));
    module().worldChanged = true;
}

// The scene stays as the window left it: target switches inside a flip open no scene.
template <class Shape>
void KGraphicD3DBody<Shape>::endSceneIfOpen()
{
    // Leaves the window's scene flag untouched, so a following beginSceneIfOpen sees the same
    // answer and reopens exactly what was closed here.
    Module& m = module();
    if (m.window->inScene()) m.device->EndScene();
}

template <class Shape>
void KGraphicD3DBody<Shape>::beginSceneIfOpen()
{
    Module& m = module();
    if (m.window->inScene()) m.device->BeginScene();
}

// Pictures and batches are made and deleted on the loader threads as well as the main thread: the
// registry's links change only under this lock, and the main thread's walks hold it too.
template <class Shape>
std::recursive_mutex& KGraphicD3DBody<Shape>::registryLock()
{
    // Recursive because a walk can come back to it on the same thread: restoreRenderTargets holds
    // it while a target is rebuilt, and that rebuild may enter createTargetFlushingOthers, which
    // locks it again.
    static std::recursive_mutex lock;
    return lock;
}

// Links pictures without owning them: the constructor appends, the destructor unlinks, and the
// walks rely on a linked picture being alive.
template <class Shape>
KList<KGraphicD3DBody<Shape>>& KGraphicD3DBody<Shape>::registry()
{
    static KList<KGraphicD3DBody<Shape>> list;
    return list;
}

template <class Shape>
typename Shape::Window* KGraphicD3DBody<Shape>::window()
{
    return module().window;
}
template <class Shape>
typename Shape::Device* KGraphicD3DBody<Shape>::device()
{
    return module().device;
}
template <class Shape>
bool KGraphicD3DBody<Shape>::screenCorrectionEnabled()
{
    return module().correction;
}
template <class Shape>
float KGraphicD3DBody<Shape>::screenCorrectionScale()
{
    return module().correctionScale;
}
template <class Shape>
float KGraphicD3DBody<Shape>::screenCorrectionOffsetX()
{
    return module().correctionX;
}
template <class Shape>
float KGraphicD3DBody<Shape>::screenCorrectionOffsetY()
{
    return module().correctionY;
}

// Called by draws whose vertices are already in screen position. Without it they would be turned
// and moved by the matrix of the last transformed draw.
template <class Shape>
void KGraphicD3DBody<Shape>::resetWorldIfChanged()
{
    Module& m = module();
    if (!m.worldChanged || !m.device) return;
    const D3DMATRIX identity = D3D9DeviceState::identity();
    m.device->SetTransform(D3DTS_WORLD, &identity);
    m.worldChanged = false;
}

// Side effect: a device that does not answer D3D_OK puts the window into its resetting state, and
// from then on this returns false without asking the device, until that flag is cleared.
template <class Shape>
bool KGraphicD3DBody<Shape>::deviceCanDraw()
{
    Module& m = module();
    if (!m.device || !m.window) return false;
    if (m.window->isResetting() || m.device->TestCooperativeLevel() != D3D_OK) {
        m.window->setResetting(true);
        return false;
    }
    return true;
}

template <class Shape>
KGraphicD3DBody<Shape>::KGraphicD3DBody()
{
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().append(this);
    }
}

// The stack of open targets holds plain pointers, so the picture is taken off it as well as out of
// the registry; otherwise finishFrameTargets could call a deleted picture.
template <class Shape>
KGraphicD3DBody<Shape>::~KGraphicD3DBody()
{
    freePicture();
    module().targets.forget(this);
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().unlink(this);
    }
}

template <class Shape>
void KGraphicD3DBody<Shape>::setWrapMode(int32_t mode)
{
    // Other values are ignored and the old mode stays. This range check is what keeps mWrapMode a
    // valid index into the three-entry address tables of bindTexture and drawRegionWithMask.
    if (mode >= 0 && mode <= 2) mWrapMode = mode;
}

// A null path is stored as an empty string, which hasSourcePath reads as "cannot be reloaded from
// a file". Paths are cut to 259 characters, so a longer one would not be found again under its
// stored name.
template <class Shape>
void KGraphicD3DBody<Shape>::rememberSource(const char* path, const char* maskPath)
{
    mSourcePath = std::string(path ? path : "").substr(0, 259);
    mMaskPath = std::string(maskPath ? maskPath : "").substr(0, 259);
}

// Blocks until the device can be used, the limit passes or the device goes away. Returns at once
// when the device is ready, and false when no device or window is bound.
template <class Shape>
bool KGraphicD3DBody<Shape>::waitForDevice(const char* operation)
{
    Module& m = module();
    if (!m.device || !m.window) return false;
    const int32_t start = KMiscTools::getMilliseconds();
    // The flag is tested as well as the device: a device may answer D3D_OK while the window has
    // not yet finished its own resetting state.
    while (m.window->isResetting() || m.device->TestCooperativeLevel() != D3D_OK) {
        if (Shape::kLostLogNamesOperation)
            EngineLog("%sdevice lost, waiting for reset (%s)", Shape::kLog, operation);
        else
            EngineLog("%sdevice lost, waiting for reset", Shape::kLog);
        // A device that never comes back must not hang the game: the operation fails instead.
        if (KMiscTools::getMilliseconds() - start > kgraphicd3d::kDeviceWaitLimitMs) {
            EngineLog("%sdevice did not come back, giving up (%s), ERROR", Shape::kLog, operation);
            return false;
        }
        // The flip hands control to the window inside the loop, so that waiting here does not keep
        // the window from acting on the lost device.
        m.window->flipBackBuffer(true);
        // The window may have unbound the device during the flip, and the loop condition would
        // then call through a null pointer.
        if (!m.device) return false;
        KSysThread::sleep(10);  // a lost device answers at once: no busy loop
    }
    return true;
}

template <class Shape>
bool KGraphicD3DBody<Shape>::readyForUpload(const char* operation)
{
    return waitForDevice(operation);
}

// Leaves the slot in its default state, with no texture, a size of zero and a format that matches
// no real one, so createTextureSlot cannot mistake it for a slot to reuse.
template <class Shape>
void KGraphicD3DBody<Shape>::releaseTexture(int32_t index)
{
    Texture& t = mTextures[index];
    if (t.texture) {
        Module& m = module();
        // The cache compares pointers. If a released texture stayed recorded as bound, a new one
        // created at the same address would look already bound and would not be sent to the
        // device.
        if (m.boundTexture == t.texture) unbindStage0();
        t.texture->Release();
    }
    t = Texture();
}

// Drops the device objects but keeps what a rebuild needs: the source paths, the own copy of the
// pixels, the target's wanted size and the render target flag. The tile count does go to zero, so
// a caller that wants the same tiles saves them first.
template <class Shape>
void KGraphicD3DBody<Shape>::freePicture()
{
    if (mTargetSurface) {
        kgraphicd3d::releaseSurface(mDepthSurface);
        // Set only when a surface really existed, so freeing an ordinary picture does not report
        // lost target contents.
        mContentsLost = true;
        kgraphicd3d::releaseSurface(mTargetSurface);
    }
    for (int32_t i = 0; i < K_MAX_TILES; ++i) releaseTexture(i);
    mTextureCount = 0;
    mTileCount = 0;
    emptyImages();
}

// Asks the window once and keeps the answers, so a format choice needs no window afterwards. With
// a null window every answer is false, which leaves chooseFormat its 16-bit last resorts.
template <class Shape>
typename KGraphicD3DBody<Shape>::Capabilities KGraphicD3DBody<Shape>::Capabilities::of(Window* window)
{
    Capabilities c;
    if (!window) return c;
    c.nonSquare = window->supportsNonSquareTextures();
    for (size_t i = 0; i < std::size(kFormats); ++i) {
        c.texture[i] = window->textureFormatSupported(kFormats[i]);
        c.target[i] = window->renderTargetFormatSupported(kFormats[i]);
    }
    return c;
}

// Answers from the copied table. A format outside kFormats gives false, so a new candidate in
// chooseFormat must be added there too, or it is never picked.
template <class Shape>
bool KGraphicD3DBody<Shape>::Capabilities::supported(D3DFORMAT format, bool renderTarget) const
{
    for (size_t i = 0; i < std::size(kFormats); ++i)
        if (kFormats[i] == format) return renderTarget ? target[i] : texture[i];
    return false;
}

// Takes the capabilities as an argument so that storage requested ahead can use the guarded copy
// while uploads use the module's. Both must reach the same format for the same picture, or the
// texture made ahead does not fit the upload.
template <class Shape>
D3DFORMAT KGraphicD3DBody<Shape>::chooseFormat(const Capabilities& capabilities, bool renderTarget, bool hasAlpha,
                                               bool highQuality) const
{
    auto supported = [&](D3DFORMAT format) { return capabilities.supported(format, renderTarget); };
    // Quality without alpha goes from 24 to 32 to 16 bits per texel, and the final X1R5G5B5 is
    // returned without asking.
    if (highQuality && !hasAlpha) {
        if (supported(D3DFMT_R8G8B8)) return D3DFMT_R8G8B8;
        if (supported(D3DFMT_X8R8G8B8)) return D3DFMT_X8R8G8B8;
        if (supported(D3DFMT_R5G6B5)) return D3DFMT_R5G6B5;
        return D3DFMT_X1R5G5B5;
    }
    if (hasAlpha) {
        if (highQuality && supported(D3DFMT_A8R8G8B8)) return D3DFMT_A8R8G8B8;
        // One-bit alpha is used only if the picture allows it through mOneBitAlpha; otherwise four
        // bits of alpha are kept at the cost of colour depth. For example, a high-quality alpha
        // picture on a device without A8R8G8B8 and with mOneBitAlpha off gets A4R4G4B4.
        if (supported(D3DFMT_A1R5G5B5) && mOneBitAlpha) return D3DFMT_A1R5G5B5;
        return D3DFMT_A4R4G4B4;
    }
    if (supported(D3DFMT_R5G6B5)) return D3DFMT_R5G6B5;
    return D3DFMT_X1R5G5B5;
}

// Frees file-backed pictures one at a time, trying the target again after each, and stops as soon
// as the answer is anything but out of video memory. Pictures without a source path are left
// alone, because their pixels could not be read back from a file.
template <class Shape>
HRESULT KGraphicD3DBody<Shape>::createTargetFlushingOthers(int32_t width, int32_t height, D3DFORMAT format,
                                                           IDirect3DTexture9** texture)
{
    Device* device = module().device;
    EngineLog("%sout of VRAM for render target, size %dx%d, pixel format %d, flushing", Shape::kLog, width, height,
              format);
    // The starting value stands if there is nothing to flush: the loop then makes no attempt and
    // the function reports failure.
    HRESULT hr = D3DERR_OUTOFVIDEOMEMORY;
    int flushed = 0;
    std::lock_guard<std::recursive_mutex> registryHold0(registryLock());
    for (KGraphicD3DBody<Shape>* p = registry().head; p; p = KList<KGraphicD3DBody<Shape>>::after(p)) {
        if (p->mIsRenderTarget || !p->hasSourcePath()) continue;
        p->freePicture();
        ++flushed;
        hr = Shape::createTexture(device, static_cast<UINT>(width), static_cast<UINT>(height), 1, D3DUSAGE_RENDERTARGET,
                                  format, D3DPOOL_DEFAULT, texture);
        if (hr != D3DERR_OUTOFVIDEOMEMORY) break;
    }
    // The flushed pictures come back from their files (they now have to share the smaller room).
    int restored = 0;
    std::lock_guard<std::recursive_mutex> registryHold1(registryLock());
    // Applies the same test in the same registry order as the flush, with the lock held
    // throughout, so the first "flushed" matches are the pictures that were freed. With three
    // freed, it stops after the third match.
    for (KGraphicD3DBody<Shape>* p = registry().head; p && restored < flushed;
         p = KList<KGraphicD3DBody<Shape>>::after(p)) {
        if (p->mIsRenderTarget || !p->hasSourcePath()) continue;
        p->restorePicture();
        ++restored;
    }
    if (FAILED(hr)) {
        EngineLog("%sCreateSurface (render target) returned 0x%X after flushing managed textures, size %dx%d, "
                  "pixel format %d, ERROR",
                  Shape::kLog, static_cast<unsigned>(hr), width, height, format);
        return hr;
    }
    EngineLog("%srender target created after flushing %d texture%s", Shape::kLog, flushed, flushed > 1 ? "s" : "");
    return hr;
}

// Makes sure slot index holds a texture of this size, format and level count. An explicitFormat of
// 0 means that chooseFormat decides. On failure the slot is left empty, since the old texture is
// released before the new one is made.
template <class Shape>
bool KGraphicD3DBody<Shape>::createTextureSlot(int32_t index, int32_t width, int32_t height, bool renderTarget,
                                               int32_t levels, D3DFORMAT explicitFormat)
{
    Device* device = module().device;
    if (!device) return false;
    const D3DFORMAT format = explicitFormat != 0 ? explicitFormat : chooseFormat(renderTarget);
    Texture& slot = mTextures[index];
    // A matching managed texture is kept and written over, which is the usual path of a refresh.
    // Targets are always made anew, as their memory is in the default pool and belongs to the
    // current device state.
    if (!renderTarget && slot.texture && slot.format == format && slot.width == static_cast<float>(width) &&
        slot.height == static_cast<float>(height) && slot.texture->GetLevelCount() == static_cast<DWORD>(levels)) {
        return true;
    }
    releaseTexture(index);
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = Shape::createTexture(device, static_cast<UINT>(width), static_cast<UINT>(height),
                                      static_cast<UINT>(levels), renderTarget ? D3DUSAGE_RENDERTARGET : 0, format,
                                      renderTarget ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &texture);
    if (FAILED(hr) && !renderTarget) {
        // The Direct3D 8 shape fails the upload without a word; nothing uses the empty slot.
        if (!Shape::kReportsTextureFailure) return false;
        if (hr == E_OUTOFMEMORY) {
            KMiscTools::messageBox("Out of memory error", "Not enough memory to complete operation");
            engineFatalError("KGraphicD3DBody<Shape>", __LINE__);
        }
        EngineLog("%sCreateTexture returned 0x%08X, size %dx%d, pixel format %d, ERROR", Shape::kLog,
                  static_cast<unsigned>(hr), width, height, format);
        return false;
    }
    // Only running out of video memory is worth a flush; any other error would come back however
    // many pictures were freed.
    if (FAILED(hr) && hr != D3DERR_OUTOFVIDEOMEMORY) {
        EngineLog("%sCreateSurface returned 0x%08X for a render target, size %dx%d, pixel format %d, ERROR",
                  Shape::kLog, static_cast<unsigned>(hr), width, height, format);
        return false;
    }
    if (FAILED(hr)) {
        hr = createTargetFlushingOthers(width, height, format, &texture);
        if (FAILED(hr)) return false;
    }
    slot.texture = texture;
    slot.format = format;
    slot.width = static_cast<float>(width);
    slot.height = static_cast<float>(height);
    // Guards against a success code that came without a texture.
    return slot.texture != nullptr;
}

// Writes the picture rectangle x1, y1 to x2, y2 into one texture level, with its top left corner
// at texel u, v. Returns true for an empty rectangle, and false when the texture is missing,
// cannot be locked or has a format it cannot write.
template <class Shape>
bool KGraphicD3DBody<Shape>::preparePixels(const uint32_t* pixels, const uint32_t* mask, int32_t width, int32_t height,
                                           IDirect3DTexture9* texture, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                           int32_t u, int32_t v, int32_t level)
{
    const char* name = mask ? "preparePixelsWithMask" : "preparePixels";
    if (!texture) {
        // The texture could not be made: its rectangles are skipped, the picture stays usable.
        EngineLog("%s::preparePixels w=%d, h=%d, %d, %d, %d, %d, %d, %d, nLevel:%d", Shape::kPictureName, width, height,
                  x1, y1, x2, y2, u, v, level);
        return false;
    }
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture->GetLevelDesc(static_cast<UINT>(level), &desc);
    if (FAILED(hr)) {
        EngineLog("%sGetLevelDesc returned 0x%X for %s, ERROR", Shape::kLog, static_cast<unsigned>(hr), name);
        return false;
    }
    // Rectangles from a caller's tile list are kept inside the picture and the texture.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    // The far edges stop at the picture's side and at the texture's. With x1 = 200, x2 = 300,
    // width = 300, a texture 128 wide and u = 64, the limit is 200 + 128 - 64 = 264, so 64 texels
    // go to columns 64 up to 128.
    x2 = std::min({x2, width, x1 + static_cast<int32_t>(desc.Width) - u});
    y2 = std::min({y2, height, y1 + static_cast<int32_t>(desc.Height) - v});
    const int32_t format = desc.Format;
    const bool compressed =
        Shape::kCompressedTextures && (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5);
    if (!compressed && KPixelPreparation::isSupportedFormat(format, mask != nullptr)) {
        // Nothing is left after the clamping, which counts as done. The test also keeps rowBytes
        // above zero for the division that follows.
        if (x2 <= x1 || y2 <= y1) return true;
        KPixelSource source;
        source.pixels = pixels;
        source.mask = mask;
        source.width = width;
        source.height = height;
        source.colorKey = mColorKey;
        source.key = mColorKeyValue;
        // The rectangle's own texels are locked and written, in bands of rows of at most kUploadBandBytes: the
        // rest of the level keeps what it holds (a new level's zeros), and a large picture goes through lock
        // memory of a band's size, which the device keeps between locks, rather than a copy of the whole level.
        const int32_t rowBytes = (x2 - x1) * KPixelPreparation::bytesPerTexel(format);
        // At 4 bytes a texel, 1024 columns make 4096 bytes a row and so 256 rows a band; 1000 rows
        // go in four bands, the last of 232. A row wider than the whole band size still moves one
        // row at a time, where a count of 0 would never advance the loop.
        const int32_t bandRows = std::max(1, kgraphicd3d::kUploadBandBytes / rowBytes);
        for (int32_t top = y1; top < y2; top += bandRows) {
            const int32_t bottom = std::min(y2, top + bandRows);
            const int32_t band[4] = {u, v + top - y1, u + x2 - x1, v + bottom - y1};  // left, top, right, bottom
            D3DLOCKED_RECT locked{};
            // A lock that fails part way returns false with the earlier bands already written, so
            // the level then holds a mix of new and old rows.
            hr = texture->LockRect(static_cast<UINT>(level), &locked, band, D3DLOCK_DISCARD);
            if (FAILED(hr)) {
                EngineLog("%sLockRect returned 0x%X for %s, ERROR", Shape::kLog, static_cast<unsigned>(hr), name);
                return false;
            }
            // The last two arguments are zero because the locked pointer already stands at the
            // band's own top left texel, not at the level's.
            KPixelPreparation::prepareRect(source, format, x1, top, x2, bottom, static_cast<uint8_t*>(locked.pBits),
                                           locked.Pitch, 0, 0);
            texture->UnlockRect(static_cast<UINT>(level));
        }
        return true;
    }
    D3DLOCKED_RECT locked{};
    hr = texture->LockRect(static_cast<UINT>(level), &locked, nullptr, 0);
    if (FAILED(hr)) {
        EngineLog("%sLockRect returned 0x%X for %s, ERROR", Shape::kLog, static_cast<unsigned>(hr), name);
        return false;
    }
    bool ok = true;
    if (compressed) {
        // Compressed data is stored as 4 by 4 blocks of 8 bytes for DXT1 and 16 for the others. A
        // DXT1 picture 256 wide has 256 * 8 / 4 = 512 bytes per row of blocks, and a height of 256
        // gives 64 such rows. The arithmetic is exact for sides that are multiples of four.
        const int32_t rowBytes = width * (format == D3DFMT_DXT1 ? 8 : 16) / 4;
        const auto* source = reinterpret_cast<const uint8_t*>(pixels);
        // Source rows are packed while texture rows are Pitch bytes apart; taking the smaller
        // keeps the copy inside the texture's row.
        const int32_t copy = std::min(rowBytes, locked.Pitch);
        for (int32_t row = 0; row < height / 4; ++row) {
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                        source + static_cast<std::ptrdiff_t>(row) * rowBytes, static_cast<std::size_t>(copy));
        }
    } else {
        // The level is already locked here, so an unsupported format falls through to the unlock
        // instead of returning early.
        ok = false;
        EngineLog("%sunsupported texture format %d for %s, ERROR", Shape::kLog, format, name);
    }
    texture->UnlockRect(static_cast<UINT>(level));
    return ok;
}

template <class Shape>
bool KGraphicD3DBody<Shape>::prepareUploadStorage(int32_t width, int32_t height, bool hasAlpha, bool split,
                                                  const KPictureTile* tiles, uint32_t compressedFormat)
{
    // The textures uploadPixels will make for the picture, as it plans them. Block-compressed pictures are
    // given whole at their creation: nothing to make ahead.
    Preparation& p = preparation();
    // Held through the requests as well as the reads: unbindDevice takes the same lock to clear
    // the device, and so waits until this function has stopped using it.
    const std::lock_guard<std::mutex> hold(p.lock);
    if (!p.device || compressedFormat || width <= 0 || height <= 0) return false;
    // Uses the same planner and inputs as uploadPixels, with the copied capability in place of the
    // window's answer. A change to one plan must be made in the other.
    const KUploadPlan plan = KUploadPlan::make(width, height, split, tiles, p.capabilities.nonSquare, mMipmapping);
    const D3DFORMAT format = chooseFormat(p.capabilities, false, hasAlpha, mHighQuality);
    if (plan.tileCount == 0) {
        int32_t levels = 1;
        if (mMipmapping) {
            // Counts levels down to a side of 64: a texture 512 wide gives 512, 256, 128 and 64,
            // so four levels. The loop in uploadPixels must give the same count, or the prepared
            // texture has the wrong shape.
            for (int32_t side = plan.textureWidth[0]; side > 64; side /= 2) ++levels;
        }
        Shape::prepareTexture(p.device, static_cast<UINT>(plan.textureWidth[0]),
                              static_cast<UINT>(plan.textureHeight[0]), static_cast<UINT>(levels), 0, format,
                              D3DPOOL_MANAGED);
        return true;
    }
    for (int32_t i = 0; i < plan.textureCount; ++i)
        Shape::prepareTexture(p.device, static_cast<UINT>(plan.textureWidth[i]),
                              static_cast<UINT>(plan.textureHeight[i]), 1, 0, format, D3DPOOL_MANAGED);
    return true;
}

// Plans the textures, makes or reuses a slot for each and copies the pixels in. The result depends
// on slot 0 alone: when another tile's texture cannot be made, its rectangles are skipped here and
// again when drawing.
template <class Shape>
bool KGraphicD3DBody<Shape>::uploadPixels(const uint32_t* pixels, const uint32_t* mask, int32_t width, int32_t height,
                                          bool highQuality, bool hasAlpha, bool split, const KPictureTile* tiles,
                                          uint32_t compressedFormat)
{
    Window* w = module().window;
    if (!w || !pixels || width <= 0 || height <= 0) return false;
    mHighQuality = highQuality;
    mHasAlpha = hasAlpha;
    // A mask without an alpha request is dropped, since the chosen format would have no alpha bits
    // to hold it.
    const bool withMask = mask && hasAlpha;
    // The Direct3D 8 shape has no compressed textures: block-compressed image data cannot be uploaded.
    if (compressedFormat && !Shape::kCompressedTextures) return false;
    if (compressedFormat) {
        // Compressed data fills one texture and is not split, so the slots of an earlier tiled
        // picture are released.
        for (int32_t i = 1; i < K_MAX_TILES; ++i) releaseTexture(i);
        mTextureCount = 1;
        mTileCount = 0;
        if (!createTextureSlot(0, width, height, false, 1, static_cast<D3DFORMAT>(compressedFormat))) return false;
        preparePixels(pixels, nullptr, width, height, mTextures[0].texture, 0, 0, width, height, 0, 0, 0);
        unbindStage0();
        return true;
    }
    const KUploadPlan plan =
        KUploadPlan::make(width, height, split, tiles, w->supportsNonSquareTextures(), mMipmapping);
    // A picture that had more textures before gives up the surplus ones; the slots below the count
    // are left for createTextureSlot to reuse or replace.
    for (int32_t i = plan.textureCount; i < K_MAX_TILES; ++i) releaseTexture(i);
    mTextureCount = plan.textureCount;
    mTileCount = plan.tileCount;
    std::copy(plan.tiles, plan.tiles + plan.tileCount, mTiles);
    if (plan.tileCount == 0) {
        int32_t levels = 1;
        if (mMipmapping) {
            for (int32_t side = plan.textureWidth[0]; side > 64; side /= 2) ++levels;
        }
        const bool made =
            createTextureSlot(0, plan.textureWidth[0], plan.textureHeight[0], false, levels, static_cast<D3DFORMAT>(0));
        // A null texture is passed on so that preparePixels logs the rectangle that could not be
        // written.
        IDirect3DTexture9* texture = made ? mTextures[0].texture : nullptr;
        preparePixels(pixels, withMask ? mask : nullptr, width, height, texture, 0, 0, width, height, 0, 0, 0);
        // Each further level is the picture halved once more.
        KImage level;
        KImage levelMask;
        // Every level is resampled from the full-size pixels, not from the level above, so errors
        // do not add up. A picture 300 by 200 gives 150 by 100 at level 1 and 75 by 50 at level 2.
        for (int32_t n = 1; n < levels && texture; ++n) {
            level.copyPixels(width, height, true, pixels);
            // Shifting a narrow side can reach zero, as with 3 >> 2, so each side is held at one
            // texel or more.
            level.resample(std::max(width >> n, 1), std::max(height >> n, 1));
            if (withMask) {
                levelMask.copyPixels(width, height, true, mask);
                levelMask.resample(std::max(width >> n, 1), std::max(height >> n, 1));
            }
            preparePixels(level.GetPixels(), withMask ? levelMask.GetPixels() : nullptr, level.getWidth(),
                          level.getHeight(), texture, 0, 0, level.getWidth(), level.getHeight(), 0, 0, n);
        }
    } else {
        for (int32_t i = 0; i < plan.textureCount; ++i) {
            const bool made =
                createTextureSlot(i, plan.textureWidth[i], plan.textureHeight[i], false, 1, static_cast<D3DFORMAT>(0));
            for (int32_t t = 0; t < plan.tileCount; ++t) {
                const KPictureTile& tile = plan.tiles[t];
                // Several tiles may share a texture. The outer loop makes each texture once, and
                // this test picks out the rectangles that belong to it.
                if (tile.texture != i) continue;
                preparePixels(pixels, withMask ? mask : nullptr, width, height, made ? mTextures[i].texture : nullptr,
                              static_cast<int32_t>(tile.x1), static_cast<int32_t>(tile.y1),
                              static_cast<int32_t>(tile.x2), static_cast<int32_t>(tile.y2),
                              static_cast<int32_t>(tile.u), static_cast<int32_t>(tile.v), 0);
            }
        }
    }
    unbindStage0();
    return mTextures[0].texture != nullptr;
}

// Copies the pixels to the device but also remembers the caller's pointer, so the array must stay
// alive, at the same size, for as long as refreshFromArray may be called.
template <class Shape>
bool KGraphicD3DBody<Shape>::makePictureFromArray(const uint32_t* pixels, int32_t width, int32_t height,
                                                  bool highQuality, bool hasAlpha, bool split,
                                                  const KPictureTile* tiles)
{
    if (!pixels || width <= 0 || height <= 0) return false;
    // The textures are filled from the caller's pixels as they stand: no second copy is kept (a refresh
    // reads the caller's array again, as on OpenGL; a managed texture outlives a device reset).
    std::vector<uint32_t>().swap(mOwnCopy);
    if (!waitForDevice("makePictureFromArray")) return false;
    mHighQuality = highQuality;
    mHasAlpha = hasAlpha;
    mWidth = static_cast<float>(width);
    mHeight = static_cast<float>(height);
    if (!uploadPixels(pixels, nullptr, width, height, highQuality, hasAlpha, split, tiles, 0)) return false;
    // Recorded only after the upload worked, so a failed call does not point a later refresh at
    // this array.
    mCallerPixels = pixels;
    return true;
}

// Uploads the remembered array again with the stored size and settings. As these are unchanged,
// createTextureSlot normally finds matching textures and only the texels are rewritten.
template <class Shape>
void KGraphicD3DBody<Shape>::refreshFromArray()
{
    if (!mCallerPixels || mTextureCount == 0) return;
    // Copied because uploadPixels writes mTiles while it plans from the list it is given. The
    // array is one longer than the most tiles, so at least one zeroed entry follows the last real
    // one; no count is passed along.
    KPictureTile tiles[K_MAX_TILES + 1] = {};
    std::copy(mTiles, mTiles + mTileCount, tiles);
    uploadPixels(mCallerPixels, nullptr, static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight), mHighQuality,
                 mHasAlpha, mTileCount != 0, mTileCount ? tiles : nullptr, 0);
}

template <class Shape>
bool KGraphicD3DBody<Shape>::makeRenderTarget(int32_t width, int32_t height, bool highQuality, bool hasAlpha,
                                              bool withDepth)
{
    if (!waitForDevice("makeRenderTarget")) return false;
    freePicture();
    mHighQuality = highQuality;
    mHasAlpha = hasAlpha;
    // The size and depth wish are stored rather than passed on, because restorePicture calls
    // makeTarget again after a reset with nothing but these fields.
    mDepthWanted = withDepth;
    mTargetWidth = width;
    mTargetHeight = height;
    return makeTarget();
}

template <class Shape>
bool KGraphicD3DBody<Shape>::prepareRenderTarget(int32_t width, int32_t height, bool highQuality, bool hasAlpha)
{
    // The texture makeTarget will create for these arguments: its size and format, one level.
    Preparation& p = preparation();
    const std::lock_guard<std::mutex> hold(p.lock);
    if (!p.device || width <= 0 || height <= 0) return false;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    // The same sizing function as in makeTarget, fed from the copied capability, so that the
    // prepared texture has the size that will be asked for.
    renderTargetTextureSize(width, height, p.capabilities.nonSquare, &textureWidth, &textureHeight);
    Shape::prepareTexture(p.device, static_cast<UINT>(textureWidth), static_cast<UINT>(textureHeight), 1,
                          D3DUSAGE_RENDERTARGET, chooseFormat(p.capabilities, true, hasAlpha, highQuality),
                          D3DPOOL_DEFAULT);
    return true;
}

template <class Shape>
void KGraphicD3DBody<Shape>::readyStorageAhead()
{
    // On the drawing thread, which binds the device: no lock is needed to read it here.
    if (Device* device = module().device) Shape::startStorageThread(device);
}

template <class Shape>
void KGraphicD3DBody<Shape>::dropStorageMadeAhead()
{
    // On the drawing thread, which binds the device: no lock is needed to read it here.
    if (Device* device = module().device) Shape::dropPreparedStorage(device);
}

// Builds the texture, its surface and the optional depth surface from the stored size. Expects the
// picture to have been freed first, as the surface pointers are overwritten without being
// released.
template <class Shape>
bool KGraphicD3DBody<Shape>::makeTarget()
{
    Module& m = module();
    if (!m.window || mTargetWidth <= 0 || mTargetHeight <= 0) return false;
    int32_t width = 0;
    int32_t height = 0;
    renderTargetTextureSize(mTargetWidth, mTargetHeight, m.window->supportsNonSquareTextures(), &width, &height);
    if (!createTextureSlot(0, width, height, true, 1, static_cast<D3DFORMAT>(0))) return false;
    mTextureCount = 1;
    // The surface comes with a reference of its own, which freePicture gives back; while it is
    // held, the default-pool texture cannot go away and would block a device reset.
    mTextures[0].texture->GetSurfaceLevel(0, &mTargetSurface);
    if (mDepthWanted && m.window->hasDepthBuffer()) {
        const D3DFORMAT formats[] = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X4S4};
        HRESULT hr = D3DERR_NOTAVAILABLE;
        // Takes the first format the device accepts, at the texture's size rather than the
        // picture's, so that depth and colour surfaces match. When none is accepted, the whole
        // target is undone rather than left without the depth it asked for.
        for (D3DFORMAT format : formats) {
            hr = Shape::createDepthSurface(m.device, static_cast<UINT>(width), static_cast<UINT>(height), format,
                                           &mDepthSurface);
            if (SUCCEEDED(hr)) break;
        }
        if (FAILED(hr)) {
            EngineLog("%sCreateDepthStencilSurface returned 0x%X while creating render target depth buffer, ERROR",
                      Shape::kLog, static_cast<unsigned>(hr));
            freePicture();
            return false;
        }
    }
    // The picture keeps the size that was asked for, while mTextures[0] keeps the size of the
    // texture, which may be larger. Drawing into the target covers only the first.
    mWidth = static_cast<float>(mTargetWidth);
    mHeight = static_cast<float>(mTargetHeight);
    mTileCount = 0;
    mIsRenderTarget = true;
    // New video memory holds undefined texels, so the first begin clears them.
    mClearPending = true;
    return true;
}

// Redirects drawing into this picture until endRenderToTarget. Calls may nest: the stack remembers
// the targets underneath. It returns without pushing anything when the target has no surface, for
// instance after a failed rebuild.
template <class Shape>
void KGraphicD3DBody<Shape>::beginRenderToTarget()
{
    Module& m = module();
    if (!mIsRenderTarget || !mTargetSurface || !m.device) return;
    mContentsLost = false;
    m.targets.push(this);
    // The scene is closed around the switch and reopened once the new surface and viewport are in
    // place.
    endSceneIfOpen();
    Shape::bindTarget(m.device, mTargetSurface, mDepthSurface);
    D3DVIEWPORT9 viewport{0, 0, static_cast<DWORD>(mWidth), static_cast<DWORD>(mHeight), 0.0f, 1.0f};
    m.device->SetViewport(&viewport);
    beginSceneIfOpen();
    // Letterbox scale and offset belong to the screen. Inside a target, coordinates map one to
    // one, so the batches must not apply them.
    m.correction = false;
    m.correctionScale = 1.0f;
    m.correctionX = m.correctionY = 0.0f;
    // The render size is the picture's part of the texture, while the saved size is the whole
    // texture; the two differ when the texture had to be made larger.
    m.window->setRenderSize(static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight));
    m.window->setSavedRenderSize(static_cast<int32_t>(mTextures[0].width), static_cast<int32_t>(mTextures[0].height));
    m.window->setRenderingToTarget(true);
    const D3DCOLOR clearColor = m.window->clearColor();
    // setWorldView clears with the window's colour when its last argument is true. Zero is
    // transparent black, so untouched parts of the target stay see-through; the window's own
    // colour is put back right after.
    m.window->setClearColorValue(0);
    m.window->setWorldView(0, 0, 0, 1, mClearPending);
    mClearPending = false;
    m.window->setClearColorValue(clearColor);
    // Comes last, because the window calls above may have changed device states that the cache
    // does not know about.
    resetCache();
}

template <class Shape>
void KGraphicD3DBody<Shape>::endRenderToTarget()
{
    Module& m = module();
    if (!mIsRenderTarget || !m.device) return;
    endSceneIfOpen();
    // The surfaces were fetched in bindPicturesToDevice. Switching to them before this picture is
    // drawn from matters, as a texture cannot be read while it is the render target.
    Shape::bindMainTarget(m.device, m.backBuffer, m.mainDepth);
    D3DVIEWPORT9 viewport{static_cast<DWORD>(m.window->offsetX()),
                          static_cast<DWORD>(m.window->offsetY()),
                          static_cast<DWORD>(m.window->getActualWidth()),
                          static_cast<DWORD>(m.window->getActualHeight()),
                          0.0f,
                          1.0f};
    m.device->SetViewport(&viewport);
    beginSceneIfOpen();
    resetCache();
    // Brings back the screen values that beginRenderToTarget replaced with neutral ones.
    m.correction = m.window->isLetterboxed();
    m.correctionScale = m.window->scale();
    m.correctionX = static_cast<float>(m.window->offsetX());
    m.correctionY = static_cast<float>(m.window->offsetY());
    m.window->setRenderSize(m.window->getWidth(), m.window->getHeight());
    m.window->setSavedRenderSize(m.window->getWidth(), m.window->getHeight());
    m.window->setRenderingToTarget(false);
    m.window->setWorldView(0, 0, 0, 1, false);
    // This picture comes off only now, after the main target is complete, so an empty stack below
    // leaves the screen ready for drawing.
    m.targets.pop();
    // The target below this one is drawn into again.
    if (m.targets.top()) {
        // Popped first because beginRenderToTarget pushes it again. With A and B open, ending B
        // leaves A, which is popped, begun and pushed, so the depth stays at one. A is not cleared
        // a second time unless a clear was requested meanwhile.
        if (KGraphicD3DBody* below = m.targets.pop()) below->beginRenderToTarget();
    }
}

template <class Shape>
bool KGraphicD3DBody<Shape>::isTargetContentLost()
{
    if (!mIsRenderTarget) return false;
    // The loss holds until the target is begun again (its owner redraws it then), so every caller of a
    // frame sees it, not only the first to ask.
    return mContentsLost;
}

// Takes the window's current back buffer into this picture, as a high-quality image without alpha.
// Returns false if there is no window or the buffer cannot be read, and then the picture is
// unchanged.
template <class Shape>
bool KGraphicD3DBody<Shape>::captureBackBuffer(KPixelCallback, bool split, const KPictureTile* tiles)
{
    Module& m = module();
    if (!m.window) return false;
    KImage image;
    if (!m.window->getBackBufferAsImage(m.window->getWidth(), m.window->getHeight(), &image)) return false;
    mWidth = static_cast<float>(image.getWidth());
    mHeight = static_cast<float>(image.getHeight());
    mHighQuality = true;
    mHasAlpha = false;
    // There is neither a caller's array nor a file behind these pixels, so the picture keeps them
    // itself; restorePicture uploads from this copy.
    mOwnCopy.assign(image.GetPixels(),
                    image.GetPixels() + static_cast<std::size_t>(image.getWidth()) * image.getHeight());
    return uploadPixels(mOwnCopy.data(), nullptr, image.getWidth(), image.getHeight(), true, false, split, tiles, 0);
}

template <class Shape>
void KGraphicD3DBody<Shape>::restorePicture()
{
    // Keeps the copies below inside their arrays.
    mTileCount = std::min(mTileCount, K_MAX_TILES);
    // The order of the cases matters: a target is rebuilt empty, own pixels win over a file, and a
    // picture with none of these sources is left as it is.
    if (mIsRenderTarget) {
        freePicture();
        makeTarget();
    } else if (!mOwnCopy.empty()) {
        KPictureTile tiles[K_MAX_TILES + 1] = {};
        // Saved before freePicture, which sets the tile count to zero; the split flag is read
        // beforehand for the same reason.
        std::copy(mTiles, mTiles + mTileCount, tiles);
        const bool split = mTileCount != 0;
        freePicture();
        uploadPixels(mOwnCopy.data(), nullptr, static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight),
                     mHighQuality, mHasAlpha, split, split ? tiles : nullptr, 0);
    } else if (!mSourcePath.empty()) {
        KPictureTile tiles[K_MAX_TILES + 1] = {};
        std::copy(mTiles, mTiles + mTileCount, tiles);
        const bool split = mTileCount != 0;
        // Local copies, because rememberSource assigns to the members, and an assignment may free
        // the buffer behind a pointer that was passed in.
        const std::string path = mSourcePath;
        const std::string mask = mMaskPath;
        freePicture();
        if (mask.empty())
            loadPicture(path.c_str(), mHighQuality, mHasAlpha, split, 0, split ? tiles : nullptr);
        else
            loadPictureWithMask(path.c_str(), mask.c_str(), mHighQuality, split, 0, split ? tiles : nullptr);
    }
    if (module().device) unbindStage0();
}

// Unpacks level 0 of one texture to 32-bit pixels. The size it returns is the texture's, which can
// exceed the picture's. On failure the outputs are not written.
template <class Shape>
bool KGraphicD3DBody<Shape>::readTexture(int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height)
{
    Device* device = module().device;
    IDirect3DTexture9* texture = mTextures[index].texture;
    if (!device || !texture) return false;
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr)) {
        EngineLog("%sGetLevelDesc returned 0x%X for getPixels, ERROR", Shape::kLog, static_cast<unsigned>(hr));
        return false;
    }
    IDirect3DTexture9* source = texture;
    IDirect3DTexture9* copy = nullptr;
    // Textures in the default pool cannot be locked directly, while managed ones can. The copy has
    // the same size and format, as the transfer requires.
    if (desc.Pool == D3DPOOL_DEFAULT) {
        // A render target is read through a copy in system memory.
        hr = Shape::createTexture(device, desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy);
        if (FAILED(hr) || !copy) {
            EngineLog("%sCreateTexture returned 0x%X for getPixels, ERROR", Shape::kLog, static_cast<unsigned>(hr));
            return false;
        }
        IDirect3DSurface9* from = nullptr;
        IDirect3DSurface9* to = nullptr;
        texture->GetSurfaceLevel(0, &from);
        copy->GetSurfaceLevel(0, &to);
        hr = Shape::copyTargetToSystem(device, from, to);
        // Both surfaces are released before the result is checked, so the error path has only the
        // copy left to free.
        from->Release();
        to->Release();
        if (FAILED(hr)) {
            EngineLog("%s%s returned 0x%X for getPixels, ERROR", Shape::kLog, Shape::kTargetCopyName,
                      static_cast<unsigned>(hr));
            copy->Release();
            return false;
        }
        source = copy;
    }
    D3DLOCKED_RECT locked{};
    // The flags say that nothing will be written, so a managed texture is not marked as changed
    // and sent to video memory again.
    hr = source->LockRect(0, &locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE);
    if (FAILED(hr)) {
        EngineLog("%sLockRect returned 0x%X for getPixels, ERROR", Shape::kLog, static_cast<unsigned>(hr));
        if (copy) copy->Release();
        return false;
    }
    const int32_t format = desc.Format;
    // Direct3D numbers R8G8B8 as 20 and A1R5G5B5 as 25; a format outside that range, a compressed
    // one for example, is logged and refused, after which the lock is still undone.
    bool ok = format >= 20 && format <= 25;
    if (!ok) {
        EngineLog("%sunsupported texture format 0x%X in getPixels, ERROR", Shape::kLog, static_cast<unsigned>(format));
    } else {
        const int bytes = KPixelPreparation::bytesPerTexel(format);
        *width = static_cast<int32_t>(desc.Width);
        *height = static_cast<int32_t>(desc.Height);
        pixels->assign(static_cast<std::size_t>(desc.Width) * desc.Height, 0);
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
            for (UINT x = 0; x < desc.Width; ++x)
                KPixelPreparation::unpackTexel(format, row + x * bytes, &(*pixels)[y * desc.Width + x]);
        }
    }
    source->UnlockRect(0);
    if (copy) copy->Release();
    return ok;
}

// Makes the device match this picture, sending only what differs from the cache. It also records
// the texture's size, which the drawing methods divide by, so each of them binds before it
// computes coordinates.
template <class Shape>
void KGraphicD3DBody<Shape>::bindTexture(int32_t index, bool blended, bool exact)
{
    Module& m = module();
    IDirect3DTexture9* texture = mTextures[index].texture;
    if (texture != m.boundTexture) {
        m.device->SetTexture(0, texture);
        m.boundTexture = texture;
        m.boundWidth = texture ? mTextures[index].width : 1.0f;
        m.boundHeight = texture ? mTextures[index].height : 1.0f;
    }
    // Magnifying, minifying and mip selection share one value, so one cached number stands for
    // three sampler states.
    const int32_t filter = mLinearFilter && !exact ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    if (filter != m.filter) {
        Shape::setSamplerState(m.device, 0, D3DSAMP_MAGFILTER, static_cast<DWORD>(filter));
        Shape::setSamplerState(m.device, 0, D3DSAMP_MINFILTER, static_cast<DWORD>(filter));
        Shape::setSamplerState(m.device, 0, D3DSAMP_MIPFILTER, static_cast<DWORD>(filter));
        m.filter = filter;
    }
    static const int32_t kAddress[3] = {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR};
    const int32_t address = kAddress[mWrapMode];
    if (address != m.address) {
        Shape::setSamplerState(m.device, 0, D3DSAMP_ADDRESSU, static_cast<DWORD>(address));
        Shape::setSamplerState(m.device, 0, D3DSAMP_ADDRESSV, static_cast<DWORD>(address));
        m.address = address;
    }
    setBlending(blended);
    // The factors have no effect while blending is off, so they are left unsent, and the cache
    // still holds what the device has.
    if (blended) sendBlendFactors(mBlendSource, mBlendDestination);
}

// Blend numbers 4 and 5 weigh the source by its alpha and the target by one minus that. A texture
// without alpha samples as 1, so with an opaque colour the sum is source * 1 + target * 0. Another
// blend pair would not reduce to that and must be blended.
template <class Shape>
bool KGraphicD3DBody<Shape>::coversWhenOpaque(int32_t index) const
{
    const D3DFORMAT format = mTextures[index].format;
    const bool noAlpha =
        format == D3DFMT_R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
    return noAlpha && mBlendSource == 4 && mBlendDestination == 5;
}

template <class Shape>
void KGraphicD3DBody<Shape>::bindForBatch(bool exact, bool opaqueVertices)
{
    bindTexture(0, !(opaqueVertices && coversWhenOpaque(0)), exact);
}

// Draws two triangles with the texture that is currently bound. Positions go through the current
// world matrix and u, v are in texels: u1 = 64 on a texture 256 wide becomes 0.25.
template <class Shape>
void KGraphicD3DBody<Shape>::drawTexturedQuad(float left, float top, float right, float bottom, float u1, float v1,
                                              float u2, float v2, bool flipX, bool flipY, float alpha)
{
    Module& m = module();
    // Flipping swaps the corner positions and leaves the texture coordinates alone, so the quad
    // covers the same area with its picture mirrored.
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(top, bottom);
    const D3DCOLOR color = kgraphicd3d::argb(mModulation[0], mModulation[1], mModulation[2], mModulation[3] * alpha);
    const float su1 = u1 / m.boundWidth;
    const float sv1 = v1 / m.boundHeight;
    const float su2 = u2 / m.boundWidth;
    const float sv2 = v2 / m.boundHeight;
    // Strip order is top left, top right, bottom left, bottom right; the two triangles share the
    // middle edge.
    const kgraphicd3d::Vertex strip[4] = {{left, top, 0, color, su1, sv1},
                                          {right, top, 0, color, su2, sv1},
                                          {left, bottom, 0, color, su1, sv2},
                                          {right, bottom, 0, color, su2, sv2}};
    Shape::setVertexFormat(m.device, kgraphicd3d::kFvfTextured);
    m.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(kgraphicd3d::Vertex));
}

template <class Shape>
void KGraphicD3DBody<Shape>::drawQuadUntiled(float x1, float y1, float x2, float y2, float x, float y, bool flipX,
                                             bool flipY, bool blended)
{
    if (!mTextures[0].texture || !deviceCanDraw()) return;
    bindTexture(0, blended);
    resetWorldIfChanged();
    // World y points up, so screen y is negated, and half a pixel is taken off because Direct3D 9
    // puts pixel centres on whole coordinates. A 32 by 32 region at (10, 20) spans x from 9.5 to
    // 41.5 and y from -19.5 down to -51.5.
    const float left = x - 0.5f;
    const float top = 0.5f - y;
    drawTexturedQuad(left, top, left + (x2 - x1), top - (y2 - y1), x1, y1, x2, y2, flipX, flipY, 1.0f);
}

template <class Shape>
void KGraphicD3DBody<Shape>::drawTransformedUntiled(float x1, float y1, float x2, float y2, float x, float y,
                                                    float angle, float scale, float alpha, bool flipX, bool flipY,
                                                    float pivotX, float pivotY, bool blended)
{
    if (!mTextures[0].texture || !deviceCanDraw()) return;
    bindTexture(0, blended);
    // The quad is built around its turning point, the region's centre moved by the pivot. For 64
    // by 32 texels and no pivot the corners run from (-32, 16) to (32, -16); at x = 100, y = 50
    // the matrix puts the centre at (131.5, -65.5).
    const float ox = (x2 - x1) / 2 + pivotX;
    const float oy = (y2 - y1) / 2 + pivotY;
    setTurnedWorld(x, y, angle, scale, ox, oy);
    drawTexturedQuad(-ox, oy, -ox + (x2 - x1), oy - (y2 - y1), x1, y1, x2, y2, flipX, flipY, alpha);
}

// Sets the matrix once for the whole picture; the pieces are drawn under it. The unnamed alpha and
// blending arguments are not needed here, as drawTilePiece gets them with each piece. A false
// result means that nothing can be drawn.
template <class Shape>
bool KGraphicD3DBody<Shape>::beginTiles(float x, float y, float angle, float scale, float, float ox, float oy, bool)
{
    if (mTextureCount == 0 || !deviceCanDraw()) return false;
    setTurnedWorld(x, y, angle, scale, ox, oy);
    return true;
}

template <class Shape>
void KGraphicD3DBody<Shape>::setTurnedWorld(float x, float y, float angle, float scale, float ox, float oy)
{
    float world[16];
    float step[16];
    // Scale, then turn, then move. Each step multiplies on the right, so a vertex meets them in
    // that order; moving before turning would swing the picture around the screen's origin.
    matrixScalingD3D9(world, scale, scale, 1.0f);
    matrixMultiplyD3D9(world, world, matrixRotationZD3D9(step, angle * kgraphicd3d::kDegrees));
    matrixMultiplyD3D9(world, world, matrixTranslationD3D9(step, x + ox - 0.5f, 0.5f - (y + oy), 0.0f));
    setWorld(world);
}

// Relies on the matrix left by beginTiles and must not reset it between pieces. A piece whose
// texture could not be made is skipped, and the others still draw.
template <class Shape>
void KGraphicD3DBody<Shape>::drawTilePiece(const KPictureTile& piece, float left, float top, float right, float bottom,
                                           bool flipX, bool flipY, bool blended, float alpha)
{
    if (piece.texture < 0 || piece.texture >= mTextureCount || !mTextures[piece.texture].texture) return;
    bindTexture(piece.texture, blended);
    drawTexturedQuad(left, top, right, bottom, piece.u, piece.v, piece.u + (piece.x2 - piece.x1),
                     piece.v + (piece.y2 - piece.y1), flipX, flipY, alpha);
}

template <class Shape>
void KGraphicD3DBody<Shape>::drawUntextured(UntexturedShape shape, const float* points, int32_t count, float red,
                                            float green, float blue, float alpha)
{
    if (!deviceCanDraw()) return;
    const D3DPRIMITIVETYPE type = shape == UntexturedShape::Points  ? D3DPT_POINTLIST
                                  : shape == UntexturedShape::Lines ? D3DPT_LINELIST
                                                                    : D3DPT_TRIANGLESTRIP;
    // Four points make 4 points, 2 separate lines or a strip of 2 triangles. A strip needs at
    // least three points, as a smaller count would leave no triangle.
    const uint32_t primitives = static_cast<uint32_t>(shape == UntexturedShape::Points  ? count
                                                      : shape == UntexturedShape::Lines ? count / 2
                                                                                        : count - 2);
    Module& m = module();
    // The vertex format is the textured one, so an earlier texture must be taken off the stage, or
    // it would tint the shape with its texel at 0, 0.
    unbindStage0();
    setBlending(true);
    sendBlendFactors(mBlendSource, mBlendDestination);
    resetWorldIfChanged();
    const D3DCOLOR color = kgraphicd3d::argb(red, green, blue, alpha);
    // Room for four vertices, with no check on count, so callers pass at most four points, given
    // as x, y pairs.
    kgraphicd3d::Vertex vertices[4];
    for (int32_t i = 0; i < count; ++i)
        vertices[i] = kgraphicd3d::Vertex{points[i * 2], -points[i * 2 + 1], 0, color, 0, 0};
    Shape::setVertexFormat(m.device, kgraphicd3d::kFvfTextured);
    m.device->DrawPrimitiveUP(type, primitives, vertices, sizeof(kgraphicd3d::Vertex));
}

// Maps a source quad to any destination quad, with corners numbered around the outline. An untiled
// picture is one strip; a tiled one is handed to drawMappedTiles, which comes back through
// canDrawMappedPiece, bindMappedTexture and drawMappedTriangle.
template <class Shape>
void KGraphicD3DBody<Shape>::drawMappedQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                                            float sy4, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3,
                                            float dx4, float dy4)
{
    if (mTextureCount == 0 || !mTextures[0].texture) return;
    Module& m = module();
    if (mTileCount == 0) {
        if (!deviceCanDraw()) return;
        bindTexture(0, true);
        resetWorldIfChanged();
        const D3DCOLOR color = kgraphicd3d::argb(mModulation[0], mModulation[1], mModulation[2], mModulation[3]);
        // Tests the packed byte rather than the float, since that byte is what the device blends
        // with. The draw then gives the same pixels without reading the target.
        if ((color >> 24) == 0xFF && coversWhenOpaque(0)) setBlending(false);
        const float w = m.boundWidth;
        const float h = m.boundHeight;
        // Corners 3 and 4 trade places: the caller goes around the outline, while a strip zigzags
        // from side to side. In outline order the two triangles would overlap and leave a gap.
        const kgraphicd3d::Vertex strip[4] = {{dx1 - 0.5f, 0.5f - dy1, 0, color, sx1 / w, sy1 / h},
                                              {dx2 - 0.5f, 0.5f - dy2, 0, color, sx2 / w, sy2 / h},
                                              {dx4 - 0.5f, 0.5f - dy4, 0, color, sx4 / w, sy4 / h},
                                              {dx3 - 0.5f, 0.5f - dy3, 0, color, sx3 / w, sy3 / h}};
        Shape::setVertexFormat(m.device, kgraphicd3d::kFvfTextured);
        m.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(kgraphicd3d::Vertex));
        return;
    }
    if (!m.window || m.window->isResetting() || !deviceCanDraw()) return;
    resetWorldIfChanged();
    const float s[4][2] = {{sx1, sy1}, {sx2, sy2}, {sx3, sy3}, {sx4, sy4}};
    const float d[4][2] = {{dx1, dy1}, {dx2, dy2}, {dx3, dy3}, {dx4, dy4}};
    // A quad whose last two source corners meet is one triangle.
    drawMappedTiles(s, d, sx3 == sx4 && sy3 == sy4 ? 1 : 2);
}

template <class Shape>
bool KGraphicD3DBody<Shape>::canDrawMappedPiece(const KPictureTile& piece)
{
    // A device lost while drawing ends the quad.
    const Module& m = module();
    if (!m.window || m.window->isResetting()) return false;
    return piece.texture >= 0 && piece.texture < mTextureCount && mTextures[piece.texture].texture;
}

// Blending stays on for mapped pieces, whatever their colour and format.
template <class Shape>
void KGraphicD3DBody<Shape>::bindMappedTexture(int32_t texture)
{
    bindTexture(texture, true);
}

// The corners carry texels of the piece's texture, and the division uses the bound size, so
// bindMappedTexture must have been called for this piece first.
template <class Shape>
void KGraphicD3DBody<Shape>::drawMappedTriangle(const KMappedCorner corners[3])
{
    Module& m = module();
    const D3DCOLOR color = kgraphicd3d::argb(mModulation[0], mModulation[1], mModulation[2], mModulation[3]);
    kgraphicd3d::Vertex vertices[3];
    for (int i = 0; i < 3; ++i) {
        const KMappedCorner& c = corners[i];
        vertices[i] = kgraphicd3d::Vertex{c.x - 0.5f, 0.5f - c.y, 0, color, c.u / m.boundWidth, c.v / m.boundHeight};
    }
    Shape::setVertexFormat(m.device, kgraphicd3d::kFvfTextured);
    m.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(kgraphicd3d::Vertex));
}

// Stretches by giving the quad the destination's size, so the matrix only turns and moves it. Uses
// texture 0 alone.
template <class Shape>
void KGraphicD3DBody<Shape>::drawStretchedRotated(float x1, float y1, float x2, float y2, float dx1, float dy1,
                                                  float dx2, float dy2, float alpha, float angle, bool flipX,
                                                  bool flipY, float pivotX, float pivotY)
{
    if (!mTextures[0].texture || !deviceCanDraw()) return;
    bindTexture(0, true);
    // For a destination from (100, 100) to (200, 150) without pivot this is 50 and 25: the corners
    // run from (-50, 25) to (50, -25), and the centre lands at (149.5, -124.5).
    const float cx = (dx2 - dx1) / 2 + pivotX;
    const float cy = (dy2 - dy1) / 2 + pivotY;
    float world[16];
    float step[16];
    matrixRotationZD3D9(world, angle * kgraphicd3d::kDegrees);
    matrixMultiplyD3D9(world, world, matrixTranslationD3D9(step, dx1 + cx - 0.5f, 0.5f - (dy1 + cy), 0.0f));
    setWorld(world);
    drawTexturedQuad(-cx, cy, (dx2 - dx1) - cx, cy - (dy2 - dy1), x1, y1, x2, y2, flipX, flipY, alpha);
}

// Draws a region of texture 0 with its alpha multiplied by the mask's, in one pass over two
// texture stages. Both pictures are read from their texture 0 only.
template <class Shape>
void KGraphicD3DBody<Shape>::drawRegionWithMask(float x1, float y1, float x2, float y2, KGraphic* maskPicture,
                                                float maskX1, float maskY1, float maskX2, float maskY2, float dx1,
                                                float dy1, float dx2, float dy2, bool flipX, bool flipY)
{
    // Gives null both for a null mask and for a picture of another kind, and then nothing is
    // drawn.
    auto* mask = dynamic_cast<KGraphicD3DBody*>(maskPicture);
    if (!mask || !mTextures[0].texture || !mask->mTextures[0].texture || !deviceCanDraw()) return;
    Module& m = module();
    bindTexture(0, true);
    resetWorldIfChanged();
    // Stage 1 lies outside the cache, so all its states are sent on every call, taken from the
    // mask's own filter and wrap mode.
    m.device->SetTexture(1, mask->mTextures[0].texture);
    const DWORD filter = mask->mLinearFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    Shape::setSamplerState(m.device, 1, D3DSAMP_MAGFILTER, filter);
    Shape::setSamplerState(m.device, 1, D3DSAMP_MINFILTER, filter);
    static const DWORD kAddress[3] = {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR};
    Shape::setSamplerState(m.device, 1, D3DSAMP_ADDRESSU, kAddress[mask->mWrapMode]);
    Shape::setSamplerState(m.device, 1, D3DSAMP_ADDRESSV, kAddress[mask->mWrapMode]);
    // Colour passes through stage 1 unchanged and only the alpha is multiplied. A picture alpha of
    // 1.0 under a mask alpha of 0.5 comes out as 0.5.
    m.device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    m.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m.device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m.device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    m.device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    float left = dx1 - 0.5f;
    float right = dx2 - 0.5f;
    float top = 0.5f - dy1;
    float bottom = 0.5f - dy2;
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(top, bottom);
    const float w = m.boundWidth;
    const float h = m.boundHeight;
    // The mask's coordinates are divided by the mask's own texture size, as the bound size belongs
    // to the picture on stage 0.
    const float mw = mask->mTextures[0].width;
    const float mh = mask->mTextures[0].height;
    const D3DCOLOR color = kgraphicd3d::argb(mModulation[0], mModulation[1], mModulation[2], mModulation[3]);
    const kgraphicd3d::MaskVertex strip[4] = {
        {left, top, 0, color, x1 / w, y1 / h, maskX1 / mw, maskY1 / mh},
        {right, top, 0, color, x2 / w, y1 / h, maskX2 / mw, maskY1 / mh},
        {left, bottom, 0, color, x1 / w, y2 / h, maskX1 / mw, maskY2 / mh},
        {right, bottom, 0, color, x2 / w, y2 / h, maskX2 / mw, maskY2 / mh},
    };
    Shape::setVertexFormat(m.device, kgraphicd3d::kFvfMasked);
    m.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(kgraphicd3d::MaskVertex));
    // Stage 1 is switched off again here, because no other draw touches it: left on, later
    // pictures would be masked as well.
    m.device->SetTexture(1, nullptr);
    m.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m.device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Attaches the module to a window, which must not be null, and to the device it holds. Until then
// the module has no device, and loads and draws return false or do nothing.
template <class Shape>
void KGraphicD3DBody<Shape>::bindPicturesToDevice(Window* window)
{
    Module& m = module();
    m.window = window;
    m.device = window->device();
    m.capabilities = Capabilities::of(window);
    {
        Preparation& p = preparation();
        // The device and the formats change together under the lock, so a loading thread cannot
        // pair a new device with the old device's formats.
        const std::lock_guard<std::mutex> hold(p.lock);
        p.device = m.device;
        p.capabilities = m.capabilities;
    }
    m.correction = window->isLetterboxed();
    m.correctionScale = window->scale();
    m.correctionX = static_cast<float>(window->offsetX());
    m.correctionY = static_cast<float>(window->offsetY());
    m.targets.clear();
    // Needs m.device to be set already, as it also sends the states that match the emptied cache.
    resetCache();
    // Surfaces from an earlier bind are released before the pointers are filled again; they would
    // leak otherwise.
    kgraphicd3d::releaseSurface(m.backBuffer);
    kgraphicd3d::releaseSurface(m.mainDepth);
    HRESULT hr = Shape::getBackBuffer(m.device, &m.backBuffer);
    if (FAILED(hr)) {
        m.backBuffer = nullptr;
        EngineLog("%sGetBackBuffer returned 0x%X, ERROR", Shape::kLog, static_cast<unsigned>(hr));
    }
    if (window->hasDepthBuffer()) {
        hr = m.device->GetDepthStencilSurface(&m.mainDepth);
        if (FAILED(hr)) {
            m.mainDepth = nullptr;
            EngineLog("%sGetStencilDepthBuffer returned 0x%X, ERROR", Shape::kLog, static_cast<unsigned>(hr));
        }
    }
}

// Sends nothing to the device, only giving up references and pointers. Pictures keep their
// textures; each releases its own.
template <class Shape>
void KGraphicD3DBody<Shape>::unbindDevice()
{
    Module& m = module();
    {
        // Comes first: taking the lock waits for a request in progress, and afterwards loading
        // threads find no device and ask for nothing.
        Preparation& p = preparation();
        const std::lock_guard<std::mutex> hold(p.lock);
        p.device = nullptr;
    }
    kgraphicd3d::releaseSurface(m.backBuffer);
    kgraphicd3d::releaseSurface(m.mainDepth);
    m.targets.clear();
    m.boundTexture = nullptr;
    m.window = nullptr;
    m.device = nullptr;
    m.capabilities = Capabilities();
}

template <class Shape>
void KGraphicD3DBody<Shape>::finishFrameTargets()
{
    Module& m = module();
    if (!m.device) return;
    // Ends the innermost target first. Ending it reopens the one beneath, which is then on top and
    // ended in the next pass, until the stack is empty and the screen is the target again.
    while (KGraphicD3DBody* open = m.targets.top()) {
        EngineLog("%smissing endRenderToTarget", Shape::kLog);
        open->endRenderToTarget();
    }
    resetCache();
}

// A device reset fails while default-pool objects are still referenced, so the main surfaces and
// the render targets go. Managed textures survive a reset and stay, unless freeAll asks for every
// picture to be freed.
template <class Shape>
void KGraphicD3DBody<Shape>::releasePicturesForReset(bool freeAll)
{
    Module& m = module();
    kgraphicd3d::releaseSurface(m.mainDepth);
    kgraphicd3d::releaseSurface(m.backBuffer);
    std::lock_guard<std::recursive_mutex> registryHold2(registryLock());
    for (KGraphicD3DBody<Shape>* p = registry().head; p; p = KList<KGraphicD3DBody<Shape>>::after(p)) {
        if (freeAll || p->mIsRenderTarget) p->freePicture();
    }
    m.boundTexture = nullptr;
}

// Only the storage comes back, not the drawing: freePicture has marked the contents lost, and
// isTargetContentLost reports it until the target is begun again.
template <class Shape>
void KGraphicD3DBody<Shape>::restoreRenderTargets()
{
    std::lock_guard<std::recursive_mutex> registryHold3(registryLock());
    for (KGraphicD3DBody<Shape>* p = registry().head; p; p = KList<KGraphicD3DBody<Shape>>::after(p)) {
        if (p->mIsRenderTarget) p->restorePicture();
    }
}

template <class Shape>
void KGraphicD3DBody<Shape>::fillScreenRect(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                            float alpha)
{
    // A fill with zero or negative alpha would change nothing on screen, so it ends before any
    // state is touched.
    Module& m = module();
    if (alpha <= 0.0f || !m.device) return;
    unbindStage0();
    setBlending(true);
    // Uses the normal alpha pair instead of a picture's factors, since this is a static function
    // with no picture of its own.
    sendBlendFactors(4, 5);
    resetWorldIfChanged();
    const D3DCOLOR color = kgraphicd3d::argb(red, green, blue, alpha);
    // Screen y is negated as in the other draws: a rectangle from (0, 0) to (800, 600) spans y
    // from 0 down to -600.
    const kgraphicd3d::Vertex strip[4] = {
        {x1, -y1, 0, color, 0, 0}, {x2, -y1, 0, color, 0, 0}, {x1, -y2, 0, color, 0, 0}, {x2, -y2, 0, color, 0, 0}};
    Shape::setVertexFormat(m.device, kgraphicd3d::kFvfTextured);
    m.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(kgraphicd3d::Vertex));
}
