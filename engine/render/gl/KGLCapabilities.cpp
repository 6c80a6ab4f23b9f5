/*
 * Turns the strings and entry points of an OpenGL driver into a set of yes-or-no features. probe
 * works only on its arguments and makes no OpenGL call itself: it reads the version, looks for
 * extension names and fetches functions through the caller's lookup. Its result carries its own
 * entry point table, separate from the process-wide one that glExtensions returns.
 */
#include "engine/render/gl/KGLCapabilities.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Matches whole names in the space-separated list. A plain search for GL_EXT_texture would also
// succeed inside GL_EXT_texture_rectangle, so both ends must be a space or the end of the string.
bool has(const char* extensions, const char* name)
{
    if (!extensions) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(extensions, name); p; p = std::strstr(p + 1, name)) {
        const bool startOk = p == extensions || p[-1] == ' ';
        const bool endOk = p[length] == '\0' || p[length] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

std::string lower(const char* text)
{
    std::string out(text ? text : "");
    // tolower is undefined for negative values, so characters are taken as unsigned.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

KGLExtensions& glExtensions()
{
    static KGLExtensions extensions;
    return extensions;
}

KGLCapabilities KGLCapabilities::probe(const char* version, const char* renderer, const char* vendor,
                                       const char* extensions, int driverMaxTextureSize, bool swapControl,
                                       const std::function<void*(const char*)>& lookup)
{
    KGLCapabilities caps;
    // strtod stops at the first character that does not fit, so "2.1.0 Driver" gives 2.1. Text
    // without a leading number gives 0, which becomes 1.0 below.
    caps.version = version ? std::strtod(version, nullptr) : 1.0;
    if (caps.version <= 0.0) caps.version = 1.0;
    if (lower(renderer).find("gdi generic") != std::string::npos) {
        caps.softwareRenderingNoted = true;
        caps.accelerated = false;
    } else if (lower(vendor).find("microsoft corporation") != std::string::npos) {
        // Here software rendering is only noted, and accelerated stays true.
        caps.softwareRenderingNoted = true;
    }
    caps.maxTextureSize = driverMaxTextureSize > 0 ? driverMaxTextureSize : 1024;
    // Without an extension string the remaining features keep their defaults, including those the
    // version alone would grant and swapControl.
    if (!extensions) return caps;
    KGLExtensions& e = caps.entryPoints;
    // Stores the address in the slot, cast to the slot's own function type, and tells whether
    // there was one.
    auto find = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(lookup(name));
        return slot != nullptr;
    };
    caps.textureRectangles = has(extensions, "GL_NV_texture_rectangle") || has(extensions, "GL_EXT_texture_rectangle");
    caps.swapControl = swapControl;
    if (has(extensions, "GL_ARB_multitexture")) {
        // Separate constants rather than one chained condition, so a missing function does not
        // stop the later slots from being filled.
        const bool a = find(e.MultiTexCoord2fARB, "glMultiTexCoord2fARB");
        const bool b = find(e.ActiveTextureARB, "glActiveTextureARB");
        const bool c = find(e.ClientActiveTextureARB, "glClientActiveTextureARB");
        caps.multitexture = a && b && c;
    }
    if (caps.version >= 1.2 || has(extensions, "GL_EXT_texture_edge_clamp"))
        caps.clampToEdge = 2;
    else if (has(extensions, "GL_SGIS_texture_edge_clamp"))
        caps.clampToEdge = 1;
    if (has(extensions, "GL_ARB_vertex_buffer_object")) {
        const bool a = find(e.GenBuffersARB, "glGenBuffersARB");
        const bool b = find(e.BindBufferARB, "glBindBufferARB");
        const bool c = find(e.BufferDataARB, "glBufferDataARB");
        const bool d = find(e.DeleteBuffersARB, "glDeleteBuffersARB");
        caps.vertexBufferObjects = a && b && c && d;
        if (!caps.vertexBufferObjects) {
            // One missing entry point: none of the four is used.
            e.GenBuffersARB = nullptr;
            e.BindBufferARB = nullptr;
            e.BufferDataARB = nullptr;
            e.DeleteBuffersARB = nullptr;
        }
    }
    if (has(extensions, "GL_ARB_shading_language_100") && has(extensions, "GL_ARB_shader_objects")) {
        const bool a = find(e.ProgramStringARB, "glProgramStringARB");
        const bool b = find(e.BindProgramARB, "glBindProgramARB");
        const bool c = find(e.GenProgramsARB, "glGenProgramsARB");
        const bool d = find(e.DeleteProgramsARB, "glDeleteProgramsARB");
        const bool f = find(e.ProgramLocalParameter4fARB, "glProgramLocalParameter4fARB");
        caps.pixelShaders = a && b && c && d && f;
    }
    // Render targets are framebuffer objects with a texture attached.
    caps.renderTargets = (caps.version >= 3.0 || has(extensions, "GL_ARB_framebuffer_object") ||
                          has(extensions, "GL_EXT_framebuffer_object")) &&
                         lookup("glGenFramebuffers") && lookup("glBindFramebuffer") &&
                         lookup("glFramebufferTexture2D") && lookup("glCheckFramebufferStatus");
    return caps;
}
