/*
 * Runs the game's window on a fixed-function OpenGL context: it opens the window, probes the
 * driver, connects the graphics, shader and input modules, and then serves view, clipping, 3D and
 * presentation calls. Creation goes through ordered steps, and a failed step tears down what was
 * made, so the drawing methods first test mContext. The picture occupies a rectangle of
 * mActualWidth by mActualHeight at mOffsetX, mOffsetY, which can be smaller than the back buffer;
 * viewport, scissor and screenshot code share these values. flipBackBuffer ends a frame by adding
 * the overlays, swapping, handling events and pacing.
 */
#include "engine/render/gl/KWindowGL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/EngineLog.h"
#include "engine/KInput.h"
#include "engine/KMiscTools.h"
#include "engine/image/KImage.h"
#include "engine/render/KPlatformInput.h"
#include "engine/render/gl/KBatchGL.h"
#include "engine/render/gl/KGraphicGL.h"
#include "engine/render/gl/KPixelShaderGL.h"
#include "engine/text/KText.h"
#include "platform/window/Cursor.h"
#include "platform/window/Display.h"
#include "platform/window/GlApi.h"
#include "platform/window/GlContext.h"
#include "platform/window/PlatformWindow.h"

namespace {

using plat::gl;

const char* supported(bool yes)
{
    return yes ? "supported" : "NOT supported";
}

void loadIdentity(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

}  // namespace

KWindowGL::KWindowGL(int32_t depthBuffer, bool testMode) : KWindowCommon(depthBuffer, "OpenGL: "), mTestMode(testMode)
{
    // Both matrices start as identity because set3DTransform multiplies the two together even when
    // the caller has set just one of them.
    loadIdentity(mProjection);
    loadIdentity(mView);
}

// The order matters. The context is made current first, so that the batches and pictures are
// released while it still exists; then the modules are told that the window is gone, and
// cleanUpWindow destroys the context last. A test window skips the middle part because it was not
// connected to the modules.
KWindowGL::~KWindowGL()
{
    mEventHandler = nullptr;
    mMessageHook = nullptr;
    if (!mTestMode) {
        plat::Cursor::clip(mWindow, nullptr);
        if (mContext) {
            mContext->makeCurrent();
            KText::releaseSharedBatch();
            inputShutdown();
            KBatchGL::releaseAll();
            KGraphicGL::freeAllPictures();
        }
        KGraphicGL::unbindWindow();
        KPixelShaderGL::setDevice(nullptr);
        if (KMiscTools::getWindow() == this) KMiscTools::setWindow(nullptr);
    }
    cleanUpWindow();
}

void KWindowGL::log(const char* format, const char* text)
{
    if (!mTestMode) EngineLog(format, text);
}

// Returns false in every case, so that a creation step can end with "return fail(...)". The
// clean-up means that a failed step leaves no context behind for the drawing methods to use.
bool KWindowGL::fail(const char* line)
{
    if (!mTestMode) EngineLog("%s", line);
    cleanUpWindow();
    return false;
}

// Also runs on a window that is half made or not made at all: createGameWindow calls it first to
// drop an earlier window, and fail() calls it from different stages. The context is deleted before
// the window it was created on, and full screen is left while the window still exists.
void KWindowGL::cleanUpWindow()
{
    plat::Cursor::clip(mWindow, nullptr);
    if (mContext) {
        delete mContext;
        mContext = nullptr;
    }
    if (mWindow && mFullScreen) {
        mWindow->setFullScreen(false, mRequestedWidth, mRequestedHeight);
        log("%s", "OpenGL: switched back to windowed mode");
    }
    mAccelerators.reset();
    if (mWindow) {
        destroyPlatformWindow();
        log("%s", "OpenGL: cleaned up");
    }
}

void KWindowGL::setGameViewport()
{
    gl().Viewport(mOffsetX, mOffsetY, mActualWidth, mActualHeight);
}

// Any previous window is torn down first. In test mode the work stops after the probe, so true
// then means that a context was made and mCaps is filled, while the modules stay unconnected. In
// normal mode connectModules comes before checkRequirements, which makes a trial picture and so
// needs the entry points already published.
bool KWindowGL::createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title,
                                 int32_t)
{
    cleanUpWindow();
    if (!mTestMode)
        EngineLog("OpenGL: creating %dx%d game window (%s mode)", width, height, windowed ? "windowed" : "fullscreen");
    if (!openPlatformWindow(width, height, depth, windowed, title)) return false;

    mContext = plat::GlContext::create(mWindow);
    if (!mContext) return fail("OpenGL: wglCreateContext ERROR");
    if (!mTestMode) setUpFirstFrames();

    const char* extensions = probeCapabilities();
    if (mTestMode) return true;
    connectModules();
    if (!checkRequirements(extensions)) return false;
    applySwapInterval();
    resetFrameTiming();
    processEvents();
    return true;
}

