/*
 * Compiles ARB fragment program text in the constructor and drives the program through bind,
 * setConstant and unbind. The window passed to setDevice gates the GL calls: without one, or when
 * it reports no pixel shader support, they are skipped. A program_ of -1 stands for a shader that
 * has no GL program, and bind, setConstant and the destructor test for it.
 */
#include "engine/render/KPixelShaderGL.h"

#include "engine/EngineLog.h"
#include "engine/render/KGLCapabilities.h"
#include "engine/render/KWindowGL.h"
#include "platform/window/GlApi.h"

namespace {

constexpr GLenum kFragmentProgram = 0x8804;     // GL_FRAGMENT_PROGRAM_ARB
constexpr GLenum kProgramFormatAscii = 0x8875;  // GL_PROGRAM_FORMAT_ASCII_ARB

KWindowGL* gWindow = nullptr;

bool supported() { return gWindow && gWindow->supportsPixelShaders(); }

} // namespace

KList<KPixelShaderGL>& KPixelShaderGL::registry() {
    static KList<KPixelShaderGL> list;
    return list;
}

void KPixelShaderGL::setDevice(KWindowGL* window) { gWindow = window; }

KPixelShaderGL::KPixelShaderGL(const char* programText) : text_(programText ? programText : "") {
    registry().append(this);
    if (!supported() || text_.empty()) return;
    const KGLExtensions& e = glExtensions();
    GLuint name = 0;
    e.GenProgramsARB(1, &name);
    e.BindProgramARB(kFragmentProgram, name);
    e.ProgramStringARB(kFragmentProgram, kProgramFormatAscii, static_cast<GLsizei>(text_.size()), text_.data());
    if (plat::gl().GetError() != GL_NO_ERROR) {
        EngineLog("OpenGL: fragment program could not be made, ERROR");
        // The name was already generated, so it is given back here; program_ is not assigned on
        // this path.
        e.DeleteProgramsARB(1, &name);
        return;
    }
    program_ = static_cast<std::int32_t>(name);
}

KPixelShaderGL::~KPixelShaderGL() {
    if (program_ != -1 && supported()) {
        const GLuint name = static_cast<GLuint>(program_);
        glExtensions().DeleteProgramsARB(1, &name);
    }
    registry().unlink(this);
}

void KPixelShaderGL::bind() {
    if (!supported() || program_ == -1) return;
    glExtensions().BindProgramARB(kFragmentProgram, static_cast<GLuint>(program_));
    plat::gl().Enable(kFragmentProgram);
}

// This switches the fragment program stage off and leaves the last program bound.
void KPixelShaderGL::unbind() {
    if (supported()) plat::gl().Disable(kFragmentProgram);
}

void KPixelShaderGL::setConstant(std::int32_t registerIndex, const float values[4]) {
    if (!supported() || program_ == -1 || registerIndex < 0 || !values) return;
    // Local parameters go to the program currently bound to the target, so this shader must be
    // bound before its constants are set.
    glExtensions().ProgramLocalParameter4fARB(kFragmentProgram, static_cast<GLuint>(registerIndex), values[0],
                                              values[1], values[2], values[3]);
}
