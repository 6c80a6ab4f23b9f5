/*
 * Plays the logo pictures by restarting one animation for each of them. The constructor loads the
 * list and shows the first picture; from then on Update drives the animation, whose "stop" arrives
 * in OnEffectComplete and calls NextLogo. The fade is a black cover over the picture, its alpha
 * taken from the animation.
 */
#include "app/LogoDlg.h"
#include "app/ScreenSize.h"

#include "app/GameApp.h"
#include "engine/EngineLog.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "script/services/XmlResource.h"
#include "ui/XmlEffect.h"
#include "ui/XmlEffectAction.h"

#include <pugixml.hpp>

namespace Sexy {

namespace {

const int32_t kMinimumSide = 50;

}  // namespace

LogoDlg::LogoDlg(GameApp* app) : mAnimation(new XmlEffect()), mApp(app)
{
    if (!mAnimation->Load("logo")) EngineLog("LogoDlg: the animation 'logo' did not load; no logos are shown");
    mAnimation->SetListener(this);
    LoadSettings();
    NextLogo();
}

LogoDlg::~LogoDlg()
{
    // The animation holds a plain pointer to this dialog, so it is detached before the members are
    // destroyed.
    mAnimation->SetListener(nullptr);
}

void LogoDlg::LoadSettings()
{
    EngineLog("Loading LOGO settings");
    mLogos.clear();
    pugi::xml_document document;
    if (!LoadXmlResource("res/splash.xml", document)) return;
    for (pugi::xml_node frame : document.child("splash").children("frame"))
        mLogos.push_back(Logo{frame.attribute("image_path").as_string(), frame.attribute("time_ms").as_int()});
    EngineLog("Loaded LOGO settings");
}

void LogoDlg::NextLogo()
{
    mImage.reset();
    // An animation that failed to load never sends "stop": no logo could ever end.
    const bool animationUsable = !mAnimation->HasFailed();
    while (animationUsable) {
        ++mCurrentIndex;
        if (mCurrentIndex >= int32_t(mLogos.size())) break;
        const Logo& logo = mLogos[size_t(mCurrentIndex)];
        std::unique_ptr<SexyImage> image(mApp ? mApp->GetImage(logo.imagePath) : nullptr);
        // One small side is enough to skip a picture: 50 x 200 is passed over, 51 x 51 is shown.
        if (!image || image->GetWidth() <= kMinimumSide || image->GetHeight() <= kMinimumSide) continue;
        EngineLog("Start next LOGO");
        mImage = std::move(image);
        mAnimation->Stop();
        // The shared animation gets this picture's hold time while stopped, before Reset and Start
        // begin the new run.
        if (yasper::ptr<XmlEffectAction> wait = mAnimation->GetAction("wait_logo")) wait->mTime = float(logo.timeMs);
        mAnimation->Reset();
        mAnimation->Start();
        return;
    }
    // With no usable picture or animation this is reached from the constructor itself, so the
    // application must be ready to start the loading screen by then.
    SetVisible(false);
    if (mApp) mApp->StartLoadingScreen();
}

void LogoDlg::OnEffectComplete(std::string, std::string onComplete, std::string)
{
    if (onComplete == "stop") NextLogo();
}

void LogoDlg::Update()
{
    if (!mVisible) return;
    Widget::Update();
    mAnimation->Update(10);
    if (mImage.get() == mShownImage && CoverAlpha() == mShownAlpha) return;
    mShownImage = mImage.get();
    mShownAlpha = CoverAlpha();
    MarkDirty();
}

int32_t LogoDlg::CoverAlpha() const
{
    // The cover is the inverse of the animation's alpha: 255 shows the picture fully, 100 gives a
    // cover of 155, and 300 would give -45, cut to 0.
    const int32_t alpha = 255 - int32_t(mAnimation->GetAlphaValue());
    return alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
}

void LogoDlg::Draw(Graphics* g)
{
    if (!mVisible) return;
    g->PushState();
    if (mImage)
        g->DrawImage(mImage.get(), kScreenWidth / 2 - mImage->GetWidth() / 2,
                     kScreenHeight / 2 - mImage->GetHeight() / 2);
    g->SetColor(Color(0, 0, 0, CoverAlpha()));
    g->FillRect(0, 0, kScreenWidth, kScreenHeight);
    g->PopState();
}

}  // namespace Sexy