bool KWindowGL::openPlatformWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title)
{
    // The back buffer is taken to be the requested size for now; a successful switch to full
    // screen replaces it with the size of the display mode.
    mBackBufferWidth = width;
    mBackBufferHeight = height;
    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    startGeometry(width, height, windowed, &modeWidth, &modeHeight);
    const plat::DisplayMode desktop = plat::Display::desktop();
    // A depth of -1 asks for the desktop's own colour depth.
    if (depth == -1) depth = desktop.bitsPerPixel;
    mColorDepth = depth;
    mDisplayFrequency = desktop.refreshRate;

    // Alt+Enter and F10 are both mapped to the same command, 1024.
    mAccelerators = std::make_unique<plat::AcceleratorTable>(std::vector<plat::Accelerator>{
        {static_cast<uint8_t>(plat::FVIRTKEY | plat::FALT | plat::FNOINVERT), plat::VK_RETURN, 1024},
        {plat::FVIRTKEY, plat::VK_F10, 1024}});
    plat::WindowDesc desc = describeGameWindow(title);
    desc.glColorBits = depth;
    desc.glDepthBits = mDepthBuffer ? 16 : 0;
    mWindow = plat::PlatformWindow::create(desc, KWindowCommon::windowProcedure);
    if (!mWindow) return fail("OpenGL: CreateWindowEx ERROR");
    if (!mTestMode) mWindow->setUserData(this);

    if (mFullScreen) enterFullScreenOrStayWindowed(width, height, modeWidth, modeHeight);
    if (!mTestMode) {
        mWindow->show();
        mWindow->setFocus();
    }
    return true;
}

// A failed switch is not an error. The geometry worked out for the display mode is replaced by
// that of a plain window: a requested 800x600 then gives scale 1, offsets 0,0 and both the actual
// size and the back buffer at 800x600. mFullScreen has to be cleared too, or later flips would
// clip the cursor and cleanUpWindow would try to leave a mode that was not entered.
void KWindowGL::enterFullScreenOrStayWindowed(int32_t width, int32_t height, int32_t modeWidth, int32_t modeHeight)
{
    if (mWindow->setFullScreen(true, modeWidth, modeHeight)) {
        mBackBufferWidth = modeWidth;
        mBackBufferHeight = modeHeight;
        if (!mTestMode) EngineLog("OpenGL: switched to fullscreen mode, %dx%dx%d", modeWidth, modeHeight, mColorDepth);
    } else {
        log("%s", "OpenGL: failed to switch to fullscreen, continuing in windowed mode");
        mFullScreen = mLetterboxed = mWidescreen = false;
        mScale = 1.0f;
        mActualWidth = mBackBufferWidth = width;
        mActualHeight = mBackBufferHeight = height;
        mOffsetX = mOffsetY = 0;
        mWindow->setStyle(plat::WS_WINDOWED_GAME);
        mWindow->setClientSize(width, height);
    }
}

void KWindowGL::setUpFirstFrames()
{
    gl().ShadeModel(GL_SMOOTH);
    gl().Disable(GL_DEPTH_TEST);
    gl().Disable(GL_CULL_FACE);
    gl().Disable(GL_LIGHTING);
    gl().Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl().MatrixMode(GL_PROJECTION);
    gl().LoadIdentity();
    gl().Ortho(0, mRequestedWidth, 0, mRequestedHeight, -100, 100);
    gl().MatrixMode(GL_MODELVIEW);
    gl().LoadIdentity();
    setGameViewport();
    // Two rounds of clear and flip, so that the front and the back buffer of a double-buffered
    // context both start black. flipBackBuffer also handles events and can wait, so this loop is
    // more than drawing.
    for (int i = 0; i < 2; ++i) {
        gl().ClearColor(0, 0, 0, 1);
        gl().ClearDepth(1.0);
        gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        flipBackBuffer(true);
    }
    EngineLog("OpenGL: game window successfully created, actual size is %dx%d", mActualWidth, mActualHeight);
}

