/*
 * Draws a dialog's background, supplies its default fonts and passes Yes and No releases to a
 * listener. The constructor loads no fonts: Draw and GetPreferredHeight fetch them on first use,
 * so the widgets host must exist by then. A font already in a handle is left alone, which lets the
 * setters override the defaults at any time.
 */
#include "framework/widgets/Dialog.h"

#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"

namespace Sexy {

Dialog::Dialog(const std::string& name, bool isModal) : mIsModal(isModal)
{
    mName = name;
    mSeeThrough = true;
    mTranslucent = true;
    static const int32_t kColors[][3] = {{255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {0, 0, 0},
                                         {0, 0, 0},       {80, 80, 80},  {255, 255, 255}};
    SetColors(kColors, 7);
}

Dialog::~Dialog() = default;

void Dialog::UpdateF(float)
{
    MarkDirty();
}

void Dialog::EnsureFonts()
{
    GetSharedFonts(GetWidgetsHost(), mHeaderFont, mBodyFont);
}

void Dialog::GetSharedFonts(IWidgetsHost* host, SharedItemRef<SexyFont>& header, SharedItemRef<SexyFont>& body)
{
    const std::u16string path = host->GetSystemFontsFolder() + u"arial.ttf";
    // Only an empty handle is filled, so repeated calls from Draw cost two checks and a chosen
    // font survives.
    if (!header.Get()) {
        host->GetFontManager()->GetSharedFont(header, u"14", path, std::u16string(), nullptr);
        if (header.Get()) header->SetTrueTypeSize(14);
    }
    if (!body.Get()) {
        host->GetFontManager()->GetSharedFont(body, u"12", path, std::u16string(), nullptr);
        if (body.Get()) body->SetTrueTypeSize(12);
    }
}

void Dialog::KeepSharedFonts(IWidgetsHost* host)
{
    // These local handles hold the fonts until both identifiers are marked as kept, so an unforced
    // purge cannot delete them in between.
    SharedItemRef<SexyFont> header;
    SharedItemRef<SexyFont> body;
    GetSharedFonts(host, header, body);
    host->GetFontManager()->KeepWhenUnused(u"14");
    host->GetFontManager()->KeepWhenUnused(u"12");
}

void Dialog::Draw(Graphics* g)
{
    // Comes before the early return, so the fonts are fetched for a dialog without a background
    // too.
    EnsureFonts();
    if (!mBackgroundImage) return;
    // The box is the dialog less its frame insets: 300 wide with 10 left and right gives 280. The
    // mirrored form uses only the left and top insets.
    const WidgetInsets& f = mFrameInsets;
    if (mMirrorBackground)
        g->DrawImageFrameMirror(mBackgroundImage, f.mLeft, f.mTop, 0, true);
    else
        g->DrawImageBoxFrame(TRect<int32_t>(f.mLeft, f.mTop, mWidth - f.mLeft - f.mRight, mHeight - f.mTop - f.mBottom),
                             mBackgroundImage, 0);
}

void Dialog::SetHeaderFont(SexyFont* font)
{
    mHeaderFont.SetBorrowed(font);
}

void Dialog::SetHeaderFont(const SharedItemRef<SexyFont>& font)
{
    mHeaderFont = font;
}

void Dialog::SetBodyFont(SexyFont* font)
{
    mBodyFont.SetBorrowed(font);
}

void Dialog::SetBodyFont(const SharedItemRef<SexyFont>& font)
{
    mBodyFont = font;
}

int32_t Dialog::GetPreferredHeight(int32_t)
{
    EnsureFonts();
    // The insets alone, whatever the width: default content insets and zero frame insets give 24 +
    // 24 = 48.
    return mFrameInsets.mTop + mFrameInsets.mBottom + mContentInsets.mTop + mContentInsets.mBottom;
}

bool Dialog::IsModal()
{
    return mIsModal;
}

std::string Dialog::GetResult()
{
    return mResult;
}

void Dialog::ButtonDepress(ButtonWidget* button)
{
    if (!mResultListener || !button) return;
    if (button->mName == "ID_YES")
        mResultListener->OnDialogResult(kDialogResultYes, button->mName, mName);
    else if (button->mName == "ID_NO")
        mResultListener->OnDialogResult(kDialogResultNo, button->mName, mName);
}

}  // namespace Sexy
