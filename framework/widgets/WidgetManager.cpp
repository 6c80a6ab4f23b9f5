/*
 * Acts as the root of the widget tree: it turns raw input into widget hooks, runs the frame passes
 * and keeps the dialogs and modal widgets. A press captures a widget in mDownWidget, and while
 * buttons are held moves become drags to it; otherwise MouseMove keeps mOverWidget on the widget
 * under the pointer. Hooks may re-enter the manager, so a reference is cleared before its widget
 * is told that it lost it. A modal widget cuts off what lies below it through mBelowModalModifier,
 * which both the passes and the hit test apply.
 */
#include "framework/widgets/WidgetManager.h"

#include "core/HeldInt32.h"
#include "engine/KKeyIndex.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyAutoPerf.h"
#include "framework/widgets/Widget.h"

#include <algorithm>

namespace Sexy {

namespace {

// The ASCII control character that Ctrl+W produces, W being the 23rd letter.
constexpr char16_t kCharControlW = 23;

// A position relative to an origin. Widgets stand wherever a dialog file or a script puts them, so the
// difference is worked in 64 bits and held at the 32-bit limits.
int32_t FromOrigin(int32_t at, int32_t origin)
{
    return HoldInt32(int64_t(at) - origin);
}

// One bit for each button, so that several can be held together: 1 left, 2 right, 4 middle. A
// double right click, -2, gives 2. ReleaseButtons uses the same bits.
uint32_t ButtonBit(int32_t clickCount)
{
    if (clickCount < 0) return 2;
    if (clickCount == 3) return 4;
    return 1;
}

}  // namespace

WidgetManager::WidgetManager(IWidgetsHost* application) : mApplication(application)
{
    // The root is its own manager: AddWidget hands this pointer on to children, and the passes
    // stop at a container that has none.
    mManager = this;
}

WidgetManager::~WidgetManager()
{
    // The widgets are not ours; only the registries go. Children that are still linked are left as they
    // are, so their owners can still remove them.
    mModalStack.clear();
    mDialogs.clear();
    mDialogsByName.clear();
}

IWidgetsHost* WidgetManager::GetApplication()
{
    return mApplication ? mApplication : GetWidgetsHost();
}

bool WidgetManager::IsInputBlocked()
{
    return GetApplication()->IsInputBlocked();
}

// Drops the hover, capture, focus and base modal references to a widget that is disabled or
// leaving. Each is cleared before the hook runs, so a nested call finds nothing left to do.
void WidgetManager::DisableWidget(Widget* widget)
{
    if (!widget) return;
    if (widget == mOverWidget) {
        mOverWidget = nullptr;
        if (!IsInputBlocked()) {
            widget->mIsOver = false;
            widget->MouseLeave();
            if (widget->mHandCursor) widget->ShowHandCursor(false);
        }
    }
    if (widget == mDownWidget) {
        mDownWidget = nullptr;
        // The widget gets a release for each button still held, so it does not stay pressed.
        ReleaseButtons(widget, mDownButtons);
        mDownButtons = 0;
    }
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    // The widget before it in the modal stack is not restored here; RemoveBaseModal does that.
    if (widget == mBaseModalWidget) mBaseModalWidget = nullptr;
}

// No widget has the focus while LostFocus runs. Null, or a widget that belongs to no manager or
// another one, just clears the focus.
void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == mFocusWidget) return;
    Widget* old = mFocusWidget;
    mFocusWidget = nullptr;
    if (old) old->LostFocus();
    if (widget && widget->mManager == this) {
        mFocusWidget = widget;
        widget->GotFocus();
    }
}

// The offset counts as a margin on both sides: an area at x 10 with width 800 gives a width of
// 820. DrawScreen shifts by the same offset. The second rectangle is not used.
void WidgetManager::SetArea(const TRect<int32_t>& area, const TRect<int32_t>&)
{
    mWidth = area.width + 2 * area.x;
    mHeight = area.height + 2 * area.y;
    mDrawOffset = area;
}

// With a modal widget the pass starts below it, and VisitChildren flips isAbove on reaching it;
// without one, everything is above from the start.
PassFlags WidgetManager::MakePassFlags() const
{
    PassFlags pass;
    pass.aboveFlags = mDefaultFlags;
    pass.belowFlags = mBelowModalModifier.Apply(mDefaultFlags);
    pass.isAbove = mBaseModalWidget == nullptr;
    return pass;
}

