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

void logLine(const char* text) { Sexy::LogHookWrite(text); }

template <class T>
void replaceReference(T*& slot, T* value) {
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

bool isPowerOfTwo(UINT value) { return value && !(value & (value - 1)); }

} // namespace

IDirect3DDevice9::IDirect3DDevice9(IDirect3D9* direct3d, plat::WindowHandle window, DWORD behaviour)
    : direct3d_(direct3d), window_(window), behaviour_(behaviour), psConstants_(kPixelShaderRegisters * 4, 0.0f) {
    direct3d_->AddRef();
}

IDirect3DDevice9::~IDirect3DDevice9() {
    if (context_) context_->makeCurrent();
    for (auto*& texture : state_.textures) replaceReference(texture, static_cast<IDirect3DTexture9*>(nullptr));
    replaceReference(stream_, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    replaceReference(pixelShader_, static_cast<IDirect3DPixelShader9*>(nullptr));
    replaceReference(state_.renderTarget, static_cast<IDirect3DSurface9*>(nullptr));
    replaceReference(state_.depthStencil, static_cast<IDirect3DSurface9*>(nullptr));
    releaseSwapChain();
    if (!liveResources_.empty()) {
        char line[128];
        std::snprintf(line, sizeof line, "D3D9 device: %d objects were not released before the device",
                      static_cast<int>(liveResources_.size()));
        logLine(line);
    }
    // Whatever the program still holds loses its OpenGL objects now, while the context lives.
    while (!liveResources_.empty()) liveResources_.back()->detachFromDevice();
    if (!parameters_.Windowed && plat::PlatformWindow::isWindow(window_)) {
        window_->setFullScreen(false, static_cast<int>(parameters_.BackBufferWidth),
                               static_cast<int>(parameters_.BackBufferHeight));
    }
    delete context_;
    direct3d_->Release();
}

void IDirect3DDevice9::forgetResource(D3D9Resource* resource) {
    liveResources_.erase(std::remove(liveResources_.begin(), liveResources_.end(), resource), liveResources_.end());
}

bool IDirect3DDevice9::canAllocateVideoMemory(std::uint64_t bytes) const {
    const std::uint64_t budget = D3D9TestHooks::settings().videoMemoryBytes;
    const std::uint64_t used = static_cast<std::uint64_t>(std::max<std::int64_t>(usedTextureMemory_, 0));
    return used + bytes <= budget;
}

HRESULT IDirect3DDevice9::initialise(D3DPRESENT_PARAMETERS* parameters) {
    context_ = plat::GlContext::create(window_);
    if (!context_) {
        std::string line = "D3D9 device: no OpenGL context: " + plat::GlContext::lastError();
        logLine(line.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    if (!plat::gl().hasFramebuffers() || !plat::gl().hasMultitexture() || !plat::gl().BlitFramebuffer) {
        logLine("D3D9 device: the OpenGL driver lacks framebuffer objects or multitexturing");
        return D3DERR_NOTAVAILABLE;
    }
    renderer_.invalidate();
    applyPresentation(*parameters);
    const HRESULT hr = createSwapChain(parameters);
    if (FAILED(hr)) return hr;
    parameters_ = *parameters;
    return D3D_OK;
}

void IDirect3DDevice9::applyPresentation(const D3DPRESENT_PARAMETERS& parameters) {
    if (!plat::PlatformWindow::isWindow(window_)) return;
    const int width = static_cast<int>(parameters.BackBufferWidth);
    const int height = static_cast<int>(parameters.BackBufferHeight);
    if (!parameters.Windowed)
        window_->setFullScreen(true, width, height);
    else if (window_->isFullScreen())
        window_->setFullScreen(false, width, height);
    context_->setSwapInterval(parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
}

HRESULT IDirect3DDevice9::createSwapChain(D3DPRESENT_PARAMETERS* parameters) {
    if (parameters->BackBufferWidth == 0 || parameters->BackBufferHeight == 0) {
        int width = 0;
        int height = 0;
        window_->clientSize(&width, &height);
        parameters->BackBufferWidth = static_cast<UINT>(std::max(width, 1));
        parameters->BackBufferHeight = static_cast<UINT>(std::max(height, 1));
    }
    if (parameters->BackBufferFormat == D3DFMT_UNKNOWN) parameters->BackBufferFormat = D3DFMT_X8R8G8B8;
    D3DFORMAT format = parameters->BackBufferFormat;
    if (!D3D9Formats::isColor(format) || D3D9Formats::isCompressed(format)) return D3DERR_INVALIDCALL;
    backBufferTexture_ = new IDirect3DTexture9(this, parameters->BackBufferWidth, parameters->BackBufferHeight, 1,
                                               D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
    if (!backBufferTexture_->createGl() || !backBufferTexture_->framebuffer()) {
        logLine("D3D9 device: the back buffer could not be made");
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    backBufferTexture_->GetSurfaceLevel(0, &backBuffer_);
    if (parameters->EnableAutoDepthStencil) {
        autoDepth_ = new IDirect3DSurface9(this, parameters->BackBufferWidth, parameters->BackBufferHeight,
                                           parameters->AutoDepthStencilFormat, false);
    }
    state_.setDefaults(autoDepth_ != nullptr);
    replaceReference(state_.renderTarget, backBuffer_);
    replaceReference(state_.depthStencil, autoDepth_);
    state_.viewport = D3DVIEWPORT9{0, 0, parameters->BackBufferWidth, parameters->BackBufferHeight, 0.0f, 1.0f};
    renderer_.invalidate();
    return D3D_OK;
}

void IDirect3DDevice9::releaseSwapChain() {
    replaceReference(autoDepth_, static_cast<IDirect3DSurface9*>(nullptr));
    replaceReference(backBuffer_, static_cast<IDirect3DSurface9*>(nullptr));
    replaceReference(backBufferTexture_, static_cast<IDirect3DTexture9*>(nullptr));
}

void IDirect3DDevice9::updateLossState() {
    if (D3D9TestHooks::takeLossRequest()) cooperation_ = Cooperation::Lost;
    if (cooperation_ == Cooperation::Lost && D3D9TestHooks::takeResetAllowance()) cooperation_ = Cooperation::NotReset;
}

HRESULT IDirect3DDevice9::TestCooperativeLevel() {
    updateLossState();
    switch (cooperation_) {
    case Cooperation::Lost: return D3DERR_DEVICELOST;
    case Cooperation::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
    }
}

HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters) {
    D3D9DeviceCounters& counters = D3D9TestHooks::counters();
    if (!parameters) return D3DERR_INVALIDCALL;
    updateLossState();
    if (cooperation_ == Cooperation::Lost) {
        ++counters.failedResets;
        return D3DERR_DEVICELOST;
    }
    const HRESULT planned = D3D9TestHooks::takeResetFailure();
    if (FAILED(planned)) {
        ++counters.failedResets;
        return planned;
    }
    context_->makeCurrent();
    // The device's own bindings go first; what the program still holds then blocks the reset.
    for (auto*& texture : state_.textures) replaceReference(texture, static_cast<IDirect3DTexture9*>(nullptr));
    replaceReference(stream_, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    replaceReference(state_.renderTarget, static_cast<IDirect3DSurface9*>(nullptr));
    replaceReference(state_.depthStencil, static_cast<IDirect3DSurface9*>(nullptr));
    const bool swapChainHeld =
        (backBuffer_ && backBuffer_->referenceCount() > 1) || (autoDepth_ && autoDepth_->referenceCount() > 1);
    if (defaultPoolResources_ > 0 || swapChainHeld) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "D3D9 device: Reset refused: %d default-pool resources alive, back buffer or depth buffer %s",
                      defaultPoolResources_, swapChainHeld ? "still referenced" : "free");
        logLine(line);
        replaceReference(state_.renderTarget, backBuffer_);
        replaceReference(state_.depthStencil, autoDepth_);
        ++counters.failedResets;
        return D3DERR_INVALIDCALL;
    }
    if (inScene_) inScene_ = false;
    releaseSwapChain();
    applyPresentation(*parameters);
    const HRESULT hr = createSwapChain(parameters);
    if (FAILED(hr)) {
        ++counters.failedResets;
        return hr;
    }
    parameters_ = *parameters;
    cooperation_ = Cooperation::Ok;
    ++counters.resets;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const void*, const void*, void*, const void*) {
    updateLossState();
    if (cooperation_ != Cooperation::Ok) return D3DERR_DEVICELOST;
    if (inScene_) return D3DERR_INVALIDCALL;
    renderer_.present(*context_, backBuffer_);
    ++D3D9TestHooks::counters().presents;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !state_.depthStencil) return D3DERR_INVALIDCALL;
    if (cooperation_ != Cooperation::Ok) return D3D_OK;
    renderer_.clear(state_, count, rects, flags, color, z);
    ++D3D9TestHooks::counters().clears;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport || !state_.renderTarget) return D3DERR_INVALIDCALL;
    const UINT width = state_.renderTarget->width();
    const UINT height = state_.renderTarget->height();
    if (viewport->Width == 0 || viewport->Height == 0 || viewport->X + viewport->Width > width ||
        viewport->Y + viewport->Height > height) {
        return D3DERR_INVALIDCALL;
    }
    state_.viewport = *viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE kind, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (kind) {
    case D3DTS_WORLD: state_.world = *matrix; break;
    case D3DTS_VIEW:
        state_.view = *matrix;
        ++state_.lightingGeneration;  // light positions depend on the view
        break;
    case D3DTS_PROJECTION: state_.projection = *matrix; break;
    default: return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE kind, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (kind) {
    case D3DTS_WORLD: *matrix = state_.world; break;
    case D3DTS_VIEW: *matrix = state_.view; break;
    case D3DTS_PROJECTION: *matrix = state_.projection; break;
    default: return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state < 0 || state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
    state_.renderStates[state] = value;
    if (state == D3DRS_AMBIENT) ++state_.lightingGeneration;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state < 0 || state >= kD3DRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kD3DStageCount || type < 0 || type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
    state_.stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= kD3DStageCount || type < 0 || type >= kD3DSamplerStateCount) return D3DERR_INVALIDCALL;
    state_.samplerStates[sampler][type] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
    if (stage >= kD3DStageCount) return D3DERR_INVALIDCALL;
    if (texture && texture->pool() == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    replaceReference(state_.textures[stage], texture);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf) {
    state_.fvf = fvf;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::drawChecked() {
    if (!inScene_) {
        ++D3D9TestHooks::counters().drawsOutsideScene;
        return D3DERR_INVALIDCALL;
    }
    const DWORD position = state_.fvf & D3DFVF_POSITION_MASK;
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                          UINT stride) {
    if (!vertices || stride == 0) return D3DERR_INVALIDCALL;
    const HRESULT hr = drawChecked();
    if (FAILED(hr)) return hr;
    // A lost device accepts drawing and shows nothing.
    if (cooperation_ != Cooperation::Ok) return D3D_OK;
    renderer_.draw(state_, type, D3D9GlRenderer::vertexCount(type, primitiveCount),
                   static_cast<const std::uint8_t*>(vertices), stride);
    ++D3D9TestHooks::counters().drawCalls;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!stream_ || streamStride_ == 0) return D3DERR_INVALIDCALL;
    const HRESULT hr = drawChecked();
    if (FAILED(hr)) return hr;
    const UINT count = D3D9GlRenderer::vertexCount(type, primitiveCount);
    const std::uint64_t end =
        streamOffset_ + (static_cast<std::uint64_t>(startVertex) + count) * static_cast<std::uint64_t>(streamStride_);
    if (end > stream_->length()) return D3DERR_INVALIDCALL;
    if (stream_->isLocked()) return D3DERR_INVALIDCALL;
    if (cooperation_ != Cooperation::Ok) return D3D_OK;
    renderer_.draw(state_, type, count, stream_->data() + streamOffset_ + startVertex * streamStride_, streamStride_);
    ++D3D9TestHooks::counters().drawCalls;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                             void*) {
    if (!buffer || length == 0) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    const HRESULT planned = D3D9TestHooks::takeCreateVertexBufferFailure();
    if (FAILED(planned)) return planned;
    *buffer = new IDirect3DVertexBuffer9(this, length, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream != 0) return D3DERR_INVALIDCALL;
    replaceReference(stream_, buffer);
    streamOffset_ = offset;
    streamStride_ = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (index >= 8 || !light) return D3DERR_INVALIDCALL;
    state_.lights[index] = *light;
    ++state_.lightingGeneration;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable) {
    if (index >= 8) return D3DERR_INVALIDCALL;
    state_.lightEnabled[index] = enable != 0;
    ++state_.lightingGeneration;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    state_.material = *material;
    ++state_.lightingGeneration;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, void*) {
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
    UINT chain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max<UINT>(w / 2, 1), h = std::max<UINT>(h / 2, 1)) ++chain;
    if (levels == 0 || levels > chain) levels = chain;
    if (renderTarget) levels = 1;
    std::uint64_t bytes = 0;
    for (UINT i = 0, w = width, h = height; i < levels; ++i, w = std::max<UINT>(w / 2, 1), h = std::max<UINT>(h / 2, 1))
        bytes += D3D9Formats::levelBytes(format, w, h);
    if (pool == D3DPOOL_DEFAULT && !canAllocateVideoMemory(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    context_->makeCurrent();
    auto* made = new IDirect3DTexture9(this, width, height, levels, usage, format, pool);
    if (!made->createGl() || (renderTarget && !made->framebuffer())) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (pool == D3DPOOL_DEFAULT) {
        made->counted_ = true;
        noteDefaultPoolResource(1);
    }
    *texture = made;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                                    DWORD, BOOL, IDirect3DSurface9** surface, void*) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if (FAILED(direct3d_->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                            D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format))) {
        return D3DERR_NOTAVAILABLE;
    }
    if (!canAllocateVideoMemory(static_cast<std::uint64_t>(width) * height * 4)) return D3DERR_OUTOFVIDEOMEMORY;
    context_->makeCurrent();
    *surface = new IDirect3DSurface9(this, width, height, format, true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    if (index != 0 || !surface || surface->isDepth()) return D3DERR_INVALIDCALL;
    if (!surface->texture()->isRenderTarget()) return D3DERR_INVALIDCALL;
    replaceReference(state_.renderTarget, surface);
    // As on Direct3D 9, a new target gets a viewport over the whole of it.
    state_.viewport = D3DVIEWPORT9{0, 0, surface->width(), surface->height(), 0.0f, 1.0f};
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (index != 0 || !surface || !state_.renderTarget) return D3DERR_INVALIDCALL;
    *surface = state_.renderTarget;
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    if (surface && !surface->isDepth()) return D3DERR_INVALIDCALL;
    replaceReference(state_.depthStencil, surface);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
    if (swapChain != 0 || index != 0 || !surface || !backBuffer_) return D3DERR_INVALIDCALL;
    *surface = backBuffer_;
    backBuffer_->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = state_.depthStencil;
    if (!*surface) return D3DERR_NOTFOUND;
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
    if (!renderTarget || !destination || renderTarget->isDepth() || destination->isDepth()) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* source = renderTarget->texture();
    IDirect3DTexture9* target = destination->texture();
    if (!source->isRenderTarget() || target->pool() != D3DPOOL_SYSTEMMEM || source->format() != target->format() ||
        renderTarget->width() != destination->width() || renderTarget->height() != destination->height()) {
        return D3DERR_INVALIDCALL;
    }
    if (cooperation_ != Cooperation::Ok) return D3DERR_DEVICELOST;
    if (!renderer_.readPixels(renderTarget, target->shadow(destination->level()).data())) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    if (type != D3DQUERYTYPE_EVENT) return D3DERR_NOTAVAILABLE;
    if (!query) return D3D_OK;  // asks only whether the kind exists
    auto* made = new IDirect3DQuery9(this);
    registerResource(made);
    *query = made;
    return D3D_OK;
}

UINT IDirect3DDevice9::GetAvailableTextureMem() {
    const std::uint64_t budget = D3D9TestHooks::settings().videoMemoryBytes;
    const std::uint64_t used = static_cast<std::uint64_t>(std::max<std::int64_t>(usedTextureMemory_, 0));
    const std::uint64_t left = used >= budget ? 0 : budget - used;
    return static_cast<UINT>(std::min<std::uint64_t>(left, 0xFFFFFFFFu));
}

HRESULT IDirect3DDevice9::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (!parameters) return D3DERR_INVALIDCALL;
    parameters->AdapterOrdinal = D3DADAPTER_DEFAULT;
    parameters->DeviceType = D3DDEVTYPE_HAL;
    parameters->hFocusWindow = window_;
    parameters->BehaviorFlags = behaviour_;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps) {
    const HRESULT hr = direct3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, caps);
    if (FAILED(hr)) return hr;
    GLint driverMax = 0;
    plat::gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &driverMax);
    if (driverMax > 0) {
        caps->MaxTextureWidth = std::min<DWORD>(caps->MaxTextureWidth, static_cast<DWORD>(driverMax));
        caps->MaxTextureHeight = std::min<DWORD>(caps->MaxTextureHeight, static_cast<DWORD>(driverMax));
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader) {
    replaceReference(pixelShader_, shader);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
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

HRESULT IDirect3DDevice9::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count) {
    if (!data || startRegister > kPixelShaderRegisters || count > kPixelShaderRegisters - startRegister)
        return D3DERR_INVALIDCALL;
    std::memcpy(psConstants_.data() + startRegister * 4, data, count * 4 * sizeof(float));
    return D3D_OK;
}