// Needs the new context to be current, since the strings come from the driver. The returned
// extension list belongs to the driver and can be null, which checkRequirements allows for when it
// logs it.
const char* KWindowGL::probeCapabilities()
{
    const char* version = reinterpret_cast<const char*>(gl().GetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(gl().GetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(gl().GetString(GL_VENDOR));
    const char* extensions = reinterpret_cast<const char*>(gl().GetString(GL_EXTENSIONS));
    GLint maxTexture = 0;
    gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // Swap control exists when the context takes a swap interval (the window system's extension).
    const bool swapControl = mContext->setSwapInterval(mMaxFrameRate >= 0 ? 1 : 0);
    mCaps = KGLCapabilities::probe(version, renderer, vendor, extensions, maxTexture, swapControl,
                                   [](const char* name) { return plat::glProcAddress(name); });
    if (!mTestMode) {
        EngineLog("OpenGL: system supports version %g", mCaps.version);
        EngineLog("OpenGL: display adapter is '%s' '%s'", vendor ? vendor : "", renderer ? renderer : "");
    }
    // strncpy adds no terminator when the name has 255 characters or more, so the last byte is set
    // by hand.
    std::strncpy(mAdapterName, renderer ? renderer : "", 255);
    mAdapterName[255] = 0;
    mAccelerated = mCaps.accelerated;
    if (mCaps.softwareRenderingNoted) log("%s", "OpenGL: driver seems to do software rendering");
    if (!mTestMode) {
        EngineLog("OpenGL: display adapter supports %dx%d textures", mCaps.maxTextureSize, mCaps.maxTextureSize);
        EngineLog("OpenGL: non-square textures are %s", supported(mCaps.textureRectangles));
        EngineLog("OpenGL: wait for vertical blank is %s", supported(mCaps.swapControl));
        EngineLog("OpenGL: multitexturing is %s", supported(mCaps.multitexture));
        EngineLog("OpenGL: clamp to edge is %s", supported(mCaps.clampToEdge != 0));
        EngineLog("OpenGL: render targets are %s", supported(mCaps.renderTargets));
        EngineLog("OpenGL: VBOs are %s", supported(mCaps.vertexBufferObjects));
        EngineLog("OpenGL: pixel shaders are %s", supported(mCaps.pixelShaders));
    }
    return extensions;
}

void KWindowGL::connectModules()
{
    // The entry points are published before the modules are bound, because shader code such as
    // KPixelShaderGL calls GL through glExtensions().
    glExtensions() = mCaps.entryPoints;

    // Starts from fixed-function texturing; setPixelShader turns fragment programs on when a
    // shader is bound.
    if (mCaps.pixelShaders) gl().Disable(kFragmentProgram);
    plat::Cursor::clip(mWindow, nullptr);
    mRenderWidth = mRequestedWidth;
    mRenderHeight = mRequestedHeight;
    mRenderToTarget = false;

    KGraphicGL::bindGraphicsToWindow(this);
    KPixelShaderGL::setDevice(this);
    inputSetSystemInput(&KPlatformInput::instance());
    inputInit(this);
    if (mFullScreen) clipCursorForFullScreen();
    KMiscTools::setWindow(this);
}

bool KWindowGL::checkRequirements(const char* extensions)
{
    // A reported size of 0 or less counts as unknown and passes. With a minimum of 1024, a driver
    // reporting 512 fails while one reporting 0 goes on.
    if (mCaps.maxTextureSize > 0 && mCaps.maxTextureSize < mMinTextureSize) {
        char line[128];
        std::snprintf(line, sizeof line, "OpenGL: minimum requirement of %dx%d textures not met, ERROR",
                      mMinTextureSize, mMinTextureSize);
        return fail(line);
    }
    // Bit 0 of the requirement flags asks for render targets. A 256x256 target is really made and
    // thrown away, rather than relying on the capability flag alone.
    if (mRequirementFlags & 1) {
        auto* test = new KGraphicGL();
        const bool made = test->makeRenderTarget(256, 256, true, true, false);
        delete test;
        if (!made) {
            // The extension list is logged before fail() is called, because fail() deletes the
            // context that the string came from.
            EngineLog("OpenGL: render target test failed");
            EngineLog("OpenGL: GL extensions: %s", extensions ? extensions : "");
            return fail("OpenGL: minimum requirement of render targets support not met, ERROR");
        }
    }
    return true;
}

// The first call opens a second, hidden 800x600 window in test mode and takes the flag its probe
// found; a window that cannot be created counts as not accelerated. The answer is cached, so later
// calls cost nothing, and it also replaces the value from this window's own probe.
bool KWindowGL::isAccelerated()
{
    if (mAcceleratedTested) return mAccelerated;
    auto* test = new KWindowGL(0, true);
    const bool created = test->createGameWindow(800, 600, -1, true, "_vizid_test_opengl_acceleration", 0);
    const bool answer = created && test->mAccelerated;
    delete test;
    // Making the test context took over as the current one, so this window's context has to be
    // made current again before more GL calls.
    if (mContext) mContext->makeCurrent();
    mAcceleratedTested = true;
    mAccelerated = answer;
    return answer;
}

bool KWindowGL::getMaxTextureSize(int32_t& width, int32_t& height)
{
    width = height = mCaps.maxTextureSize;
    return true;
}

// A rate of 0 or more waits for the vertical blank, a negative rate does not: 60 gives interval 1
// and -1 gives interval 0. Without a context nothing happens, but setMaxFrameRate has stored the
// rate and createGameWindow applies it later.
void KWindowGL::applySwapInterval()
{
    if (mCaps.swapControl && mContext) mContext->setSwapInterval(mMaxFrameRate >= 0 ? 1 : 0);
}

void KWindowGL::setMaxFrameRate(int32_t rate)
{
    mMaxFrameRate = rate;
    applySwapInterval();
}

// The colour is just stored. It reaches GL in setWorldView when a clear is asked for, and is sent
// again each time because other code here sets the GL clear colour to black.
void KWindowGL::setClearColor(float red, float green, float blue, float alpha)
{
    mClearColor[0] = red;
    mClearColor[1] = green;
    mClearColor[2] = blue;
    mClearColor[3] = alpha;
}

void KWindowGL::clearColor(float out[4]) const
{
    std::memcpy(out, mClearColor, sizeof mClearColor);
}

// Keeps the existing context and changes the window around it. Asking for the current mode returns
// true at once. False means either that there is no window or context, or that the switch failed;
// in the second case the game goes on in a window and the modules are still rebound below.
bool KWindowGL::toggleFullScreen(bool fullScreen)
{
    if (fullScreen == mFullScreen) return true;
    if (!mWindow || !mContext) return false;
    const uint32_t style = fullScreen ? plat::WS_POPUP : (plat::WS_VISIBLE | plat::WS_WINDOWED_GAME);
    mFullScreen = fullScreen;
    // The pointer position is read before the input module is initialised again, and is put back
    // afterwards with inputMovePointer.
    const int32_t pointerX = inputGetPointerX();
    const int32_t pointerY = inputGetPointerY();
    plat::Cursor::clip(mWindow, nullptr);
    bool switched = true;
    const plat::DisplayMode desktop = plat::Display::desktop();
    if (fullScreen) {
        int32_t modeWidth = mRequestedWidth;
        int32_t modeHeight = mRequestedHeight;
        classifyDesktop(false, &modeWidth, &modeHeight);
        mBackBufferWidth = modeWidth;
        mBackBufferHeight = modeHeight;
        mColorDepth = desktop.bitsPerPixel;
        mDisplayFrequency = desktop.refreshRate;
        log("%s", "OpenGL: toggling display mode to fullscreen");
        bool modeSet = mWindow->setFullScreen(true, modeWidth, modeHeight);
        // A reported success is not enough: if the window did not take the size of the mode, the
        // switch is undone and handled as a failure.
        if (modeSet && !windowTookSize(modeWidth, modeHeight)) {
            mWindow->setFullScreen(false, mRequestedWidth, mRequestedHeight);
            modeSet = false;
        }
        if (!modeSet) {
            log("%s", "OpenGL: failed to switch to fullscreen, continuing in windowed mode");
            mFullScreen = false;
            mWidescreen = false;
            mBackBufferWidth = mRequestedWidth;
            mBackBufferHeight = mRequestedHeight;
            returnToCentredWindow(plat::WS_VISIBLE | plat::WS_WINDOWED_GAME);
            switched = false;
        } else {
            if (!mTestMode)
                EngineLog("OpenGL: toggled to fullscreen mode, %dx%dx%d", modeWidth, modeHeight, mColorDepth);
            mWindow->setStyle(style);
            mWindow->show();
            setGameViewport();
            clipCursorForFullScreen();
        }
    } else {
        log("%s", "OpenGL: toggling to windowed mode");
        mWindow->setFullScreen(false, mRequestedWidth, mRequestedHeight);
        mBackBufferWidth = mRequestedWidth;
        mBackBufferHeight = mRequestedHeight;
        mColorDepth = desktop.bitsPerPixel;
        returnToCentredWindow(style);
        setGameViewport();
        if (!mTestMode) EngineLog("OpenGL: toggled to windowed mode, %dx%d", mRequestedWidth, mRequestedHeight);
    }
    mRenderWidth = mRequestedWidth;
    mRenderHeight = mRequestedHeight;
    mRenderToTarget = false;
    KGraphicGL::bindGraphicsToWindow(this);
    KPixelShaderGL::setDevice(this);
    inputInit(this);
    if (mLetterboxed && mFullScreen) clipCursorForFullScreen();
    inputMovePointer(pointerX, pointerY);
    KMiscTools::setWindow(this);
    // glClear is limited by the scissor box, so the test goes off first; otherwise the area around
    // the picture would keep old pixels. The clear is repeated after the flip because the buffer
    // that comes up next has contents of its own.
    gl().Disable(GL_SCISSOR_TEST);
    gl().ClearColor(0, 0, 0, 1);
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    flipBackBuffer(true);
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (mLetterboxed) {
        gl().Scissor(mOffsetX, mOffsetY, mActualWidth, mActualHeight);
        gl().Enable(GL_SCISSOR_TEST);
    }
    hideSystemCursorAgain();
    applySwapInterval();
    resetFrameTiming();
    processEvents();
    return switched;
}

// Sets projection and modelview for 2D drawing, with rotation and zoom about the centre of the
// picture and x, y as a shift. The view counts as plain when it has no rotation, a zoom of 1 and
// whole-number shifts: 3, -2 is plain, 0.5, 0 is not.
void KWindowGL::setWorldView(float x, float y, float angleDegrees, float zoom, bool clear)
{
    if (!mContext) return;
    notePlainView(angleDegrees == 0.0f && zoom == 1.0f && x == std::floor(x) && y == std::floor(y));
    // An active clip rectangle is dropped first, or the clear below would reach only the part
    // inside it.
    if (mClipActive) setClipRect(false, 0, 0, 0, 0);
    const float rw = static_cast<float>(mRenderWidth);
    const float rh = static_cast<float>(mRenderHeight);
    gl().MatrixMode(GL_PROJECTION);
    gl().LoadIdentity();
    if (!mRenderToTarget) {
        gl().Ortho(0, rw, 0, rh, -100, 100);
        if (clear) {
            gl().ClearColor(mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]);
            gl().Clear(GL_COLOR_BUFFER_BIT);
        }
        gl().MatrixMode(GL_MODELVIEW);
        gl().LoadIdentity();
        // GL applies these to a vertex from the last call to the first: centre to origin, zoom,
        // rotate, then back to the centre plus the shift. At 800x600 with zoom 2 and x = 10, the
        // point 500,300 becomes 100,0, then 200,0, and ends at 610,300.
        gl().Translatef(static_cast<float>(mRenderWidth / 2) + x, static_cast<float>(mRenderHeight / 2) + y, 0);
        gl().Rotatef(angleDegrees, 0, 0, 1);
        gl().Scalef(zoom, zoom, 1);
        gl().Translatef(-static_cast<float>(mRenderWidth / 2), -static_cast<float>(mRenderHeight / 2), 0);
        return;
    }
    // Top and bottom are swapped compared with the window's projection, so the picture is stored
    // the other way up in a render target.
    gl().Ortho(0, rw, rh, 0, -100, 100);
    if (clear) {
        gl().ClearColor(mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]);
        gl().Clear(GL_COLOR_BUFFER_BIT);
    }
    const float halfWidth = static_cast<float>(mRequestedWidth / 2);
    const float halfHeight = static_cast<float>(mRequestedHeight / 2);
    gl().MatrixMode(GL_MODELVIEW);
    gl().LoadIdentity();
    // The centre of rotation and zoom comes from the requested game size, not from the target's
    // size. With no shift, rotation or zoom the vertical steps add up to the target's height: for
    // a 600-high game and a 256-high target, y = -256 lands on 0 and y = 0 lands on 256.
    gl().Translatef(0, rh - static_cast<float>(mRequestedHeight), 0);
    gl().Translatef(x, y, 0);
    gl().Translatef(halfWidth, halfHeight, 0);
    gl().Rotatef(angleDegrees, 0, 0, 1);
    gl().Scalef(zoom, zoom, 1);
    gl().Translatef(-halfWidth, -halfHeight, 0);
    gl().Translatef(0, static_cast<float>(mRequestedHeight), 0);
}

