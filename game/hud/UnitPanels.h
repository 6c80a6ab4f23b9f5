#pragma once
// Sliding panels of the in-level interface fed by the level scripts:
// - UnitSlide: a unit's avatar button (face, selected look, blinks on request; a click in the avatar area
//   moves the camera to the unit and posts "unit_clicked");
// - BonusSlide: an active bonus as an icon with a time-left bar ("idTimeLeftBar", filling upwards, its
//   fill cel following the icon) measured by a signal of the buildings manager;
// - CompetitorSlide: the race against the rival, two progress figures, optionally at half height (it then
//   rests with its lower half in view and hides fully above);
// - FaceBar: a portrait whose click mask moves the camera to its item;
// - RealTimeBar: the level's remaining time; it appears and disappears by itself with the level timer and
//   turns gold while a time bonus runs.

#include "core/AvString.h"
#include "core/TRect.h"
#include "game/hud/SlideWidget.h"
#include "platform/yasper.h"

#include <string>

namespace Sexy {

class LevelBoard;
class MainWidget;
class NProgressBar;
class NText;
class SexyFont;
class SexyImage;

class UnitSlide : public SlideWidget {
public:
    explicit UnitSlide(const std::string& name);
    ~UnitSlide() override;

    void SetHud(MainWidget* hud) { mHud = hud; }
    // With an avatar id: the face (looked up quietly), uid and text, and content (the first one announces
    // "first_slide_avatar"); with an empty id: no content.
    void SetUnitInfo(const std::string& avatarId, int32_t cel, bool selected, const AvString& uid,
                     const std::u16string& text);
    void SetSelected(bool selected) { mSelected = selected; }
    // Count one-second fades of the highlight; 0 stops at once.
    void Blink(int32_t count);

    void MouseMove(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    void Update() override;
    void Reset() override;
    void Draw(Graphics* g) override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    // The blink's tween reports to the panel too: its steps move nothing (the slide's position applied at
    // each of them would pull a panel placed since its last slide back to where that slide left it).
    void OnTweenStep(tween::TweenerParam& param) override;
    void OnTweenComplete(tween::TweenerParam& param) override;

    const AvString& GetUid() const { return mUid; }
    bool IsSelected() const { return mSelected; }
    const std::string& GetAvatarId() const { return mAvatarId; }
    int32_t GetAvatarCel() const { return mAvatarCel; }
    const std::u16string& GetText() const { return mText; }
    int32_t GetBlinkCount() const { return mBlinkCount; }
    float GetBlinkAlpha() const { return mBlinkAlpha; }

private:
    static bool InAvatarArea(int32_t x, int32_t y) { return x >= 20 && x <= 74 && y >= 10 && y <= 64; }

    bool mFirstPosted = false;
    bool mSelected = false;
    SexyImage* mBackground = nullptr;
    std::string mAvatarId;
    SexyImage* mAvatar = nullptr;
    int32_t mAvatarCel = 0;
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
    AvString mUid = "-1";
    std::u16string mText;
    float mBlinkAlpha = 0.0f;
    tween::Tweener mBlinkTweener;
    tween::TweenerParam mBlinkTemplate;
    int32_t mBlinkCount = 0;
    MainWidget* mHud = nullptr;
};

class BonusSlide : public SlideWidget {
public:
    explicit BonusSlide(const std::string& name);
    ~BonusSlide() override;

    void SetHud(MainWidget* hud) { mHud = hud; }
    // An icon of 0 or more gives content and a bar measured by the named signal of the buildings manager;
    // -1 takes the content away and empties the bar.
    void SetBonusInfo(int32_t icon, const std::u16string& text, const AvString& signalName);

    void MouseDown(int32_t, int32_t, int32_t, int32_t) override
    {
        // The panel only shows the bonus: a click on it does nothing, and it does not reach the map below.
    }
    using Widget::MouseDown;
    void Update() override;
    void Reset() override;
    void Draw(Graphics* g) override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    void Serialize(SerializeContainer* container) override;

