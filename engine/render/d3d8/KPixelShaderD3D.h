#pragma once
// A Direct3D 8 pixel shader object (the shared Direct3D body over the Direct3D 8 shape).

#include "engine/render/d3d/KPixelShaderD3DBody.h"
#include "engine/render/d3d8/KD3D8Shape.h"

class KPixelShaderD3D : public KPixelShaderD3DBody<KD3D8Shape> {
public:
    using KPixelShaderD3DBody::KPixelShaderD3DBody;
};
