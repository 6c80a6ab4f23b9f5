// The fill interface over a plain vertex buffer: owns the inner buffer and copies each fill into it under
// its lock. It knows the inner buffer's size in bytes and copies nothing that would reach outside it.
#pragma once

#include <cstdint>

#include "platform/particles/IVertexBuffer.h"
#include "platform/particles/IVertexBuffer2.h"

namespace PyroParticles::PyroGraphics {

class CVertexBuffer2Adaptor : public IVertexBuffer2 {
public:
    CVertexBuffer2Adaptor(IVertexBuffer* inner, int64_t byteSize);
    ~CVertexBuffer2Adaptor() override;
    CVertexBuffer2Adaptor(const CVertexBuffer2Adaptor&) = delete;
    CVertexBuffer2Adaptor& operator=(const CVertexBuffer2Adaptor&) = delete;

    int32_t OnDeviceLost() override;
    int32_t OnDeviceRestored() override;
    // Returns 1 and copies nothing when the range is not inside the buffer; else the inner lock's code when it
    // fails, or the inner unlock's code after the copy.
    int32_t Fill(const void* data, int32_t byteOffset, int32_t byteCount, int32_t flags) override;

    IVertexBuffer* GetInner() const;
    int64_t GetByteSize() const;

private:
    IVertexBuffer* mInner;
    int64_t mByteSize;
};

}  // namespace PyroParticles::PyroGraphics
