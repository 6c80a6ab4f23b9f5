#pragma once
// The general's panel: the portrait on its circle (highlighted while the mouse is over it or the general's
// cloud speaks, red while the general is sick), the general's level number, the power, speed and oratory
// bars with their names over them and their numbers (followed every tick from the player's stock and level values; a rise blinks the
// bar), the build, menu and help buttons, the tutorial arrow (standing on the build button, pointing down at it) and
// the speed-bonus badge. A single click on
// the circle moves the camera to the general.

#include "core/AvString.h"
#include "game/hud/SlideWidget.h"
#include "platform/yasper.h"

#include <string>

namespace Sexy {

class ButtonListener;
class LevelBoard;
class NButton;
class NImage;
class NProgressBar;
class NText;
class SexyFont;
class SexyImage;

class GeneralBar : public SlideWidget {
public:
    enum Skill { kPower = 0, kSpeed = 1, kOratory = 2, kSkills = 3 };

    GeneralBar(const std::string& name, ButtonListener* listener);
    ~GeneralBar() override;

    // The level number is the board's level, plus 5 in the second episode.
    void SetLevelBoard(const yasper::ptr<LevelBoard>& board);
    // Normal or red build button; the button blinks only while enabled.
    void SetBuildEnabled(bool enabled);
    // "power", "speed" or "oratory" blink count times; other names do nothing.
    void BlinkBar(const AvString& name, int32_t count);
    void SetSick(bool sick) { mSick = sick; }
    void SetScriptHighlight(bool highlighted) { mScriptHighlight = highlighted; }

    // Back to hidden with content, as constructed.
    void Reset() override;
    void UpdateSlide() override;
    void Draw(Graphics* g) override;
    void LanguageReloaded() override;
    bool IsPointVisible(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseLeave() override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    void Serialize(SerializeContainer* container) override;

    bool IsSick() const { return mSick; }
    bool IsScriptHighlighted() const { return mScriptHighlight; }
    bool IsMouseOverGeneral() const { return mMouseOverGeneral; }
    bool IsBuildEnabled() const { return mBuildEnabled; }
    bool IsSpeedBonusShown() const { return mSpeedBonusShown; }
    int32_t GetLevelNumber() const { return mLevelNumber; }
    const std::u16string& GetLevelText() const { return mLevelText; }
    NButton* GetBuildButton() const { return mBuildButton; }
    NButton* GetMenuButton() const { return mMenuButton; }
    NButton* GetHelpButton() const { return mHelpButton; }
    NImage* GetTutorialArrow() const { return mTutorialArrow; }
    NProgressBar* GetBar(Skill skill) const { return mBars[skill]; }
    NText* GetNumberText(Skill skill) const { return mNumbers[skill]; }
    NText* GetLabelText(Skill skill) const { return mLabels[skill]; }

private:
    // Whether the mask, placed at the offset, is set at the point; false without a mask.
    static bool MaskHit(const yasper::ptr<BitMatrix>& mask, int32_t left, int32_t top, int32_t x, int32_t y);

    SexyImage* mBackground = nullptr;
    SexyImage* mCircleBack = nullptr;
    SexyImage* mCircleRed = nullptr;
    SexyImage* mCircleSelected = nullptr;
    SexyImage* mPortrait = nullptr;
    SexyImage* mLevelPlate = nullptr;
    SexyImage* mBonusFill = nullptr;
    SexyImage* mBonusBadge = nullptr;
    SexyImage* mSpeedOwnFill = nullptr;
    yasper::ptr<BitMatrix> mCircleMask;
    yasper::ptr<BitMatrix> mPortraitMask;
    NButton* mBuildButton = nullptr;
    NButton* mMenuButton = nullptr;
    NButton* mHelpButton = nullptr;
    NImage* mTutorialArrow = nullptr;
    NProgressBar* mBars[kSkills] = {};
    NText* mNumbers[kSkills] = {};
    NText* mLabels[kSkills] = {};
    int32_t mLastShown[kSkills] = {-1, -1, -1};
    SexyFont* mLabelFont = nullptr;
    SexyFont* mDigitFont = nullptr;
    std::u16string mLevelLabel;
    yasper::ptr<LevelBoard> mBoard;
    int32_t mLevelNumber = 0;
    std::u16string mLevelText;
    bool mSick = false;
    bool mScriptHighlight = false;
    bool mMouseOverGeneral = false;
    bool mBuildEnabled = true;
    bool mSpeedBonusShown = false;
};

}  // namespace Sexy
