/*
 * Runs the parts of a game window that need no drawing API: messages, focus, cursor, geometry,
 * title and frame pacing. processEvents pumps the queue through dispatchPumped; messages come back
 * through windowProcedure, which finds the object in the window's user data, and handleMessage
 * turns them into events for the handler. startGeometry has to run before describeGameWindow,
 * which builds on the mode and size it stores. The draw helpers work out rectangles and leave the
 * filling to a callback.
 */
#include "engine/render/KWindowCommon.h"

#include <algorithm>
#include <cstring>

#include "engine/EngineLog.h"
#include "engine/KInput.h"
#include "engine/KMiscTools.h"
#include "engine/KSysThread.h"
#include "engine/image/KImage.h"
#include "engine/render/KDesktopLayout.h"
#include "engine/render/KImageFile.h"
#include "engine/render/KPointerEvents.h"
#include "engine/render/KWindowMessageTranslator.h"
#include "platform/system/InstanceChannel.h"
#include "platform/window/Cursor.h"
#include "platform/window/Display.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PlatformWindow.h"

namespace {

// The cursor's display counter is driven to its threshold; the bound only guards a broken counter.
constexpr int kMaxCursorSteps = 1000;

void showSystemCursorUntilVisible()
{
    // show runs before its result is tested, so one step is made even if the cursor is already
    // visible. From -2 it takes two steps to reach 0.
    for (int i = 0; i < kMaxCursorSteps && plat::Cursor::show(true) < 0; ++i) {}
}

void hideSystemCursorUntilHidden()
{
    for (int i = 0; i < kMaxCursorSteps && plat::Cursor::show(false) >= 0; ++i) {}
}

}  // namespace

KWindowCommon::KWindowCommon(int32_t depthBuffer, const char* logPrefix)
    : mDepthBuffer(depthBuffer),
      mPacer([] { return KMiscTools::getMilliseconds(); },
             [](int32_t ms) { KSysThread::sleep(static_cast<uint32_t>(ms)); }),
      mLogPrefix(logPrefix)
{}

KWindowCommon::~KWindowCommon()
{
    destroyPlatformWindow();
}

void KWindowCommon::destroyPlatformWindow()
{
    if (!mWindow) return;
    // Cleared before the delete, so messages that arrive while the window is torn down go to
    // default processing and not to an object that may be in its own destructor.
    mWindow->setUserData(nullptr);
    delete mWindow;
    mWindow = nullptr;
}

plat::LResult KWindowCommon::windowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                             plat::LParam lParam)
{
    auto* self = static_cast<KWindowCommon*>(window->userData());
    // User data is null before it has been set and again once destroyPlatformWindow has cleared
    // it.
    if (!self) return plat::MessageQueue::defaultProc(window, message, wParam, lParam);
    return self->handleMessage(window, message, wParam, lParam);
}

