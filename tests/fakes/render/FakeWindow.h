/*
 * Stands in for a real window with plain fields: setters store what they are given, and queries
 * answer from those fields or with constants. Logged operations go through note(), which writes
 * the method's name and arguments to the object's own log first and then to sharedLog. A test sets
 * the answers, runs the code under test, and then reads the fields or the log. Plain queries such
 * as getWidth() and hasFocus() leave no entry, so polling them does not disturb expected call
 * lists.
 */
#pragma once
// A recording KWindow for tests: every operation is logged in `log` (and in `sharedLog` when set, to see
// the order of calls across several fakes); the state the callers read back is kept in public fields.

#include <cstring>

#include "engine/KWindow.h"
#include "fakes/render/FakeCallLog.h"

namespace fakes {

class FakeWindow : public KWindow {
public:
    FakeCallLog log;
    // Not owned. It must outlive the window or be set back to null first, because the destructor
    // records into it too.
    FakeCallLog* sharedLog = nullptr;

    // State and answers the tests set or read.
    KWindowHandle handle = reinterpret_cast<KWindowHandle>(0x1);
    // The answer of createGameWindow(). With false, the size, depth and mode fields keep their
    // earlier values.
    bool createResult = true;
    // The answer of toggleFullScreen() for a real change only; asking for the mode already in
    // force succeeds even when this is false.
    bool fullScreenResult = true;
    bool focus = true;
    bool quitRequested = false;
    bool closePending = false;
    bool fullScreen = false;
    bool pointerInjection = false;
    bool drawPointer = false;
    // The size stays 0 until createGameWindow() succeeds or a test writes it here. The "actual"
    // size getters return the same two fields.
    int32_t width = 0, height = 0, depth = 32;
    int32_t desktopWidth = 1920, desktopHeight = 1080;
    int32_t displayFrequency = 60;
    // About 16.67. It is not tied to displayFrequency, so a test that changes one and needs them
    // to agree must change both.
    double frameTime = 1000.0 / 60.0;
    // The four callbacks are only stored. No method here calls them, so a test that wants one to
    // run calls it through the field.
    KWindowMessageHook messageHook = nullptr;
    KWindowEventHandler eventHandler = nullptr;
    KWindowFocusCallback focusCallback = nullptr;
    KWindowLetterboxCallback letterboxCallback = nullptr;
    // Run on every processEvents call (tests use it to see pumping and to stop loops).
    void (*onProcessEvents)(FakeWindow*) = nullptr;

    // The own log still exists while this body runs but goes with the object, so a test can see
    // this entry only through sharedLog.
    ~FakeWindow() override { note("~KWindow"); }

