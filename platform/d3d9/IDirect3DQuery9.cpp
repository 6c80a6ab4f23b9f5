#include "platform/d3d9/IDirect3DQuery9.h"

#include <cstring>

#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/window/GlApi.h"

IDirect3DQuery9::~IDirect3DQuery9() { detachFromDevice(); }

void IDirect3DQuery9::detachFromDevice() {
    if (!device_) return;
    if (fence_) plat::gl().DeleteSync(fence_);
    fence_ = nullptr;
    device_->forgetResource(this);
    device_ = nullptr;
}

HRESULT IDirect3DQuery9::Issue(DWORD flags) {
    if (!(flags & D3DISSUE_END)) return D3DERR_INVALIDCALL;
    if (!device_) return D3D_OK;
    const plat::GlApi& gl = plat::gl();
    if (fence_) gl.DeleteSync(fence_);
    fence_ = nullptr;
    if (gl.hasFences())
        fence_ = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    else
        gl.Finish();
    issued_ = true;
    return D3D_OK;
}

HRESULT IDirect3DQuery9::GetData(void* data, DWORD size, DWORD flags) {
    if (!issued_ || !device_) return S_OK;
    if (fence_) {
        const GLenum status =
            plat::gl().ClientWaitSync(fence_, (flags & D3DGETDATA_FLUSH) ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
        if (status == GL_TIMEOUT_EXPIRED) return S_FALSE;
    }
    if (data && size >= sizeof(BOOL)) {
        const BOOL done = 1;
        std::memcpy(data, &done, sizeof done);
    }
    return S_OK;
}
