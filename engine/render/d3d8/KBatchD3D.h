#pragma once
// A vertex batch on the Direct3D 8 device (the shared Direct3D body over the Direct3D 8 shape).

#include "engine/render/d3d/KBatchD3DBody.h"
#include "engine/render/d3d8/KD3D8Shape.h"

class KBatchD3D : public KBatchD3DBody<KD3D8Shape> {
public:
    using KBatchD3DBody::KBatchD3DBody;
};