plat::LResult KWindowCommon::handleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                           plat::LParam lParam)
{
    // A hook that returns false suppresses the events below, but the switch on the system message
    // still runs.
    const bool events = !mMessageHook || mMessageHook(window, message, wParam, lParam);
    if (events) {
        KTranslatedMessage translated =
            KWindowMessageTranslator::translate(message, wParam, lParam, handlesActivateApp(), mFullScreen);
        // The early character event goes out ahead of the main one, and its result is ignored.
        if (translated.hasCharPre && mEventHandler) mEventHandler(&translated.charPre);
        KWindowEvent& event = translated.event;
        if (message == plat::WM_MOUSEWHEEL) inputSetWheelDelta(event.wheelDelta);
        if (event.kind == K_EVENT_FOCUS_GAINED) {
            if (mFullScreen) {
                mWindow->show();
                mWindow->setFocus();
            } else if (inputIsPointerHidden()) {
                hideSystemCursorUntilHidden();
            }
        } else if (message == plat::WM_ACTIVATE && event.kind == K_EVENT_FOCUS_LOST) {
            // The cursor is freed from its clip area on focus loss, so that it can reach other
            // windows. In windowed mode a hidden system cursor is also brought back, which the
            // focus-gained branch above undoes.
            plat::Cursor::clip(mWindow, nullptr);
            if (!mFullScreen) {
                if (inputIsPointerHidden()) showSystemCursorUntilVisible();
                mFocusLostInWindow = true;
            }
        } else if (message == plat::WM_ACTIVATEAPP && event.kind == K_EVENT_FOCUS_LOST) {
            plat::Cursor::clip(mWindow, nullptr);
        }
        event.message = static_cast<int32_t>(message);
        event.lParam = static_cast<int32_t>(lParam);
        // The position comes from the input layer and not from lParam, so it also replaces
        // whatever the translation put there.
        event.x = static_cast<int16_t>(inputGetSystemPointerX());
        event.y = static_cast<int16_t>(inputGetSystemPointerY());
        if (mEventHandler) {
            if (mPointerInjection) {
                // This may turn the event into K_EVENT_NONE, in which case nothing is delivered
                // below. The input layer learns the injected position before the handler runs, so
                // polling inside the handler agrees with the event.
                translatePointerButton(&event, mEventHandler, KMiscTools::getMilliseconds());
                if (event.kind == K_EVENT_POINTER)
                    inputSetInjectedPointer(event.pointerX, event.pointerY, event.pointerState);
            }
            // The system sends a double click in place of the second button-down, so a press goes
            // out first for handlers that watch for presses. With injection on, this is not
            // reached for a double click, because translatePointerButton has already rewritten or
            // dropped it.
            if (event.kind == K_EVENT_MOUSE_DOUBLECLICK) {
                KWindowEvent press = event;
                press.kind = K_EVENT_MOUSE_DOWN;
                mEventHandler(&press);
            }
            if (event.kind != K_EVENT_NONE) {
                // A handler that rejects the event ends the message here: neither the switch below
                // nor default processing sees it, and no injected mouse events follow.
                if (!mEventHandler(&event)) return 0;
                if (mPointerInjection) translatePointerMove(&event, mEventHandler);
            }
        }
    }
    switch (message) {
    case plat::WM_CLOSE:
    case plat::WM_DESTROY:
        // A close only raises the flag and returns without default processing; the window object
        // stays until destroyPlatformWindow deletes it.
        mQuitRequested = true;
        if (postsQuitMessage()) plat::MessageQueue::postQuit(0);
        return 1;
    case plat::WM_NCMOUSEMOVE:
        // Over the window frame the system cursor is needed, so it is shown there.
        // mSystemCursorShown makes this happen once per visit and lets the move back into the
        // client area hide it again.
        if (!mFullScreen && !mSystemCursorShown) {
            if (inputIsPointerHidden()) showSystemCursorUntilVisible();
            mSystemCursorShown = true;
        }
        break;
    case plat::WM_MOUSEMOVE:
        if (!mFullScreen && mSystemCursorShown && hasFocus()) {
            if (inputIsPointerHidden()) hideSystemCursorUntilHidden();
            mSystemCursorShown = false;
        }
        break;
    case plat::WM_SYSCOMMAND: {
        // The menu key, the screen saver and monitor power-off are suppressed.
        const plat::WParam command = wParam & 0xFFF0;
        // The system uses the low four bits of wParam itself, so they were masked off before
        // comparing: 0xF102 is compared as 0xF100.
        if (command == plat::SC_KEYMENU || command == plat::SC_SCREENSAVE || command == plat::SC_MONITORPOWER) return 0;
        break;
    }
    default: break;
    }
    return plat::MessageQueue::defaultProc(window, message, wParam, lParam);
}

void KWindowCommon::dispatchPumped(const plat::Message& message)
{
    // A message taken as an accelerator is used up and must not be dispatched as a key press too.
    if (mAccelerators && mWindow && mAccelerators->translate(mWindow, message)) return;
    plat::MessageQueue::translate(message);
    plat::MessageQueue::dispatch(message);
}

int32_t KWindowCommon::processEvents()
{
    // takeRequests comes first in the condition, so waiting requests are consumed even when there
    // is no window to bring forward.
    if (plat::InstanceChannel::takeRequests() > 0 && mWindow && plat::PlatformWindow::isWindow(mWindow)) {
        // Another instance was started and ended: this one comes forward instead.
        if (mWindow->isMinimized()) mWindow->restore();
        mWindow->setForeground();
    }
    plat::Message message;
    // The window is checked again before each message, because dispatching the previous one may
    // have destroyed it.
    while (mWindow && plat::PlatformWindow::isWindow(mWindow) &&
           plat::MessageQueue::peek(&message, messageFilter(), true)) {
        dispatchPumped(message);
    }
    return 0;
}

bool KWindowCommon::isClosePending()
{
    // The flag covers a close already handled, the queue one that has arrived but has not been
    // dispatched yet.
    return mQuitRequested || plat::MessageQueue::closePending(messageFilter());
}

