#pragma once
// A pixel shader object of one back end, made current by KWindow::setPixelShader. Each back end keeps
// its objects in a registry so that device shaders can be rebuilt after a device reset.

#include <cstdint>

#include "engine/KObjectListable.h"

class KPixelShader : public KObjectListable {
public:
    ~KPixelShader() override = default;
    // Makes the shader current for the following drawing (nothing when it has no device shader).
    virtual void bind() = 0;
    // One four-float constant register.
    virtual void setConstant(int32_t registerIndex, const float values[4]) = 0;
};
