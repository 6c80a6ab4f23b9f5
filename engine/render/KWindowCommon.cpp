#include "engine/render/KWindowCommon.h"

#include <algorithm>
#include <cstring>

#include "engine/EngineLog.h"
#include "engine/KInput.h"
#include "engine/KMiscTools.h"
#include "engine/KSysThread.h"
#include "engine/render/KDesktopLayout.h"
#include "engine/render/KPointerEvents.h"
#include "engine/render/KWindowMessageTranslator.h"
#include "platform/window/Cursor.h"
#include "platform/window/Display.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PlatformWindow.h"

namespace {

// The cursor's display counter is driven to its threshold; the bound only guards a broken counter.
constexpr int kMaxCursorSteps = 1000;

void showSystemCursorUntilVisible() {
    for (int i = 0; i < kMaxCursorSteps && plat::Cursor::show(true) < 0; ++i) {
    }
}

void hideSystemCursorUntilHidden() {
    for (int i = 0; i < kMaxCursorSteps && plat::Cursor::show(false) >= 0; ++i) {
    }
}

} // namespace

KWindowCommon::KWindowCommon(std::int32_t depthBuffer, const char* logPrefix)
    : depthBuffer_(depthBuffer),
      pacer_([] { return KMiscTools::getMilliseconds(); },
             [](std::int32_t ms) { KSysThread::sleep(static_cast<std::uint32_t>(ms)); }),
      logPrefix_(logPrefix) {}

KWindowCommon::~KWindowCommon() { destroyPlatformWindow(); }

void KWindowCommon::destroyPlatformWindow() {
    if (!window_) return;
    window_->setUserData(nullptr);
    delete window_;
    window_ = nullptr;
}

plat::LResult KWindowCommon::windowProcedure(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam,
                                             plat::LParam lParam) {
    auto* self = static_cast<KWindowCommon*>(window->userData());
    if (!self) return plat::MessageQueue::defaultProc(window, message, wParam, lParam);
    return self->handleMessage(window, message, wParam, lParam);
}

plat::LResult KWindowCommon::handleMessage(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam,
                                           plat::LParam lParam) {
    const bool events = !messageHook_ || messageHook_(window, message, wParam, lParam);
    if (events) {
        KTranslatedMessage translated =
            KWindowMessageTranslator::translate(message, wParam, lParam, handlesActivateApp(), fullScreen_);
        if (translated.hasCharPre && eventHandler_) eventHandler_(&translated.charPre);
        KWindowEvent& event = translated.event;
        if (message == plat::WM_MOUSEWHEEL) inputSetWheelDelta(event.wheelDelta);
        if (event.kind == K_EVENT_FOCUS_GAINED) {
            if (fullScreen_) {
                window_->show();
                window_->setFocus();
            } else if (inputIsPointerHidden()) {
                hideSystemCursorUntilHidden();
            }
        } else if (message == plat::WM_ACTIVATE && event.kind == K_EVENT_FOCUS_LOST) {
            plat::Cursor::clip(window_, nullptr);
            if (!fullScreen_) {
                if (inputIsPointerHidden()) showSystemCursorUntilVisible();
                focusLostInWindow_ = true;
            }
        } else if (message == plat::WM_ACTIVATEAPP && event.kind == K_EVENT_FOCUS_LOST) {
            plat::Cursor::clip(window_, nullptr);
        }
        event.message = static_cast<std::int32_t>(message);
        event.lParam = static_cast<std::int32_t>(lParam);
        event.x = static_cast<std::int16_t>(inputGetSystemPointerX());
        event.y = static_cast<std::int16_t>(inputGetSystemPointerY());
        if (eventHandler_) {
            if (pointerInjection_) {
                translatePointerButton(&event, eventHandler_, KMiscTools::getMilliseconds());
                if (event.kind == K_EVENT_POINTER)
                    inputSetInjectedPointer(event.pointerX, event.pointerY, event.pointerState);
            }
            if (event.kind == K_EVENT_MOUSE_DOUBLECLICK) {
                KWindowEvent press = event;
                press.kind = K_EVENT_MOUSE_DOWN;
                eventHandler_(&press);
            }
            if (event.kind != K_EVENT_NONE) {
                if (!eventHandler_(&event)) return 0;
                if (pointerInjection_) translatePointerMove(&event, eventHandler_);
            }
        }
    }
    switch (message) {
    case plat::WM_CLOSE:
    case plat::WM_DESTROY:
        quitRequested_ = true;
        if (postsQuitMessage()) plat::MessageQueue::postQuit(0);
        return 1;
    case plat::WM_NCMOUSEMOVE:
        if (!fullScreen_ && !systemCursorShown_) {
            if (inputIsPointerHidden()) showSystemCursorUntilVisible();
            systemCursorShown_ = true;
        }
        break;
    case plat::WM_MOUSEMOVE:
        if (!fullScreen_ && systemCursorShown_ && hasFocus()) {
            if (inputIsPointerHidden()) hideSystemCursorUntilHidden();
            systemCursorShown_ = false;
        }
        break;
    case plat::WM_SYSCOMMAND: {
        // The menu key, the screen saver and monitor power-off are suppressed.
        const plat::WParam command = wParam & 0xFFF0;
        if (command == plat::SC_KEYMENU || command == plat::SC_SCREENSAVE || command == plat::SC_MONITORPOWER)
            return 0;
        break;
    }
    default: break;
    }
    return plat::MessageQueue::defaultProc(window, message, wParam, lParam);
}

