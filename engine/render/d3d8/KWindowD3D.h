#pragma once
// The Direct3D 8 game window (renderer type 0) (the shared Direct3D body over the Direct3D 8 shape).

#include "engine/render/d3d/KWindowD3DBody.h"
#include "engine/render/d3d8/KD3D8Shape.h"

class KWindowD3D : public KWindowD3DBody<KD3D8Shape> {
public:
    using KWindowD3DBody::KWindowD3DBody;
};
