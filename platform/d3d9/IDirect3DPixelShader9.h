#pragma once
// A pixel shader made from a shader token stream. The device keeps the tokens and the current shader
// and its constants; it draws with the fixed-function stages whatever shader is set (no code in this
// program makes one).

#include <vector>

#include "platform/d3d9/D3D9Unknown.h"

class IDirect3DPixelShader9 : public D3D9Unknown {
public:
    const std::vector<DWORD>& tokens() const { return mTokens; }

private:
    friend class IDirect3DDevice9;
    explicit IDirect3DPixelShader9(std::vector<DWORD> tokens) : mTokens(std::move(tokens)) {}

    std::vector<DWORD> mTokens;
};
