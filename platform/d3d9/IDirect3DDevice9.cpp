#include "platform/d3d9/IDirect3DDevice9.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/LogHook.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/IDirect3D9.h"
#include "platform/d3d9/IDirect3DPixelShader9.h"
#include "platform/d3d9/IDirect3DQuery9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"
#include "platform/window/Display.h"
#include "platform/window/GlApi.h"
#include "platform/window/GlContext.h"
#include "platform/window/PlatformWindow.h"

namespace {

constexpr UINT kPixelShaderRegisters = 224;
// Released texture storage kept for new textures: a level's worth of pictures and targets (a level that
// closes gives the next one its storage), for about ten seconds of frames.
constexpr uint64_t kTexturePoolBytes = uint64_t(64) << 20;
constexpr uint64_t kTexturePoolPresents = 600;

void logLine(const char* text)
{
    Sexy::LogHookWrite(text);
}

template <class T>
void replaceReference(T*& slot, T* value)
{
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

bool isPowerOfTwo(UINT value)
{
    return value && !(value & (value - 1));
}

}  // namespace

IDirect3DDevice9::IDirect3DDevice9(IDirect3D9* direct3d, plat::WindowHandle window, DWORD behaviour)
    : mDirect3d(direct3d),
      mWindow(window),
      mBehaviour(behaviour),
      mPsConstants(kPixelShaderRegisters * 4, 0.0f),
      mTexturePool(kTexturePoolBytes, kTexturePoolPresents)
{
    mDirect3d->AddRef();
}

IDirect3DDevice9::~IDirect3DDevice9()
{
    if (mContext) mContext->makeCurrent();
    for (auto*& texture : mState.textures) replaceReference(texture, static_cast<IDirect3DTexture9*>(nullptr));
    replaceReference(mStream, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    replaceReference(mPixelShader, static_cast<IDirect3DPixelShader9*>(nullptr));
    replaceReference(mState.renderTarget, static_cast<IDirect3DSurface9*>(nullptr));
    replaceReference(mState.depthStencil, static_cast<IDirect3DSurface9*>(nullptr));
    releaseSwapChain();
    if (!mLiveResources.empty()) {
        char line[128];
        std::snprintf(line, sizeof line, "D3D9 device: %d objects were not released before the device",
                      static_cast<int>(mLiveResources.size()));
        logLine(line);
    }
    // Whatever the program still holds loses its OpenGL objects now, while the context lives.
    while (!mLiveResources.empty()) mLiveResources.back()->detachFromDevice();
    std::unique_ptr<D3D9StoragePreparer> preparer;
    {
        std::lock_guard<std::mutex> hold(mAskedLock);
        preparer.swap(mPreparer);
    }
    preparer.reset();
    if (mContext) mTexturePool.clear();
    if (!mParameters.Windowed && plat::PlatformWindow::isWindow(mWindow)) {
        mWindow->setFullScreen(false, static_cast<int>(mParameters.BackBufferWidth),
                               static_cast<int>(mParameters.BackBufferHeight));
    }
    delete mContext;
    mDirect3d->Release();
}

void IDirect3DDevice9::keepTextureStorage(const D3D9TexturePool::Shape& shape, D3D9TexturePool::Storage storage,
                                          uint64_t bytes)
{
    // No waiting draw uses the storage (its texture drew those that did as it went), nor what the pool deletes
    // to make room. The names may come back under another texture object, or be deleted: nothing cached
    // about them holds.
    mTexturePool.keep(shape, storage, bytes);
    mRenderer.forgetSentState();
}

void IDirect3DDevice9::prepareTextureStorage(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                             D3DPOOL pool)
{
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (width == 0 || height == 0 || !D3D9Formats::isColor(format) || D3D9Formats::isCompressed(format)) return;
    if (pool != D3DPOOL_MANAGED && !(pool == D3DPOOL_DEFAULT && renderTarget)) return;
    const D3D9TexturePool::Shape shape{width, height, levelCount(width, height, levels, renderTarget), format,
                                       renderTarget};
    std::lock_guard<std::mutex> hold(mAskedLock);
    mAskedStorage.push_back(Asked{shape, renderTarget});
}

void IDirect3DDevice9::dropPreparedTextureStorage()
{
    {
        std::lock_guard<std::mutex> hold(mAskedLock);
        mAskedStorage.clear();
    }
    if (!mContext) return;
    mContext->makeCurrent();
    mRenderer.flushDraws();
    bool deleted = false;
    if (mPreparer) {
        for (const D3D9StoragePreparer::Made& made : mPreparer->cancel()) {
            D3D9TexturePool::destroy(made.storage);
            deleted = true;
        }
    }
    deleted = mTexturePool.dropMadeAhead() || deleted;
    if (deleted) mRenderer.invalidate();
    // The open is over: what it freed, here and on the other threads, goes back to the system.
    if (mPreparer) mPreparer->giveBackFreeMemory();
}

D3D9TexturePool::Storage IDirect3DDevice9::takeTextureStorage(const D3D9TexturePool::Shape& shape)
{
    servePreparedStorage();
    D3D9TexturePool::Storage storage = mTexturePool.take(shape);
    if (!storage.texture && mPreparer) mPreparer->dropAsked(shape);
    return storage;
}

size_t IDirect3DDevice9::preparingTextureStorage()
{
    std::lock_guard<std::mutex> hold(mAskedLock);
    return mAskedStorage.size() + (mPreparer ? mPreparer->waiting() : 0);
}

void IDirect3DDevice9::waitPreparingTextureStorage()
{
    if (mPreparer) mPreparer->waitMade();
}

void IDirect3DDevice9::servePreparedStorage()
{
    std::vector<Asked> asked;
    {
        std::lock_guard<std::mutex> hold(mAskedLock);
        // Not started ahead of the open (no level choice came before it): started at its first request.
        if (!mAskedStorage.empty()) startStoragePreparer();
        asked.swap(mAskedStorage);
    }
    if (!mPreparer) return;
    // Storage the pool keeps already serves its texture: making it again would hold the shape twice. The
    // pool belongs to the drawing thread, so requests wait here for it rather than going straight to the
    // storage thread from a loading thread.
    for (const Asked& one : asked)
        if (!mTexturePool.setAside(one.shape)) mPreparer->request(one.shape, one.first);
    const std::vector<D3D9StoragePreparer::Made> made = mPreparer->collect();
    if (made.empty()) return;
    // What the pool deletes to make room is storage no texture holds, so no waiting draw uses it: the draws
    // gathered so far go on gathering (this runs at each texture's creation, between a frame's draws).
    bool deleted = false;
    for (const D3D9StoragePreparer::Made& one : made)
        deleted = mTexturePool.keep(one.shape, one.storage, one.bytes, true) || deleted;
    if (deleted) mRenderer.forgetSentState();
}

UINT IDirect3DDevice9::levelCount(UINT width, UINT height, UINT levels, bool renderTarget)
{
    if (renderTarget) return 1;
    UINT chain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max<UINT>(w / 2, 1), h = std::max<UINT>(h / 2, 1))
        ++chain;
    return levels == 0 || levels > chain ? chain : levels;
}

void IDirect3DDevice9::forgetResource(D3D9Resource* resource)
{
    mLiveResources.erase(std::remove(mLiveResources.begin(), mLiveResources.end(), resource), mLiveResources.end());
}

bool IDirect3DDevice9::canAllocateVideoMemory(uint64_t bytes) const
{
    const uint64_t budget = D3D9TestHooks::settings().videoMemoryBytes;
    const uint64_t used = static_cast<uint64_t>(std::max<int64_t>(mUsedTextureMemory, 0));
    return used + bytes <= budget;
}

HRESULT IDirect3DDevice9::initialise(D3DPRESENT_PARAMETERS* parameters)
{
    mContext = plat::GlContext::create(mWindow);
    if (!mContext) {
        std::string line = "D3D9 device: no OpenGL context: " + plat::GlContext::lastError();
        logLine(line.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    if (!plat::gl().hasFramebuffers() || !plat::gl().hasMultitexture() || !plat::gl().BlitFramebuffer) {
        logLine("D3D9 device: the OpenGL driver lacks framebuffer objects or multitexturing");
        return D3DERR_NOTAVAILABLE;
    }
    mRenderer.invalidate();
    mDriverClearsTextures = driverHasTextureClear();
    applyPresentation(*parameters);
    const HRESULT hr = createSwapChain(parameters);
    if (FAILED(hr)) return hr;
    mParameters = *parameters;
    return D3D_OK;
}

bool IDirect3DDevice9::driverHasTextureClear()
{
    const plat::GlApi& gl = plat::gl();
    if (!gl.ClearTexSubImage || !D3D9TestHooks::settings().driverTextureClear) return false;
    // A function found by name may be a stub the driver does not back: its version or its extension says.
    GLint major = 0;
    GLint minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    gl.GetError();
    if (major > 4 || (major == 4 && minor >= 4)) return true;
    const auto* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_ARB_clear_texture") != nullptr;
}

void IDirect3DDevice9::startStorageThread()
{
    std::lock_guard<std::mutex> hold(mAskedLock);
    startStoragePreparer();
}

bool IDirect3DDevice9::storageThreadRuns()
{
    std::lock_guard<std::mutex> hold(mAskedLock);
    return mPreparer != nullptr;
}

void IDirect3DDevice9::startStoragePreparer()
{
    // Tried once: a driver that gives no second context now gives none later.
    if (mPreparer || mPreparerTried || !mContext) return;
    mPreparerTried = true;
    mPreparer = D3D9StoragePreparer::create(*mContext);
    if (!mPreparer)
        logLine(("D3D9 device: no context to prepare textures on: " + plat::GlContext::lastError()).c_str());
}

void IDirect3DDevice9::applyPresentation(const D3DPRESENT_PARAMETERS& parameters)
{
    if (!plat::PlatformWindow::isWindow(mWindow)) return;
    const int width = static_cast<int>(parameters.BackBufferWidth);
    const int height = static_cast<int>(parameters.BackBufferHeight);
    if (!parameters.Windowed)
        mWindow->setFullScreen(true, width, height);
    else if (mWindow->isFullScreen())
        mWindow->setFullScreen(false, width, height);
    mContext->setSwapInterval(parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
}

HRESULT IDirect3DDevice9::createSwapChain(D3DPRESENT_PARAMETERS* parameters)
{
    if (parameters->BackBufferWidth == 0 || parameters->BackBufferHeight == 0) {
        int width = 0;
        int height = 0;
        mWindow->clientSize(&width, &height);
        parameters->BackBufferWidth = static_cast<UINT>(std::max(width, 1));
        parameters->BackBufferHeight = static_cast<UINT>(std::max(height, 1));
    }
    if (parameters->BackBufferFormat == D3DFMT_UNKNOWN) parameters->BackBufferFormat = D3DFMT_X8R8G8B8;
    D3DFORMAT format = parameters->BackBufferFormat;
    if (!D3D9Formats::isColor(format) || D3D9Formats::isCompressed(format)) return D3DERR_INVALIDCALL;
    mBackBufferTexture = new IDirect3DTexture9(this, parameters->BackBufferWidth, parameters->BackBufferHeight, 1,
                                               D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
    // A back buffer whose contents may go at each present, of the window's size and channels, is the
    // window's own buffer: no texture beside it and no copy at present.
    mBackBufferTexture->mDrawsToWindow =
        parameters->SwapEffect == D3DSWAPEFFECT_DISCARD && !parameters->EnableAutoDepthStencil &&
        !D3D9TestHooks::settings().backBufferTexture &&
        D3D9GlRenderer::windowCanHold(*mContext, parameters->BackBufferWidth, parameters->BackBufferHeight, format);
    if (!mBackBufferTexture->mDrawsToWindow &&
        (!mBackBufferTexture->createGl() || !mBackBufferTexture->framebuffer())) {
        logLine("D3D9 device: the back buffer could not be made");
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    mBackBufferTexture->GetSurfaceLevel(0, &mBackBuffer);
    if (parameters->EnableAutoDepthStencil) {
        mAutoDepth = new IDirect3DSurface9(this, parameters->BackBufferWidth, parameters->BackBufferHeight,
                                           parameters->AutoDepthStencilFormat, false);
    }
    mState.setDefaults(mAutoDepth != nullptr);
    replaceReference(mState.renderTarget, mBackBuffer);
    replaceReference(mState.depthStencil, mAutoDepth);
    mState.viewport = D3DVIEWPORT9{0, 0, parameters->BackBufferWidth, parameters->BackBufferHeight, 0.0f, 1.0f};
    mRenderer.invalidate();
    return D3D_OK;
}

void IDirect3DDevice9::leaveWindowIfResized()
{
    if (!mBackBufferTexture || !mBackBufferTexture->drawsToWindow()) return;
    int width = 0;
    int height = 0;
    mContext->drawableSize(&width, &height);
    if (static_cast<UINT>(width) == mBackBufferTexture->width() &&
        static_cast<UINT>(height) == mBackBufferTexture->height())
        return;
    // The window changed size under the swap chain: the back buffer becomes a texture stretched over the
    // window at each present, starting with the frame the window holds.
    mBackBufferTexture->mDrawsToWindow = false;
    if (!mBackBufferTexture->createGl() || !mBackBufferTexture->framebuffer()) {
        logLine("D3D9 device: the back buffer could not be made");
        mBackBufferTexture->mDrawsToWindow = true;
        return;
    }
    mRenderer.copyWindowInto(mBackBufferTexture);
    mRenderer.invalidate();
}

void IDirect3DDevice9::releaseSwapChain()
{
    replaceReference(mAutoDepth, static_cast<IDirect3DSurface9*>(nullptr));
    replaceReference(mBackBuffer, static_cast<IDirect3DSurface9*>(nullptr));
    replaceReference(mBackBufferTexture, static_cast<IDirect3DTexture9*>(nullptr));
}

void IDirect3DDevice9::updateLossState()
{
    if (D3D9TestHooks::takeLossRequest()) mCooperation = Cooperation::Lost;
    if (mCooperation == Cooperation::Lost && D3D9TestHooks::takeResetAllowance()) mCooperation = Cooperation::NotReset;
}

HRESULT IDirect3DDevice9::TestCooperativeLevel()
{
    updateLossState();
    switch (mCooperation) {
    case Cooperation::Lost: return D3DERR_DEVICELOST;
    case Cooperation::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
    }
}

HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    D3D9DeviceCounters& counters = D3D9TestHooks::counters();
    if (!parameters) return D3DERR_INVALIDCALL;
    updateLossState();
    if (mCooperation == Cooperation::Lost) {
        ++counters.failedResets;
        return D3DERR_DEVICELOST;
    }
    HRESULT planned = D3D9TestHooks::takeResetFailure();
    if (SUCCEEDED(planned) && !parameters->Windowed && D3D9TestHooks::settings().refuseFullScreen)
        planned = D3DERR_NOTAVAILABLE;
    if (FAILED(planned)) {
        // A failed reset leaves the device lost until a reset succeeds.
        mCooperation = Cooperation::NotReset;
        ++counters.failedResets;
        return planned;
    }
    mContext->makeCurrent();
    // The device's own bindings go first; what the program still holds then blocks the reset.
    for (auto*& texture : mState.textures) replaceReference(texture, static_cast<IDirect3DTexture9*>(nullptr));
    replaceReference(mStream, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    replaceReference(mState.renderTarget, static_cast<IDirect3DSurface9*>(nullptr));
    replaceReference(mState.depthStencil, static_cast<IDirect3DSurface9*>(nullptr));
    const bool swapChainHeld =
        (mBackBuffer && mBackBuffer->referenceCount() > 1) || (mAutoDepth && mAutoDepth->referenceCount() > 1);
    if (mDefaultPoolResources > 0 || swapChainHeld) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "D3D9 device: Reset refused: %d default-pool resources alive, back buffer or depth buffer %s",
                      mDefaultPoolResources, swapChainHeld ? "still referenced" : "free");
        logLine(line);
        replaceReference(mState.renderTarget, mBackBuffer);
        replaceReference(mState.depthStencil, mAutoDepth);
        ++counters.failedResets;
        return D3DERR_INVALIDCALL;
    }
    if (mInScene) mInScene = false;
    releaseSwapChain();
    applyPresentation(*parameters);
    const HRESULT hr = createSwapChain(parameters);
    if (FAILED(hr)) {
        ++counters.failedResets;
        return hr;
    }
    mParameters = *parameters;
    mCooperation = Cooperation::Ok;
    ++counters.resets;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const void*, const void*, void*, const void*)
{
    updateLossState();
    if (mCooperation != Cooperation::Ok) return D3DERR_DEVICELOST;
    if (mInScene) return D3DERR_INVALIDCALL;
    leaveWindowIfResized();
    mRenderer.present(*mContext, mBackBuffer);
    ++D3D9TestHooks::counters().presents;
    if (mTexturePool.presented()) mRenderer.invalidate();
    servePreparedStorage();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginScene()
{
    if (mInScene) return D3DERR_INVALIDCALL;
    mInScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene()
{
    if (!mInScene) return D3DERR_INVALIDCALL;
    mInScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD)
{
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !mState.depthStencil) return D3DERR_INVALIDCALL;
    if (mCooperation != Cooperation::Ok) return D3D_OK;
    mRenderer.clear(mState, count, rects, flags, color, z);
    ++D3D9TestHooks::counters().clears;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (!viewport || !mState.renderTarget) return D3DERR_INVALIDCALL;
    const UINT width = mState.renderTarget->width();
    const UINT height = mState.renderTarget->height();
    if (viewport->Width == 0 || viewport->Height == 0 || viewport->X + viewport->Width > width ||
        viewport->Y + viewport->Height > height) {
        return D3DERR_INVALIDCALL;
    }
    mState.viewport = *viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = mState.viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE kind, const D3DMATRIX* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (kind) {
    case D3DTS_WORLD: mState.world = *matrix; break;
    case D3DTS_VIEW:
        mState.view = *matrix;
        ++mState.lightingGeneration;  // light positions depend on the view
        break;
    case D3DTS_PROJECTION: mState.projection = *matrix; break;
    default: return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE kind, D3DMATRIX* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (kind) {
    case D3DTS_WORLD: *matrix = mState.world; break;
    case D3DTS_VIEW: *matrix = mState.view; break;
    case D3DTS_PROJECTION: *matrix = mState.projection; break;
    default: return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (state < 0 || state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
    mState.renderStates[state] = value;
    if (state == D3DRS_AMBIENT) ++mState.lightingGeneration;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (state < 0 || state >= kD3DRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = mState.renderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= kD3DStageCount || type < 0 || type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
    mState.stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (sampler >= kD3DStageCount || type < 0 || type >= kD3DSamplerStateCount) return D3DERR_INVALIDCALL;
    mState.samplerStates[sampler][type] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DTexture9* texture)
{
    if (stage >= kD3DStageCount) return D3DERR_INVALIDCALL;
    if (texture && texture->pool() == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    // A texture on kept storage shows zeros, as a new one does, in the levels nothing wrote yet.
    if (texture) texture->clearUnwrittenLevels();
    replaceReference(mState.textures[stage], texture);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf)
{
    mState.fvf = fvf;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::drawChecked()
{
    if (!mInScene) {
        ++D3D9TestHooks::counters().drawsOutsideScene;
        return D3DERR_INVALIDCALL;
    }
    const DWORD position = mState.fvf & D3DFVF_POSITION_MASK;
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    if (!vertices || stride == 0) return D3DERR_INVALIDCALL;
    const HRESULT hr = drawChecked();
    if (FAILED(hr)) return hr;
    // A lost device accepts drawing and shows nothing.
    if (mCooperation != Cooperation::Ok) return D3D_OK;
    mRenderer.draw(mState, type, D3D9GlRenderer::vertexCount(type, primitiveCount),
                   static_cast<const uint8_t*>(vertices), stride);
    ++D3D9TestHooks::counters().drawCalls;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (!mStream || mStreamStride == 0) return D3DERR_INVALIDCALL;
    const HRESULT hr = drawChecked();
    if (FAILED(hr)) return hr;
    const UINT count = D3D9GlRenderer::vertexCount(type, primitiveCount);
    const uint64_t end =
        mStreamOffset + (static_cast<uint64_t>(startVertex) + count) * static_cast<uint64_t>(mStreamStride);
    if (end > mStream->length()) return D3DERR_INVALIDCALL;
    if (mStream->isLocked()) return D3DERR_INVALIDCALL;
    if (mCooperation != Cooperation::Ok) return D3D_OK;
    mRenderer.draw(mState, type, count, mStream->data() + mStreamOffset + startVertex * mStreamStride, mStreamStride);
    ++D3D9TestHooks::counters().drawCalls;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                             void*)
{
    if (!buffer || length == 0) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    const HRESULT planned = D3D9TestHooks::takeCreateVertexBufferFailure();
    if (FAILED(planned)) return planned;
    *buffer = new IDirect3DVertexBuffer9(this, length, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    if (stream != 0) return D3DERR_INVALIDCALL;
    replaceReference(mStream, buffer);
    mStreamOffset = offset;
    mStreamStride = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light)
{
    if (index >= 8 || !light) return D3DERR_INVALIDCALL;
    mState.lights[index] = *light;
    ++mState.lightingGeneration;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable)
{
    if (index >= 8) return D3DERR_INVALIDCALL;
    mState.lightEnabled[index] = enable != 0;
    ++mState.lightingGeneration;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    mState.material = *material;
    ++mState.lightingGeneration;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, void*)
{
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const D3D9DeviceSettings& settings = D3D9TestHooks::settings();
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (width == 0 || height == 0 || !D3D9Formats::isColor(format)) return D3DERR_INVALIDCALL;
    if (renderTarget && (pool != D3DPOOL_DEFAULT || D3D9Formats::isCompressed(format))) return D3DERR_INVALIDCALL;
    const int slot = D3D9DeviceSettings::slot(format);
    if (slot < 0 || !settings.formatSupported[slot]) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SYSTEMMEM) {
        DWORD maxSize = settings.maxTextureSize;
        GLint driverMax = 0;
        plat::gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &driverMax);
        if (driverMax > 0) maxSize = std::min<DWORD>(maxSize, static_cast<DWORD>(driverMax));
        if (width > maxSize || height > maxSize) return D3DERR_INVALIDCALL;
        if (settings.squareOnly && width != height) return D3DERR_INVALIDCALL;
        if (settings.pow2Only && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) return D3DERR_INVALIDCALL;
    }
    const HRESULT planned = D3D9TestHooks::takeCreateTextureFailure();
    if (FAILED(planned)) return planned;
    levels = levelCount(width, height, levels, renderTarget);
    uint64_t bytes = 0;
    for (UINT i = 0, w = width, h = height; i < levels; ++i, w = std::max<UINT>(w / 2, 1), h = std::max<UINT>(h / 2, 1))
        bytes += D3D9Formats::levelBytes(format, w, h);
    if (pool == D3DPOOL_DEFAULT && !canAllocateVideoMemory(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    mContext->makeCurrent();
    auto* made = new IDirect3DTexture9(this, width, height, levels, usage, format, pool);
    if (!made->createGl() || (renderTarget && !made->framebuffer())) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (pool == D3DPOOL_DEFAULT) {
        made->mCounted = true;
        noteDefaultPoolResource(1);
    }
    *texture = made;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                                    DWORD, BOOL, IDirect3DSurface9** surface, void*)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if (FAILED(mDirect3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                            D3DRTYPE_SURFACE, format))) {
        return D3DERR_NOTAVAILABLE;
    }
    if (!canAllocateVideoMemory(static_cast<uint64_t>(width) * height * 4)) return D3DERR_OUTOFVIDEOMEMORY;
    mContext->makeCurrent();
    *surface = new IDirect3DSurface9(this, width, height, format, true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    if (index != 0 || !surface || surface->isDepth()) return D3DERR_INVALIDCALL;
    if (!surface->texture()->isRenderTarget()) return D3DERR_INVALIDCALL;
    replaceReference(mState.renderTarget, surface);
    // As on Direct3D 9, a new target gets a viewport over the whole of it.
    mState.viewport = D3DVIEWPORT9{0, 0, surface->width(), surface->height(), 0.0f, 1.0f};
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (index != 0 || !surface || !mState.renderTarget) return D3DERR_INVALIDCALL;
    *surface = mState.renderTarget;
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    if (surface && !surface->isDepth()) return D3DERR_INVALIDCALL;
    replaceReference(mState.depthStencil, surface);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface)
{
    if (swapChain != 0 || index != 0 || !surface || !mBackBuffer) return D3DERR_INVALIDCALL;
    *surface = mBackBuffer;
    mBackBuffer->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = mState.depthStencil;
    if (!*surface) return D3DERR_NOTFOUND;
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    if (!renderTarget || !destination || renderTarget->isDepth() || destination->isDepth()) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* source = renderTarget->texture();
    IDirect3DTexture9* target = destination->texture();
    if (!source->isRenderTarget() || target->pool() != D3DPOOL_SYSTEMMEM || source->format() != target->format() ||
        renderTarget->width() != destination->width() || renderTarget->height() != destination->height()) {
        return D3DERR_INVALIDCALL;
    }
    if (mCooperation != Cooperation::Ok) return D3DERR_DEVICELOST;
    if (!mRenderer.readPixels(renderTarget, target->shadow(destination->level()).data())) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    if (type != D3DQUERYTYPE_EVENT) return D3DERR_NOTAVAILABLE;
    if (!query) return D3D_OK;  // asks only whether the kind exists
    auto* made = new IDirect3DQuery9(this);
    registerResource(made);
    *query = made;
    return D3D_OK;
}

UINT IDirect3DDevice9::GetAvailableTextureMem()
{
    const uint64_t budget = D3D9TestHooks::settings().videoMemoryBytes;
    const uint64_t used = static_cast<uint64_t>(std::max<int64_t>(mUsedTextureMemory, 0));
    const uint64_t left = used >= budget ? 0 : budget - used;
    return static_cast<UINT>(std::min<uint64_t>(left, 0xFFFFFFFFu));
}

HRESULT IDirect3DDevice9::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    if (!parameters) return D3DERR_INVALIDCALL;
    parameters->AdapterOrdinal = D3DADAPTER_DEFAULT;
    parameters->DeviceType = D3DDEVTYPE_HAL;
    parameters->hFocusWindow = mWindow;
    parameters->BehaviorFlags = mBehaviour;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps)
{
    const HRESULT hr = mDirect3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, caps);
    if (FAILED(hr)) return hr;
    GLint driverMax = 0;
    plat::gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &driverMax);
    if (driverMax > 0) {
        caps->MaxTextureWidth = std::min<DWORD>(caps->MaxTextureWidth, static_cast<DWORD>(driverMax));
        caps->MaxTextureHeight = std::min<DWORD>(caps->MaxTextureHeight, static_cast<DWORD>(driverMax));
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader)
{
    replaceReference(mPixelShader, shader);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    if (!function || !shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // A pixel shader token stream starts with its version (0xFFFF, major, minor) and ends with 0x0000FFFF.
    const DWORD version = function[0];
    const DWORD major = (version >> 8) & 0xFF;
    if ((version & 0xFFFF0000u) != 0xFFFF0000u || major < 1 || major > 3) return D3DERR_INVALIDCALL;
    std::vector<DWORD> tokens;
    for (size_t i = 0; i < 65536; ++i) {
        tokens.push_back(function[i]);
        if (function[i] == 0x0000FFFFu) {
            *shader = new IDirect3DPixelShader9(std::move(tokens));
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count)
{
    if (!data || startRegister > kPixelShaderRegisters || count > kPixelShaderRegisters - startRegister)
        return D3DERR_INVALIDCALL;
    std::memcpy(mPsConstants.data() + startRegister * 4, data, count * 4 * sizeof(float));
    return D3D_OK;
}
