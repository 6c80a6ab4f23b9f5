#pragma once
// The logo sequence: the pictures listed in "res/splash.xml", one after another, each faded in, held and
// faded out by the animation "logo" (its action "wait_logo" holds the picture for the frame's time). A
// picture that cannot be loaded or is not larger than 50 x 50 pixels is skipped. After the last one the
// dialog hides itself and the application starts the loading screen.

#include "framework/widgets/Widget.h"
#include "ui/IXmlEffectListener.h"

#include <memory>
#include <string>
#include <vector>

namespace Sexy {

class GameApp;
class SexyImage;
class XmlEffect;

class LogoDlg : public Widget, public IXmlEffectListener {
public:
    struct Logo {
        std::string imagePath;
        int32_t timeMs = 0;
    };

    explicit LogoDlg(GameApp* app);
    ~LogoDlg() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void OnEffectComplete(std::string animation, std::string onComplete, std::string action) override;

    // Reads "res/splash.xml"; a missing or broken file leaves the list empty.
    void LoadSettings();
    // Shows the next usable picture, or ends the sequence.
    void NextLogo();

    const std::vector<Logo>& GetLogos() const { return mLogos; }
    int32_t GetCurrentIndex() const { return mCurrentIndex; }
    SexyImage* GetCurrentImage() const { return mImage.get(); }

private:
    // The alpha of the black cover over the picture (the fade).
    int32_t CoverAlpha() const;

    std::unique_ptr<XmlEffect> mAnimation;
    std::vector<Logo> mLogos;
    int32_t mCurrentIndex = -1;
    std::unique_ptr<SexyImage> mImage;
    GameApp* mApp;
    // What the last drawn frame showed: the dialog is redrawn only when the picture or the fade changes.
    const SexyImage* mShownImage = nullptr;
    int32_t mShownAlpha = -1;
};

}  // namespace Sexy
