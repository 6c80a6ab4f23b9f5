#pragma once
// What the OpenGL driver offers the OpenGL back end, found from its version, renderer, vendor and
// extension strings and by looking entry points up by name, and the process-wide extension entry
// points the picture, batch and shader back ends call. Render targets are framebuffer objects here (the
// pbuffer and render-texture extensions of the original window system do not exist on this platform).

#include <functional>
#include <string>

#include "platform/window/GlApi.h"

struct KGLExtensions {
    PFNGLMULTITEXCOORD2FARBPROC MultiTexCoord2fARB = nullptr;
    PFNGLACTIVETEXTUREARBPROC ActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTextureARB = nullptr;
    PFNGLGENBUFFERSARBPROC GenBuffersARB = nullptr;
    PFNGLBINDBUFFERARBPROC BindBufferARB = nullptr;
    PFNGLBUFFERDATAARBPROC BufferDataARB = nullptr;
    PFNGLDELETEBUFFERSARBPROC DeleteBuffersARB = nullptr;
    PFNGLPROGRAMSTRINGARBPROC ProgramStringARB = nullptr;
    PFNGLBINDPROGRAMARBPROC BindProgramARB = nullptr;
    PFNGLGENPROGRAMSARBPROC GenProgramsARB = nullptr;
    PFNGLDELETEPROGRAMSARBPROC DeleteProgramsARB = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FARBPROC ProgramLocalParameter4fARB = nullptr;
};

struct KGLCapabilities {
    double version = 1.0;
    bool accelerated = true;
    bool softwareRenderingNoted = false;  // "driver seems to do software rendering" is logged
    int maxTextureSize = 1024;
    bool textureRectangles = false;
    bool swapControl = false;
    bool multitexture = false;
    int clampToEdge = 0;  // 2: version 1.2 or GL_EXT_texture_edge_clamp, 1: GL_SGIS_texture_edge_clamp
    bool vertexBufferObjects = false;
    bool pixelShaders = false;
    bool renderTargets = false;
    KGLExtensions entryPoints;

    // Probes the strings (null for a missing string) and looks entry points up with lookup.
    // driverMaxTextureSize is GL_MAX_TEXTURE_SIZE (0 counts as 1024); swapControl is whether the context
    // accepts a swap interval.
    static KGLCapabilities probe(const char* version, const char* renderer, const char* vendor, const char* extensions,
                                 int driverMaxTextureSize, bool swapControl,
                                 const std::function<void*(const char*)>& lookup);
};

// The entry points of the current OpenGL window (set when it is created).
KGLExtensions& glExtensions();
