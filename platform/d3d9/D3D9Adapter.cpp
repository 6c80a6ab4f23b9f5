/*
 * Fills in answers about the one default adapter and turns any other index away with
 * D3DERR_INVALIDCALL. Format questions run through CheckDeviceFormat, which sorts them by usage
 * first and then by resource type; CheckDepthStencilMatch is a depth question passed on to it. The
 * settings are read afresh at each call, so a changed setting shows in the next answer.
 */
#include "platform/d3d9/D3D9Adapter.h"

#include <cstring>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/window/Display.h"

HRESULT D3D9Adapter::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
    const plat::DisplayMode desktop = plat::Display::desktop();
    mode->Width = static_cast<UINT>(desktop.width);
    mode->Height = static_cast<UINT>(desktop.height);
    mode->RefreshRate = static_cast<UINT>(desktop.refreshRate);
    // Only a 16-bit desktop is reported as R5G6B5; 24 and 32 bits both come out as X8R8G8B8.
    mode->Format = desktop.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT D3D9Adapter::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    if (adapter != D3DADAPTER_DEFAULT || !identifier) return D3DERR_INVALIDCALL;
    std::memset(identifier, 0, sizeof *identifier);
    // Copying one byte less than the array holds leaves a zero from the memset as terminator,
    // however long the text is.
    std::strncpy(identifier->Driver, "OpenGL through SDL", sizeof identifier->Driver - 1);
    std::strncpy(identifier->Description, D3D9TestHooks::settings().adapterDescription,
                 sizeof identifier->Description - 1);
    std::strncpy(identifier->DeviceName, "DISPLAY1", sizeof identifier->DeviceName - 1);
    return D3D_OK;
}

HRESULT D3D9Adapter::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                                       D3DFORMAT checkFormat)
{
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        // Depth formats OpenGL renderbuffers hold as asked; the others are reported missing.
        switch (checkFormat) {
        case D3DFMT_D16:
        case D3DFMT_D24X8:
        case D3DFMT_D32:
        case D3DFMT_D24S8: return D3D_OK;
        default: return D3DERR_NOTAVAILABLE;
        }
    }
    if (resourceType == D3DRTYPE_SURFACE) {
        // Back-buffer and plain surface formats.
        switch (checkFormat) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5: return D3D_OK;
        default: return D3DERR_NOTAVAILABLE;
        }
    }
    // What is neither depth nor surface is looked up in the settings' table; a negative slot means
    // the format has no entry and must not be used as an index.
    const int slot = D3D9DeviceSettings::slot(checkFormat);
    if (slot < 0 || !D3D9TestHooks::settings().formatSupported[slot]) return D3DERR_NOTAVAILABLE;
    // OpenGL cannot render into the S3TC block formats, so a supported DXT1 texture is still
    // refused as a target.
    if ((usage & D3DUSAGE_RENDERTARGET) && D3D9Formats::isCompressed(checkFormat)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT D3D9Adapter::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT,
                                            D3DFORMAT depthFormat)
{
    // The usage flag leads straight to the depth list, so the answer rests on the depth format
    // alone, not on the colour format beside it.
    return CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depthFormat);
}

HRESULT D3D9Adapter::GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9* caps)
{
    if (adapter != D3DADAPTER_DEFAULT || !caps) return D3DERR_INVALIDCALL;
    const D3D9DeviceSettings& settings = D3D9TestHooks::settings();
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->TextureCaps =
        (settings.squareOnly ? D3DPTEXTURECAPS_SQUAREONLY : 0u) | (settings.pow2Only ? D3DPTEXTURECAPS_POW2 : 0u);
    caps->MaxTextureWidth = settings.maxTextureSize;
    caps->MaxTextureHeight = settings.maxTextureSize;
    caps->VertexProcessingCaps = settings.vertexProcessingCaps;
    caps->MaxActiveLights = 8;
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    caps->PixelShaderVersion = 0xFFFF0200u;
    return D3D_OK;
}