    void setAspectCorrection(bool enable) override { note("setAspectCorrection", enable); }
    void setRequirements(int32_t minTextureSize, uint32_t minVideoMemoryBytes, int32_t flags) override
    {
        note("setRequirements", minTextureSize, minVideoMemoryBytes, flags);
    }
    int32_t getDesktopWidth() override { return desktopWidth; }
    int32_t getDesktopHeight() override { return desktopHeight; }
    int32_t getDisplayFrequency() override
    {
        note("getDisplayFrequency");
        return displayFrequency;
    }
    bool fitsDesktop(int32_t w, int32_t h) override
    {
        note("fitsDesktop", w, h);
        // An equal size fits: with the default desktop 1920x1080 passes and 1921x1080 does not.
        return w <= desktopWidth && h <= desktopHeight;
    }
    bool createGameWindow(int32_t w, int32_t h, int32_t d, bool windowed, const char* title, int32_t reserved) override
    {
        note("createGameWindow", w, h, d, windowed, title, reserved);
        if (createResult) {
            width = w;
            height = h;
            depth = d;
            fullScreen = !windowed;
        }
        return createResult;
    }
    bool toggleFullScreen(bool full) override
    {
        note("toggleFullScreen", full);
        // Answered before fullScreenResult is looked at, but after the call was logged.
        if (full == fullScreen) return true;
        if (fullScreenResult) fullScreen = full;
        return fullScreenResult;
    }
    // The cast passes on an address instead of text, so look for the title's characters in the log
    // only with setTitle().
    void setTitleW(const char16_t* title) override { note("setTitleW", static_cast<const void*>(title)); }
    void setTitle(const char* title) override { note("setTitle", title); }
    void setBrightness(float brightness) override { note("setBrightness", brightness); }
    void reservedOption1(int32_t value) override { note("reservedOption1", value); }
    void reservedOption2(int32_t value) override { note("reservedOption2", value); }
    bool isQuitRequested() override { return quitRequested; }
    void setQuitRequested(bool quit) override
    {
        note("setQuitRequested", quit);
        quitRequested = quit;
    }
    void terminate() override
    {
        note("terminate");
        // Sets the same flag as setQuitRequested(true), but the log shows only "terminate".
        quitRequested = true;
    }
    bool hasFocus() override { return focus; }
    KWindowHandle getWindowHandle() override { return handle; }
    bool isAccelerated() override { return true; }
    bool isWidescreen() override { return false; }
    void minimize() override { note("minimize"); }
    void restore() override { note("restore"); }
    int32_t getWidth() override { return width; }
    int32_t getHeight() override { return height; }
    int32_t getActualWidth() override { return width; }
    int32_t getActualHeight() override { return height; }
    int32_t getDepth() override { return depth; }
    int32_t getVideoMemoryKb() override { return -1; }
    int32_t getFreeTextureMemoryKb() override { return 0; }
    void getAdapterName(char* buffer, int32_t length) override
    {
        // Without this, a length of 0 would make the last line write before the buffer.
        if (length <= 0) return;
        std::strncpy(buffer, "Fake adapter", static_cast<std::size_t>(length));
        // strncpy adds no terminator when the name fills the buffer. With length 5 it copies "Fake
        // " and this line turns the result into "Fake"; the whole name needs a length of 13.
        buffer[length - 1] = '\0';
    }
    bool getMaxTextureSize(int32_t& w, int32_t& h) override
    {
        w = h = 4096;
        return true;
    }
    bool supportsNonSquareTextures() override { return true; }
    void reservedOption3(int32_t value) override { note("reservedOption3", value); }
    void setMaxFrameRate(int32_t rate) override { note("setMaxFrameRate", rate); }
    void resetFrameTiming() override { note("resetFrameTiming"); }
    double getFrameTime() override { return frameTime; }
    void setClearColor(float r, float g, float b, float a) override { note("setClearColor", r, g, b, a); }
    void setWorldView(float x, float y, float angle, float zoom, bool clear) override
    {
        note("setWorldView", x, y, angle, zoom, clear);
    }
    void resetWorldView() override { note("resetWorldView"); }
    // Only the first two diagonal entries are logged, so matrices that differ elsewhere give the
    // same entry.
    void setWorldMatrix(const float matrix[16]) override { note("setWorldMatrix", matrix[0], matrix[5]); }
    void setClipRect(bool enable, float x1, float y1, float x2, float y2) override
    {
        note("setClipRect", enable, x1, y1, x2, y2);
    }
    void begin3D(bool clearDepth, bool depthWrite, int32_t cullMode) override
    {
        note("begin3D", clearDepth, depthWrite, cullMode);
    }
    int32_t set3DTransform(int32_t kind, const float*) override
    {
        note("set3DTransform", kind);
        // Kinds 0, 1 and 2 return 0, others such as -1 or 3 return 1. The matrix is neither read
        // nor logged.
        return kind >= 0 && kind <= 2 ? 0 : 1;
    }
    void setAmbientLight(float r, float g, float b, float a) override { note("setAmbientLight", r, g, b, a); }
    void setLight(int32_t index, const KLight* light) override { note("setLight", index, light); }
    void setMaterialColor(float r, float g, float b, float a) override { note("setMaterialColor", r, g, b, a); }
    void end3D() override { note("end3D"); }
    int32_t processEvents() override
    {
        note("processEvents");
        // Runs after the entry is logged, so whatever the hook records comes later in the log. A
        // hook that sets quitRequested ends a loop that polls isQuitRequested().
        if (onProcessEvents) onProcessEvents(this);
        return 0;
    }
    // A close waits when one was taken or a test set closePending (as the close button would).
    bool isClosePending() override { return quitRequested || closePending; }
    void flipBackBuffer(bool wait) override { note("flipBackBuffer", wait); }
    void setMessageHook(KWindowMessageHook hook) override { messageHook = hook; }
    void setEventHandler(KWindowEventHandler handler) override { eventHandler = handler; }
    void setFocusCallback(KWindowFocusCallback callback) override { focusCallback = callback; }
    void setLetterboxCallback(KWindowLetterboxCallback callback) override { letterboxCallback = callback; }
    void setDrawPointer(bool draw) override
    {
        note("setDrawPointer", draw);
        drawPointer = draw;
    }
    bool shouldDrawPointer() override { return drawPointer && focus; }
    bool saveBackBuffer(const char* path, int32_t format, int32_t w, int32_t h) override
    {
        note("saveBackBuffer", path, format, w, h);
        return true;
    }
    void setPixelShader(KPixelShader* shader) override { note("setPixelShader", static_cast<const void*>(shader)); }
    void setPixelShaderConstant(int32_t reg, const float values[4]) override
    {
        note("setPixelShaderConstant", reg, values[0], values[1], values[2], values[3]);
    }
    bool enumerateDisplayModes(KDisplayModeCallback) override
    {
        note("enumerateDisplayModes");
        // The callback is not called, so callers have to cope with getting no modes at all.
        return false;
    }
    bool isPointerInjection() override { return pointerInjection; }
    void setPointerInjection(bool enable) override
    {
        note("setPointerInjection", enable);
        pointerInjection = enable;
    }
    void leaveFullScreenTemporarily() override
    {
        note("leaveFullScreenTemporarily");
        // Ignores fullScreenResult and does not remember the earlier mode; a later
        // toggleFullScreen(true) counts as a real change.
        fullScreen = false;
    }
    float getScaleFactor() override { return 1.0f; }

private:
    // Entries carry no mark of the window they came from, so two windows that share a log can be
    // told apart only by their arguments.
    template <class... Args>
    void note(const char* name, const Args&... args)
    {
        log.record(name, args...);
        if (sharedLog) sharedLog->record(name, args...);
    }
};

}  // namespace fakes