// Replaces the modelview matrix and leaves the projection from the last setWorldView in place. The
// matrix is applied around the line y = flipHeight instead of y = 0: with a height of 600 and a
// scale of 2, y = 600 stays where it is and y = 500 moves to 400.
void KWindowGL::setWorldMatrix(const float matrix[16])
{
    notePlainView(false);
    if (!mContext) return;
    const float flipHeight = KGraphicGL::heightBase();
    gl().MatrixMode(GL_MODELVIEW);
    gl().LoadIdentity();
    if (mRenderToTarget) gl().Translatef(0, static_cast<float>(mRenderHeight), 0);
    gl().Translatef(0, flipHeight, 0);
    gl().MultMatrixf(matrix);
    gl().Translatef(0, -flipHeight, 0);
}

// Takes corners in render coordinates with y growing downwards and limits them to the render size.
// Switching off does nothing unless a clip is active.
void KWindowGL::setClipRect(bool enable, float x1, float y1, float x2, float y2)
{
    if (!mContext) return;
    if (enable) {
        const float w = static_cast<float>(mRenderWidth);
        const float h = static_cast<float>(mRenderHeight);
        const int32_t ix1 = static_cast<int32_t>(std::clamp(x1, 0.0f, w));
        const int32_t ix2 = static_cast<int32_t>(std::clamp(x2, 0.0f, w));
        const int32_t iy1 = static_cast<int32_t>(std::clamp(y1, 0.0f, h));
        const int32_t iy2 = static_cast<int32_t>(std::clamp(y2, 0.0f, h));
        if (mRenderToTarget) {
            gl().Scissor(ix1, iy1, ix2 - ix1, iy2 - iy1);
        } else if (mRenderWidth > 0 && mRenderHeight > 0) {
            // Scales to the actual picture size and flips y, because glScissor counts from the
            // bottom. For 800x600 shown as 1600x1200 at offset 160,0, the rectangle 100,50 to
            // 300,150 gives left 360, right 760, bottom 900 and top 1100. The edges are converted
            // first and the size is taken from them, so neighbouring rectangles share an edge
            // after rounding.
            const int32_t left = mActualWidth * ix1 / mRenderWidth + mOffsetX;
            const int32_t right = mActualWidth * ix2 / mRenderWidth + mOffsetX;
            const int32_t bottom = mOffsetY + mActualHeight - mActualHeight * iy2 / mRenderHeight;
            const int32_t top = mOffsetY + mActualHeight - mActualHeight * iy1 / mRenderHeight;
            gl().Scissor(left, bottom, right - left, top - bottom);
        }
        gl().Enable(GL_SCISSOR_TEST);
        // mClip keeps the limited whole-number corners in render coordinates, not the scissor box
        // in back buffer pixels.
        mClip[0] = static_cast<float>(ix1);
        mClip[1] = static_cast<float>(iy1);
        mClip[2] = static_cast<float>(ix2);
        mClip[3] = static_cast<float>(iy2);
        mClipActive = true;
    } else if (mClipActive) {
        // In letterbox mode the scissor goes back to the picture area instead of off, so drawing
        // still cannot spill into the bars.
        if (mLetterboxed) {
            gl().Scissor(mOffsetX, mOffsetY, mActualWidth, mActualHeight);
            gl().Enable(GL_SCISSOR_TEST);
        } else {
            gl().Disable(GL_SCISSOR_TEST);
        }
        mClipActive = false;
    }
}

