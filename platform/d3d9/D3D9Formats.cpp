/*
 * Answers format questions from switch tables and keeps no state between calls. bytesPerTexel is
 * the base: isColor, pitch and, through pitch, levelBytes build on it, while the three DXT formats
 * take a separate block path. A format added to one switch has to be added to the others it
 * belongs in, or their defaults answer for it.
 */
#include "platform/d3d9/D3D9Formats.h"

#include <GL/glext.h>

bool D3D9Formats::isColor(D3DFORMAT format)
{
    return bytesPerTexel(format) > 0 || isCompressed(format);
}

bool D3D9Formats::isDepth(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D15S1:
    case D3DFMT_D24X8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4: return true;
    default: return false;
    }
}

bool D3D9Formats::isCompressed(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

int D3D9Formats::bytesPerTexel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return 2;
    default: return 0;
    }
}

UINT D3D9Formats::pitch(D3DFORMAT format, UINT width)
{
    // Width is rounded up to whole blocks of four texels: a DXT1 row 5 wide is (5 + 3) / 4 = 2
    // blocks of 8 bytes, 16 in all.
    if (isCompressed(format)) return ((width + 3) / 4) * (format == D3DFMT_DXT1 ? 8u : 16u);
    return width * static_cast<UINT>(bytesPerTexel(format));
}

UINT D3D9Formats::rows(D3DFORMAT format, UINT height)
{
    // Even a level one texel high takes a whole row of blocks: (1 + 3) / 4 = 1.
    return isCompressed(format) ? (height + 3) / 4 : height;
}

D3D9GlFormat D3D9Formats::glFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
    // The unused byte of X8R8G8B8 must read as opaque: the texture keeps no alpha.
    case D3DFMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false};
    case D3DFMT_R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false};
    case D3DFMT_R5G6B5: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
    case D3DFMT_X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
    case D3DFMT_DXT1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
    case D3DFMT_DXT3: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
    case D3DFMT_DXT5: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
    // The empty result has transfer format 0, which D3D9GlRenderer::readPixels tests to refuse the
    // format.
    default: return {};
    }
}

GLenum D3D9Formats::glDepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D15S1: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    // Both 24-bit stencil formats get the packed 24 and 8 bit layout, which has room for the 4
    // stencil bits of D24X4S4.
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4: return GL_DEPTH24_STENCIL8;
    // D24X8 lands here, as does a format that is not a depth format at all.
    default: return GL_DEPTH_COMPONENT24;
    }
}

const char* D3D9Formats::name(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8: return "R8G8B8";
    case D3DFMT_A8R8G8B8: return "A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "X8R8G8B8";
    case D3DFMT_R5G6B5: return "R5G6B5";
    case D3DFMT_X1R5G5B5: return "X1R5G5B5";
    case D3DFMT_A1R5G5B5: return "A1R5G5B5";
    case D3DFMT_A4R4G4B4: return "A4R4G4B4";
    case D3DFMT_DXT1: return "DXT1";
    case D3DFMT_DXT3: return "DXT3";
    case D3DFMT_DXT5: return "DXT5";
    case D3DFMT_D16: return "D16";
    case D3DFMT_D15S1: return "D15S1";
    case D3DFMT_D24X8: return "D24X8";
    case D3DFMT_D32: return "D32";
    case D3DFMT_D24S8: return "D24S8";
    case D3DFMT_D24X4S4: return "D24X4S4";
    default: return "UNKNOWN";
    }
}
