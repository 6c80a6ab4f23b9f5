#pragma once
// A vertex batch on the Direct3D 9 device (the shared Direct3D body over the Direct3D 9 shape).

#include "engine/render/d3d/KBatchD3DBody.h"
#include "engine/render/d3d9/KD3D9Shape.h"

class KBatchD3D9 : public KBatchD3DBody<KD3D9Shape> {
public:
    using KBatchD3DBody::KBatchD3DBody;
};
