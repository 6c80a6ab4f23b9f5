/*
 * Gives calling code the Direct3D 9 vocabulary as plain fixed-width types, with no Windows header.
 * HRESULT is signed, so the sign alone separates success from failure, and the two small functions
 * test just that. The enums have a fixed 32-bit base, while flags are DWORD constants to be
 * combined with bitwise or. The records have no default values: a local one holds indeterminate
 * fields until the caller fills or zeroes it.
 */
#pragma once
// Direct3D 9 shaped constants and records: result codes, formats, pools, render, texture-stage and
// sampler states, transforms, flexible vertex formats and the parameter records of the calls the
// rendering code makes. Values are those of Direct3D 9, so code written against it reads the same.

#include <cstdint>

using HRESULT = int32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using D3DCOLOR = uint32_t;  // 0xAARRGGBB

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT S_OK = 0;
// A success code although it is not zero, so comparing with D3D_OK and calling SUCCEEDED give
// different answers for it.
constexpr HRESULT S_FALSE = 1;
// The failure codes have the top bit set and do not fit a positive int32_t; written as unsigned
// and cast, they become negative, which FAILED relies on.
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = static_cast<HRESULT>(0x88760818u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
// Lost means the device cannot be reset yet; the next code means it can, and that Reset is now
// due.
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTFOUND = static_cast<HRESULT>(0x88760866u);

inline bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
inline bool FAILED(HRESULT hr)
{
    return hr < 0;
}

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

enum D3DDEVTYPE : int32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };

// Formats (four-character codes for the compressed ones).
enum D3DFORMAT : int32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    // Channels are named from the highest bits down, so on a little-endian machine the bytes in
    // memory run B, G, R, A.
    D3DFMT_A8R8G8B8 = 21,
    // Same layout as A8R8G8B8, but the top byte carries no alpha.
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    // The characters are stored lowest byte first: 0x44 'D', 0x58 'X', 0x54 'T', 0x31 '1'. The
    // three codes differ only in the last character.
    D3DFMT_DXT1 = 0x31545844,  // 'DXT1'
    D3DFMT_DXT3 = 0x33545844,  // 'DXT3'
    D3DFMT_DXT5 = 0x35545844,  // 'DXT5'
};

// In Direct3D 9, resources in the default pool must be released before Reset, while managed and
// system-memory ones survive it.
enum D3DPOOL : int32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

enum D3DRESOURCETYPE : int32_t { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3, D3DRTYPE_VERTEXBUFFER = 6 };

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x00000001;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x00000002;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x00000008;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x00000200;

constexpr DWORD D3DLOCK_READONLY = 0x00000010;
// Discard gives up the old contents; no-overwrite promises to leave data already used by draws
// alone. Both spare the caller a wait for the GPU.
constexpr DWORD D3DLOCK_DISCARD = 0x00002000;
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x00001000;
constexpr DWORD D3DLOCK_NO_DIRTY_UPDATE = 0x00008000;

constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040;
constexpr DWORD D3DCREATE_MULTITHREADED = 0x00000004;

constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

enum D3DSWAPEFFECT : int32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DMULTISAMPLE_TYPE : int32_t { D3DMULTISAMPLE_NONE = 0 };
enum D3DBACKBUFFER_TYPE : int32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

// Zero, so a cleared parameter record asks for the default interval, which waits for the display
// much as ONE does.
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0x00000000;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 0x00000001;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// Texture capability bits.
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
// Changes the meaning of the POW2 bit: with both set, other sizes are allowed under conditions
// such as clamped addressing and no mipmaps.
constexpr DWORD D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x00000100;

// Draw calls count primitives, not vertices: 4 triangles take 12 vertices as a list, but 6 as a
// strip or a fan.
enum D3DPRIMITIVETYPE : int32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// World starts at 256, far from the other two, so an array indexed directly by these values would
// need at least 257 places.
enum D3DTRANSFORMSTATETYPE : int32_t { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

enum D3DRENDERSTATETYPE : int32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_SPECULARENABLE = 29,
    // The constant colour that a texture stage reads through D3DTA_TFACTOR.
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_SCISSORTESTENABLE = 174,
};
// An array of this size can be indexed by the state value itself, 0 to 209; the highest state
// listed above is 174.
constexpr int kD3DRenderStateCount = 210;

