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

void KWindowCommon::centredPosition(const plat::Rect& outer, std::int32_t* x, std::int32_t* y) const {
    *x = (plat::Display::desktopWidth() - (outer.right - outer.left)) / 2 - outer.left;
    *y = (plat::Display::desktopHeight() - (outer.bottom - outer.top)) / 2 - outer.top;
}

void KWindowCommon::startGeometry(std::int32_t width, std::int32_t height, bool windowed, std::int32_t* modeWidth,
                                  std::int32_t* modeHeight) {
    requestedWidth_ = actualWidth_ = width;
    requestedHeight_ = actualHeight_ = height;
    offsetX_ = offsetY_ = 0;
    letterboxed_ = widescreen_ = false;
    scale_ = 1.0f;
    fullScreen_ = !windowed;
    returnToFullScreen_ = focusLostInWindow_ = false;
    *modeWidth = width;
    *modeHeight = height;
    classifyDesktop(windowed, modeWidth, modeHeight);
}

plat::WindowDesc KWindowCommon::describeGameWindow(const char* title) {
    const std::uint32_t style = fullScreen_ ? plat::WS_POPUP : plat::WS_WINDOWED_GAME;
    const plat::Rect outer =
        plat::PlatformWindow::adjustWindowRect(plat::Rect{0, 0, actualWidth_, actualHeight_}, style);
    storeTitle(title);
    plat::WindowDesc desc;
    desc.title = title_;
    desc.style = style;
    centredPosition(outer, &desc.x, &desc.y);
    desc.clientWidth = actualWidth_;
    desc.clientHeight = actualHeight_;
    return desc;
}

void KWindowCommon::returnToCentredWindow(std::uint32_t style) {
    actualWidth_ = requestedWidth_;
    actualHeight_ = requestedHeight_;
    offsetX_ = offsetY_ = 0;
    letterboxed_ = false;
    scale_ = 1.0f;
    window_->setStyle(style);
    window_->setClientSize(requestedWidth_, requestedHeight_);
    const plat::Rect outer =
        plat::PlatformWindow::adjustWindowRect(plat::Rect{0, 0, requestedWidth_, requestedHeight_}, style);
    std::int32_t x = 0;
    std::int32_t y = 0;
    centredPosition(outer, &x, &y);
    window_->setPosition(x, y);
    window_->setForeground();
    window_->show();
    window_->setFocus();
}

void KWindowCommon::hideSystemCursorAgain() {
    if (!systemCursorShown_) return;
    if (inputIsPointerHidden()) hideSystemCursorUntilHidden();
    systemCursorShown_ = false;
}

void KWindowCommon::drawLetterboxEdges(ScreenFill fill) const {
    if (!letterboxed_) return;
    const float w = static_cast<float>(requestedWidth_);
    const float h = static_cast<float>(requestedHeight_);
    fill(w - 0.5f, -1.0f, w + 2.0f, h + 1.0f, 0, 0, 0, 1);
    fill(-1.0f, h - 0.5f, w + 1.0f, h + 2.0f, 0, 0, 0, 1);
}

bool KWindowCommon::drawCentringBars(ScreenFill fill) const {
    const float ox = static_cast<float>(offsetX_);
    const float oy = static_cast<float>(offsetY_);
    const float aw = static_cast<float>(actualWidth_);
    const float ah = static_cast<float>(actualHeight_);
    if (offsetX_ > 0) {
        fill(-1.0f, -1.0f, ox, ah + 1.0f, 0, 0, 0, 1);
        fill(ox + aw, -1.0f, aw + 2.0f * ox + 1.0f, ah + 1.0f, 0, 0, 0, 1);
        return true;
    }
    fill(-1.0f, -1.0f, aw + 1.0f, oy, 0, 0, 0, 1);
    fill(-1.0f, oy + ah, aw + 1.0f, ah + 2.0f * oy + 1.0f, 0, 0, 0, 1);
    return false;
}

void KWindowCommon::drawBrightness(ScreenFill fill) const {
    if (!(brightness_ < 1.0f)) return;
    const float w = static_cast<float>(requestedWidth_);
    const float h = static_cast<float>(requestedHeight_);
    fill(-1.0f, -1.0f, w + 1.0f, h + 1.0f, 0, 0, 0, 1.0f - brightness_);
}

bool KWindowCommon::saveBackBuffer(const char* path, std::int32_t imageFormat, std::int32_t width,
                                   std::int32_t height) {
    KImage image;
    if (!getBackBufferAsImage(width, height, &image)) return false;
    return KImageFile::save(&image, imageFormat, path, logPrefix_, "saveBackBuffer");
}

void KWindowCommon::paceFrame() {
    KWindowEventHandler handler = eventHandler_;
    const bool injection = pointerInjection_;
    pacer_.endFrame(maxFrameRate_, [handler, injection](std::int32_t elapsed) {
        if (injection && handler) tickPointerEvents(elapsed, handler);
    });
}
