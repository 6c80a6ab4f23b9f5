// The application's input and window state: the event queue and its dispatch to the widget manager,
// focus and sound suspension, the window message hook, windowed and full screen, and the cursor kinds.
// All run on the main thread.

#include "engine/EngineLog.h"
#include "engine/KInput.h"
#include "engine/KKeyIndex.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/MusicSoundBase.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/window/CursorShape.h"
#include "platform/window/PlatformWindow.h"

namespace Sexy {

namespace {

// Window messages of the message hook.
constexpr uint32_t kSystemKeyDown = 0x104;
constexpr uint32_t kCommand = 0x111;
constexpr uint32_t kVirtualKeyReturn = 13;
// The command number that the message hook compares with the low word of wParam.
constexpr uint32_t kToggleCommand = 1024;

// Kinds outside this list are dropped before they reach the queue. A kind newly handled in
// DispatchEvent must be listed here too, or QueueEvent will discard it.
bool IsQueuedKind(int32_t kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 11:
    case 12:
    case 13:
    case 14:
    case 50:
    case 100:
    case 101:
    case 102:
    case 103: return true;
    default: return false;
    }
}

// The click count the widget manager takes for a button: left 1, right -1, middle 3; 0 for others.
int32_t ClickCount(int32_t button)
{
    switch (button) {
    case 1: return 1;
    case 2: return -1;
    case 3: return 3;
    default: return 0;
    }
}

}  // namespace

// The callback has no object of its own and finds the application through Current(). The event is
// copied into the queue, so the pointer is not kept after the call.
bool SexyAppBase::EventSink(KWindowEvent* event)
{
    SexyAppBase* app = Current();
    if (app && event && event->kind != 0) app->QueueEvent(*event);
    return true;
}

void SexyAppBase::QueueEvent(const KWindowEvent& event)
{
    if (IsQueuedKind(event.kind)) mEventQueue.push_back(event);
}

// Returns whether anything was waiting. Events queued by a handler during the loop are dispatched
// in the same call, after those already waiting.
bool SexyAppBase::ProcessEvents()
{
    if (mEventQueue.empty()) return false;
    while (!mEventQueue.empty()) {
        // The event is copied and removed before it is dispatched, so a handler that adds to the
        // queue or processes it again cannot disturb this event or meet it twice.
        const KWindowEvent event = mEventQueue.front();
        mEventQueue.pop_front();
        DispatchEvent(event);
    }
    return true;
}

void SexyAppBase::DispatchEvent(const KWindowEvent& event)
{
    // The widget manager ignores everything but mouse up while the application blocks input.
    WidgetManager* widgets = mWidgetManager;
    switch (event.kind) {
    case K_EVENT_MOUSE_MOVE:
        if (widgets) widgets->MouseMoveEvent(event.x, event.y);
        break;
    case K_EVENT_MOUSE_UP:
        if (widgets && ClickCount(event.button) != 0) widgets->MouseUp(event.x, event.y, ClickCount(event.button));
        break;
    case K_EVENT_MOUSE_DOWN:
        if (widgets && ClickCount(event.button) != 0) widgets->MouseDown(event.x, event.y, ClickCount(event.button));
        break;
    case K_EVENT_KEY_DOWN: {
        // Debug keys come first, and one that is used up goes no further. Outside debug mode the
        // call returns false and every key carries on.
        if (DebugKeyDown(event.keyIndex)) break;
        const bool control = inputIsKeyDown(KKeyIndex::kLeftControl) || inputIsKeyDown(KKeyIndex::kRightControl);
        if (control && event.keyIndex == KKeyIndex::kReturn) {
            // Control with Return switches the screen mode and still goes on to the widgets as a
            // key press, while Control with D stops here. The latter works in either mode, so it
            // can also turn debug mode on.
            ToggleWindowed();
        } else if (control && event.keyIndex == KKeyIndex::Letter('D')) {
            SetDebugMode(!mDebugMode);
            break;
        }
        if (widgets) widgets->KeyDown(event.keyIndex);
        break;
    }
    case K_EVENT_KEY_UP:
        if (widgets) widgets->KeyUp(event.keyIndex);
        break;
    case K_EVENT_MOUSE_DOUBLECLICK:
        // A double click arrives as a mouse down with a count of 2 for the left button and -2 for
        // the right. Other buttons are ignored.
        if (widgets && (event.button == 1 || event.button == 2))
            widgets->MouseDown(event.x, event.y, event.button == 1 ? 2 : -2);
        break;
    case K_EVENT_MOUSE_WHEEL:
        // One notch of the wheel is 120, so 240 becomes 2 and -120 becomes -1.
        if (widgets) widgets->MouseWheel(event.wheelDelta / 120);
        break;
    case K_EVENT_FOCUS_GAINED:
        if (!mWindowed && widgets) widgets->MarkAllDirty();
        GotFocus();
        break;
    case K_EVENT_FOCUS_LOST: LostFocus(); break;
    case K_EVENT_CHAR:
        if (widgets) widgets->KeyChar(char16_t(event.character));
        break;
    default: break;
    }
}

void SexyAppBase::GotFocus()
{
    // Sound is resumed before the music volume is set again.
    if (MusicSoundBase::IsSoundSuspended()) MusicSoundBase::ResumeSound();
    SetGlobalMusicVolume(GetMusicVolume());
    EngineLog("Game got focus");
}

