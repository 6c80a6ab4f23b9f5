/*
 * Keeps Direct3D 8 pixel shaders alive across device resets. Each object holds its own copy of the
 * shader tokens and a device handle, where 0 means none. The registry lets releaseAll delete the
 * handles before a reset and restoreAll create them again from the tokens.
 */
#include "engine/render/d3d8/KPixelShaderD3D.h"

#include "engine/EngineLog.h"
#include "engine/render/d3d8/KWindowD3D.h"
#include "platform/d3d8/IDirect3DDevice8.h"

namespace {
KWindowD3D* gWindow = nullptr;

IDirect3DDevice8* device()
{
    return gWindow ? gWindow->device() : nullptr;
}
}  // namespace

KList<KPixelShaderD3D>& KPixelShaderD3D::registry()
{
    static KList<KPixelShaderD3D> list;
    return list;
}

// tokenCount counts DWORDs, not bytes. Without a device the object is still registered, and
// restoreAll can create its handle later.
KPixelShaderD3D::KPixelShaderD3D(const DWORD* function, std::size_t tokenCount)
{
    if (function) mFunction.assign(function, function + tokenCount);
    registry().append(this);
    create();
}

KPixelShaderD3D::~KPixelShaderD3D()
{
    if (mShader && device()) device()->DeletePixelShader(mShader);
    registry().unlink(this);
}

// Deletes an existing handle first, so calling it again does not leak one. A failure leaves handle
// 0, which bind skips.
void KPixelShaderD3D::create()
{
    if (mShader && device()) device()->DeletePixelShader(mShader);
    mShader = 0;
    if (mFunction.empty() || !device()) return;
    const HRESULT hr = device()->CreatePixelShader(mFunction.data(), &mShader);
    if (FAILED(hr)) {
        EngineLog("D3D8: CreatePixelShader returned 0x%X, ERROR", static_cast<unsigned>(hr));
        mShader = 0;
    }
}

void KPixelShaderD3D::bind()
{
    if (mShader && device()) device()->SetPixelShader(mShader);
}

void KPixelShaderD3D::setConstant(int32_t, const float*) {}

void KPixelShaderD3D::setDevice(KWindowD3D* window)
{
    gWindow = window;
}

void KPixelShaderD3D::unbind()
{
    if (device()) device()->SetPixelShader(0);
}

void KPixelShaderD3D::releaseAll()
{
    for (KPixelShaderD3D* s = registry().head; s; s = KList<KPixelShaderD3D>::after(s)) {
        if (s->mShader && device()) device()->DeletePixelShader(s->mShader);
        s->mShader = 0;
    }
}

void KPixelShaderD3D::restoreAll()
{
    for (KPixelShaderD3D* s = registry().head; s; s = KList<KPixelShaderD3D>::after(s)) {
        if (!s->mFunction.empty()) s->create();
    }
}