void KWindowCommon::dispatchPumped(const plat::Message& message) {
    if (accelerators_ && window_ && accelerators_->translate(window_, message)) return;
    plat::MessageQueue::translate(message);
    plat::MessageQueue::dispatch(message);
}

std::int32_t KWindowCommon::processEvents() {
    plat::Message message;
    while (window_ && plat::PlatformWindow::isWindow(window_) &&
           plat::MessageQueue::peek(&message, messageFilter(), true)) {
        dispatchPumped(message);
    }
    return 0;
}

bool KWindowCommon::waitAndDispatchOneMessage(std::int32_t timeoutMs) {
    plat::Message message;
    if (plat::MessageQueue::get(&message, nullptr, timeoutMs) != plat::GetResult::Message) return false;
    dispatchPumped(message);
    return true;
}

void KWindowCommon::setRequirements(std::int32_t minTextureSize, std::uint32_t minVideoMemoryBytes,
                                    std::int32_t flags) {
    minTextureSize_ = minTextureSize;
    minVideoMemory_ = minVideoMemoryBytes;
    requirementFlags_ = flags;
}

std::int32_t KWindowCommon::getDesktopWidth() { return plat::Display::desktopWidth(); }

std::int32_t KWindowCommon::getDesktopHeight() { return plat::Display::desktopHeight(); }

std::int32_t KWindowCommon::getDisplayFrequency() {
    if (fullScreen_) return displayFrequency_;
    return plat::Display::desktop().refreshRate;
}

bool KWindowCommon::fitsDesktop(std::int32_t width, std::int32_t height) {
    const plat::Rect outer = plat::PlatformWindow::adjustWindowRect(plat::Rect{0, 0, width, height},
                                                                    plat::WS_WINDOWED_GAME);
    return outer.right - outer.left <= getDesktopWidth() && outer.bottom - outer.top <= getDesktopHeight();
}

void KWindowCommon::setTitleW(const char16_t* title) {
    if (window_) window_->setTitle(title);
}

void KWindowCommon::storeTitle(const char* title) {
    // Narrow texts of this program are UTF-8: they are decoded rather than widened byte by byte, which
    // would garble every character outside ASCII.
    std::size_t out = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(title ? title : "");
    while (*p && out < 255) {
        std::uint32_t code = *p++;
        int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        if (extra) code &= (0x3Fu >> extra);
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) code = (code << 6) | (*p++ & 0x3F);
        if (extra > 0 || code > 0xFFFF) code = 0xFFFD;
        title_[out++] = static_cast<char16_t>(code);
    }
    title_[out] = 0;
    title_[255] = 0;
}