    int32_t GetIcon() const { return mIcon; }
    float GetBarProgress() const;
    NProgressBar* GetTimeLeftBar() const { return mBar; }
    const AvString& GetSignalName() const { return mSignalName; }

private:
    // The progress of the signal in the buildings manager's signals; -1 when there is none.
    float SignalProgress() const;
    // The bar's fill takes the cel of the bonus's icon.
    void ShowIconOnBar();

    SexyImage* mBackground = nullptr;
    int32_t mBackgroundCel = 0;
    SexyImage* mIcons = nullptr;
    int32_t mIcon = 0;
    AvString mSignalName;
    std::u16string mText;
    NProgressBar* mBar = nullptr;
    MainWidget* mHud = nullptr;
};

class CompetitorSlide : public SlideWidget {
public:
    CompetitorSlide();
    ~CompetitorSlide() override;

    void SetOurProgress(float progress);
    // Folded (in the cave) the panel's box is its upper half, folded up above its place, and it draws only
    // its lower half below that box, under the picture's own top edge, with one line a side in it (the
    // name and the share, no bars): away from its place by design. It moves there at once. Unfolded its
    // box is its whole picture again, back on its place, each side's name over its share and bar.
    void SetHalf(bool half);
    bool IsAwayFromItsPlace() override { return mHalf || SlideWidget::IsAwayFromItsPlace(); }
    // Test hook: the background's cel size when no picture is loaded.
    void SetBackgroundSize(int32_t width, int32_t height)
    {
        mFallbackWidth = width;
        mFallbackHeight = height;
    }

    void Update() override;
    void Draw(Graphics* g) override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    int32_t GetShownY() override;
    int32_t GetHiddenY() override;
    void Serialize(SerializeContainer* container) override;

    bool IsHalf() const { return mHalf; }
    float GetRivalProgress() const { return mRivalProgress; }
    float GetOurProgress() const { return mOurProgress; }
    NText* GetEnemyProgressText() const { return mEnemyProgressText; }
    NText* GetOurProgressText() const { return mOurProgressText; }
    NText* GetEnemyNameText() const { return mEnemyNameText; }
    NText* GetOurNameText() const { return mOurNameText; }
    // The rows of the picture's top edge a folded panel draws above its lower half.
    static constexpr int32_t kFoldedTopEdge = 8;
    // A folded panel's lines: their height, their margin at the left and right, and the width of the
    // share at the right of each.
    static constexpr int32_t kFoldedLineHeight = 24;
    static constexpr int32_t kFoldedMargin = 14;
    static constexpr int32_t kFoldedShareWidth = 60;

private:
    // Each side's share as a whole percentage beside its bar.
    void ShowShares();
    void StandAtItsHeight();
    // The texts where the whole or the folded panel has them.
    void PlaceRows();

    // Each side's bar beside its share, under its name.
    static constexpr int32_t kRivalBarY = 36;
    static constexpr int32_t kOurBarY = 92;
    static constexpr int32_t kBarX = 130;
    // The empty track under each bar: the panel's dark ink, faint (a quarter opaque, 0xAARRGGBB), so that it
    // reads as a groove, never as a full bar.
    static constexpr uint32_t kBarTrackPacked = 0x406A3030u;
    SexyImage* mBackground = nullptr;
    SexyImage* mProgressImage = nullptr;
    NText* mEnemyNameText = nullptr;
    NText* mOurNameText = nullptr;
    NText* mEnemyProgressText = nullptr;
    NText* mOurProgressText = nullptr;
    int32_t mTickCounter = 0;
    float mRivalProgress = 0.0f;
    float mOurProgress = 0.0f;
    bool mHalf = false;
    // The texts' places in the whole panel, as their styles put them (rival's name, our name, rival's
    // share, our share), and the names' own font, which the folded panel swaps for the shares'.
    TRect<int32_t> mWholePlaces[4];
    SexyFont* mNameFont = nullptr;
    int32_t mFallbackWidth = 0;
    int32_t mFallbackHeight = 0;
};

class FaceBar : public SlideWidget {
public:
    explicit FaceBar(const std::string& name);

