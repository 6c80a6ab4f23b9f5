#pragma once
// Anything that computes a 4x4 world matrix (row-major floats) when a drawing context asks for it.

namespace Sexy {

class WorldMatrixSource {
public:
    virtual ~WorldMatrixSource() = default;
    virtual void ComputeWorldMatrix(float matrix[16]) = 0;
};

}  // namespace Sexy
