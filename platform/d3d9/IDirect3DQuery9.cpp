/*
 * Tells the program when the GPU has finished the draws given before Issue: Issue places an OpenGL
 * fence behind them and GetData polls it, until the device goes and takes the fence with it.
 */
#include "platform/d3d9/IDirect3DQuery9.h"

#include <cstring>

#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/window/GlApi.h"

IDirect3DQuery9::~IDirect3DQuery9()
{
    detachFromDevice();
}

void IDirect3DQuery9::detachFromDevice()
{
    if (!mDevice) return;
    if (mFence) plat::gl().DeleteSync(mFence);
    mFence = nullptr;
    mDevice->forgetResource(this);
    mDevice = nullptr;
}

HRESULT IDirect3DQuery9::Issue(DWORD flags)
{
    if (!(flags & D3DISSUE_END)) return D3DERR_INVALIDCALL;
    if (!mDevice) return D3D_OK;
    // The fence marks the end of every draw made so far.
    mDevice->renderer().flushDraws();
    const plat::GlApi& gl = plat::gl();
    if (mFence) gl.DeleteSync(mFence);
    mFence = nullptr;
    // Without fences the wait happens here: mFence stays null, so GetData answers done at once.
    if (gl.hasFences())
        mFence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    else
        gl.Finish();
    mIssued = true;
    return D3D_OK;
}

HRESULT IDirect3DQuery9::GetData(void* data, DWORD size, DWORD flags)
{
    if (!mIssued || !mDevice) return S_OK;
    if (mFence) {
        // The timeout of 0 makes this a poll: an unfinished fence gives S_FALSE instead of
        // blocking.
        const GLenum status =
            plat::gl().ClientWaitSync(mFence, (flags & D3DGETDATA_FLUSH) ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
        if (status == GL_TIMEOUT_EXPIRED) return S_FALSE;
    }
    if (data && size >= sizeof(BOOL)) {
        const BOOL done = 1;
        std::memcpy(data, &done, sizeof done);
    }
    return S_OK;
}
