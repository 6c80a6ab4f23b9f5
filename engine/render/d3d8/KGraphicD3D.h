#pragma once
// A picture on the Direct3D 8 device (the shared Direct3D body over the Direct3D 8 shape).

#include "engine/render/d3d/KGraphicD3DBody.h"
#include "engine/render/d3d8/KD3D8Shape.h"

class KGraphicD3D : public KGraphicD3DBody<KD3D8Shape> {
public:
    using KGraphicD3DBody::KGraphicD3DBody;
};
