// The shared Direct3D body made for the Direct3D 8 shape: its pictures, batches and pixel shaders and its window.

#include "engine/render/d3d8/KD3D8Shape.h"

#include "engine/render/d3d/KBatchD3DBodyImpl.h"
#include "engine/render/d3d/KGraphicD3DBodyImpl.h"
#include "engine/render/d3d/KPixelShaderD3DBodyImpl.h"
#include "engine/render/d3d/KWindowD3DBodyImpl.h"

template class KGraphicD3DBody<KD3D8Shape>;
template class KBatchD3DBody<KD3D8Shape>;
template class KPixelShaderD3DBody<KD3D8Shape>;
template class KWindowD3DBody<KD3D8Shape>;
