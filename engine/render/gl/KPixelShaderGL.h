#pragma once
// An OpenGL pixel shader: an ARB fragment program made from its program text when the window supports
// fragment programs. The module functions are called by the OpenGL window.

#include <cstdint>
#include <string>

#include "engine/KList.h"
#include "engine/KPixelShader.h"

class KWindowGL;

// The target of ARB fragment programs (GL_FRAGMENT_PROGRAM_ARB).
constexpr uint32_t kFragmentProgram = 0x8804;

class KPixelShaderGL : public KPixelShader {
public:
    explicit KPixelShaderGL(const char* programText);
    ~KPixelShaderGL() override;

    void bind() override;
    // glProgramLocalParameter4fARB on the fragment program.
    void setConstant(int32_t registerIndex, const float values[4]) override;
    int32_t programName() const { return mProgram; }

    static KList<KPixelShaderGL>& registry();
    static void setDevice(KWindowGL* window);
    static void unbind();

private:
    int32_t mProgram = -1;
    std::string mText;
};
