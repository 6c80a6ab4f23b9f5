#pragma once
// The root of the widget tree and the only way input reaches widgets. It finds the widget under the
// mouse, tracks the hovered widget, the widget that holds the mouse buttons and the keyboard focus, keeps
// a stack of modal widgets that cut off input to what lies behind them and a registry of open dialogs by
// name, remembers which keys are down, and draws the dirty top-level widgets, optionally darkening what lies
// beneath the top modal widget and the whole screen afterwards.
//
// It owns no widget of the tree, only its registries. A widget that leaves the tree is dropped from
// hover, capture, focus, the modal records and the dialog registry first, so the manager never calls a
// detached widget. The application object (IWidgetsHost) answers whether input is blocked, sets cursors
// and deletes widgets between passes. Main thread only.

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "framework/widgets/WidgetContainer.h"
#include "platform/Tweener.h"

namespace Sexy {

class Dialog;
class IWidgetsHost;

struct ModalRecord {
    Widget* widget = nullptr;
    Widget* previousBaseModal = nullptr;
    Widget* previousFocus = nullptr;
    FlagModifier previousModifier;
};

class WidgetManager : public WidgetContainer {
public:
    // A null application stands for the installed widgets host.
    explicit WidgetManager(IWidgetsHost* application = nullptr);
    ~WidgetManager() override;

    void DisableWidget(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    void SetArea(const TRect<int32_t>& area, const TRect<int32_t>& second);
    bool UpdateFrame();
    bool UpdateFrameF(float steps);
    bool DrawScreen(Graphics* g);
    // Whether DrawScreen would draw anything: a top-level widget is dirty.
    bool HasDirtyWidgets() const;

    bool MouseMoveEvent(int32_t x, int32_t y);
    bool MouseDown(int32_t x, int32_t y, int32_t clickCount);
    bool MouseUp(int32_t x, int32_t y, int32_t clickCount);
    // To the widget under the mouse, else to the focus widget.
    bool MouseWheel(int32_t delta);
    bool KeyDown(int32_t key);
    bool KeyUp(int32_t key);
    bool KeyChar(char16_t character);
    void MouseExit();

    void MouseMove(int32_t x, int32_t y);
    void MouseDrag(int32_t x, int32_t y);
    Widget* GetWidgetAt(int32_t x, int32_t y, int32_t* localX, int32_t* localY);
    void RehupMouse();
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    void ReleaseButtons(Widget* widget, uint32_t mask);

    void AddBaseModal(Widget* widget, const FlagModifier& modifier);
    void SetBaseModal(Widget* widget, const FlagModifier& modifier);
    void RemoveBaseModal(Widget* widget);
    // Clears the saved references to a widget that leaves the tree.
    void ForgetModalReferences(Widget* widget);
    // A registered dialog that leaves the tree other than through KillDialog leaves the registry too (and,
    // when modal and on top, the modal stack), so that it is neither counted nor told of the mouse.
    void ForgetDialog(Widget* widget);

    void AddDialog(Dialog* dialog);
    void AddDialog(const std::string& name, Dialog* dialog);
    bool KillDialog(const std::string& name, bool removeWidget, bool deleteDialog);
    bool KillDialog(const std::string& name);
    bool KillDialog(Dialog* dialog);
    // Removes and deletes every registered dialog at once (shutdown).
    void KillAllDialogs();
    int32_t GetDialogCount();

    bool IsInputBlocked();
    IWidgetsHost* GetApplication();
    bool IsKeyDown(int32_t key) const { return key >= 0 && key < kKeyCount && mKeyDown[key]; }

    static constexpr int32_t kKeyCount = 255;

    IWidgetsHost* mApplication = nullptr;
    Widget* mFocusWidget = nullptr;
    Widget* mDownWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    // The popup widget of the application (dropped when its container leaves the manager).
    WidgetContainer* mPopupWidget = nullptr;
    FlagModifier mBelowModalModifier;
    FlagModifier mDefaultModalModifier{0, kWidgetFlagMouse | kWidgetFlagFocus};
    std::list<ModalRecord> mModalStack;
    TRect<int32_t> mDrawOffset;
    bool mMouseInWindow = false;
    int32_t mLastMouseX = 0;
    int32_t mLastMouseY = 0;
    int32_t mLastDownX = 0;
    int32_t mLastDownY = 0;
    uint32_t mDownButtons = 0;
    uint32_t mPressedButtons = 0;
    uint32_t mLastInputUpdateCount = 0;
    bool mKeyDown[kKeyCount] = {};
    int32_t mLastDownButton = 0;
    uint32_t mDefaultFlags =
        kWidgetFlagUpdate | kWidgetFlagDraw | kWidgetFlagClip | kWidgetFlagMouse | kWidgetFlagFocus;
    tween::Tweener mTweener;
    float mDimAlpha = 0.0f;
    // The darkening (0..255) drawn over everything beneath the top modal widget, right before it: what a
    // modal box cuts off from the input looks cut off, all of it alike. 0 draws none.
    int32_t mModalBackdropAlpha = 0;
    std::map<std::string, Dialog*> mDialogsByName;
    std::list<Dialog*> mDialogs;

private:
    PassFlags MakePassFlags() const;
    Widget* GetWidgetAtHelper(WidgetContainer* container, int32_t x, int32_t y, uint32_t flags, bool* below,
                              int32_t* localX, int32_t* localY);
};

}  // namespace Sexy
