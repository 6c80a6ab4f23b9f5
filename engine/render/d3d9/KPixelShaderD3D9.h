#pragma once
// A Direct3D 9 pixel shader object: the device shader and the token stream it is made from, so that it
// can be made again after a device reset. The module functions are called by the Direct3D 9 window.

#include <cstdint>
#include <vector>

#include "engine/KList.h"
#include "engine/KPixelShader.h"
#include "platform/d3d9/D3D9Types.h"

class IDirect3DPixelShader9;
class KWindowD3D9;

class KPixelShaderD3D9 : public KPixelShader {
public:
    // Copies the token stream (up to and with its end token) and makes the device shader when a
    // device exists. An empty stream makes a shader that cannot be restored.
    KPixelShaderD3D9(const DWORD* function, std::size_t tokenCount);
    ~KPixelShaderD3D9() override;

    void bind() override;
    void setConstant(int32_t registerIndex, const float values[4]) override;
    bool hasDeviceShader() const { return mShader != nullptr; }

    static KList<KPixelShaderD3D9>& registry();
    static void setDevice(KWindowD3D9* window);
    static void unbind();
    static void releaseAll();
    static void restoreAll();

private:
    void create();

    IDirect3DPixelShader9* mShader = nullptr;
    std::vector<DWORD> mFunction;
};