bool WidgetManager::UpdateFrame()
{
    SexyAutoPerf perf("WidgetManager::UpdateFrame");
    PassFlags pass = MakePassFlags();
    mUpdateCount++;
    // Matching the two counts keeps UpdateAll from calling Update on the manager itself, which
    // would advance mUpdateCount a second time in the frame.
    mLastUpdateCount = uint32_t(mUpdateCount);
    UpdateAll(pass);
    return mDirty;
}

bool WidgetManager::UpdateFrameF(float steps)
{
    SexyAutoPerf perf("WidgetManager::UpdateFrame");
    PassFlags pass = MakePassFlags();
    UpdateFAll(pass, steps);
    // The tweener counts in tenths of a step and the rest is cut off: 1.0 advances it by 10, 0.25
    // by 2.
    mTweener.step(int32_t(steps * 10.0f));
    return mDirty;
}

// Looking at the top-level children is enough, because a dirty mark climbs through every ancestor
// of the marked widget.
bool WidgetManager::HasDirtyWidgets() const
{
    return std::any_of(mChildren.begin(), mChildren.end(), [](const Widget* widget) { return widget->mDirty; });
}

bool WidgetManager::DrawScreen(Graphics* g)
{
    SexyAutoPerf perf("WidgetManager::DrawScreen");
    PassFlags pass = MakePassFlags();
    if (!HasDirtyWidgets()) return false;

    // The visitor is a plain function pointer and cannot capture, so its inputs and its result
    // travel in this struct.
    struct DrawContext {
        Graphics* g;
        bool drawn;
        Widget* modal;
        int32_t backdrop;
        int32_t width;
        int32_t height;
    } context{g, false, mBaseModalWidget, std::clamp(mModalBackdropAlpha, 0, 255), mWidth, mHeight};
    // The widgets' fills and text lines are drawn in few batches.
    g->BeginBatching();
    g->PushState();
    g->Translate(-mDrawOffset.x, -mDrawOffset.y);
    VisitChildren(
        pass,
        [](Widget* widget, PassFlags& flags, void* context) {
            // A top-level widget is drawn whole or not at all. The backdrop below therefore
            // appears only in a frame that also draws the modal widget.
            if (!widget->mDirty || !widget->mVisible) return;
            auto* state = static_cast<DrawContext*>(context);
            Graphics* g = state->g;
            // The backdrop darkens everything the modal widget cuts off alike, in one fill under it.
            if (widget == state->modal && state->backdrop > 0) {
                g->PushState();
                g->SetColor(Color(0, 0, 0, state->backdrop));
                g->SetColorizeImages(true);
                g->FillRect(0, 0, state->width, state->height);
                g->PopState();
            }
            g->PushState();
            g->SetLinearFilter(true);
            g->Translate(widget->mX, widget->mY);
            widget->DrawAll(flags, g);
            widget->mDirty = false;
            g->PopState();
            state->drawn = true;
        },
        &context);
    // The dimming fill comes last and covers all widgets; a mDimAlpha below 1 truncates to 0 and
    // draws nothing.
    const int32_t dim = int32_t(mDimAlpha);
    if (dim > 0) {
        g->PushState();
        g->SetColor(Color(0, 0, 0, dim));
        g->SetColorizeImages(true);
        g->FillRect(0, 0, mWidth, mHeight);
        g->PopState();
    }
    g->PopState();
    g->EndBatching();
    return context.drawn;
}

bool WidgetManager::MouseMoveEvent(int32_t x, int32_t y)
{
    if (IsInputBlocked()) return false;
    mLastInputUpdateCount = uint32_t(mUpdateCount);
    // While a button is held, a move goes to the captured widget instead of changing the hover
    // freely.
    if (mDownButtons != 0) {
        MouseDrag(x, y);
    } else {
        mMouseInWindow = true;
        MouseMove(x, y);
    }
    return true;
}