void KWindowCommon::setTitle(const char* title) {
    if (!window_) return;
    storeTitle(title);
    window_->setTitle(title_);
}

void KWindowCommon::terminate() {
    setQuitRequested(true);
    if (postsQuitMessage()) plat::MessageQueue::postQuit(0);
}

bool KWindowCommon::hasFocus() { return window_ && plat::PlatformWindow::isWindow(window_) && window_->isForeground(); }

void KWindowCommon::minimize() {
    if (window_) window_->minimize();
}

void KWindowCommon::restore() {
    if (window_) window_->restore();
}

void KWindowCommon::getAdapterName(char* buffer, std::int32_t length) {
    if (!buffer || length <= 0) return;
    std::strncpy(buffer, adapterName_, static_cast<std::size_t>(length));
    buffer[length - 1] = 0;
}

bool KWindowCommon::enumerateDisplayModes(KDisplayModeCallback callback) {
    if (!callback) return false;
    plat::DisplayMode mode;
    for (int index = 0; plat::Display::mode(index, &mode); ++index) {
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

void KWindowCommon::setPointerInjection(bool enable) {
    pointerInjection_ = enable;
    inputSetPointerInjected(enable);
}

void KWindowCommon::leaveFullScreenTemporarily() {
    if (!fullScreen_) return;
    toggleFullScreen(false);
    returnToFullScreen_ = true;
}

void KWindowCommon::classifyDesktop(bool windowed, std::int32_t* modeWidth, std::int32_t* modeHeight) {
    const KDesktopLayout layout =
        KDesktopLayout::classify(getDesktopWidth(), getDesktopHeight(), requestedWidth_, requestedHeight_, windowed,
                                 aspectCorrection_, logPrefix_);
    for (const std::string& line : layout.logLines) EngineLog("%s", line.c_str());
    actualWidth_ = layout.actualWidth;
    actualHeight_ = layout.actualHeight;
    offsetX_ = layout.offsetX;
    offsetY_ = layout.offsetY;
    widescreen_ = layout.widescreen;
    letterboxed_ = layout.letterboxed;
    scale_ = layout.scale;
    *modeWidth = layout.modeWidth;
    *modeHeight = layout.modeHeight;
}

void KWindowCommon::clipCursorForFullScreen() {
    const std::int32_t pointerX = inputGetPointerX();
    const std::int32_t pointerY = inputGetPointerY();
    bool changed = false;
    if (letterboxed_ && !(inputIsPointerHidden() && actualHeight_ >= requestedHeight_)) {
        const plat::Rect area{offsetX_, offsetY_, offsetX_ + actualWidth_, offsetY_ + actualHeight_};
        plat::Cursor::clip(window_, &area);
        changed = inputSetPointerTransform(offsetX_, offsetY_,
                                           static_cast<float>(requestedHeight_) / static_cast<float>(actualHeight_));
    } else {
        const plat::Rect area{0, 0, requestedWidth_, requestedHeight_};
        plat::Cursor::clip(window_, &area);
        changed = inputSetPointerTransform(0, 0, 1.0f);
    }
    if (changed) inputMovePointer(pointerX, pointerY);
}

void KWindowCommon::centredPosition(std::int32_t outerWidth, std::int32_t outerHeight, std::int32_t* x,
                                    std::int32_t* y) const {
    *x = (plat::Display::desktopWidth() - outerWidth) / 2;
    *y = (plat::Display::desktopHeight() - outerHeight) / 2;
}

void KWindowCommon::paceFrame() {
    KWindowEventHandler handler = eventHandler_;
    const bool injection = pointerInjection_;
    pacer_.endFrame(maxFrameRate_, [handler, injection](std::int32_t elapsed) {
        if (injection && handler) tickPointerEvents(elapsed, handler);
    });
}