    void SetBoard(const yasper::ptr<LevelBoard>& board) { mBoard = board; }
    // The picture, its cel and click mask, and the uid a click leads to ("__skip__" keeps the uid).
    void SetFaceBarInfo(const std::string& image, int32_t cel, const AvString& uid, bool flag);

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    void Draw(Graphics* g) override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    void Serialize(SerializeContainer* container) override;

    const std::string& GetImageName() const { return mImageName; }
    int32_t GetCel() const { return mCel; }
    const AvString& GetUid() const { return mUid; }

private:
    std::string mImageName = "IMG_I_TIME_BG";
    SexyImage* mImage = nullptr;
    int32_t mCel = 0;
    AvString mUid;
    yasper::ptr<LevelBoard> mBoard;
};

class RealTimeBar : public SlideWidget {
public:
    RealTimeBar();
    ~RealTimeBar() override;

    void UpdateSlide() override;
    // The bar takes its place inside the panel.
    void AddedToManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    // "global_event" "bonus_start"/"bonus_stop" with "time" switches the gold fill on and off.
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override;

    float GetProgress() const { return mProgress; }
    bool IsGold() const { return mGold; }
    NProgressBar* GetBar() const { return mBar; }

private:
    // The time left as "m:ss" on the bar.
    void ShowTimeLeft(int32_t ms);

    SexyImage* mBackground = nullptr;
    SexyImage* mBarBackground = nullptr;
    SexyImage* mGoldFill = nullptr;
    SexyImage* mNormalFill = nullptr;
    NProgressBar* mBar = nullptr;
    float mProgress = 0.0f;
    bool mGold = false;
    int32_t mShownSeconds = -1;
};

}  // namespace Sexy

namespace Sexy {

// The workers dial ("workers_bar"): day or night picture from the board's night overlay, the count of
// free workers asked from the units manager's script every 500 ms, and a warning blink (three flashes a
// second apart, then a pause of a second) while the count is critical. A click on the dial looks at the
// location's headquarters.
class TimeBar : public SlideWidget {
public:
    TimeBar();
    ~TimeBar() override;

    // Stores the board; a disabled night overlay switches the night picture off for good.
    void SetBoard(const yasper::ptr<LevelBoard>& board);
    // Night while the board's night overlay is enabled and darker than its day value.
    bool IsNight() const;

    void MouseMove(int32_t x, int32_t y) override;
    void MouseLeave() override;
    // A single click on the dial while the count shows moves the camera to the location's headquarters.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    void Update() override;
    void Draw(Graphics* g) override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    void Serialize(SerializeContainer* container) override;
    void OnTweenComplete(tween::TweenerParam& param) override;

    const std::u16string& GetCountText() const;
    NText* GetCountTextControl() const { return mCountText; }
    bool IsCritical() const { return mCritical; }
    bool IsNightPictureOff() const { return mNightPictureOff; }
    bool IsDialHovered() const { return mDialHovered; }
    bool IsCountHovered() const { return mCountHovered; }
    float GetBlinkAlpha() const { return mBlinkAlpha; }
    int32_t GetBlinkCount() const { return mBlinkCount; }

private:
    void Poll();
    void StartTween(const tween::TweenerParam& param);

    SexyImage* mDayBackground = nullptr;
    SexyImage* mNightBackground = nullptr;
    SexyImage* mSelection = nullptr;
    SexyImage* mCountHighlight = nullptr;
    SexyImage* mCountBackground = nullptr;
    bool CountTextVisible() const;

    NText* mCountText = nullptr;
    int32_t mPollCounter = 250;
    bool mDialHovered = false;
    bool mCountHovered = false;
    bool mCritical = false;
    bool mNightPictureOff = false;
    int32_t mBlinkCount = 0;
    float mBlinkAlpha = 0.0f;
    tween::Tweener mBlinkTweener;
    tween::TweenerParam mFadeOut;
    tween::TweenerParam mFadeIn;
    tween::TweenerParam mDelayedFadeIn;
    yasper::ptr<LevelBoard> mBoard;
};

}  // namespace Sexy
