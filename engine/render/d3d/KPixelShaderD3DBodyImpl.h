/*
 * Keeps pixel shaders usable across device resets. Each object joins a per-shape list on
 * construction, and every device call goes through the one window pointer set by setDevice. The
 * window calls releaseAll before a reset and restoreAll after it, while that pointer still leads
 * to the device.
 */
#pragma once
// The member definitions of KPixelShaderD3DBody, included only where a device shape instantiates it.

#include "engine/EngineLog.h"
#include "engine/render/d3d/KPixelShaderD3DBody.h"

template <class Shape>
typename KPixelShaderD3DBody<Shape>::Window* KPixelShaderD3DBody<Shape>::sWindow = nullptr;

template <class Shape>
typename Shape::Device* KPixelShaderD3DBody<Shape>::device()
{
    return sWindow ? sWindow->device() : nullptr;
}

template <class Shape>
KList<KPixelShaderD3DBody<Shape>>& KPixelShaderD3DBody<Shape>::registry()
{
    static KList<KPixelShaderD3DBody> list;
    return list;
}

template <class Shape>
KPixelShaderD3DBody<Shape>::KPixelShaderD3DBody(const DWORD* function, std::size_t tokenCount)
{
    if (function) mFunction.assign(function, function + tokenCount);
    registry().append(this);
    // Without a device the object stays listed with an empty handle, until a restoreAll finds one.
    create();
}

template <class Shape>
KPixelShaderD3DBody<Shape>::~KPixelShaderD3DBody()
{
    if (mShader) Shape::releaseShader(device(), mShader);
    registry().unlink(this);
}

template <class Shape>
void KPixelShaderD3DBody<Shape>::create()
{
    if (mShader) {
        Shape::releaseShader(device(), mShader);
        mShader = ShaderHandle{};
    }
    // The old handle is already gone here, so calling create again leaks nothing, and a missing
    // device leaves the handle empty.
    if (mFunction.empty() || !device()) return;
    const HRESULT hr = device()->CreatePixelShader(mFunction.data(), &mShader);
    if (FAILED(hr)) {
        EngineLog("%sCreatePixelShader returned 0x%X, ERROR", Shape::kLog, static_cast<unsigned>(hr));
        mShader = ShaderHandle{};
    }
}

template <class Shape>
void KPixelShaderD3DBody<Shape>::bind()
{
    // An object without a device shader changes nothing, so the shader bound before it stays
    // active.
    if (mShader && device()) device()->SetPixelShader(mShader);
}

template <class Shape>
void KPixelShaderD3DBody<Shape>::setConstant(int32_t registerIndex, const float values[4])
{
    if (device() && registerIndex >= 0) Shape::setPixelShaderConstant(device(), registerIndex, values);
}

template <class Shape>
void KPixelShaderD3DBody<Shape>::setDevice(Window* window)
{
    sWindow = window;
}

template <class Shape>
void KPixelShaderD3DBody<Shape>::unbind()
{
    if (device()) device()->SetPixelShader(ShaderHandle{});
}

template <class Shape>
void KPixelShaderD3DBody<Shape>::releaseAll()
{
    for (KPixelShaderD3DBody* s = registry().head; s; s = KList<KPixelShaderD3DBody>::after(s)) {
        if (s->mShader) Shape::releaseShader(device(), s->mShader);
        // The emptied handle keeps the destructor and create from releasing the same shader twice.
        s->mShader = ShaderHandle{};
    }
}

template <class Shape>
void KPixelShaderD3DBody<Shape>::restoreAll()
{
    for (KPixelShaderD3DBody* s = registry().head; s; s = KList<KPixelShaderD3DBody>::after(s)) {
        if (!s->mFunction.empty()) s->create();
    }
}