enum D3DBLEND : int32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    // The colour factor is the smaller of source alpha and one minus destination alpha; the alpha
    // factor is 1.
    D3DBLEND_SRCALPHASAT = 11,
};

// Names the winding that is removed, not the one that is kept.
enum D3DCULL : int32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : int32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DTEXTURESTAGESTATETYPE : int32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    // The low 16 bits select the vertex's coordinate set; the high bits can ask for generated
    // coordinates instead.
    D3DTSS_TEXCOORDINDEX = 11,
};
// One more than the highest usable index, as with the render states, so gaps in the numbering stay
// unused places.
constexpr int kD3DTextureStageStateCount = 33;
constexpr int kD3DStageCount = 8;

enum D3DTEXTUREOP : int32_t {
    // Ends the chain: this stage and those after it have no effect.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    // The 2X and 4X forms multiply the product before it is clamped: 0.5 times 0.5 gives 0.25,
    // then 0.5 and 1.0.
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_SUBTRACT = 10,
};

// Separates the source from its modifiers: 0x12 is D3DTA_TEXTURE with D3DTA_COMPLEMENT, and
// masking leaves 2, the texture.
constexpr DWORD D3DTA_SELECTMASK = 0x0000000f;
constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
constexpr DWORD D3DTA_CURRENT = 0x00000001;
constexpr DWORD D3DTA_TEXTURE = 0x00000002;
constexpr DWORD D3DTA_TFACTOR = 0x00000003;
constexpr DWORD D3DTA_COMPLEMENT = 0x00000010;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x00000020;

enum D3DSAMPLERSTATETYPE : int32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
};
constexpr int kD3DSamplerStateCount = 14;

enum D3DTEXTUREFILTERTYPE : int32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
enum D3DTEXTUREADDRESS : int32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};

// Flexible vertex format bits.
constexpr DWORD D3DFVF_XYZ = 0x002;
// Positions already in screen space, which skip the transforms and lighting.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
// The position kind is a value within these bits, so mask first and then compare: 0x142 masked
// gives 0x002, D3DFVF_XYZ.
constexpr DWORD D3DFVF_POSITION_MASK = 0x400E;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
// For 0x142, masking gives 0x100 and the shift gives 1 coordinate set.
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
// TEX1 and TEX2 are counts, not flags: combined they make 0x300, which reads as three sets.
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;

enum D3DLIGHTTYPE : int32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

enum D3DQUERYTYPE : int32_t { D3DQUERYTYPE_EVENT = 8 };
constexpr DWORD D3DISSUE_END = 1u << 0;
constexpr DWORD D3DGETDATA_FLUSH = 1u << 0;

// Direct3D multiplies row vectors from the left, so translation is in m[3][0] to m[3][2].
struct D3DMATRIX {
    float m[4][4];
};

struct D3DVECTOR {
    float x, y, z;
};

struct D3DCOLORVALUE {
    float r, g, b, a;
};

// Type decides which fields count: a directional light ignores Position, Range and attenuation,
// and only a spot light uses Falloff, Theta and Phi.
struct D3DLIGHT9 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    // The three factors divide the light by a0 + a1*d + a2*d*d at distance d; with 1, 0 and 0 it
    // does not fade within Range.
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

struct D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

// The right and bottom edges are exclusive, so x2 - x1 is the width.
struct D3DRECT {
    int32_t x1, y1, x2, y2;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which can exceed the bytes of the texels in it; step by
    // Pitch, not by width. For DXT formats a row is a row of 4x4 blocks.
    int32_t Pitch;
    void* pBits;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
    // In windowed mode, a zero width or height takes that size from the window's client area.
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    void* hDeviceWindow;  // a plat::WindowHandle, or null for the focus window
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    // Must be 0 in windowed mode, where the desktop sets the rate.
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DADAPTER_IDENTIFIER9 {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    int64_t DriverVersion;
    DWORD VendorId;
    DWORD DeviceId;
    DWORD SubSysId;
    DWORD Revision;
};

struct D3DDEVICE_CREATION_PARAMETERS {
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    void* hFocusWindow;
    DWORD BehaviorFlags;
};

// The capability fields this program reads.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD TextureCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    // Holds the major version in the second-lowest byte and the minor in the lowest, under a
    // 0xFFFF prefix: version 2.0 is 0xFFFF0200.
    DWORD PixelShaderVersion;
};