void SexyAppBase::LostFocus()
{
    if (mSoundManager && !MusicSoundBase::IsSoundSuspended()) MusicSoundBase::SuspendSound();
    EngineLog("Game lost focus");
}

// Compares the actual focus with the state of the sound and acts only when they disagree, so
// repeated calls change nothing.
void SexyAppBase::CheckSoundSuspension(bool reapplyMusic)
{
    if (!mSoundManager) return;
    const bool focus = HasFocus();
    if (focus && MusicSoundBase::IsSoundSuspended()) {
        MusicSoundBase::ResumeSound();
        if (reapplyMusic) SetGlobalMusicVolume(GetMusicVolume());
    } else if (!focus && !MusicSoundBase::IsSoundSuspended()) {
        MusicSoundBase::SuspendSound();
    }
}

void SexyAppBase::FocusCallback()
{
    if (SexyAppBase* app = Current()) app->CheckSoundSuspension(false);
}

bool SexyAppBase::MessageHook(KWindowHandle, uint32_t message, KWParam wParam, KLParam)
{
    SexyAppBase* app = Current();
    if (!app) return true;
    // The low word holds the key or command number, the high word the source of a command, where 1
    // means an accelerator key. A wParam of 0x00010400 thus has high 1 and low 1024, which toggles
    // the mode.
    const uint32_t low = uint32_t(wParam & 0xFFFF);
    const uint32_t high = uint32_t((wParam >> 16) & 0xFFFF);
    if ((message == kSystemKeyDown && low == kVirtualKeyReturn) ||
        (message == kCommand && high == 1 && low == kToggleCommand))
        app->ToggleWindowed();
    return true;
}

void SexyAppBase::SetWindowed(bool windowed)
{
    if (windowed == mWindowed || !mWindow) return;
    // The window takes the wanted full screen state, hence the negation. The flag and the change
    // counter move only when the switch succeeds, so they keep matching the window.
    if (mWindow->toggleFullScreen(!windowed)) {
        ++mScreenModeChanges;
        mWindowed = windowed;
    }
}

bool SexyAppBase::ToggleWindowed()
{
    if (!mWindow) return false;
    // The current windowed flag is also the wanted full screen state: true now means full screen
    // next.
    const bool switched = mWindow->toggleFullScreen(mWindowed);
    if (switched) {
        ++mScreenModeChanges;
        mWindowed = !mWindowed;
    }
    return switched;
}

void SexyAppBase::SwitchScreenMode(bool windowed)
{
    // Only a request for windowed mode while already windowed is skipped. A request for full
    // screen goes to the window even when it is full screen already, and counts as a change if it
    // succeeds.
    if ((windowed && mWindowed) || !mWindow) return;
    if (mWindow->toggleFullScreen(!windowed)) {
        ++mScreenModeChanges;
        mWindowed = windowed;
    }
}

void SexyAppBase::SetCursorKind(int32_t kind)
{
    // The unsigned comparison rejects negative kinds too, as -1 becomes 4294967295. A rejected
    // kind leaves the current one in place, and the pointer is still set up again for it.
    if (uint32_t(kind) < uint32_t(kCursorKinds)) mCursorKind = kind;
    if (mCursorImages[size_t(mCursorKind)].load() && mCustomCursors) {
        inputHidePointer();
        return;
    }
    // Kinds from 11 up have no system shape, so the pointer is hidden.
    if (mCursorKind >= 11) {
        inputHidePointer();
        return;
    }
    inputShowPointer();
    ShowSystemCursor(mCursorKind);
}

void SexyAppBase::EnableCustomCursors(bool on)
{
    mCustomCursors = on;
    // Setting the current kind again applies the new choice at once.
    SetCursorKind(mCursorKind);
}

void SexyAppBase::ShowSystemCursor(int32_t kind)
{
    // Only a real window has a system cursor to shape.
    if (!plat::PlatformWindow::first()) return;
    // Kind 2 is the application's own cursor and returns here, so its entry in the table below
    // only keeps the positions aligned.
    if (kind == 2) {
        if (mOwnCursor) mOwnCursor->makeCurrent();
        return;
    }
    static const plat::SystemCursor kShapes[] = {
        plat::SystemCursor::Arrow,    plat::SystemCursor::Hand,   plat::SystemCursor::Arrow,
        plat::SystemCursor::IBeam,    plat::SystemCursor::No,     plat::SystemCursor::SizeAll,
        plat::SystemCursor::SizeNESW, plat::SystemCursor::SizeNS, plat::SystemCursor::SizeNWSE,
        plat::SystemCursor::SizeWE,   plat::SystemCursor::Wait};
    if (kind < 0 || kind > 10) return;
    // The shapes are made once and kept: the system shows the current one until another replaces it.
    if (!mSystemCursors[size_t(kind)]) mSystemCursors[size_t(kind)] = plat::CursorShape::system(kShapes[kind]);
    // If no shape could be made, the current cursor stays and the next call for this kind tries
    // again.
    if (mSystemCursors[size_t(kind)]) mSystemCursors[size_t(kind)]->makeCurrent();
}

void SexyAppBase::LanguageReloaded()
{
    if (mWidgetManager) mWidgetManager->LanguageReloaded();
}

}  // namespace Sexy