bool WidgetManager::MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    if (IsInputBlocked()) return false;
    mLastInputUpdateCount = uint32_t(mUpdateCount);
    const uint32_t bit = ButtonBit(clickCount);
    mPressedButtons |= bit;
    // Brings the hover to the press position first, as a press may arrive without a move before
    // it. The hit test follows because these hooks can change the tree.
    MouseMove(x, y);
    mLastDownX = x;
    mLastDownY = y;
    int32_t localX = 0;
    int32_t localY = 0;
    Widget* found = GetWidgetAt(x, y, &localX, &localY);
    if (!found && !mDownWidget && !mDialogs.empty()) {
        bool below = false;
        // GetWidgetAt hides disabled widgets, so the helper is asked directly to learn whether one
        // was under the press.
        Widget* disabled = GetWidgetAtHelper(this, x, y, mDefaultFlags, &below, &localX, &localY);
        if (disabled && disabled->mDisabled) mDialogs.back()->DisabledPressHook(disabled);
    }
    mDownButtons |= bit;
    // -1 stands for the right button, 2 for the middle and 1 for the left.
    mLastDownButton = clickCount < 0 ? -1 : clickCount == 3 ? 2 : 1;
    // The first press captures; a second button pressed elsewhere still goes to the same widget.
    if (!mDownWidget) mDownWidget = found;
    Widget* target = mDownWidget;
    if (!target) return true;
    // Focus moves before the press is delivered, so MouseDown already sees the widget focused.
    if (target->WantsFocus()) SetFocus(target);
    if (target != found) {
        // Another button is still held on the target: the position is given in the target's own
        // coordinates, as every hook receives it.
        const TPoint<int32_t> origin = target->GetAbsPos();
        localX = FromOrigin(x, origin.x);
        localY = FromOrigin(y, origin.y);
    }
    target->mIsDown = true;
    target->MouseDown(localX, localY, clickCount);
    return true;
}

// Unlike the other input handlers, this one goes on while input is blocked, so a button let go
// meanwhile does not stay captured. The return value still reports the block.
bool WidgetManager::MouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    const bool blocked = IsInputBlocked();
    mLastInputUpdateCount = uint32_t(mUpdateCount);
    mLastDownX = -1000;
    mLastDownY = -1000;
    const uint32_t bit = ButtonBit(clickCount);
    mPressedButtons &= ~bit;
    // A release without a matching press on the captured widget only clears its bit.
    if (mDownWidget && (mDownButtons & bit)) {
        mDownButtons &= ~bit;
        Widget* widget = mDownWidget;
        // The capture lasts until the last button is up, and ends before the hook so that MouseUp
        // may open or remove widgets.
        if (mDownButtons == 0) mDownWidget = nullptr;
        widget->mIsDown = false;
        const TPoint<int32_t> origin = widget->GetAbsPos();
        widget->MouseUp(FromOrigin(x, origin.x), FromOrigin(y, origin.y), clickCount);
    } else {
        mDownButtons &= ~bit;
    }
    // Hover may have been held back during the capture; this gives it to whatever is under the
    // pointer now.
    MouseMove(x, y);
    return !blocked;
}

bool WidgetManager::MouseWheel(int32_t delta)
{
    if (IsInputBlocked()) return false;
    mLastInputUpdateCount = uint32_t(mUpdateCount);
    // The wheel scrolls what the pointer is over (a list beside a focused edit field), and the focus
    // widget when the pointer is over nothing.
    Widget* target = mOverWidget ? mOverWidget : mFocusWidget;
    if (target) target->MouseWheel(delta);
    return true;
}

bool WidgetManager::KeyDown(int32_t key)
{
    if (IsInputBlocked()) return false;
    mLastInputUpdateCount = uint32_t(mUpdateCount);
    // Recorded before the hook runs, as Widget::KeyDown asks IsKeyDown about the shift keys. A key
    // outside the table still reaches the focus widget.
    if (key >= 0 && key < kKeyCount) mKeyDown[key] = true;
    if (mFocusWidget) mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int32_t key)
{
    if (IsInputBlocked()) return false;
    mLastInputUpdateCount = uint32_t(mUpdateCount);
    if (key >= 0 && key < kKeyCount) mKeyDown[key] = false;
    const bool control = IsKeyDown(KKeyIndex::kLeftControl) || IsKeyDown(KKeyIndex::kRightControl);
    // The release of Tab with control held is kept from the focus widget.
    if (mFocusWidget && !(key == KKeyIndex::kTab && control)) mFocusWidget->KeyUp(key);
    return true;
}

