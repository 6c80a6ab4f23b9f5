#pragma once
// Facts about the Direct3D 9 formats the device offers: their memory layout (bytes per texel, row
// pitch, compressed blocks) and the OpenGL format, type and internal format that hold the same texels.

#include <GL/gl.h>

#include "platform/d3d9/D3D9Types.h"

struct D3D9GlFormat {
    GLint internalFormat = 0;
    GLenum format = 0;  // pixel transfer format (0 for compressed data)
    GLenum type = 0;
    bool compressed = false;
};

class D3D9Formats {
public:
    static bool isColor(D3DFORMAT format);
    static bool isDepth(D3DFORMAT format);
    static bool isCompressed(D3DFORMAT format);
    // Bytes per texel of an uncompressed format; 0 for compressed or unknown formats.
    static int bytesPerTexel(D3DFORMAT format);
    // Bytes of one row (one row of 4x4 blocks for compressed formats).
    static UINT pitch(D3DFORMAT format, UINT width);
    // Rows of a level in memory (rows of blocks for compressed formats).
    static UINT rows(D3DFORMAT format, UINT height);
    static UINT levelBytes(D3DFORMAT format, UINT width, UINT height)
    {
        return pitch(format, width) * rows(format, height);
    }
    static D3D9GlFormat glFormat(D3DFORMAT format);
    // Internal format of a depth renderbuffer.
    static GLenum glDepthFormat(D3DFORMAT format);
    // Name used in log lines ("A8R8G8B8").
    static const char* name(D3DFORMAT format);
};