// Kind 0 is the projection, 1 the view and 2 the world matrix; other kinds return 1. GL has no
// separate view matrix, so the view is multiplied onto the projection and the modelview holds the
// world matrix alone. Changing either of the first two therefore rebuilds the product from the
// stored copies. Without a context a valid kind returns 0 and the matrix is not stored.
int32_t KWindowGL::set3DTransform(int32_t kind, const float matrix[16])
{
    if (kind < 0 || kind > 2) return 1;
    notePlainView(false);
    if (!mContext) return 0;
    if (kind == 2) {
        gl().MatrixMode(GL_MODELVIEW);
        gl().LoadMatrixf(matrix);
        return 0;
    }
    std::memcpy(kind == 0 ? mProjection : mView, matrix, sizeof mProjection);
    gl().MatrixMode(GL_PROJECTION);
    gl().LoadMatrixf(mProjection);
    gl().MultMatrixf(mView);
    gl().MatrixMode(GL_MODELVIEW);
    return 0;
}

void KWindowGL::begin3D(bool clearDepth, bool depthWrite, int32_t cullMode)
{
    notePlainView(false);
    if (!mContext) return;
    gl().Enable(GL_DEPTH_TEST);
    gl().DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    // 0 draws both sides, 2 takes counter-clockwise triangles as the front and other values take
    // clockwise ones.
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

void KWindowGL::setAmbientLight(float red, float green, float blue, float alpha)
{
    if (!mContext) return;
    const float ambient[4] = {red, green, blue, alpha};
    gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

// Accepts lights 0 to 7, the number GL guarantees; a null light switches that one off but leaves
// lighting itself on.
void KWindowGL::setLight(int32_t index, const KLight* light)
{
    if (!mContext || index < 0 || index > 7) return;
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + index);
    if (!light) {
        gl().Disable(id);
        return;
    }
    // GL transforms a light position by the modelview matrix in force at the call. The view is
    // part of the projection here, so an identity modelview keeps the position in world space, and
    // push and pop preserve the caller's world matrix.
    gl().MatrixMode(GL_MODELVIEW);
    gl().PushMatrix();
    gl().LoadIdentity();
    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    gl().Lightfv(id, GL_AMBIENT, black);
    gl().Lightfv(id, GL_DIFFUSE, light->color);
    gl().Lightfv(id, GL_SPECULAR, white);
    // The fourth component picks the kind of light: 0 makes GL read the other three as a
    // direction, without attenuation, and 1 makes them a point in space.
    const float position[4] = {light->type == 1 ? light->direction[0] : light->position[0],
                               light->type == 1 ? light->direction[1] : light->position[1],
                               light->type == 1 ? light->direction[2] : light->position[2],
                               light->type == 1 ? 0.0f : 1.0f};
    gl().Lightfv(id, GL_POSITION, position);
    gl().Lightf(id, GL_CONSTANT_ATTENUATION, light->attenuation[0]);
    gl().Lightf(id, GL_LINEAR_ATTENUATION, light->attenuation[1]);
    gl().Lightf(id, GL_QUADRATIC_ATTENUATION, light->attenuation[2]);
    // Each call resets the material to white, so setMaterialColor has to come after the lights are
    // set.
    gl().Materialfv(GL_FRONT, GL_AMBIENT, white);
    gl().Materialfv(GL_FRONT, GL_DIFFUSE, white);
    gl().Enable(id);
    gl().Enable(GL_LIGHTING);
    gl().PopMatrix();
}

void KWindowGL::setMaterialColor(float red, float green, float blue, float alpha)
{
    if (!mContext) return;
    const float diffuse[4] = {red, green, blue, alpha};
    gl().Materialfv(GL_FRONT, GL_DIFFUSE, diffuse);
}

// Returns to the state 2D drawing expects. Single lights stay enabled in GL and have no effect
// while lighting is off, but the next setLight turns lighting on again and they shine too unless
// they were set to null.
void KWindowGL::end3D()
{
    if (!mContext) return;
    gl().Disable(GL_LIGHTING);
    gl().Disable(GL_COLOR_MATERIAL);
    gl().Disable(GL_DEPTH_TEST);
    gl().Disable(GL_CULL_FACE);
    gl().DepthMask(GL_FALSE);
    const float black[4] = {0, 0, 0, 0};
    gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
}

void KWindowGL::drawLetterboxAndBrightness()
{
    drawLetterboxEdges(KGraphicGL::fillScreenRect);
    // The centring bars lie outside the game viewport, so viewport, projection and height base are
    // switched to the whole back buffer and the scissor goes off. An unscaled 800x600 picture
    // centred in 1024x768 has offsets 112,84. Afterwards each of these is put back, since the
    // brightness layer is drawn in game coordinates.
    if (mOffsetX > 0 || mOffsetY > 0) {
        gl().Viewport(0, 0, mBackBufferWidth, mBackBufferHeight);
        gl().Disable(GL_SCISSOR_TEST);
        gl().MatrixMode(GL_PROJECTION);
        gl().LoadIdentity();
        gl().Ortho(0, mBackBufferWidth, 0, mBackBufferHeight, -100, 100);
        gl().MatrixMode(GL_MODELVIEW);
        gl().LoadIdentity();
        KGraphicGL::setHeightBase(static_cast<float>(mBackBufferHeight));
        drawCentringBars(KGraphicGL::fillScreenRect);
        setGameViewport();
        gl().Scissor(mOffsetX, mOffsetY, mActualWidth, mActualHeight);
        gl().Enable(GL_SCISSOR_TEST);
        resetWorldView();
        KGraphicGL::setHeightBase(static_cast<float>(mRequestedHeight));
    }
    drawBrightness(KGraphicGL::fillScreenRect);
}

// Clip and view are reset before the overlays, or they would be cut off or moved by the game's
// last view. The pointer is drawn into the frame just when the system cursor is hidden and the
// window has the focus.
void KWindowGL::flipBackBuffer(bool waitWhileInactive)
{
    if (!mContext) return;
    if (mFullScreen) clipCursorForFullScreen();
    if (mClipActive) setClipRect(false, 0, 0, 0, 0);
    if (mDrawPointer && !mSystemCursorShown && hasFocus()) inputDrawPointer();
    resetWorldView();
    drawLetterboxAndBrightness();
    mContext->swapBuffers();
    KGraphicGL::finishFrameTargets();
    processEvents();
    if (waitWhileInactive) {
        // When the flag is set, this flip clears it instead of waiting, so waiting can begin with
        // the next flip.
        if (mFocusLostInWindow)
            mFocusLostInWindow = false;
        else
            waitWhileBehind();
    }
    paceFrame();
    // Done last, when the frame has been shown, because toggleFullScreen rebinds the modules and
    // flips a frame of its own.
    if (mReturnToFullScreen) {
        toggleFullScreen(true);
        mReturnToFullScreen = false;
    }
}

// Reads the picture area without the bars and resamples it to the given size; a width or height of
// 0 or less means the requested game size.
bool KWindowGL::getBackBufferAsImage(int32_t width, int32_t height, KImage* image)
{
    if (!mContext || !image || mActualWidth <= 0 || mActualHeight <= 0) return false;
    std::vector<uint8_t> rgb(static_cast<std::size_t>(mActualWidth) * mActualHeight * 3);
    // A render target may be bound (the whole frame's target between frames): the window's own back
    // buffer is read, and the target bound again afterwards.
    GLint bound = 0;
    gl().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound != 0) gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().ReadBuffer(GL_BACK);
    // GL pads rows to 4 bytes by default. A row of 1366 pixels is 4098 bytes and would be padded
    // to 4100, which would skew the picture and overrun the buffer.
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().ReadPixels(mOffsetX, mOffsetY, mActualWidth, mActualHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (bound != 0) gl().BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    auto* pixels = new uint32_t[static_cast<std::size_t>(mActualWidth) * mActualHeight];
    for (int32_t y = 0; y < mActualHeight; ++y) {
        // The last row read is the top of the picture.
        const uint8_t* row = rgb.data() + static_cast<std::size_t>(mActualHeight - 1 - y) * mActualWidth * 3;
        for (int32_t x = 0; x < mActualWidth; ++x)
            pixels[static_cast<std::size_t>(y) * mActualWidth + x] =
                KImagePixel(row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255);
    }
    image->setPixels(mActualWidth, mActualHeight, false, pixels);
    image->resample(width > 0 ? width : mRequestedWidth, height > 0 ? height : mRequestedHeight);
    return true;
}

// A null shader returns drawing to fixed function. The pointer is kept for setPixelShaderConstant,
// so a shader has to stay alive until another one or null is set.
void KWindowGL::setPixelShader(KPixelShader* shader)
{
    mPixelShader = shader;
    if (shader)
        shader->bind();
    else
        KPixelShaderGL::unbind();
}

void KWindowGL::setPixelShaderConstant(int32_t registerIndex, const float values[4])
{
    // Constants set while no shader is chosen are dropped, not saved for the next one.
    if (mPixelShader) mPixelShader->setConstant(registerIndex, values);
}
