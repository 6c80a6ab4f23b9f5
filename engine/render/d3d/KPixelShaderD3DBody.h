#pragma once
// A Direct3D pixel shader object over either device shape (the traits type Shape names the device, the
// shader handle and the calls that differ): the device shader and the token stream it is made from, so
// that it can be made again after a device reset. The module functions are called by the shape's
// window; each shape keeps its own registry and device.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/KList.h"
#include "engine/KPixelShader.h"
#include "platform/d3d9/D3D9Types.h"

template <class Shape>
class KPixelShaderD3DBody : public KPixelShader {
public:
    using Window = typename Shape::Window;
    using Device = typename Shape::Device;
    using ShaderHandle = typename Shape::ShaderHandle;

    // Copies the token stream (up to and with its end token) and makes the device shader when a
    // device exists. An empty stream makes a shader that cannot be restored.
    KPixelShaderD3DBody(const DWORD* function, std::size_t tokenCount);
    ~KPixelShaderD3DBody() override;

    void bind() override;
    void setConstant(int32_t registerIndex, const float values[4]) override;
    bool hasDeviceShader() const { return mShader != ShaderHandle{}; }

    static KList<KPixelShaderD3DBody>& registry();
    static void setDevice(Window* window);
    static void unbind();
    static void releaseAll();
    static void restoreAll();

private:
    void create();
    static Device* device();

    static Window* sWindow;
    ShaderHandle mShader{};
    std::vector<DWORD> mFunction;
};