bool WidgetManager::KeyChar(char16_t character)
{
    if (IsInputBlocked()) return false;
    mLastInputUpdateCount = uint32_t(mUpdateCount);
    const bool control = IsKeyDown(KKeyIndex::kLeftControl) || IsKeyDown(KKeyIndex::kRightControl);
    // Ctrl+W is swallowed and reported as handled, so no edit field receives it as a character.
    if (character == kCharControlW && control) return true;
    if (mFocusWidget) mFocusWidget->KeyChar(character);
    return true;
}

void WidgetManager::MouseExit()
{
    mLastInputUpdateCount = uint32_t(mUpdateCount);
    // Keeps RehupMouse from putting the hover back at the last position while the pointer is
    // outside.
    mMouseInWindow = false;
    mDownButtons = 0;
    if (mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
}

// Finds the widget under the pointer and moves the hover to it, in the order leave, enter, move.
// RehupMouse calls it with an unchanged position to refresh the hover after the tree changed.
void WidgetManager::MouseMove(int32_t x, int32_t y)
{
    if (IsInputBlocked()) return;
    const int32_t previousX = mLastMouseX;
    const int32_t previousY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int32_t localX = 0;
    int32_t localY = 0;
    Widget* widget = GetWidgetAt(x, y, &localX, &localY);
    // The newest dialog hears of the move wherever the pointer is, even over another widget.
    if (!mDialogs.empty()) mDialogs.back()->MouseMoveHook(x, y);
    if (widget == mOverWidget) {
        // A replay at the same position is not passed on as a movement.
        if (widget && (x != previousX || y != previousY)) widget->MouseMove(localX, localY);
        return;
    }
    if (mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    // Set before the enter hook, so a nested refresh finds this widget already hovered and does
    // not enter it twice.
    mOverWidget = widget;
    if (widget) {
        EnterWidget(widget);
        widget->MouseMove(localX, localY);
    }
}

// During a capture only the captured widget can be hovered: it is left when the pointer goes off
// it and entered again when the pointer returns, while MouseDrag reaches it in both cases.
void WidgetManager::MouseDrag(int32_t x, int32_t y)
{
    if (IsInputBlocked()) return;
    mLastInputUpdateCount = uint32_t(mUpdateCount);
    mLastMouseX = x;
    mLastMouseY = y;
    if (mOverWidget && mOverWidget != mDownWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if (!mDownWidget) return;
    const TPoint<int32_t> origin = mDownWidget->GetAbsPos();
    mDownWidget->MouseDrag(FromOrigin(x, origin.x), FromOrigin(y, origin.y));
    // The drag hook may have disabled or removed the widget, which clears the capture.
    if (!mDownWidget) return;
    int32_t localX = 0;
    int32_t localY = 0;
    Widget* widget = GetWidgetAt(x, y, &localX, &localY);
    if (widget != mDownWidget) {
        if (mOverWidget) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
    } else if (!mOverWidget) {
        mOverWidget = mDownWidget;
        EnterWidget(mDownWidget);
    }
}

// Searches from front to back, children before their parent, as they are drawn on top of it. x and
// y are in the container's coordinates. A hidden child, or one without the mouse flag, takes its
// whole subtree out of the search.
Widget* WidgetManager::GetWidgetAtHelper(WidgetContainer* container, int32_t x, int32_t y, uint32_t flags, bool* below,
                                         int32_t* localX, int32_t* localY)
{
    flags = container->mFlagModifier.Apply(flags);
    for (auto node = container->mChildren.rbegin(); node != container->mChildren.rend(); ++node) {
        Widget* child = *node;
        uint32_t childFlags = child->mFlagModifier.Apply(flags);
        if (*below) childFlags = mBelowModalModifier.Apply(childFlags);
        if ((childFlags & kWidgetFlagMouse) && child->mVisible) {
            const int32_t childX = FromOrigin(x, child->mX);
            const int32_t childY = FromOrigin(y, child->mY);
            // Comes before the child's own rectangle is tested, so a grandchild standing outside
            // its parent can still be hit.
            Widget* inner = GetWidgetAtHelper(child, childX, childY, childFlags, below, localX, localY);
            if (inner) return inner;
            // The inset rectangle is in the parent's coordinates and so takes x and y;
            // IsPointVisible takes the child's own.
            if ((child->mHitTestable || (childFlags & kWidgetFlagHitAll)) && child->GetInsetRect().Contains(x, y) &&
                child->IsPointVisible(childX, childY)) {
                *localX = childX;
                *localY = childY;
                return child;
            }
        }
        // From here on the search is behind the modal widget. The flag is shared by all levels of
        // the recursion, so it also holds after returning to an outer container.
        if (child == mBaseModalWidget) *below = true;
    }
    return nullptr;
}

Widget* WidgetManager::GetWidgetAt(int32_t x, int32_t y, int32_t* localX, int32_t* localY)
{
    bool below = false;
    int32_t lx = 0;
    int32_t ly = 0;
    Widget* widget = GetWidgetAtHelper(this, x, y, mDefaultFlags, &below, &lx, &ly);
    // A disabled widget still covers what is behind it: the result is null, not the next widget
    // below.
    if (widget && widget->mDisabled && !(mDefaultFlags & kWidgetFlagHitAll)) widget = nullptr;
    if (localX) *localX = lx;
    if (localY) *localY = ly;
    return widget;
}

// Called after widgets move, appear or vanish under a resting pointer. With a capture, hover can
// only be lost here, not gained; otherwise the last position is replayed.
void WidgetManager::RehupMouse()
{
    if (mDownWidget) {
        if (mOverWidget && GetWidgetAt(mLastMouseX, mLastMouseY, nullptr, nullptr) != mDownWidget) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
    } else if (mMouseInWindow) {
        MouseMove(mLastMouseX, mLastMouseY);
    }
}

void WidgetManager::EnterWidget(Widget* widget)
{
    if (IsInputBlocked()) return;
    widget->mIsOver = true;
    widget->MouseEnter();
    // Tested after MouseEnter, so the hook can still choose the cursor by setting mHandCursor.
    if (widget->mHandCursor) widget->ShowHandCursor(true);
}

// Callers clear mOverWidget first, so a hook that re-enters the manager does not leave the same
// widget twice.
void WidgetManager::LeaveWidget(Widget* widget)
{
    if (IsInputBlocked()) return;
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->mHandCursor) widget->ShowHandCursor(false);
}

// Sends one MouseUp at the last mouse position for each bit in the mask: 3 gives click counts 1
// and -1. The caller clears the capture itself.
void WidgetManager::ReleaseButtons(Widget* widget, uint32_t mask)
{
    if (IsInputBlocked()) return;
    mLastDownX = -1000;
    mLastDownY = -1000;
    static const struct {
        uint32_t bit;
        int32_t count;
    } kButtons[] = {{1, 1}, {2, -1}, {4, 3}};
    for (const auto& button : kButtons) {
        if (!(mask & button.bit)) continue;
        widget->mIsDown = false;
        const TPoint<int32_t> origin = widget->GetAbsPos();
        widget->MouseUp(FromOrigin(mLastMouseX, origin.x), FromOrigin(mLastMouseY, origin.y), button.count);
    }
}

void WidgetManager::AddBaseModal(Widget* widget, const FlagModifier& modifier)
{
    // The record is taken first, because SetBaseModal overwrites the modifier and may clear the
    // focus that has to come back later.
    mModalStack.push_back(ModalRecord{widget, mBaseModalWidget, mFocusWidget, mBelowModalModifier});
    SetBaseModal(widget, modifier);
}

void WidgetManager::SetBaseModal(Widget* widget, const FlagModifier& modifier)
{
    mBaseModalWidget = widget;
    mBelowModalModifier = modifier;
    // Without a base modal widget nothing lies below one.
    if (!widget) return;
    // If widgets below lose the mouse, a hover or capture among them must end now, as they would
    // get no further mouse hooks to end it.
    if (modifier.remove & kWidgetFlagMouse) {
        if (mOverWidget && IsBelow(mOverWidget, widget)) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
        if (mDownWidget && IsBelow(mDownWidget, widget)) {
            Widget* held = mDownWidget;
            const uint32_t buttons = mDownButtons;
            mDownButtons = 0;
            mDownWidget = nullptr;
            ReleaseButtons(held, buttons);
        }
    }
    if ((modifier.remove & kWidgetFlagFocus) && mFocusWidget && IsBelow(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->LostFocus();
    }
}

void WidgetManager::RemoveBaseModal(Widget* widget)
{
    // Only the top of the stack can be removed; for any other widget the call does nothing and its
    // record stays.
    if (mModalStack.empty() || mModalStack.back().widget != widget) return;
    // Goes on through records whose predecessor is gone. If B opened over A and A was removed
    // first, A's record stays and B's predecessor becomes null; removing B then pops both and
    // restores what stood before A.
    while (!mModalStack.empty()) {
        const ModalRecord record = mModalStack.back();
        SetBaseModal(record.previousBaseModal, record.previousModifier);
        // The old focus returns only if nothing has taken the focus since.
        if (!mFocusWidget) {
            mFocusWidget = record.previousFocus;
            if (mFocusWidget) mFocusWidget->GotFocus();
        }
        mModalStack.pop_back();
        if (record.previousBaseModal || mModalStack.empty()) break;
    }
}

// Keeps the records but empties their pointers to a departing widget, so RemoveBaseModal cannot
// restore it.
void WidgetManager::ForgetModalReferences(Widget* widget)
{
    for (ModalRecord& record : mModalStack) {
        if (record.previousBaseModal == widget) record.previousBaseModal = nullptr;
        if (record.previousFocus == widget) record.previousFocus = nullptr;
    }
}

// Handles a dialog that is removed as an ordinary widget. KillDialog takes its entry out
// beforehand, so this finds nothing in that case.
void WidgetManager::ForgetDialog(Widget* widget)
{
    for (auto entry = mDialogsByName.begin(); entry != mDialogsByName.end(); ++entry) {
        Dialog* dialog = entry->second;
        if (static_cast<Widget*>(dialog) != widget) continue;
        mDialogsByName.erase(entry);
        mDialogs.remove(dialog);
        if (dialog->IsModal()) RemoveBaseModal(dialog);
        // The erase invalidated the iterator, so the loop must not go on.
        return;
    }
}

void WidgetManager::AddDialog(Dialog* dialog)
{
    AddDialog(dialog->mName, dialog);
}

void WidgetManager::AddDialog(const std::string& name, Dialog* dialog)
{
    // A name stands for one dialog at a time; the earlier holder is removed first.
    if (mDialogsByName.count(name)) KillDialog(name);
    // A dialog without a width gets a default place: on an 800 by 600 screen it is 400 wide at
    // (200, 120), with the height it prefers.
    if (dialog->mWidth == 0) {
        const int32_t width = mWidth / 2;
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, dialog->GetPreferredHeight(width));
    }
    mDialogsByName[name] = dialog;
    mDialogs.push_back(dialog);
    AddWidget(dialog);
    // Comes after AddWidget, because SetBaseModal finds what lies below by walking the tree, and
    // the dialog must be in it.
    if (dialog->IsModal()) AddBaseModal(dialog, mDefaultModalModifier);
}

bool WidgetManager::KillDialog(const std::string& name, bool removeWidget, bool deleteDialog)
{
    auto found = mDialogsByName.find(name);
    if (found == mDialogsByName.end()) return false;
    Dialog* dialog = found->second;
    // Both registries are cleared before RemoveWidget, so its hooks no longer find the dialog by
    // name.
    mDialogsByName.erase(found);
    mDialogs.remove(dialog);
    if (removeWidget || deleteDialog) RemoveWidget(dialog);
    if (dialog->IsModal()) RemoveBaseModal(dialog);
    // Deletion is left to the host, so a dialog can be killed from within one of its own hooks.
    if (deleteDialog) GetApplication()->DeferDeleteWidget(dialog);
    return true;
}

bool WidgetManager::KillDialog(const std::string& name)
{
    return KillDialog(name, true, true);
}

bool WidgetManager::KillDialog(Dialog* dialog)
{
    return KillDialog(dialog->mName);
}

void WidgetManager::KillAllDialogs()
{
    // Works on a copy, since RemoveWidget takes each dialog out of mDialogsByName through
    // ForgetDialog.
    const std::map<std::string, Dialog*> dialogs = mDialogsByName;
    for (const auto& entry : dialogs) {
        RemoveWidget(entry.second);
        // A modal record of a deleted dialog must not be restored later.
        for (ModalRecord& record : mModalStack)
            if (record.widget == entry.second) record.widget = nullptr;
        // Deletes at once, unlike KillDialog, so this must not be called from a hook of one of the
        // dialogs.
        delete entry.second;
    }
    mDialogsByName.clear();
    mDialogs.clear();
}

int32_t WidgetManager::GetDialogCount()
{
    return int32_t(mDialogsByName.size());
}

}  // namespace Sexy
