/*
 * Keeps the vertex data in a zero-filled block in system memory, so a lock is a bounds check plus
 * a direct pointer, and an unlock only lowers the count of open locks. The device is told of the
 * buffer at construction and must forget it before it goes.
 */
#include "platform/d3d9/IDirect3DVertexBuffer9.h"

#include "platform/d3d9/IDirect3DDevice9.h"

IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, D3DPOOL pool)
    : mDevice(device), mPool(pool), mBytes(length, 0)
{
    mDevice->registerResource(this);
    if (mPool == D3DPOOL_DEFAULT) mDevice->noteDefaultPoolResource(1);
}

IDirect3DVertexBuffer9::~IDirect3DVertexBuffer9()
{
    if (!mDevice) return;
    // Must run before detachFromDevice, which clears mDevice.
    if (mPool == D3DPOOL_DEFAULT) mDevice->noteDefaultPoolResource(-1);
    detachFromDevice();
}

void IDirect3DVertexBuffer9::detachFromDevice()
{
    if (!mDevice) return;
    mDevice->forgetResource(this);
    mDevice = nullptr;
}

HRESULT IDirect3DVertexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD)
{
    if (!data) return D3DERR_INVALIDCALL;
    // Offset 0 with size 0 means the whole buffer.
    if (size == 0 && offset == 0) size = length();
    // Subtracting avoids unsigned wraparound: with length 100, offset 90 leaves room for 10 bytes.
    if (offset > length() || size > length() - offset) return D3DERR_INVALIDCALL;
    ++mLocks;
    *data = mBytes.data() + offset;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer9::Unlock()
{
    if (mLocks == 0) return D3DERR_INVALIDCALL;
    --mLocks;
    return D3D_OK;
}
