#pragma once
// The game window: one per process. It owns the platform window, the rendering device, the 2D view, the
// frame flip with its pacing, and turns window messages into KWindowEvent records handed to one event
// handler. The back ends (Direct3D 9 shape, OpenGL) implement this interface; callers never name them.

#include <cstdint>

#include "engine/KObjectBase.h"

class KPixelShader;

// Opaque platform window handle.
using KWindowHandle = void*;
// Win32-shaped message parameters.
using KWParam = std::uintptr_t;
using KLParam = std::intptr_t;

// Event kinds of KWindowEvent::kind.
enum KWindowEventKind : int32_t {
    K_EVENT_NONE = 0,
    K_EVENT_MOUSE_MOVE = 1,
    K_EVENT_MOUSE_UP = 2,
    K_EVENT_MOUSE_DOWN = 3,
    K_EVENT_CHAR_PRE = 5,
    K_EVENT_KEY_DOWN = 6,
    K_EVENT_KEY_UP = 7,
    K_EVENT_MOUSE_DOUBLECLICK = 8,
    K_EVENT_MOUSE_WHEEL = 11,
    K_EVENT_CONTEXT_MENU = 12,
    K_EVENT_FOCUS_GAINED = 13,
    K_EVENT_FOCUS_LOST = 14,
    K_EVENT_CHAR = 50,
    K_EVENT_POINTER = 100,
    K_EVENT_POINTER_DOUBLE_TAP = 106,
};

// The input event record. Zero-filled before use with keyIndex 100, so fields a kind does not name are 0.
struct KWindowEvent {
    int32_t kind = 0;
    int32_t x = 0;           // pointer x in game coordinates, cut to 16 bits
    int32_t y = 0;           // pointer y in game coordinates, cut to 16 bits
    int32_t button = 0;      // 1 left, 2 right, 3 middle, 0 none
    int16_t wheelDelta = 0;  // multiples of 120
    uint8_t keyByte = 0;     // scan code (down), low byte of the virtual key (up), character (pre-event)
    int32_t virtualKey = 0;
    int32_t message = 0;     // the window message number
    int32_t keyIndex = 100;  // engine key index; 100 = none
    int32_t lParam = 0;
    int32_t character = 0;
    int32_t pointerState = 0;  // pointer events: 0 pressed, 1 moved, 2 released
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    int32_t pointerPrevX = 0;  // -1 on a press
    int32_t pointerPrevY = 0;
};

// A light for setLight: type 1 directional, anything else a point light.
struct KLight {
    int32_t type = 1;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // red, green, blue, alpha
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 1.0f};    // from the scene toward the light
    float attenuation[3] = {1.0f, 0.0f, 0.0f};  // constant, linear, quadratic
};

// One display mode as passed to the enumerateDisplayModes callback.
struct KDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshRate = 0;
};

// Called first with every raw message; false skips the window's own event handling of that message.
using KWindowMessageHook = bool (*)(KWindowHandle window, uint32_t message, KWParam wParam, KLParam lParam);
// Receives every event record whose kind is not 0; false stops the message's processing at once.
using KWindowEventHandler = bool (*)(KWindowEvent* event);
using KWindowFocusCallback = void (*)();
// (orientation: 1 bars above and below, 0 left and right; 0; back-buffer width, height; actual width, height)
using KWindowLetterboxCallback = void (*)(int32_t orientation, int32_t zero, int32_t backBufferWidth,
                                          int32_t backBufferHeight, int32_t actualWidth, int32_t actualHeight);
// False stops the enumeration.
using KDisplayModeCallback = bool (*)(KDisplayMode* mode);

class KWindow : public KObjectBase {
public:
    // Releases the device and the window; tells the message-box service there is no window any more.
    ~KWindow() override = default;

