/*
 * Builds a table of OpenGL function pointers from two macro lists, so that a function is added in
 * one place. A list takes a macro X and applies it to each of its entries: GlApi expands both
 * lists to declare its members, and loadGlApi expands them again to fill those members. A context
 * must be current before loading. loadCurrentGlApi then fills the table that gl() hands out
 * read-only; until that has happened its pointers are null and the has... methods answer false.
 * Once loading has answered true the core members can be called directly, while the extended ones
 * need a test first.
 */
#pragma once
// The OpenGL entry points the rendering code uses, looked up from the current context's driver. The
// layers above call OpenGL only through this table, so nothing outside the platform layer links to or
// loads OpenGL itself. Core 1.x functions are always present once the table is loaded; the later ones
// are null when the driver lacks them.

#include <GL/gl.h>
#include <GL/glext.h>

namespace plat {

// Functions every OpenGL 1.1 driver has.
#define PLAT_GL_CORE_FUNCTIONS(X)                                                                                      \
    X(Enable, glEnable)                                                                                                \
    X(Disable, glDisable)                                                                                              \
    X(IsEnabled, glIsEnabled)                                                                                          \
    X(BlendFunc, glBlendFunc)                                                                                          \
    X(Clear, glClear)                                                                                                  \
    X(ClearColor, glClearColor)                                                                                        \
    X(ClearDepth, glClearDepth)                                                                                        \
    X(Viewport, glViewport)                                                                                            \
    X(Scissor, glScissor)                                                                                              \
    X(MatrixMode, glMatrixMode)                                                                                        \
    X(LoadIdentity, glLoadIdentity)                                                                                    \
    X(LoadMatrixf, glLoadMatrixf)                                                                                      \
    X(MultMatrixf, glMultMatrixf)                                                                                      \
    X(Ortho, glOrtho)                                                                                                  \
    X(PushMatrix, glPushMatrix)                                                                                        \
    X(PopMatrix, glPopMatrix)                                                                                          \
    X(Translatef, glTranslatef)                                                                                        \
    X(Rotatef, glRotatef)                                                                                              \
    X(Scalef, glScalef)                                                                                                \
    X(Color4f, glColor4f)                                                                                              \
    X(ShadeModel, glShadeModel)                                                                                        \
    X(Hint, glHint)                                                                                                    \
    X(DepthMask, glDepthMask)                                                                                          \
    X(DepthFunc, glDepthFunc)                                                                                          \
    X(CullFace, glCullFace)                                                                                            \
    X(FrontFace, glFrontFace)                                                                                          \
    X(Lightfv, glLightfv)                                                                                              \
    X(Lightf, glLightf)                                                                                                \
    X(LightModelfv, glLightModelfv)                                                                                    \
    X(Materialfv, glMaterialfv)                                                                                        \
    X(EnableClientState, glEnableClientState)                                                                          \
    X(DisableClientState, glDisableClientState)                                                                        \
    X(VertexPointer, glVertexPointer)                                                                                  \
    X(TexCoordPointer, glTexCoordPointer)                                                                              \
    X(ColorPointer, glColorPointer)                                                                                    \
    X(NormalPointer, glNormalPointer)                                                                                  \
    X(DrawArrays, glDrawArrays)                                                                                        \
    X(GenTextures, glGenTextures)                                                                                      \
    X(DeleteTextures, glDeleteTextures)                                                                                \
    X(BindTexture, glBindTexture)                                                                                      \
    X(TexImage2D, glTexImage2D)                                                                                        \
    X(TexSubImage2D, glTexSubImage2D)                                                                                  \
    X(TexParameteri, glTexParameteri)                                                                                  \
    X(TexEnvi, glTexEnvi)                                                                                              \
    X(GetTexImage, glGetTexImage)                                                                                      \
    X(ReadPixels, glReadPixels)                                                                                        \
    X(PixelStorei, glPixelStorei)                                                                                      \
    X(GetString, glGetString)                                                                                          \
    X(GetIntegerv, glGetIntegerv)                                                                                      \
    X(GetFloatv, glGetFloatv)                                                                                          \
    X(Flush, glFlush)                                                                                                  \
    X(Finish, glFinish)                                                                                                \
    X(GetError, glGetError)                                                                                            \
    X(ReadBuffer, glReadBuffer)                                                                                        \
    X(DrawBuffer, glDrawBuffer)                                                                                        \
    X(DepthRange, glDepthRange)                                                                                        \
    X(ColorMaterial, glColorMaterial)                                                                                  \
    X(TexEnvfv, glTexEnvfv)                                                                                            \
    X(PointSize, glPointSize)                                                                                          \
    X(LineWidth, glLineWidth)                                                                                          \
    X(Normal3f, glNormal3f)

// Later functions; null when the driver lacks them.
#define PLAT_GL_EXTENDED_FUNCTIONS(X)                                                                                  \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                          \
    X(ClientActiveTexture, PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTexture)                                     \
    X(MultiTexCoord2f, PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2f)                                                 \
    X(CompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                                     \
    X(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                    \
    X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                           \
    X(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                    \
    X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                     \
    X(FramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                            \
    X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                               \
    X(BlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                    \
    X(GenRenderbuffers, PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                 \
    X(DeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                        \
    X(BindRenderbuffer, PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                 \
    X(RenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                        \
    X(GenBuffers, PFNGLGENBUFFERSPROC, glGenBuffers)                                                                   \
    X(BindBuffer, PFNGLBINDBUFFERPROC, glBindBuffer)                                                                   \
    X(BufferData, PFNGLBUFFERDATAPROC, glBufferData)                                                                   \
    X(BufferSubData, PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                          \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                          \
    X(FenceSync, PFNGLFENCESYNCPROC, glFenceSync)                                                                      \
    X(ClientWaitSync, PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                                                       \
    X(DeleteSync, PFNGLDELETESYNCPROC, glDeleteSync)                                                                   \
    X(ClipControl, PFNGLCLIPCONTROLPROC, glClipControl)                                                                \
    X(ClearTexSubImage, PFNGLCLEARTEXSUBIMAGEPROC, glClearTexSubImage)

// A plain set of addresses that owns nothing: a copy holds the same pointers, and destroying one
// releases nothing. A new object starts with null pointers and loaded false. Loading the same
// object again overwrites each pointer, so code that reads through the reference from gl() sees
// the new addresses, while a pointer copied out earlier keeps the old one. A new function goes
// into the core list when its absence must make loading answer false, and into the extended list
// when callers can do without it.
struct GlApi {
// Takes the member's type from the function's declaration in the OpenGL headers: X(Enable,
// glEnable) becomes decltype(&::glEnable) Enable = nullptr. The operand of decltype is never
// evaluated, so naming the function here leaves no reference for the linker to resolve. The
// leading :: picks the global declaration. A function that the headers do not declare cannot go
// into the core list.
#define PLAT_GL_DECLARE_CORE(name, symbol) decltype(&::symbol) name = nullptr;
// Here the pointer type is an argument of its own, because glext.h declares prototypes only when
// GL_GLEXT_PROTOTYPES is defined, but its PFN types regardless. X(FenceSync, PFNGLFENCESYNCPROC,
// glFenceSync) becomes PFNGLFENCESYNCPROC FenceSync = nullptr. The symbol goes unused in this
// expansion; the loader turns it into the text it looks up.
#define PLAT_GL_DECLARE_EXTENDED(name, type, symbol) type name = nullptr;
    // The members follow the order of the lists, core functions first. The two declaring macros
    // are undefined straight after, which keeps them out of the files that include this header.
    // The lists themselves must stay defined, since loadGlApi expands them with its own macros.
    PLAT_GL_CORE_FUNCTIONS(PLAT_GL_DECLARE_CORE)
    PLAT_GL_EXTENDED_FUNCTIONS(PLAT_GL_DECLARE_EXTENDED)
#undef PLAT_GL_DECLARE_CORE
#undef PLAT_GL_DECLARE_EXTENDED

    // True when every core function was found.
    bool loaded = false;
    // Tells whether a texture can be made a render target: a framebuffer object is generated,
    // bound and given the texture as an attachment. The answer means something only after loading,
    // and loaded cannot replace it, because a missing extended function leaves that flag true.
    bool hasFramebuffers() const
    {
        // A null pointer counts as false, so one missing function decides the answer. The
        // renderbuffer functions, CheckFramebufferStatus, BlitFramebuffer and DeleteFramebuffers
        // are not part of the test, so true says nothing about them.
        return GenFramebuffers && BindFramebuffer && FramebufferTexture2D;
    }
    // Tells whether texture units beyond the first can be used with vertex arrays. ActiveTexture
    // selects the unit that BindTexture and TexEnvi act on, ClientActiveTexture the unit whose
    // coordinate array TexCoordPointer sets.
    bool hasMultitexture() const
    {
        // The two selections are separate states in OpenGL, so a driver with only one of the
        // functions counts as having no multitexture. MultiTexCoord2f is not covered by this
        // answer.
        return ActiveTexture && ClientActiveTexture;
    }
    // Tells whether the program can wait until the driver has finished the commands issued so far:
    // FenceSync places a marker after them, ClientWaitSync waits for it up to a time limit, and
    // DeleteSync frees it.
    bool hasFences() const
    {
        // The three are only useful together: a fence that cannot be waited for tells nothing, and
        // one that cannot be deleted would leave a sync object behind at each use.
        return FenceSync && ClientWaitSync && DeleteSync;
    }
};

// The table of the current context (filled by GlContext when it is made current the first time).
const GlApi& gl();

// Looks a driver function up by name in the current context; null when missing.
void* glProcAddress(const char* name);

// Fills a table from the current context; false when a core function is missing.
bool loadGlApi(GlApi& api);
// Fills the process table behind gl() from the current context.
bool loadCurrentGlApi();

}  // namespace plat