void KWindowCommon::waitWhileBehind()
{
    // The game pauses while its window is behind another one; each wait is bounded so that closing the
    // game or a window system without focus events cannot hang it.
    const int32_t start = KMiscTools::getMilliseconds();
    while (mWindow && plat::PlatformWindow::isWindow(mWindow) && !mWindow->isForeground() && !mQuitRequested) {
        // The time left is measured from the start of the whole pause, so a stream of messages
        // cannot extend it beyond the limit.
        const int32_t left = kInactiveWaitLimitMs - (KMiscTools::getMilliseconds() - start);
        if (left <= 0) break;
        waitAndDispatchOneMessage(left);
        // Without this the time spent waiting would count towards the next frame.
        resetFrameTiming();
    }
}

bool KWindowCommon::waitAndDispatchOneMessage(int32_t timeoutMs)
{
    plat::Message message;
    // A timeout and a quit both give false; no filter is set, so messages for other windows are
    // taken too.
    if (plat::MessageQueue::get(&message, nullptr, timeoutMs) != plat::GetResult::Message) return false;
    dispatchPumped(message);
    return true;
}

void KWindowCommon::setRequirements(int32_t minTextureSize, uint32_t minVideoMemoryBytes, int32_t flags)
{
    mMinTextureSize = minTextureSize;
    mMinVideoMemory = minVideoMemoryBytes;
    mRequirementFlags = flags;
}

int32_t KWindowCommon::getDesktopWidth()
{
    return plat::Display::desktopWidth();
}

int32_t KWindowCommon::getDesktopHeight()
{
    return plat::Display::desktopHeight();
}

int32_t KWindowCommon::getDisplayFrequency()
{
    if (mFullScreen) return mDisplayFrequency;
    return plat::Display::desktop().refreshRate;
}

bool KWindowCommon::fitsDesktop(int32_t width, int32_t height)
{
    // The frame counts as well: a client area exactly as large as the desktop does not fit once
    // borders are added.
    const plat::Rect outer =
        plat::PlatformWindow::adjustWindowRect(plat::Rect{0, 0, width, height}, plat::WS_WINDOWED_GAME);
    return outer.right - outer.left <= getDesktopWidth() && outer.bottom - outer.top <= getDesktopHeight();
}

void KWindowCommon::setTitleW(const char16_t* title)
{
    if (mWindow) mWindow->setTitle(title);
}

void KWindowCommon::storeTitle(const char* title)
{
    // Narrow texts of this program are UTF-8: they are decoded rather than widened byte by byte, which
    // would garble every character outside ASCII.
    std::size_t out = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(title ? title : "");
    while (*p && out < 255) {
        uint32_t code = *p++;
        int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        // The mask strips the length bits of the lead byte. For C3 A9, extra is 1 and 0xC3 becomes
        // 3; the next byte adds 0x29, giving 0xE9.
        if (extra) code &= (0x3Fu >> extra);
        // The terminator is not a continuation byte, so a sequence cut off at the end of the text
        // stops here without reading past it.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) code = (code << 6) | (*p++ & 0x3F);
        // Cut-off sequences and characters above 0xFFFF, which do not fit one char16_t, become the
        // replacement character.
        if (extra > 0 || code > 0xFFFF) code = 0xFFFD;
        mTitle[out++] = static_cast<char16_t>(code);
    }
    mTitle[out] = 0;
    mTitle[255] = 0;
}

void KWindowCommon::setTitle(const char* title)
{
    if (!mWindow) return;
    storeTitle(title);
    mWindow->setTitle(mTitle);
}

void KWindowCommon::terminate()
{
    setQuitRequested(true);
    if (postsQuitMessage()) plat::MessageQueue::postQuit(0);
}

bool KWindowCommon::hasFocus()
{
    return mWindow && plat::PlatformWindow::isWindow(mWindow) && mWindow->isForeground();
}

void KWindowCommon::minimize()
{
    if (mWindow) mWindow->minimize();
}

void KWindowCommon::restore()
{
    if (mWindow) mWindow->restore();
}

void KWindowCommon::getAdapterName(char* buffer, int32_t length)
{
    if (!buffer || length <= 0) return;
    std::strncpy(buffer, mAdapterName, static_cast<std::size_t>(length));
    // strncpy writes no terminator when the name fills the buffer.
    buffer[length - 1] = 0;
}

bool KWindowCommon::enumerateDisplayModes(KDisplayModeCallback callback)
{
    if (!callback) return false;
    plat::DisplayMode mode;
    for (int index = 0; plat::Display::mode(index, &mode); ++index) {
        // Modes of low colour depth, such as 8-bit ones, are not reported.
        if (mode.bitsPerPixel < 15) continue;
        KDisplayMode record;
        record.width = mode.width;
        record.height = mode.height;
        record.bitsPerPixel = mode.bitsPerPixel;
        record.refreshRate = mode.refreshRate;
        if (!callback(&record)) break;
    }
    return false;
}

