#pragma once
// A vertex buffer of the Direct3D 9 shaped device: a block of system memory that the device draws from
// with client-side vertex arrays. Default-pool buffers block Reset while they live, as on Direct3D 9.

#include <cstdint>
#include <vector>

#include "platform/d3d9/D3D9Resource.h"

class IDirect3DDevice9;

class IDirect3DVertexBuffer9 : public D3D9Resource {
public:
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();

    // For the device.
    const uint8_t* data() const { return mBytes.data(); }
    UINT length() const { return static_cast<UINT>(mBytes.size()); }
    bool isLocked() const { return mLocks > 0; }
    void detachFromDevice() override;

private:
    friend class IDirect3DDevice9;
    IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, D3DPOOL pool);
    ~IDirect3DVertexBuffer9() override;

    IDirect3DDevice9* mDevice;
    D3DPOOL mPool;
    std::vector<uint8_t> mBytes;
    int mLocks = 0;
};
