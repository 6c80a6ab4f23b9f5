/*
 * Runs an OpenGL game window from creation to teardown: it opens the platform window and GL
 * context, probes the driver, switches between windowed and fullscreen, sets 2D and 3D transforms,
 * and presents frames. The drawing methods return early while context_ is null, so
 * createGameWindow has to succeed first. Three sizes are kept apart: the requested size the game
 * draws in, the actual size plus offset where that picture appears, and the full back buffer;
 * viewport and scissor code converts between them. flipBackBuffer ends a frame by drawing the
 * overlays, swapping, handling messages and pacing. A window built in test mode probes the driver,
 * then stops before touching the shared bindings of the real window.
 */
#include "engine/render/KWindowGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/EngineLog.h"
#include "engine/KInput.h"
#include "engine/KMiscTools.h"
#include "engine/image/KImage.h"
#include "engine/render/KBatchGL.h"
#include "engine/render/KGraphicGL.h"
#include "engine/render/KPixelShaderGL.h"
#include "engine/render/KPlatformInput.h"
#include "engine/text/KText.h"
#include "platform/window/Cursor.h"
#include "platform/window/Display.h"
#include "platform/window/GlApi.h"
#include "platform/window/GlContext.h"
#include "platform/window/PlatformWindow.h"

namespace {

constexpr GLenum kFragmentProgram = 0x8804;  // GL_FRAGMENT_PROGRAM_ARB

const plat::GlApi& gl() { return plat::gl(); }

const char* supported(bool yes) { return yes ? "supported" : "NOT supported"; }

// Elements 0, 5, 10 and 15 form the diagonal of a 4x4 matrix in both row and column order, so the
// layout GL expects makes no difference here.
void loadIdentity(float* m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

} // namespace

// No window exists after construction. Both matrices start as identity because set3DTransform
// multiplies them together, and the one not yet supplied must then have no effect.
KWindowGL::KWindowGL(std::int32_t depthBuffer, bool testMode)
    : KWindowCommon(depthBuffer, "OpenGL: "), testMode_(testMode) {
    loadIdentity(projection_);
    loadIdentity(view_);
}

// GL resources have to be released before cleanUpWindow deletes the context they live in. A test
// window skips the shared teardown, since the input, graphics and shader bindings belong to the
// real window that created it.
KWindowGL::~KWindowGL() {
    eventHandler_ = nullptr;
    messageHook_ = nullptr;
    if (!testMode_) {
        plat::Cursor::clip(window_, nullptr);
        if (context_) {
            // GL deletions act on the context that is current, so this window's own context is
            // selected before the release calls.
            context_->makeCurrent();
            KText::releaseSharedBatch();
            inputShutdown();
            KBatchGL::releaseAll();
            KGraphicGL::freeAllPictures();
        }
        KGraphicGL::unbindWindow();
        KPixelShaderGL::setDevice(nullptr);
        // A different window may have been registered since; its entry is left in place.
        if (KMiscTools::getWindow() == this) KMiscTools::setWindow(nullptr);
    }
    cleanUpWindow();
}

void KWindowGL::log(const char* format, const char* text) {
    if (!testMode_) EngineLog(format, text);
}

// Returns false so that a creation step can log, tear down and leave in one statement. The message
// goes through "%s", so a percent sign in it is not read as a format.
bool KWindowGL::fail(const char* line) {
    if (!testMode_) EngineLog("%s", line);
    cleanUpWindow();
    return false;
}

// Also runs after a creation that stopped half-way, so context and window are each tested. The
// context goes before the window it was created on, and its pointer is nulled so a second call
// cannot delete it again.
void KWindowGL::cleanUpWindow() {
    plat::Cursor::clip(window_, nullptr);
    if (context_) {
        delete context_;
        context_ = nullptr;
    }
    // The display has to be switched back while the window still exists, as the call is made on
    // that window.
    if (window_ && fullScreen_) {
        window_->setFullScreen(false, requestedWidth_, requestedHeight_);
        log("%s", "OpenGL: switched back to windowed mode");
    }
    accelerators_.reset();
    if (window_) {
        destroyPlatformWindow();
        log("%s", "OpenGL: cleaned up");
    }
}

void KWindowGL::setGameViewport() { gl().Viewport(offsetX_, offsetY_, actualWidth_, actualHeight_); }

// Builds the window in stages and returns false after a full cleanup if a stage fails. A depth of
// -1 takes the desktop's colour depth, and the unnamed last parameter is ignored. In test mode the
// window is never shown and the method ends once the capabilities are known.
bool KWindowGL::createGameWindow(std::int32_t width, std::int32_t height, std::int32_t depth, bool windowed,
                                 const char* title, std::int32_t) {
    // An earlier window and context are torn down first, so the method can be called again on the
    // same object.
    cleanUpWindow();
    if (!testMode_)
        EngineLog("OpenGL: creating %dx%d game window (%s mode)", width, height, windowed ? "windowed" : "fullscreen");
    backBufferWidth_ = width;
    backBufferHeight_ = height;
    std::int32_t modeWidth = 0;
    std::int32_t modeHeight = 0;
    startGeometry(width, height, windowed, &modeWidth, &modeHeight);
    const plat::DisplayMode desktop = plat::Display::desktop();
    if (depth == -1) depth = desktop.bitsPerPixel;
    colorDepth_ = depth;
    displayFrequency_ = desktop.refreshRate;

    // Alt+Enter and F10 both produce command 1024, so one handler serves the two keys.
    accelerators_ = std::make_unique<plat::AcceleratorTable>(std::vector<plat::Accelerator>{
        {static_cast<std::uint8_t>(plat::FVIRTKEY | plat::FALT | plat::FNOINVERT), plat::VK_RETURN, 1024},
        {plat::FVIRTKEY, plat::VK_F10, 1024}});
    plat::WindowDesc desc = describeGameWindow(title);
    desc.glColorBits = depth;
    desc.glDepthBits = depthBuffer_ ? 16 : 0;
    window_ = plat::PlatformWindow::create(desc, KWindowCommon::windowProcedure);
    if (!window_) return fail("OpenGL: CreateWindowEx ERROR");
    // A test window carries no pointer to this object, so its messages cannot be routed here
    // through the user data.
    if (!testMode_) window_->setUserData(this);

    if (fullScreen_) {
        // The back buffer takes the size of the display mode, while the requested size stays what
        // the game asked for.
        if (window_->setFullScreen(true, modeWidth, modeHeight)) {
            backBufferWidth_ = modeWidth;
            backBufferHeight_ = modeHeight;
            if (!testMode_)
                EngineLog("OpenGL: switched to fullscreen mode, %dx%dx%d", modeWidth, modeHeight, colorDepth_);
        } else {
            log("%s", "OpenGL: failed to switch to fullscreen, continuing in windowed mode");
            // The geometry set up for fullscreen is undone so the game maps one to one onto the
            // window: a request for 800x600 gives an actual size and back buffer of 800x600, scale
            // 1 and no offset.
            fullScreen_ = letterboxed_ = widescreen_ = false;
            scale_ = 1.0f;
            actualWidth_ = backBufferWidth_ = width;
            actualHeight_ = backBufferHeight_ = height;
            offsetX_ = offsetY_ = 0;
            window_->setStyle(plat::WS_WINDOWED_GAME);
            window_->setClientSize(width, height);
        }
    }
    if (!testMode_) {
        window_->show();
        window_->setFocus();
    }

    context_ = plat::GlContext::create(window_);
    if (!context_) return fail("OpenGL: wglCreateContext ERROR");

    if (!testMode_) {
        gl().ShadeModel(GL_SMOOTH);
        gl().Disable(GL_DEPTH_TEST);
        gl().Disable(GL_CULL_FACE);
        gl().Disable(GL_LIGHTING);
        gl().Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        gl().MatrixMode(GL_PROJECTION);
        gl().LoadIdentity();
        // One unit equals one pixel of the requested size, with y rising from the bottom edge. The
        // viewport then stretches this to the actual size.
        gl().Ortho(0, requestedWidth_, 0, requestedHeight_, -100, 100);
        gl().MatrixMode(GL_MODELVIEW);
        gl().LoadIdentity();
        setGameViewport();
        // With a double-buffered window, two rounds of clearing and swapping blacken both buffers,
        // so no leftover memory is shown. Each flip also handles messages and may wait while the
        // window is in the background.
        for (int i = 0; i < 2; ++i) {
            gl().ClearColor(0, 0, 0, 1);
            gl().ClearDepth(1.0);
            gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            flipBackBuffer(true);
        }
        EngineLog("OpenGL: game window successfully created, actual size is %dx%d", actualWidth_, actualHeight_);
    }

    const char* version = reinterpret_cast<const char*>(gl().GetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(gl().GetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(gl().GetString(GL_VENDOR));
    const char* extensions = reinterpret_cast<const char*>(gl().GetString(GL_EXTENSIONS));
    GLint maxTexture = 0;
    gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // Swap control exists when the context takes a swap interval (the window system's extension).
    const bool swapControl = context_->setSwapInterval(maxFrameRate_ >= 0 ? 1 : 0);
    caps_ = KGLCapabilities::probe(version, renderer, vendor, extensions, maxTexture, swapControl,
                                   [](const char* name) { return plat::glProcAddress(name); });
    if (!testMode_) {
        EngineLog("OpenGL: system supports version %g", caps_.version);
        EngineLog("OpenGL: display adapter is '%s' '%s'", vendor ? vendor : "", renderer ? renderer : "");
    }
    // GetString can return null, hence the empty fallback. strncpy writes no terminator when the
    // name fills all 255 characters, so the last byte is set by hand.
    std::strncpy(adapterName_, renderer ? renderer : "", 255);
    adapterName_[255] = 0;
    accelerated_ = caps_.accelerated;
    if (caps_.softwareRenderingNoted) log("%s", "OpenGL: driver seems to do software rendering");
    if (!testMode_) {
        EngineLog("OpenGL: display adapter supports %dx%d textures", caps_.maxTextureSize, caps_.maxTextureSize);
        EngineLog("OpenGL: non-square textures are %s", supported(caps_.textureRectangles));
        EngineLog("OpenGL: wait for vertical blank is %s", supported(caps_.swapControl));
        EngineLog("OpenGL: multitexturing is %s", supported(caps_.multitexture));
        EngineLog("OpenGL: clamp to edge is %s", supported(caps_.clampToEdge != 0));
        EngineLog("OpenGL: render targets are %s", supported(caps_.renderTargets));
        EngineLog("OpenGL: VBOs are %s", supported(caps_.vertexBufferObjects));
        EngineLog("OpenGL: pixel shaders are %s", supported(caps_.pixelShaders));
    }
    // accelerated_ is set by now, which is what isAccelerated reads from a test window. Everything
    // below changes state shared with the real window.
    if (testMode_) return true;
    glExtensions() = caps_.entryPoints;

    if (caps_.pixelShaders) gl().Disable(kFragmentProgram);
    plat::Cursor::clip(window_, nullptr);
    renderWidth_ = requestedWidth_;
    renderHeight_ = requestedHeight_;
    renderToTarget_ = false;

    KGraphicGL::bindGraphicsToWindow(this);
    KPixelShaderGL::setDevice(this);
    inputSetSystemInput(&KPlatformInput::instance());
    inputInit(this);
    if (fullScreen_) clipCursorForFullScreen();
    KMiscTools::setWindow(this);
    // A reported size of 0 counts as unknown and passes. With a minimum of 2048, a driver
    // reporting 1024 fails and one reporting 0 does not.
    if (caps_.maxTextureSize > 0 && caps_.maxTextureSize < minTextureSize_) {
        char line[128];
        std::snprintf(line, sizeof line, "OpenGL: minimum requirement of %dx%d textures not met, ERROR",
                      minTextureSize_, minTextureSize_);
        return fail(line);
    }
    // Bit 0 makes render targets mandatory. A real 256x256 target is created and discarded, so the
    // answer rests on an actual attempt and not just on the reported capability.
    if (requirementFlags_ & 1) {
        auto* test = new KGraphicGL();
        const bool made = test->makeRenderTarget(256, 256, true, true, false);
        delete test;
        if (!made) {
            EngineLog("OpenGL: render target test failed");
            EngineLog("OpenGL: GL extensions: %s", extensions ? extensions : "");
            return fail("OpenGL: minimum requirement of render targets support not met, ERROR");
        }
    }
    applySwapInterval();
    resetFrameTiming();
    processEvents();
    return true;
}

// Opens a hidden 800x600 window in test mode, reads its result and caches it, so the costly probe
// runs once. If the test window cannot be created, the answer is false.
bool KWindowGL::isAccelerated() {
    if (acceleratedTested_) return accelerated_;
    auto* test = new KWindowGL(0, true);
    const bool created = test->createGameWindow(800, 600, -1, true, "_vizid_test_opengl_acceleration", 0);
    const bool answer = created && test->accelerated_;
    delete test;
    // Creating and deleting the test context can leave this window's context no longer current,
    // and later GL calls would miss it.
    if (context_) context_->makeCurrent();
    acceleratedTested_ = true;
    accelerated_ = answer;
    return answer;
}

// GL reports a single limit for both directions, so width and height are the same.
bool KWindowGL::getMaxTextureSize(std::int32_t& width, std::int32_t& height) {
    width = height = caps_.maxTextureSize;
    return true;
}

// An interval of 1 waits for the vertical blank and is used for a rate of zero or more; a negative
// rate gives 0, which swaps at once.
void KWindowGL::applySwapInterval() {
    if (caps_.swapControl && context_) context_->setSwapInterval(maxFrameRate_ >= 0 ? 1 : 0);
}

// May be called before the window exists: the rate is stored, and createGameWindow applies it
// later.
void KWindowGL::setMaxFrameRate(std::int32_t rate) {
    maxFrameRate_ = rate;
    applySwapInterval();
}

void KWindowGL::setClearColor(float red, float green, float blue, float alpha) {
    clearColor_[0] = red;
    clearColor_[1] = green;
    clearColor_[2] = blue;
    clearColor_[3] = alpha;
}

void KWindowGL::clearColor(float out[4]) const { std::memcpy(out, clearColor_, sizeof clearColor_); }

// Returns true at once if the mode already matches, and false without a window and context. When
// fullscreen is refused, the windowed geometry is put back and the rest still runs, so bindings
// and input are set up again before false is returned.
bool KWindowGL::toggleFullScreen(bool fullScreen) {
    if (fullScreen == fullScreen_) return true;
    if (!window_ || !context_) return false;
    const std::uint32_t style = fullScreen ? plat::WS_POPUP : (plat::WS_VISIBLE | plat::WS_WINDOWED_GAME);
    fullScreen_ = fullScreen;
    // Read before the geometry changes and put back after inputInit, so the pointer keeps its
    // place in the game picture across the switch.
    const std::int32_t pointerX = inputGetPointerX();
    const std::int32_t pointerY = inputGetPointerY();
    plat::Cursor::clip(window_, nullptr);
    bool switched = true;
    const plat::DisplayMode desktop = plat::Display::desktop();
    if (fullScreen) {
        std::int32_t modeWidth = requestedWidth_;
        std::int32_t modeHeight = requestedHeight_;
        classifyDesktop(false, &modeWidth, &modeHeight);
        backBufferWidth_ = modeWidth;
        backBufferHeight_ = modeHeight;
        colorDepth_ = desktop.bitsPerPixel;
        displayFrequency_ = desktop.refreshRate;
        log("%s", "OpenGL: toggling display mode to fullscreen");
        if (!window_->setFullScreen(true, modeWidth, modeHeight)) {
            log("%s", "OpenGL: failed to switch to fullscreen, continuing in windowed mode");
            fullScreen_ = false;
            letterboxed_ = widescreen_ = false;
            scale_ = 1.0f;
            actualWidth_ = backBufferWidth_ = requestedWidth_;
            actualHeight_ = backBufferHeight_ = requestedHeight_;
            offsetX_ = offsetY_ = 0;
            switched = false;
        } else {
            if (!testMode_) EngineLog("OpenGL: toggled to fullscreen mode, %dx%dx%d", modeWidth, modeHeight, colorDepth_);
            window_->setStyle(style);
            window_->show();
            setGameViewport();
            clipCursorForFullScreen();
        }
    } else {
        log("%s", "OpenGL: toggling to windowed mode");
        window_->setFullScreen(false, requestedWidth_, requestedHeight_);
        backBufferWidth_ = requestedWidth_;
        backBufferHeight_ = requestedHeight_;
        colorDepth_ = desktop.bitsPerPixel;
        returnToCentredWindow(style);
        setGameViewport();
    }
    renderWidth_ = requestedWidth_;
    renderHeight_ = requestedHeight_;
    renderToTarget_ = false;
    KGraphicGL::bindGraphicsToWindow(this);
    KPixelShaderGL::setDevice(this);
    inputInit(this);
    if (letterboxed_ && fullScreen_) clipCursorForFullScreen();
    inputMovePointer(pointerX, pointerY);
    KMiscTools::setWindow(this);
    // Clear obeys the scissor box, so an old clip would keep the black from reaching the area
    // around the picture. When letterboxed, the box is set to the game area again further down.
    gl().Disable(GL_SCISSOR_TEST);
    gl().ClearColor(0, 0, 0, 1);
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    flipBackBuffer(true);
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (letterboxed_) {
        gl().Scissor(offsetX_, offsetY_, actualWidth_, actualHeight_);
        gl().Enable(GL_SCISSOR_TEST);
    }
    hideSystemCursorAgain();
    applySwapInterval();
    resetFrameTiming();
    processEvents();
    return switched;
}

// Sets a 2D camera that shifts by x and y and turns and zooms about the centre of the picture. The
// screen uses a projection with y rising, while a render target uses a flipped one and needs its
// own chain of moves.
void KWindowGL::setWorldView(float x, float y, float angleDegrees, float zoom, bool clear) {
    if (!context_) return;
    // A clip left over from earlier drawing would limit the clear below to its rectangle.
    if (clipActive_) setClipRect(false, 0, 0, 0, 0);
    const float rw = static_cast<float>(renderWidth_);
    const float rh = static_cast<float>(renderHeight_);
    gl().MatrixMode(GL_PROJECTION);
    gl().LoadIdentity();
    if (!renderToTarget_) {
        gl().Ortho(0, rw, 0, rh, -100, 100);
        if (clear) {
            gl().ClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
            gl().Clear(GL_COLOR_BUFFER_BIT);
        }
        gl().MatrixMode(GL_MODELVIEW);
        gl().LoadIdentity();
        // GL applies the last call to a vertex first: move the centre to the origin, scale,
        // rotate, move back. At 800x600 with zoom 2 and no shift or angle, the point (500, 300)
        // becomes (100, 0), then (200, 0), and lands at (600, 300), while the centre stays put.
        gl().Translatef(static_cast<float>(renderWidth_ / 2) + x, static_cast<float>(renderHeight_ / 2) + y, 0);
        gl().Rotatef(angleDegrees, 0, 0, 1);
        gl().Scalef(zoom, zoom, 1);
        gl().Translatef(-static_cast<float>(renderWidth_ / 2), -static_cast<float>(renderHeight_ / 2), 0);
        return;
    }
    gl().Ortho(0, rw, rh, 0, -100, 100);
    if (clear) {
        gl().ClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
        gl().Clear(GL_COLOR_BUFFER_BIT);
    }
    const float halfWidth = static_cast<float>(requestedWidth_ / 2);
    const float halfHeight = static_cast<float>(requestedHeight_ / 2);
    gl().MatrixMode(GL_MODELVIEW);
    gl().LoadIdentity();
    // The pivot is the centre of the requested size, not of the target. With no shift or angle and
    // zoom 1, the moves add up to the target height: for a 256 high target and a requested height
    // of 600, 256 - 600 + 600 = 256. setWorldMatrix applies the same shift to a target.
    gl().Translatef(0, rh - static_cast<float>(requestedHeight_), 0);
    gl().Translatef(x, y, 0);
    gl().Translatef(halfWidth, halfHeight, 0);
    gl().Rotatef(angleDegrees, 0, 0, 1);
    gl().Scalef(zoom, zoom, 1);
    gl().Translatef(-halfWidth, -halfHeight, 0);
    gl().Translatef(0, static_cast<float>(requestedHeight_), 0);
}

// Moves each vertex down by the height base, applies the matrix and moves it back, so the matrix
// works about the top edge instead of the bottom. With a base of 600 and a scale of 2, y = 500
// goes to -100, then -200, then 400: 100 below the top becomes 200 below it.
void KWindowGL::setWorldMatrix(const float matrix[16]) {
    if (!context_) return;
    const float flipHeight = KGraphicGL::heightBase();
    gl().MatrixMode(GL_MODELVIEW);
    gl().LoadIdentity();
    if (renderToTarget_) gl().Translatef(0, static_cast<float>(renderHeight_), 0);
    gl().Translatef(0, flipHeight, 0);
    gl().MultMatrixf(matrix);
    gl().Translatef(0, -flipHeight, 0);
}

// Takes corners in render coordinates with y counted down from the top, and clamps them to the
// render size. They must be in ascending order, because GL rejects a scissor box of negative width
// or height.
void KWindowGL::setClipRect(bool enable, float x1, float y1, float x2, float y2) {
    if (!context_) return;
    if (enable) {
        const float w = static_cast<float>(renderWidth_);
        const float h = static_cast<float>(renderHeight_);
        const std::int32_t ix1 = static_cast<std::int32_t>(std::clamp(x1, 0.0f, w));
        const std::int32_t ix2 = static_cast<std::int32_t>(std::clamp(x2, 0.0f, w));
        const std::int32_t iy1 = static_cast<std::int32_t>(std::clamp(y1, 0.0f, h));
        const std::int32_t iy2 = static_cast<std::int32_t>(std::clamp(y2, 0.0f, h));
        // The target's projection is already flipped and its pixels match render units, so the
        // corners need neither scaling nor a flip.
        if (renderToTarget_) {
            gl().Scissor(ix1, iy1, ix2 - ix1, iy2 - iy1);
        } else if (renderWidth_ > 0 && renderHeight_ > 0) {
            // Scales to the actual size, adds the offset and flips y, as GL counts scissor rows
            // from the bottom. For an 800x600 picture shown at 1600x1200 with offset 160, 0, x1 =
            // 100 gives 1600 * 100 / 800 + 160 = 360, and y1 = 50 gives 1200 - 100 = 1100.
            // Converting edges and then subtracting lets neighbouring rectangles meet without a
            // gap.
            const std::int32_t left = actualWidth_ * ix1 / renderWidth_ + offsetX_;
            const std::int32_t right = actualWidth_ * ix2 / renderWidth_ + offsetX_;
            const std::int32_t bottom = offsetY_ + actualHeight_ - actualHeight_ * iy2 / renderHeight_;
            const std::int32_t top = offsetY_ + actualHeight_ - actualHeight_ * iy1 / renderHeight_;
            gl().Scissor(left, bottom, right - left, top - bottom);
        }
        gl().Enable(GL_SCISSOR_TEST);
        // The clamped corners are kept in render coordinates, not in window pixels.
        clip_[0] = static_cast<float>(ix1);
        clip_[1] = static_cast<float>(iy1);
        clip_[2] = static_cast<float>(ix2);
        clip_[3] = static_cast<float>(iy2);
        clipActive_ = true;
    } else if (clipActive_) {
        // Ending a clip in letterbox mode goes back to the game-area box; switching the scissor
        // off would let drawing spill into the bars.
        if (letterboxed_) {
            gl().Scissor(offsetX_, offsetY_, actualWidth_, actualHeight_);
            gl().Enable(GL_SCISSOR_TEST);
        } else {
            gl().Disable(GL_SCISSOR_TEST);
        }
        clipActive_ = false;
    }
}

// Kind 0 is the projection, 1 the view and 2 the modelview matrix. An unknown kind returns 1; a
// missing context returns 0 and stores nothing.
std::int32_t KWindowGL::set3DTransform(std::int32_t kind, const float matrix[16]) {
    if (kind < 0 || kind > 2) return 1;
    if (!context_) return 0;
    if (kind == 2) {
        gl().MatrixMode(GL_MODELVIEW);
        gl().LoadMatrixf(matrix);
        return 0;
    }
    std::memcpy(kind == 0 ? projection_ : view_, matrix, sizeof projection_);
    // The view is multiplied into the projection stack, which leaves the modelview stack to kind 2
    // alone. Either matrix can change without the other being supplied again, and setLight depends
    // on this split.
    gl().MatrixMode(GL_PROJECTION);
    gl().LoadMatrixf(projection_);
    gl().MultMatrixf(view_);
    gl().MatrixMode(GL_MODELVIEW);
    return 0;
}

// Mode 0 draws both sides of a face, mode 2 treats counter-clockwise faces as front, and other
// values treat clockwise ones as front. Pair it with end3D, which puts the 2D state back.
void KWindowGL::begin3D(bool clearDepth, bool depthWrite, std::int32_t cullMode) {
    if (!context_) return;
    gl().Enable(GL_DEPTH_TEST);
    // The mask has to be set before the clear, because GL clears depth only while depth writes are
    // on.
    gl().DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    if (cullMode == 0) {
        gl().Disable(GL_CULL_FACE);
    } else {
        gl().Enable(GL_CULL_FACE);
        gl().FrontFace(cullMode == 2 ? GL_CCW : GL_CW);
    }
    gl().ClearDepth(1.0);
    if (clearDepth) gl().Clear(GL_DEPTH_BUFFER_BIT);
    gl().Disable(GL_SCISSOR_TEST);
    gl().Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void KWindowGL::setAmbientLight(float red, float green, float blue, float alpha) {
    if (!context_) return;
    const float ambient[4] = {red, green, blue, alpha};
    gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

// Indices 0 to 7 are accepted, the number of lights fixed-function GL guarantees. A null light
// turns off that one light and leaves lighting as a whole enabled.
void KWindowGL::setLight(std::int32_t index, const KLight* light) {
    if (!context_ || index < 0 || index > 7) return;
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + index);
    if (!light) {
        gl().Disable(id);
        return;
    }
    gl().MatrixMode(GL_MODELVIEW);
    gl().PushMatrix();
    // GL transforms a light's position by the modelview matrix at the moment it is set. The view
    // sits in the projection stack, so identity here keeps the position in world space, and the
    // push and pop preserve the caller's matrix.
    gl().LoadIdentity();
    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    gl().Lightfv(id, GL_AMBIENT, black);
    gl().Lightfv(id, GL_DIFFUSE, light->color);
    gl().Lightfv(id, GL_SPECULAR, white);
    // The fourth component decides the kind: 0 makes GL read the vector as a direction, as for
    // type 1, and 1 makes it a point in space. GL applies attenuation to the point form only.
    const float position[4] = {light->type == 1 ? light->direction[0] : light->position[0],
                               light->type == 1 ? light->direction[1] : light->position[1],
                               light->type == 1 ? light->direction[2] : light->position[2],
                               light->type == 1 ? 0.0f : 1.0f};
    gl().Lightfv(id, GL_POSITION, position);
    gl().Lightf(id, GL_CONSTANT_ATTENUATION, light->attenuation[0]);
    gl().Lightf(id, GL_LINEAR_ATTENUATION, light->attenuation[1]);
    gl().Lightf(id, GL_QUADRATIC_ATTENUATION, light->attenuation[2]);
    // White material lets the light's own colour come through. This overwrites the diffuse colour,
    // so setMaterialColor has to be called after setLight.
    gl().Materialfv(GL_FRONT, GL_AMBIENT, white);
    gl().Materialfv(GL_FRONT, GL_DIFFUSE, white);
    gl().Enable(id);
    gl().Enable(GL_LIGHTING);
    gl().PopMatrix();
}

void KWindowGL::setMaterialColor(float red, float green, float blue, float alpha) {
    if (!context_) return;
    const float diffuse[4] = {red, green, blue, alpha};
    gl().Materialfv(GL_FRONT, GL_DIFFUSE, diffuse);
}

// Single lights keep their enabled flag, so one set earlier shines again as soon as setLight turns
// lighting on, unless it was switched off with a null light.
void KWindowGL::end3D() {
    if (!context_) return;
    gl().Disable(GL_LIGHTING);
    gl().Disable(GL_COLOR_MATERIAL);
    gl().Disable(GL_DEPTH_TEST);
    gl().Disable(GL_CULL_FACE);
    gl().DepthMask(GL_FALSE);
    const float black[4] = {0, 0, 0, 0};
    gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
}

// Expects the plain 2D view that flipBackBuffer has just restored. The centring bars lie outside
// the game viewport, so they are drawn with the viewport, projection and height base widened to
// the whole back buffer; all three are then put back before the brightness pass.
void KWindowGL::drawLetterboxAndBrightness() {
    drawLetterboxEdges(KGraphicGL::fillScreenRect);
    if (offsetX_ > 0 || offsetY_ > 0) {
        gl().Viewport(0, 0, backBufferWidth_, backBufferHeight_);
        gl().Disable(GL_SCISSOR_TEST);
        gl().MatrixMode(GL_PROJECTION);
        gl().LoadIdentity();
        gl().Ortho(0, backBufferWidth_, 0, backBufferHeight_, -100, 100);
        gl().MatrixMode(GL_MODELVIEW);
        gl().LoadIdentity();
        KGraphicGL::setHeightBase(static_cast<float>(backBufferHeight_));
        drawCentringBars(KGraphicGL::fillScreenRect);
        setGameViewport();
        gl().Scissor(offsetX_, offsetY_, actualWidth_, actualHeight_);
        gl().Enable(GL_SCISSOR_TEST);
        resetWorldView();
        KGraphicGL::setHeightBase(static_cast<float>(requestedHeight_));
    }
    drawBrightness(KGraphicGL::fillScreenRect);
}

void KWindowGL::waitWhileBehind() {
    // The game pauses while its window is behind another one; each wait is bounded so that closing the
    // game or a window system without focus events cannot hang it.
    const std::int32_t start = KMiscTools::getMilliseconds();
    // Dispatching a message can close the window or request a quit, so every condition is tested
    // again on each round.
    while (window_ && plat::PlatformWindow::isWindow(window_) && !window_->isForeground() && !quitRequested_) {
        // The time left is measured from the start of the whole wait, so a steady stream of
        // messages cannot prolong it.
        const std::int32_t left = kInactiveWaitLimitMs - (KMiscTools::getMilliseconds() - start);
        if (left <= 0) break;
        waitAndDispatchOneMessage(left);
        resetFrameTiming();
    }
}

// Ends a frame. The clip and world view are reset before the bars are drawn, so they do not
// inherit the game's last camera, and all drawing comes before the swap. Messages are handled
// ahead of the focus test, so that it sees the current state.
void KWindowGL::flipBackBuffer(bool waitWhileInactive) {
    if (!context_) return;
    if (fullScreen_) clipCursorForFullScreen();
    if (clipActive_) setClipRect(false, 0, 0, 0, 0);
    if (drawPointer_ && !systemCursorShown_ && hasFocus()) inputDrawPointer();
    resetWorldView();
    drawLetterboxAndBrightness();
    context_->swapBuffers();
    KGraphicGL::finishFrameTargets();
    processEvents();
    if (waitWhileInactive) {
        // The flag skips the wait once and is then cleared; the next flip with waiting enabled
        // checks the foreground state as usual.
        if (focusLostInWindow_)
            focusLostInWindow_ = false;
        else
            waitWhileBehind();
    }
    paceFrame();
    if (returnToFullScreen_) {
        toggleFullScreen(true);
        returnToFullScreen_ = false;
    }
}

// Copies the game area without its bars, then resamples it; a width or height of zero or less
// means the requested size. Call it before the flip, since GL does not define the back buffer's
// content after a swap.
bool KWindowGL::getBackBufferAsImage(std::int32_t width, std::int32_t height, KImage* image) {
    if (!context_ || !image || actualWidth_ <= 0 || actualHeight_ <= 0) return false;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(actualWidth_) * actualHeight_ * 3);
    gl().ReadBuffer(GL_BACK);
    // GL pads rows to 4 bytes by default: a width of 801 needs 2403 bytes but would be written as
    // 2404, overrunning the tightly sized buffer and skewing the picture.
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().ReadPixels(offsetX_, offsetY_, actualWidth_, actualHeight_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    auto* pixels = new std::uint32_t[static_cast<std::size_t>(actualWidth_) * actualHeight_];
    for (std::int32_t y = 0; y < actualHeight_; ++y) {
        // The last row read is the top of the picture.
        const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(actualHeight_ - 1 - y) * actualWidth_ * 3;
        for (std::int32_t x = 0; x < actualWidth_; ++x)
            pixels[static_cast<std::size_t>(y) * actualWidth_ + x] =
                KImagePixel(row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255);
    }
    image->setPixels(actualWidth_, actualHeight_, false, pixels);
    image->resample(width > 0 ? width : requestedWidth_, height > 0 ? height : requestedHeight_);
    return true;
}

// The pointer is kept for setPixelShaderConstant, so the shader must stay alive until another one
// or null is set.
void KWindowGL::setPixelShader(KPixelShader* shader) {
    pixelShader_ = shader;
    if (shader)
        shader->bind();
    else
        KPixelShaderGL::unbind();
}

// Values go to the shader set at that moment and are dropped silently if there is none, so choose
// the shader first.
void KWindowGL::setPixelShaderConstant(std::int32_t registerIndex, const float values[4]) {
    if (pixelShader_) pixelShader_->setConstant(registerIndex, values);
}
