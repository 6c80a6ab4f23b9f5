/*
 * Turns program text into an ARB fragment program and switches it on and off in the OpenGL
 * context. The GL calls here depend on the window given to setDevice reporting pixel shader
 * support, so setDevice has to run before a shader is constructed. One built earlier keeps
 * mProgram at -1 for life, and bind and setConstant then do nothing.
 */
#include "engine/render/gl/KPixelShaderGL.h"

#include "engine/EngineLog.h"
#include "engine/render/gl/KGLCapabilities.h"
#include "engine/render/gl/KWindowGL.h"
#include "platform/window/GlApi.h"

namespace {

constexpr GLenum kProgramFormatAscii = 0x8875;  // GL_PROGRAM_FORMAT_ASCII_ARB

KWindowGL* gWindow = nullptr;

bool supported()
{
    return gWindow && gWindow->supportsPixelShaders();
}

}  // namespace

KList<KPixelShaderGL>& KPixelShaderGL::registry()
{
    static KList<KPixelShaderGL> list;
    return list;
}

void KPixelShaderGL::setDevice(KWindowGL* window)
{
    gWindow = window;
}

KPixelShaderGL::KPixelShaderGL(const char* programText) : mText(programText ? programText : "")
{
    registry().append(this);
    if (!supported() || mText.empty()) return;
    const KGLExtensions& e = glExtensions();
    GLuint name = 0;
    e.GenProgramsARB(1, &name);
    e.BindProgramARB(kFragmentProgram, name);
    e.ProgramStringARB(kFragmentProgram, kProgramFormatAscii, static_cast<GLsizei>(mText.size()), mText.data());
    if (plat::gl().GetError() != GL_NO_ERROR) {
        EngineLog("OpenGL: fragment program could not be made, ERROR");
        e.DeleteProgramsARB(1, &name);
        return;
    }
    mProgram = static_cast<int32_t>(name);
}

KPixelShaderGL::~KPixelShaderGL()
{
    // Once setDevice(nullptr) has run, the GL name is left alone and the object just leaves the
    // registry.
    if (mProgram != -1 && supported()) {
        const GLuint name = static_cast<GLuint>(mProgram);
        glExtensions().DeleteProgramsARB(1, &name);
    }
    registry().unlink(this);
}

void KPixelShaderGL::bind()
{
    if (!supported() || mProgram == -1) return;
    glExtensions().BindProgramARB(kFragmentProgram, static_cast<GLuint>(mProgram));
    plat::gl().Enable(kFragmentProgram);
}

void KPixelShaderGL::unbind()
{
    if (supported()) plat::gl().Disable(kFragmentProgram);
}

void KPixelShaderGL::setConstant(int32_t registerIndex, const float values[4])
{
    // GL stores the value in the program currently bound to the target, so bind() has to come
    // before this call.
    if (!supported() || mProgram == -1 || registerIndex < 0 || !values) return;
    glExtensions().ProgramLocalParameter4fARB(kFragmentProgram, static_cast<GLuint>(registerIndex), values[0],
                                              values[1], values[2], values[3]);
}