    virtual void setAspectCorrection(bool enable) = 0;
    virtual void setRequirements(int32_t minTextureSize, uint32_t minVideoMemoryBytes, int32_t flags) = 0;
    virtual int32_t getDesktopWidth() = 0;
    virtual int32_t getDesktopHeight() = 0;
    virtual int32_t getDisplayFrequency() = 0;
    // True when a windowed frame around a width x height client area fits the desktop.
    virtual bool fitsDesktop(int32_t width, int32_t height) = 0;
    // Creates the platform window and the device; depth -1 means the desktop's depth.
    virtual bool createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title,
                                  int32_t reserved) = 0;
    virtual bool toggleFullScreen(bool fullScreen) = 0;
    virtual void setTitleW(const char16_t* title) = 0;
    virtual void setTitle(const char* title) = 0;
    virtual void setBrightness(float brightness) = 0;
    // Three operations that take one 32-bit value and do nothing in every back end.
    virtual void reservedOption1(int32_t value) = 0;
    virtual void reservedOption2(int32_t value) = 0;
    virtual bool isQuitRequested() = 0;
    virtual void setQuitRequested(bool quit) = 0;
    virtual void terminate() = 0;
    virtual bool hasFocus() = 0;
    virtual KWindowHandle getWindowHandle() = 0;
    virtual bool isAccelerated() = 0;
    virtual bool isWidescreen() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual int32_t getWidth() = 0;
    virtual int32_t getHeight() = 0;
    virtual int32_t getActualWidth() = 0;
    virtual int32_t getActualHeight() = 0;
    virtual int32_t getDepth() = 0;
    virtual int32_t getVideoMemoryKb() = 0;
    virtual int32_t getFreeTextureMemoryKb() = 0;
    // Copies at most length characters and always terminates at buffer[length - 1].
    virtual void getAdapterName(char* buffer, int32_t length) = 0;
    virtual bool getMaxTextureSize(int32_t& width, int32_t& height) = 0;
    virtual bool supportsNonSquareTextures() = 0;
    virtual void reservedOption3(int32_t value) = 0;
    // Negative: no vertical sync; 0: vertical sync; above 0: vertical sync and a frame limiter.
    virtual void setMaxFrameRate(int32_t rate) = 0;
    virtual void resetFrameTiming() = 0;
    // Average frame time in ms; 1000/60 before any frame was measured.
    virtual double getFrameTime() = 0;
    virtual void setClearColor(float red, float green, float blue, float alpha) = 0;
    virtual void setWorldView(float x, float y, float angleDegrees, float zoom, bool clear) = 0;
    virtual void resetWorldView() = 0;
    virtual void setWorldMatrix(const float matrix[16]) = 0;
    virtual void setClipRect(bool enable, float x1, float y1, float x2, float y2) = 0;
    virtual void begin3D(bool clearDepth, bool depthWrite, int32_t cullMode) = 0;
    // kind 0 projection, 1 view, 2 world; other kinds are refused with a non-zero result.
    virtual int32_t set3DTransform(int32_t kind, const float matrix[16]) = 0;
    virtual void setAmbientLight(float red, float green, float blue, float alpha) = 0;
    // Light 0..7 from the record, or that light off when the record is null.
    virtual void setLight(int32_t index, const KLight* light) = 0;
    virtual void setMaterialColor(float red, float green, float blue, float alpha) = 0;
    virtual void end3D() = 0;
    // Drains the pending window messages; returns 0.
    virtual int32_t processEvents() = 0;
    // Whether a request to close the window waits (a close already taken counts too), after reading the
    // window system's pending input without delivering any of it. For a main thread that cannot turn its
    // loop: it learns of the close without handling any other message out of turn.
    virtual bool isClosePending() = 0;
    virtual void flipBackBuffer(bool waitWhileInactive) = 0;
    virtual void setMessageHook(KWindowMessageHook hook) = 0;
    virtual void setEventHandler(KWindowEventHandler handler) = 0;
    virtual void setFocusCallback(KWindowFocusCallback callback) = 0;
    virtual void setLetterboxCallback(KWindowLetterboxCallback callback) = 0;
    virtual void setDrawPointer(bool draw) = 0;
    virtual bool shouldDrawPointer() = 0;
    // Writes the game area to an image file; width and height 0 mean the requested size.
    virtual bool saveBackBuffer(const char* path, int32_t imageFormat, int32_t width, int32_t height) = 0;
    virtual void setPixelShader(KPixelShader* shader) = 0;
    virtual void setPixelShaderConstant(int32_t registerIndex, const float values[4]) = 0;
    virtual bool enumerateDisplayModes(KDisplayModeCallback callback) = 0;
    virtual bool isPointerInjection() = 0;
    virtual void setPointerInjection(bool enable) = 0;
    // Goes windowed when in full screen and arms the return at the next flipBackBuffer.
    virtual void leaveFullScreenTemporarily() = 0;
    virtual float getScaleFactor() = 0;
};
