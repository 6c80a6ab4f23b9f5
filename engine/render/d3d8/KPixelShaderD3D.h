#pragma once
// A Direct3D 8 pixel shader object: the device shader's handle and the token stream it is made from, so
// that it can be made again after a device reset. The module functions are called by the Direct3D 8
// window. Direct3D 8 shaders take no constants through this object.

#include <cstdint>
#include <vector>

#include "engine/KList.h"
#include "engine/KPixelShader.h"
#include "platform/d3d8/D3D8Types.h"

class KWindowD3D;

class KPixelShaderD3D : public KPixelShader {
public:
    // Copies the token stream (up to and with its end token) and makes the device shader when a
    // device exists. An empty stream makes a shader that cannot be restored.
    KPixelShaderD3D(const DWORD* function, std::size_t tokenCount);
    ~KPixelShaderD3D() override;

    void bind() override;
    void setConstant(int32_t registerIndex, const float values[4]) override;
    bool hasDeviceShader() const { return mShader != 0; }

    static KList<KPixelShaderD3D>& registry();
    static void setDevice(KWindowD3D* window);
    static void unbind();
    static void releaseAll();
    static void restoreAll();

private:
    void create();

    DWORD mShader = 0;
    std::vector<DWORD> mFunction;
};
