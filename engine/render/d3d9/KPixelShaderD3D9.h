#pragma once
// A Direct3D 9 pixel shader object (the shared Direct3D body over the Direct3D 9 shape).

#include "engine/render/d3d/KPixelShaderD3DBody.h"
#include "engine/render/d3d9/KD3D9Shape.h"

class KPixelShaderD3D9 : public KPixelShaderD3DBody<KD3D9Shape> {
public:
    using KPixelShaderD3DBody::KPixelShaderD3DBody;
};