void KWindowCommon::setPointerInjection(bool enable)
{
    mPointerInjection = enable;
    inputSetPointerInjected(enable);
}

void KWindowCommon::leaveFullScreenTemporarily()
{
    if (!mFullScreen) return;
    toggleFullScreen(false);
    mReturnToFullScreen = true;
}

void KWindowCommon::classifyDesktop(bool windowed, int32_t* modeWidth, int32_t* modeHeight)
{
    const KDesktopLayout layout = KDesktopLayout::classify(getDesktopWidth(), getDesktopHeight(), mRequestedWidth,
                                                           mRequestedHeight, windowed, mAspectCorrection, mLogPrefix);
    for (const std::string& line : layout.logLines) EngineLog("%s", line.c_str());
    mActualWidth = layout.actualWidth;
    mActualHeight = layout.actualHeight;
    mOffsetX = layout.offsetX;
    mOffsetY = layout.offsetY;
    mWidescreen = layout.widescreen;
    mLetterboxed = layout.letterboxed;
    mScale = layout.scale;
    *modeWidth = layout.modeWidth;
    *modeHeight = layout.modeHeight;
}

void KWindowCommon::clipCursorForFullScreen()
{
    // Read before the transform changes, so that the pointer can be put back at the same game
    // position afterwards.
    const int32_t pointerX = inputGetPointerX();
    const int32_t pointerY = inputGetPointerY();
    bool changed = false;
    if (mLetterboxed && !(inputIsPointerHidden() && mActualHeight >= mRequestedHeight)) {
        const plat::Rect area{mOffsetX, mOffsetY, mOffsetX + mActualWidth, mOffsetY + mActualHeight};
        plat::Cursor::clip(mWindow, &area);
        // The factor turns screen distances into game distances: 768 requested lines shown on 1080
        // give about 0.71.
        changed = inputSetPointerTransform(mOffsetX, mOffsetY,
                                           static_cast<float>(mRequestedHeight) / static_cast<float>(mActualHeight));
    } else {
        const plat::Rect area{0, 0, mRequestedWidth, mRequestedHeight};
        plat::Cursor::clip(mWindow, &area);
        changed = inputSetPointerTransform(0, 0, 1.0f);
    }
    if (changed) inputMovePointer(pointerX, pointerY);
}

// An outer width of 816 on a 1920 desktop gives x = 552. A window larger than the desktop gets a
// negative corner, so it overhangs both sides equally.
void KWindowCommon::centredPosition(const plat::Rect& outer, int32_t* x, int32_t* y) const
{
    // The outer corner: the window layer puts the client area inside the frame from there.
    *x = (plat::Display::desktopWidth() - (outer.right - outer.left)) / 2;
    *y = (plat::Display::desktopHeight() - (outer.bottom - outer.top)) / 2;
}

void KWindowCommon::startGeometry(int32_t width, int32_t height, bool windowed, int32_t* modeWidth, int32_t* modeHeight)
{
    // These defaults come before classifyDesktop, which reads the requested size and then
    // overwrites the actual size, offsets, scale and flags with its own result.
    mRequestedWidth = mActualWidth = width;
    mRequestedHeight = mActualHeight = height;
    mOffsetX = mOffsetY = 0;
    mLetterboxed = mWidescreen = false;
    mScale = 1.0f;
    mFullScreen = !windowed;
    mReturnToFullScreen = mFocusLostInWindow = false;
    *modeWidth = width;
    *modeHeight = height;
    classifyDesktop(windowed, modeWidth, modeHeight);
}

plat::WindowDesc KWindowCommon::describeGameWindow(const char* title)
{
    // Relies on mFullScreen and the actual size being settled already. The outer rectangle serves
    // only for centring; the description itself carries the client size.
    const uint32_t style = mFullScreen ? plat::WS_POPUP : plat::WS_WINDOWED_GAME;
    const plat::Rect outer =
        plat::PlatformWindow::adjustWindowRect(plat::Rect{0, 0, mActualWidth, mActualHeight}, style);
    storeTitle(title);
    plat::WindowDesc desc;
    desc.title = mTitle;
    desc.style = style;
    centredPosition(outer, &desc.x, &desc.y);
    desc.clientWidth = mActualWidth;
    desc.clientHeight = mActualHeight;
    return desc;
}

