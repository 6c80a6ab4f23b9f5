#pragma once
// The default game window (renderer type 3): a Direct3D 9 device on the platform window (the shared Direct3D body over the Direct3D 9 shape).

#include "engine/render/d3d/KWindowD3DBody.h"
#include "engine/render/d3d9/KD3D9Shape.h"

class KWindowD3D9 : public KWindowD3DBody<KD3D9Shape> {
public:
    using KWindowD3DBody::KWindowD3DBody;
};
