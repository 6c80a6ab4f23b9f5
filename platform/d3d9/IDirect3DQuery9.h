#pragma once
// An event query: after Issue(D3DISSUE_END), GetData answers S_FALSE until the GPU has finished every
// command given before the issue, then S_OK.

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/d3d9/D3D9Resource.h"

class IDirect3DDevice9;

class IDirect3DQuery9 : public D3D9Resource {
public:
    HRESULT Issue(DWORD flags);
    HRESULT GetData(void* data, DWORD size, DWORD flags);
    void detachFromDevice() override;

private:
    friend class IDirect3DDevice9;
    explicit IDirect3DQuery9(IDirect3DDevice9* device) : mDevice(device) {}
    ~IDirect3DQuery9() override;

    IDirect3DDevice9* mDevice;
    GLsync mFence = nullptr;
    bool mIssued = false;
};
