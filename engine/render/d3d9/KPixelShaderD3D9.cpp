/*
 * Keeps Direct3D 9 pixel shaders alive across the loss of their device. The constructor copies the
 * shader's token code, joins a list of shaders and creates the device object at once if a window
 * has been set. releaseAll drops the device objects but leaves the copied code, from which
 * restoreAll builds them again. Device calls go through the one window given to setDevice and are
 * skipped while it is null.
 */
#include "engine/render/d3d9/KPixelShaderD3D9.h"

#include "engine/EngineLog.h"
#include "engine/render/d3d9/KWindowD3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DPixelShader9.h"

namespace {
KWindowD3D9* gWindow = nullptr;

IDirect3DDevice9* device()
{
    return gWindow ? gWindow->device() : nullptr;
}
}  // namespace

KList<KPixelShaderD3D9>& KPixelShaderD3D9::registry()
{
    static KList<KPixelShaderD3D9> list;
    return list;
}

KPixelShaderD3D9::KPixelShaderD3D9(const DWORD* function, std::size_t tokenCount)
{
    if (function) mFunction.assign(function, function + tokenCount);
    registry().append(this);
    create();
}

KPixelShaderD3D9::~KPixelShaderD3D9()
{
    if (mShader) mShader->Release();
    registry().unlink(this);
}

void KPixelShaderD3D9::create()
{
    // Releasing the old object first lets restoreAll call this on a shader that still holds one,
    // without losing a reference.
    if (mShader) {
        mShader->Release();
        mShader = nullptr;
    }
    if (mFunction.empty() || !device()) return;
    const HRESULT hr = device()->CreatePixelShader(mFunction.data(), &mShader);
    if (FAILED(hr)) {
        EngineLog("D3D9: CreatePixelShader returned 0x%X, ERROR", static_cast<unsigned>(hr));
        mShader = nullptr;
    }
}

void KPixelShaderD3D9::bind()
{
    if (mShader && device()) device()->SetPixelShader(mShader);
}

void KPixelShaderD3D9::setConstant(int32_t registerIndex, const float values[4])
{
    if (device() && registerIndex >= 0) device()->SetPixelShaderConstantF(static_cast<UINT>(registerIndex), values, 1);
}

void KPixelShaderD3D9::setDevice(KWindowD3D9* window)
{
    gWindow = window;
}

void KPixelShaderD3D9::unbind()
{
    if (device()) device()->SetPixelShader(nullptr);
}

void KPixelShaderD3D9::releaseAll()
{
    // The shaders stay in the list with their code, so restoreAll can find them.
    for (KPixelShaderD3D9* s = registry().head; s; s = KList<KPixelShaderD3D9>::after(s)) {
        if (s->mShader) s->mShader->Release();
        s->mShader = nullptr;
    }
}

void KPixelShaderD3D9::restoreAll()
{
    for (KPixelShaderD3D9* s = registry().head; s; s = KList<KPixelShaderD3D9>::after(s)) {
        if (!s->mFunction.empty()) s->create();
    }
}
