#pragma once
// A particle vertex buffer in main memory: vertex count x vertex size bytes that the library fills and the
// device reads when it renders quads. Locking needs nothing here, so lock and unlock only report success.

#include <cstdint>
#include <vector>

#include "platform/particles/IVertexBuffer.h"

namespace PyroParticles {

class CVertexBuffer_RurAze : public PyroGraphics::IVertexBuffer {
public:
    // The storage is made when it is first written or read: a level builds an emitter for every
    // building's effect while it loads, and most of them draw nothing for a long time, if ever.
    CVertexBuffer_RurAze(int32_t vertexCount, int32_t vertexSize, int32_t format)
        : mFormat(format), mVertexSize(vertexSize), mVertexCount(vertexCount)
    {}

    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    int32_t Lock() override { return 0; }
    int32_t Unlock() override { return 0; }
    void* GetData() override { return Storage(); }

    const uint8_t* GetBytes() const { return Storage(); }
    // Whether the storage has been made yet.
    bool HasStorage() const { return !mData.empty(); }
    int32_t GetFormat() const { return mFormat; }
    int32_t GetVertexSize() const { return mVertexSize; }
    int32_t GetVertexCount() const { return mVertexCount; }

private:
    uint8_t* Storage() const
    {
        if (mData.empty()) mData.resize(size_t(mVertexCount) * size_t(mVertexSize));
        return mData.data();
    }

    mutable std::vector<uint8_t> mData;
    int32_t mFormat;
    int32_t mVertexSize;
    int32_t mVertexCount;
};

}  // namespace PyroParticles
