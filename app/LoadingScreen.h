#pragma once
// The loading screen: a background, a logo that slides in from the top and a progress bar that slides in
// from the bottom with a waiting text. It starts black and fades in, follows the application's loading
// progress, and once loading is done fades to black; the update after that hands over to the
// application's title step.

#include "framework/widgets/Widget.h"
#include "platform/Tweener.h"
#include "platform/TweenerListener.h"

#include <memory>
#include <string>

namespace Sexy {

class GameApp;
class NProgressBar;
class SexyFont;
class SexyImage;

class LoadingScreen : public Widget, public tween::TweenerListener {
public:
    static constexpr int32_t kBarX = 239;
    static constexpr int32_t kBarY = 698;
    static constexpr int32_t kBarWidth = 545;
    static constexpr int32_t kBarHeight = 43;
    // While the loading threads run, the screen is redrawn only when what it shows changed, and at most
    // once in this many updates (10 ms each): while the slide or the fade moves, and when only the bar
    // grows. The threads need the processor more than the slide needs frames.
    static constexpr int32_t kLoadingRedrawUpdates = 10;
    static constexpr int32_t kProgressRedrawUpdates = 25;

    explicit LoadingScreen(GameApp* app);
    ~LoadingScreen() override;

    void AddedToManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void OnTweenComplete(tween::TweenerParam& param) override;

    // The 250 ms fades from black (at the start) and to black (once loading is done).
    void StartOpeningFade();
    void StartClosingFade();
    // Holds the screen's tweens after that many steps (10 ms each; the opening fade takes 25) until
    // loading is done, so that loading ends at that point of the opening fade however fast or busy the
    // machine: the start-up stress run makes the race of a load ending during the fade happen so. A
    // negative count holds nothing (the game's own start-up).
    void HoldTweensAt(int32_t steps) { mHoldAt = steps; }

    bool IsTitleReady() const { return mTitleReady; }
    float GetFade() const { return mFade; }
    float GetLogoOffset() const { return mLogoOffset; }
    float GetBarOffset() const { return mBarOffset; }
    NProgressBar* GetProgressBar() const { return mProgressBar.get(); }
    const std::u16string& GetText() const { return mText; }
    // Where the waiting text is drawn, relative to the bar.
    static int32_t TextY(int32_t lineHeight) { return kBarHeight / 2 - lineHeight / 2 - 43; }

private:
    // What a frame shows, in drawn units: the fade's alpha, the slide's offsets, the bar's filled width.
    struct Shown {
        int32_t fade = -1;
        int32_t logoOffset = 0;
        int32_t barOffset = 0;
        int32_t filled = 0;
        bool operator==(const Shown& other) const
        {
            return fade == other.fade && logoOffset == other.logoOffset && barOffset == other.barOffset &&
                   filled == other.filled;
        }
    };
    Shown ShownNow(float progress) const;

    GameApp* mApp;
    SexyImage* mBackground = nullptr;
    SexyImage* mLogo = nullptr;
    SexyFont* mFont = nullptr;
    std::unique_ptr<NProgressBar> mProgressBar;
    bool mTitleReady = false;
    float mFade = 0.0f;
    float mLogoOffset = 0.0f;
    float mBarOffset = 0.0f;
    tween::Tweener mTweener;
    std::unique_ptr<tween::TweenerParam> mClosingFade;
    std::unique_ptr<tween::TweenerParam> mOpeningFade;
    std::unique_ptr<tween::TweenerParam> mSlide;
    std::u16string mText;
    Shown mShown;
    int32_t mUpdatesSinceRedraw = kLoadingRedrawUpdates;
    int32_t mHoldAt = -1;
    int32_t mSteps = 0;
    bool mHeld = false;
};

}  // namespace Sexy
