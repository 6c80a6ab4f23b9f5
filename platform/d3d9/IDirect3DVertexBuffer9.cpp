#include "platform/d3d9/IDirect3DVertexBuffer9.h"

#include "platform/d3d9/IDirect3DDevice9.h"

IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, D3DPOOL pool)
    : device_(device), pool_(pool), bytes_(length, 0) {
    device_->registerResource(this);
    if (pool_ == D3DPOOL_DEFAULT) device_->noteDefaultPoolResource(1);
}

IDirect3DVertexBuffer9::~IDirect3DVertexBuffer9() {
    if (!device_) return;
    if (pool_ == D3DPOOL_DEFAULT) device_->noteDefaultPoolResource(-1);
    detachFromDevice();
}

void IDirect3DVertexBuffer9::detachFromDevice() {
    if (!device_) return;
    device_->forgetResource(this);
    device_ = nullptr;
}

HRESULT IDirect3DVertexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD) {
    if (!data) return D3DERR_INVALIDCALL;
    if (size == 0 && offset == 0) size = length();
    if (offset > length() || size > length() - offset) return D3DERR_INVALIDCALL;
    ++locks_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer9::Unlock() {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    --locks_;
    return D3D_OK;
}
