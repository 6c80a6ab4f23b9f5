#pragma once
// A picture on the Direct3D 9 device (the shared Direct3D body over the Direct3D 9 shape).

#include "engine/render/d3d/KGraphicD3DBody.h"
#include "engine/render/d3d9/KD3D9Shape.h"

class KGraphicD3D9 : public KGraphicD3DBody<KD3D9Shape> {
public:
    using KGraphicD3DBody::KGraphicD3DBody;
};