void KWindowCommon::returnToCentredWindow(uint32_t style)
{
    mActualWidth = mRequestedWidth;
    mActualHeight = mRequestedHeight;
    mOffsetX = mOffsetY = 0;
    mLetterboxed = false;
    mScale = 1.0f;
    // The style decides how wide the frame is, so it is set before the size, and the same style is
    // used to work out the centred position.
    mWindow->setStyle(style);
    mWindow->setClientSize(mRequestedWidth, mRequestedHeight);
    const plat::Rect outer =
        plat::PlatformWindow::adjustWindowRect(plat::Rect{0, 0, mRequestedWidth, mRequestedHeight}, style);
    int32_t x = 0;
    int32_t y = 0;
    centredPosition(outer, &x, &y);
    mWindow->setPosition(x, y);
    mWindow->setForeground();
    mWindow->show();
    mWindow->setFocus();
}

bool KWindowCommon::windowTookSize(int32_t width, int32_t height)
{
    // A window manager answers within a few frames; a display without one never does.
    constexpr uint32_t kSizeWaitMs = 500;
    // On a timeout the size the system really gave is read back for the log, and the caller learns
    // that full screen failed.
    if (mWindow->waitForClientSize(width, height, kSizeWaitMs)) return true;
    int actualWidth = 0;
    int actualHeight = 0;
    mWindow->systemClientSize(&actualWidth, &actualHeight);
    EngineLog("%sthe window stayed %dx%d instead of %dx%d: fullscreen mode was not set", mLogPrefix, actualWidth,
              actualHeight, width, height);
    return false;
}

void KWindowCommon::hideSystemCursorAgain()
{
    if (!mSystemCursorShown) return;
    if (inputIsPointerHidden()) hideSystemCursorUntilHidden();
    mSystemCursorShown = false;
}

void KWindowCommon::drawLetterboxEdges(ScreenFill fill) const
{
    if (!mLetterboxed) return;
    const float w = static_cast<float>(mRequestedWidth);
    const float h = static_cast<float>(mRequestedHeight);
    // The strips begin half a unit inside the picture and run past it: at 800x600 the right one
    // covers 799.5 to 802 and the lower one 599.5 to 602.
    fill(w - 0.5f, -1.0f, w + 2.0f, h + 1.0f, 0, 0, 0, 1);
    fill(-1.0f, h - 0.5f, w + 1.0f, h + 2.0f, 0, 0, 0, 1);
}

bool KWindowCommon::drawCentringBars(ScreenFill fill) const
{
    const float ox = static_cast<float>(mOffsetX);
    const float oy = static_cast<float>(mOffsetY);
    const float aw = static_cast<float>(mActualWidth);
    const float ah = static_cast<float>(mActualHeight);
    // These are screen units, not game units. With an offset of 160 and a width of 1600, the left
    // bar ends at 160 and the right one runs from 1760 to 1921, one past the screen. True tells
    // the caller that the bars are at the sides, false that they are above and below.
    if (mOffsetX > 0) {
        fill(-1.0f, -1.0f, ox, ah + 1.0f, 0, 0, 0, 1);
        fill(ox + aw, -1.0f, aw + 2.0f * ox + 1.0f, ah + 1.0f, 0, 0, 0, 1);
        return true;
    }
    fill(-1.0f, -1.0f, aw + 1.0f, oy, 0, 0, 0, 1);
    fill(-1.0f, oy + ah, aw + 1.0f, ah + 2.0f * oy + 1.0f, 0, 0, 0, 1);
    return false;
}

void KWindowCommon::drawBrightness(ScreenFill fill) const
{
    // Full brightness or more needs no overlay; written this way, the test also skips a value that
    // is not a number. A brightness of 0.75 gives a black layer with alpha 0.25.
    if (!(mBrightness < 1.0f)) return;
    const float w = static_cast<float>(mRequestedWidth);
    const float h = static_cast<float>(mRequestedHeight);
    fill(-1.0f, -1.0f, w + 1.0f, h + 1.0f, 0, 0, 0, 1.0f - mBrightness);
}

bool KWindowCommon::saveBackBuffer(const char* path, int32_t imageFormat, int32_t width, int32_t height)
{
    KImage image;
    // If the back buffer cannot be read, no file is written.
    if (!getBackBufferAsImage(width, height, &image)) return false;
    return KImageFile::save(&image, imageFormat, path, mLogPrefix, "saveBackBuffer");
}

void KWindowCommon::paceFrame()
{
    // Both are copied so that the callback does not depend on this object. The pacer hands it the
    // elapsed time, which counts down a delayed pointer release.
    KWindowEventHandler handler = mEventHandler;
    const bool injection = mPointerInjection;
    mPacer.endFrame(mMaxFrameRate, [handler, injection](int32_t elapsed) {
        if (injection && handler) tickPointerEvents(elapsed, handler);
    });
}
