/*
 * Keeps pixel shaders that can be rebuilt after their device objects are gone. Each shader copies
 * its token stream and joins a shared registry, so releaseAll can drop the device objects and
 * restoreAll can create them again from the copies. The device is reached through one window
 * pointer shared by the shaders; until setDevice has supplied a window that has a device, a new
 * shader keeps its tokens but no device object, and restoreAll can create it later.
 */
#include "engine/render/KPixelShaderD3D9.h"

#include "engine/EngineLog.h"
#include "engine/render/KWindowD3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DPixelShader9.h"

namespace {
KWindowD3D9* gWindow = nullptr;

IDirect3DDevice9* device() { return gWindow ? gWindow->device() : nullptr; }
} // namespace

KList<KPixelShaderD3D9>& KPixelShaderD3D9::registry() {
    static KList<KPixelShaderD3D9> list;
    return list;
}

KPixelShaderD3D9::KPixelShaderD3D9(const DWORD* function, std::size_t tokenCount) {
    if (function) function_.assign(function, function + tokenCount);
    registry().append(this);
    create();
}

KPixelShaderD3D9::~KPixelShaderD3D9() {
    if (shader_) shader_->Release();
    registry().unlink(this);
}

void KPixelShaderD3D9::create() {
    // The old object goes first, because CreatePixelShader overwrites the pointer and its
    // reference would be lost.
    if (shader_) {
        shader_->Release();
        shader_ = nullptr;
    }
    if (function_.empty() || !device()) return;
    const HRESULT hr = device()->CreatePixelShader(function_.data(), &shader_);
    if (FAILED(hr)) {
        EngineLog("D3D9: CreatePixelShader returned 0x%X, ERROR", static_cast<unsigned>(hr));
        shader_ = nullptr;
    }
}

void KPixelShaderD3D9::bind() {
    if (shader_ && device()) device()->SetPixelShader(shader_);
}

void KPixelShaderD3D9::setConstant(std::int32_t registerIndex, const float values[4]) {
    if (device() && registerIndex >= 0) device()->SetPixelShaderConstantF(static_cast<UINT>(registerIndex), values, 1);
}

void KPixelShaderD3D9::setDevice(KWindowD3D9* window) { gWindow = window; }

void KPixelShaderD3D9::unbind() {
    if (device()) device()->SetPixelShader(nullptr);
}

void KPixelShaderD3D9::releaseAll() {
    for (KPixelShaderD3D9* s = registry().head; s; s = KList<KPixelShaderD3D9>::after(s)) {
        if (s->shader_) s->shader_->Release();
        // Nulling the pointer makes bind skip this shader and keeps the destructor from releasing
        // it twice.
        s->shader_ = nullptr;
    }
}

void KPixelShaderD3D9::restoreAll() {
    for (KPixelShaderD3D9* s = registry().head; s; s = KList<KPixelShaderD3D9>::after(s)) {
        if (!s->function_.empty()) s->create();
    }
}
