/*
 * Turns each fill into lock, copy and unlock on the inner buffer, which must come from new because
 * the destructor deletes it. Device loss and restoration do nothing here and return 0.
 */
#include "platform/particles/CVertexBuffer2Adaptor.h"

#include <cstring>

namespace PyroParticles::PyroGraphics {

// A negative size becomes 0, so only empty fills at offset 0 pass the range check.
CVertexBuffer2Adaptor::CVertexBuffer2Adaptor(IVertexBuffer* inner, int64_t byteSize)
    : mInner(inner), mByteSize(byteSize < 0 ? 0 : byteSize)
{}

CVertexBuffer2Adaptor::~CVertexBuffer2Adaptor()
{
    delete mInner;
}

int32_t CVertexBuffer2Adaptor::OnDeviceLost()
{
    return 0;
}

int32_t CVertexBuffer2Adaptor::OnDeviceRestored()
{
    return 0;
}

int32_t CVertexBuffer2Adaptor::Fill(const void* data, int32_t byteOffset, int32_t byteCount, int32_t /*flags*/)
{
    // The sum is taken in 64 bits so it cannot overflow: in 100 bytes, offset 90 with count 20
    // gives 110 and is refused.
    if (mInner == nullptr || byteOffset < 0 || byteCount < 0 || int64_t(byteOffset) + byteCount > mByteSize ||
        (data == nullptr && byteCount > 0)) {
        return 1;
    }
    const int32_t locked = mInner->Lock();
    if (locked != 0) {
        return locked;
    }
    auto* target = static_cast<uint8_t*>(mInner->GetData());
    if (target != nullptr && byteCount > 0) {
        std::memcpy(target + byteOffset, data, size_t(byteCount));
    }
    return mInner->Unlock();
}

IVertexBuffer* CVertexBuffer2Adaptor::GetInner() const
{
    return mInner;
}

int64_t CVertexBuffer2Adaptor::GetByteSize() const
{
    return mByteSize;
}

}  // namespace PyroParticles::PyroGraphics
