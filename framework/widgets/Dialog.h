#pragma once
// The framework's dialog: a named widget that the widget manager registers by name and, when modal,
// pushes on its modal stack. It contributes the modal flag, the result text, a background image (a
// nine-cell box inside the frame insets, or mirrored at its own size), the insets, the shared default
// header and body fonts ("14" and "12", the system folder's "arial.ttf"), its colours and the marking
// dirty in every frame, since the manager draws only dirty top-level widgets. It is see-through and
// translucent: marking it dirty repaints what lies behind it, and it never counts as covering it.
// Its own button-listener operations do nothing, but for one report: the release of a button named
// "ID_YES" or "ID_NO" goes to the result listener when one is set.

#include <cstdint>
#include <string>

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/IDialogResult.h"
#include "framework/widgets/SharedItemRef.h"
#include "framework/widgets/Widget.h"

namespace Sexy {

class IWidgetsHost;
class SexyFont;
class SexyImage;

// The identifiers of the dialog buttons.
inline const std::u16string kDialogButtonYes = u"YES";
inline const std::u16string kDialogButtonNo = u"NO";
inline const std::u16string kDialogButtonOk = u"OK";
inline const std::u16string kDialogButtonCancel = u"CANCEL";

// The result sources reported for those buttons.
constexpr int32_t kDialogResultYes = 1000;
constexpr int32_t kDialogResultNo = 1001;

class Dialog : public Widget {
public:
    Dialog(const std::string& name, bool isModal);
    ~Dialog() override;

    void UpdateF(float fraction) override;
    void Draw(Graphics* g) override;

    virtual void SetHeaderFont(SexyFont* font);
    virtual void SetHeaderFont(const SharedItemRef<SexyFont>& font);
    virtual void SetBodyFont(SexyFont* font);
    virtual void SetBodyFont(const SharedItemRef<SexyFont>& font);
    virtual int32_t GetPreferredHeight(int32_t width);
    virtual bool IsModal();
    virtual std::string GetResult();

    // A button named "ID_YES" or "ID_NO" released: the result listener hears kDialogResultYes or
    // kDialogResultNo, the button's name and the dialog's name. Other buttons report nothing.
    void ButtonDepress(ButtonWidget* button) override;

    bool mIsModal = false;
    std::string mResult = "0x7FFFFFFF";
    SexyImage* mBackgroundImage = nullptr;
    SharedItemRef<SexyFont> mHeaderFont;
    SharedItemRef<SexyFont> mBodyFont;
    WidgetInsets mFrameInsets;
    WidgetInsets mContentInsets{24, 24, 24, 24};
    bool mMirrorBackground = false;
    IDialogResult* mResultListener = nullptr;  // not owned

    // The shared header and body fonts dialogs draw with by default (14 and 12 points of the system
    // fonts folder's arial.ttf), into the handles that hold none yet.
    static void GetSharedFonts(IWidgetsHost* host, SharedItemRef<SexyFont>& header, SharedItemRef<SexyFont>& body);
    // Loads those fonts and keeps them in the host's font manager while no dialog holds them.
    static void KeepSharedFonts(IWidgetsHost* host);

private:
    void EnsureFonts();
};

}  // namespace Sexy
