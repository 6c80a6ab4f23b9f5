#pragma once
// The Direct3D 9 shaped rendering device, implemented over an OpenGL context on a platform window. It
// offers the calls the Direct3D 9 back end makes, with Direct3D 9's result codes and its rules: scenes
// must be open to draw, default-pool resources and extra references to the back buffer must be released
// before Reset, a lost device answers D3DERR_DEVICELOST until it can be reset. Loss and failures only
// happen when tests ask for them (D3D9TestHooks).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/d3d9/D3D9DeviceState.h"
#include "platform/d3d9/D3D9GlRenderer.h"
#include "platform/d3d9/D3D9LockBytes.h"
#include "platform/d3d9/D3D9StoragePreparer.h"
#include "platform/d3d9/D3D9TexturePool.h"
#include "platform/d3d9/D3D9Unknown.h"
#include "platform/window/Win32Shapes.h"

class IDirect3D9;
class D3D9Resource;
class IDirect3DTexture9;
class IDirect3DSurface9;
class IDirect3DVertexBuffer9;
class IDirect3DQuery9;
class IDirect3DPixelShader9;

namespace plat {
class GlContext;
}

class IDirect3DDevice9 : public D3D9Unknown {
public:
    HRESULT TestCooperativeLevel();
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
    HRESULT Present(const void* sourceRect, const void* destRect, void* overrideWindow, const void* dirtyRegion);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE kind, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE kind, D3DMATRIX* matrix);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture);
    HRESULT SetFVF(DWORD fvf);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               void* sharedHandle);
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void* sharedHandle);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface);
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination);
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query);
    UINT GetAvailableTextureMem();
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters);
    HRESULT GetDeviceCaps(D3DCAPS9* caps);
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader);
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader);
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count);

    // For the resources and tests.
    D3D9GlRenderer& renderer() { return mRenderer; }
    const D3D9DeviceState& state() const { return mState; }
    bool inScene() const { return mInScene; }
    IDirect3DPixelShader9* pixelShader() const { return mPixelShader; }
    const float* pixelShaderConstants() const { return mPsConstants.data(); }
    // Default-pool resources made by the program that are still alive (they block Reset).
    int liveDefaultPoolResources() const { return mDefaultPoolResources; }
    void noteDefaultPoolResource(int delta) { mDefaultPoolResources += delta; }
    void noteTextureMemory(int64_t delta) { mUsedTextureMemory += delta; }
    void forgetResource(D3D9Resource* resource);
    bool canAllocateVideoMemory(uint64_t bytes) const;
    // The storage of released textures, kept for new ones of the same shape.
    D3D9TexturePool& texturePool() { return mTexturePool; }
    // A released texture's storage goes to the pool (see D3D9TexturePool); the renderer forgets what it knew
    // of it.
    void keepTextureStorage(const D3D9TexturePool::Shape& shape, D3D9TexturePool::Storage storage, uint64_t bytes);
    // Asks for the storage of a texture the program is about to create with these arguments (CreateTexture's),
    // to be made on a thread of its own and kept in the pool for it (see D3D9StoragePreparer), or set aside
    // from the storage the pool keeps when it has that shape. Any thread may ask; the device's thread hands
    // the requests over at its next texture creation or present. Textures
    // whose storage is not pooled are not prepared. A render target's storage is made before the pictures'
    // asked earlier: a map takes its targets as it starts, while pictures go on uploading after it.
    void prepareTextureStorage(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // Gives back the storage asked for ahead that no texture took: the requests not made yet are dropped and
    // what was made is deleted rather than kept in the pool (a level's open is over: what it did not take
    // would only wait there).
    void dropPreparedTextureStorage();
    // For a new texture: kept storage of the shape (made ahead, or a released texture's); texture 0 when there
    // is none, and the caller makes its own at once: what the storage thread has not finished is not waited
    // for.
    D3D9TexturePool::Storage takeTextureStorage(const D3D9TexturePool::Shape& shape);
    // Storage asked for ahead and not yet made.
    size_t preparingTextureStorage();
    // Waits until the storage handed to the thread that makes it is made (what servePreparedStorage has not
    // handed over yet is not waited for).
    void waitPreparingTextureStorage();
    // Whether the driver zeroes a texture's rectangle itself (glClearTexSubImage), without uploading zeros.
    bool driverClearsTextures() const { return mDriverClearsTextures; }
    // On the device's thread: hands the requests to the thread that makes storage (started by
    // startStorageThread, or here at the first request) and what it made to the pool. Texture creation and
    // Present do it.
    void servePreparedStorage();
    // On the device's thread: starts the thread that makes storage ahead, with its own context (none when the
    // driver gives no second context), unless it runs already. Called before a level's open is likely (the
    // level choice opens): the second context takes the driver some milliseconds of the thread that makes it
    // and a few MiB of memory, which neither the open nor the main menu should carry.
    void startStorageThread();
    // Whether the thread that makes storage ahead runs.
    bool storageThreadRuns();

private:
    friend class IDirect3D9;
    IDirect3DDevice9(IDirect3D9* direct3d, plat::WindowHandle window, DWORD behaviour);
    ~IDirect3DDevice9() override;

    // Makes the context and the swap-chain surfaces; false when OpenGL cannot be used.
    HRESULT initialise(D3DPRESENT_PARAMETERS* parameters);
    HRESULT createSwapChain(D3DPRESENT_PARAMETERS* parameters);
    void releaseSwapChain();
    // A back buffer that is the window becomes a texture once the window's size differs from it.
    void leaveWindowIfResized();
    void applyPresentation(const D3DPRESENT_PARAMETERS& parameters);
    void setTarget(IDirect3DSurface9*& slot, IDirect3DSurface9* surface);
    HRESULT drawChecked();
    static bool driverHasTextureClear();
    // startStorageThread with mAskedLock held.
    void startStoragePreparer();
    void updateLossState();
    // The levels a texture of the size gets (all of them for 0, one for a render target).
    static UINT levelCount(UINT width, UINT height, UINT levels, bool renderTarget);

    enum class Cooperation { Ok, Lost, NotReset };

    IDirect3D9* mDirect3d;
    plat::WindowHandle mWindow;
    DWORD mBehaviour;
    plat::GlContext* mContext = nullptr;
    D3DPRESENT_PARAMETERS mParameters{};
    Cooperation mCooperation = Cooperation::Ok;
    bool mInScene = false;
    D3D9DeviceState mState;
    D3D9GlRenderer mRenderer;
    IDirect3DTexture9* mBackBufferTexture = nullptr;
    IDirect3DSurface9* mBackBuffer = nullptr;
    IDirect3DSurface9* mAutoDepth = nullptr;
    IDirect3DVertexBuffer9* mStream = nullptr;
    UINT mStreamOffset = 0;
    UINT mStreamStride = 0;
    IDirect3DPixelShader9* mPixelShader = nullptr;
    std::vector<float> mPsConstants;
    int mDefaultPoolResources = 0;
    int64_t mUsedTextureMemory = 0;
    std::vector<D3D9Resource*> mLiveResources;
    // The memory of the last lock of a level that OpenGL held again once unlocked (a managed texture keeps no
    // copy then): the next such lock writes into it instead of into fresh pages. Empty while a lock has it.
    D3D9LockBytes mLockScratch;
    D3D9TexturePool mTexturePool;
    std::mutex mAskedLock;
    struct Asked {
        D3D9TexturePool::Shape shape;
        bool first = false;
    };
    std::vector<Asked> mAskedStorage;  // guarded by mAskedLock: the requests before the storage thread runs
    // Set and reset on the device's thread under mAskedLock (a loading thread's request goes to it directly).
    std::unique_ptr<D3D9StoragePreparer> mPreparer;
    bool mPreparerTried = false;
    bool mDriverClearsTextures = false;

    friend class IDirect3DTexture9;
    friend class IDirect3DSurface9;
    friend class IDirect3DVertexBuffer9;
    friend class IDirect3DQuery9;
    void registerResource(D3D9Resource* resource) { mLiveResources.push_back(resource); }
};
