/*
 * Builds the general's panel in code and keeps it in step with the player's values. The
 * constructor makes the child controls, those of the skills from a table, UpdateSlide polls the
 * stock and level values and touches a skill's controls when its value has changed, and Draw
 * paints the background, circle, portrait and level number itself. Mouse handling tests points
 * against bit masks, so it follows the shape of the pictures rather than their rectangles. Loading
 * restores the saved fields and then refreshes what is derived from them.
 */
#include "game/hud/GeneralBar.h"

#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "game/hud/CloudWidgets.h"
#include "game/hud/HudStyles.h"
#include "game/hud/PanelTools.h"
#include "game/level/ILevelApp.h"
#include "game/level/LevelBoard.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/services/BitMatrix.h"
#include "serialize/SerializeContainer.h"
#include "ui/NButton.h"
#include "ui/NImage.h"
#include "ui/NProgressBar.h"
#include "ui/NText.h"

namespace Sexy {

namespace {

struct SkillLook {
    const char* labelControlId;
    const char* barId;
    const char* barStyle;
    int32_t y;
    const char* numberId;
    const char* numberStyle;
    const char* labelId;
    const char* blinkName;
};

// Rows stand in the order of the Skill enum: the code indexes this table, the bars and the polled
// values with the same number, so kSpeed must find the speed row.
const SkillLook kSkillLooks[GeneralBar::kSkills] = {
    {"idPowerLabel", "idPowerBar", "IngamePowerBarStyle", 86, "idPowerNumText", "IngamePowerNumStyle", "BAR_POWER",
     "power"},
    {"idSpeedLabel", "idSpeedBar", "IngameSpeedBarStyle", 118, "idSpeedNumText", "IngameSpeedNumStyle", "BAR_SPEED",
     "speed"},
    {"idOratoryLabel", "idOratoryBar", "IngameOratoryBarStyle", 150, "idOratoryNumText", "IngameOratoryNumStyle",
     "BAR_ORATORY", "oratory"},
};

// Each skill's name stands over the left end of its bar: the bar alone says nothing of what it counts.
constexpr int32_t kLabelAboveBar = 21;

constexpr int32_t kBarX = 167;
constexpr int32_t kCircleMaskX = 0;
constexpr int32_t kCircleMaskY = 33;
constexpr int32_t kPortraitMaskX = 9;
constexpr int32_t kPortraitMaskY = 1;

// Reads 0 when there is no UserStat instance, so the bar can update without one.
int32_t StockOf(const char* name)
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    return stat.IsValid() ? stat->GetResValue(name) : 0;
}

int32_t LevelValueOf(const char* name)
{
    const yasper::ptr<UserLevelInfo>& info = UserLevelInfo::Instance();
    return info.IsValid() ? info->GetLevelValue(name) : 0;
}

NButton* MakeButton(const char* id, const char* style, ButtonListener* listener, int32_t x, int32_t y)
{
    auto* button = new NButton(id, GetHudStyle(style), listener);
    button->Move(x, y);
    return button;
}

}  // namespace

GeneralBar::GeneralBar(const std::string& name, ButtonListener* listener)
    : SlideWidget(name),
      mBackground(GetGlobalImage("IMG_I_GENERAL_BG", false)),
      mCircleBack(GetGlobalImage("IMG_I_GENERAL_CIRCLE_BACK", false)),
      mCircleRed(GetGlobalImage("IMG_I_GENERAL_CIRCLE_RED", false)),
      mCircleSelected(GetGlobalImage("IMG_I_GENERAL_CIRCLE_SEL", false)),
      mPortrait(GetGlobalImage("IMG_I_GENERAL_PORT", false)),
      mLevelPlate(GetGlobalImage("IMG_I_GENERAL_LEVEL", false)),
      mBonusFill(GetGlobalImage("IMG_I_BAR_BONUS", false)),
      mBonusBadge(GetGlobalImage("IMG_I_BAR_BONUS_CIRCLE", false)),
      mCircleMask(BitMatrix::Get("IMG_I_GENERAL_CIRCLE_BACK", 0, false)),
      mPortraitMask(BitMatrix::Get("IMG_I_GENERAL_PORT", 0, false)),
      mLabelFont(GetGlobalFont("FONT_16_YELLOW")),
      mDigitFont(GetGlobalFont("FONT_DIGIT_20")),
      mLevelLabel(GetLanguageString("GENERAL_LVL"))
{
    mClips = false;
    mHasContent = true;
    SetHitMask(BitMatrix::Get("IMG_I_GENERAL_BG", 0, false));

    mBuildButton = MakeButton("idBuildings", "IngameBuildBtnStyle", listener, 306, 74);
    mMenuButton = MakeButton("idMenu", "IngameMenuBtnStyle", listener, 306, 122);
    mHelpButton = MakeButton("idHelp", "IngameHelpBtnStyle", listener, 355, 74);
    mTutorialArrow = new NImage("idTutArrow", GetHudStyle("GBarTutArrowStyle"));
    mTutorialArrow->SetVisible(false);
    // The arrow stands on the build button, pointing down at it.
    mTutorialArrow->Move(mBuildButton->mX + (mBuildButton->mWidth - mTutorialArrow->mWidth) / 2,
                         mBuildButton->mY - mTutorialArrow->mHeight);
    for (Widget* child : std::initializer_list<Widget*>{mBuildButton, mMenuButton, mHelpButton, mTutorialArrow})
        AddWidget(child);
    for (int32_t i = 0; i < kSkills; ++i) {
        mBars[i] = new NProgressBar(kSkillLooks[i].barId, GetHudStyle(kSkillLooks[i].barStyle));
        mBars[i]->Move(kBarX, kSkillLooks[i].y);
        // A placeholder: the last shown values start at -1, which no value of 0 or more equals, so
        // the first counting update replaces it along with the number.
        mBars[i]->SetProgress(0.5f);
        mNumbers[i] = new NText(kSkillLooks[i].numberId, GetHudStyle(kSkillLooks[i].numberStyle));
        mNumbers[i]->SetText(u"0");
        mLabels[i] = new NText(kSkillLooks[i].labelControlId, GetHudStyle("IngameSkillLabelStyle"));
        mLabels[i]->Move(kBarX, kSkillLooks[i].y - kLabelAboveBar);
        mLabels[i]->SetText(GetLanguageString(kSkillLooks[i].labelId));
        AddWidget(mBars[i]);
        AddWidget(mNumbers[i]);
        AddWidget(mLabels[i]);
    }
    // Keeps the fill the style gave, so the bonus fill can be swapped in and out later.
    mSpeedOwnFill = mBars[kSpeed]->fillImage;
}

GeneralBar::~GeneralBar()
{
    // Works on a copy of the list, since RemoveWidget changes mChildren and would upset a loop
    // over it. The panel owns its children and deletes each after detaching it.
    const std::vector<Widget*> children(mChildren.begin(), mChildren.end());
    for (Widget* child : children) {
        RemoveWidget(child);
        delete child;
    }
}

void GeneralBar::SetLevelBoard(const yasper::ptr<LevelBoard>& board)
{
    mBoard = board;
    if (!board.IsValid()) return;
    // Level 3 of episode 2 gives 8; in other episodes the level stands as it is. Without a board
    // the earlier number and text stay.
    mLevelNumber = board->level + (board->episode == 2 ? 5 : 0);
    mLevelText = NumberText(mLevelNumber);
}

void GeneralBar::SetBuildEnabled(bool enabled)
{
    mBuildEnabled = enabled;
    mBuildButton->blinkEnabled = enabled;
    SexyImage* image = GetGlobalImage(enabled ? "IMG_I_BUILD_BUTTON" : "IMG_I_BUILD_BUTTON_RED", false);
    // The same picture serves the normal, hovered, pressed and disabled states, so the red look
    // holds whatever the mouse does. The button is not disabled here.
    mBuildButton->mButtonImage = mBuildButton->mOverImage = mBuildButton->mDownImage = mBuildButton->mDisabledImage =
        image;
}

void GeneralBar::BlinkBar(const AvString& name, int32_t count)
{
    for (int32_t i = 0; i < kSkills; ++i)
        if (name == kSkillLooks[i].blinkName) mBars[i]->StartBlink(count);
}

void GeneralBar::Reset()
{
    SlideWidget::Reset();
    mHasContent = true;
}

void GeneralBar::UpdateSlide()
{
    SlideWidget::UpdateSlide();
    if (!countingEnabled) return;
    const int32_t values[kSkills] = {StockOf("gem_blue"), LevelValueOf("GENERAL_SPEED"), StockOf("gem_green")};
    const bool bonus = LevelValueOf("IS_GENERAL_SPEEDBONUS_ACTIVE") > 0;
    if (bonus != mSpeedBonusShown) {
        mSpeedBonusShown = bonus;
        mBars[kSpeed]->fillImage = bonus ? mBonusFill : mSpeedOwnFill;
    }
    for (int32_t i = 0; i < kSkills; ++i) {
        // Skipping unchanged values keeps the blink from restarting on every tick.
        if (values[i] == mLastShown[i]) continue;
        mLastShown[i] = values[i];
        // Values count from 0 but are shown from 1: a value of 3 reads 4 and sets the bar to 3 *
        // 0.125 = 0.375, and 8 gives a full 1.0.
        mNumbers[i]->SetText(NumberText(values[i] + 1));
        mBars[i]->SetProgress(static_cast<float>(values[i]) * 0.125f);
        // A change to 0 stays quiet, so a new panel with empty stock does not blink on its first
        // update.
        if (values[i] > 0) mBars[i]->StartBlink(5);
    }
}

void GeneralBar::Draw(Graphics* g)
{
    if (!mBackground) return;
    const float fx = mSubPixelX;
    const float fy = mSubPixelY;
    auto at = [](float v) { return static_cast<int32_t>(v); };
    g->DrawImage(mBackground, at(fx), at(fy));
    if (!mSick && mCircleBack) g->DrawImageCel(mCircleBack, at(fx + 70), at(fy + 101), 0, 0);
    if (mSick && mCircleRed) g->DrawImageCel(mCircleRed, at(fx + 68), at(fy + 102), 0, 0);
    if (mMouseOverGeneral && mCircleSelected) g->DrawImageCel(mCircleSelected, at(fx + 69), at(fy + 102), 0, 0);
    // Sickness wins over highlighting: cel 2 when sick, else 1 under the mouse or a script
    // highlight, else 0.
    const int32_t portraitCel = mSick ? 2 : (mMouseOverGeneral || mScriptHighlight ? 1 : 0);
    if (mPortrait) g->DrawImageCel(mPortrait, at(fx + 69), at(fy + 82), portraitCel, 0);
    if (mLevelPlate) g->DrawImage(mLevelPlate, at(fx), at(fy + 128));
    g->SetColor(Color(255, 255, 255, 255));
    if (mLabelFont) {
        g->SetFont(mLabelFont);
        g->DrawString(mLevelLabel, at(fx + 37), at(fy + 135));
    }
    if (LevelValueOf("IS_GENERAL_SPEEDBONUS_ACTIVE") > 0 && mBonusBadge)
        g->DrawImage(mBonusBadge, 143, kSkillLooks[kSpeed].y);
    if (mDigitFont) {
        g->SetFont(mDigitFont);
        // Numbers above 9 start 5 pixels further left to make room for the second digit: at fx 0,
        // level 9 is drawn at 15 and level 12 at 10.
        g->DrawString(mLevelText, at(fx + 15) - (mLevelNumber > 9 ? 5 : 0), at(fy + 134));
    }
}

void GeneralBar::LanguageReloaded()
{
    for (int32_t i = 0; i < kSkills; ++i) {
        mBars[i]->SetText(GetLanguageString(kSkillLooks[i].labelId));
        mLabels[i]->SetText(GetLanguageString(kSkillLooks[i].labelId));
    }
    mMenuButton->LanguageReloaded();
    mLevelLabel = GetLanguageString("GENERAL_LVL");
}

bool GeneralBar::MaskHit(const yasper::ptr<BitMatrix>& mask, int32_t left, int32_t top, int32_t x, int32_t y)
{
    // Turns the panel point into a mask point: (20, 40) against the circle at (0, 33) tests (20,
    // 7).
    return mask.IsValid() && mask->IsSet(x - left, y - top);
}

bool GeneralBar::IsPointVisible(int32_t x, int32_t y)
{
    // The circle is tried before the base test, so its points count as part of the panel even
    // where the base would refuse them.
    if (MaskHit(mCircleMask, kCircleMaskX, kCircleMaskY, x, y)) return true;
    return SlideWidget::IsPointVisible(x, y);
}

void GeneralBar::MouseMove(int32_t x, int32_t y)
{
    // The portrait counts for the highlight here, though MouseDown answers to the circle alone.
    mMouseOverGeneral = MaskHit(mCircleMask, kCircleMaskX, kCircleMaskY, x, y) ||
                        MaskHit(mPortraitMask, kPortraitMaskX, kPortraitMaskY, x, y);
}

void GeneralBar::MouseLeave()
{
    mMouseOverGeneral = false;
}

void GeneralBar::MouseDown(int32_t x, int32_t y, int32_t, int32_t clickCount)
{
    // A count of 2 or -2 is ignored, so a double click does not move the camera a second time.
    if (clickCount == 2 || clickCount == -2) return;
    if (!MaskHit(mCircleMask, kCircleMaskX, kCircleMaskY, x, y)) return;
    ILevelApp* app = ILevelApp::Get();
    if (LevelBoard* board = app ? app->GetLevelBoard() : nullptr) board->MoveCameraToGeneral();
}

int32_t GeneralBar::GetContentWidth()
{
    return CelWidthOf(mBackground);
}

int32_t GeneralBar::GetContentHeight()
{
    return CelHeightOf(mBackground);
}

void GeneralBar::Serialize(SerializeContainer* container)
{
    // The order of these calls is the saved layout: reading and writing go through the same
    // sequence, so moving or adding a field changes what older data means.
    SlideWidget::Serialize(container);
    mBuildButton->SerializeWrapper(container);
    mTutorialArrow->SerializeWrapper(container);
    for (NText* number : mNumbers) number->SerializeWrapper(container);
    container->SerializeBool(&mSick);
    container->SerializeBool(&mBuildEnabled);
    container->SerializeBool(&mSpeedBonusShown);
    container->SerializeInt(&mLevelNumber);
    if (!container->IsReading()) return;
    mLevelText = NumberText(mLevelNumber);
    SetBuildEnabled(mBuildEnabled);
    // Reading sets mSpeedBonusShown directly, and UpdateSlide swaps the fill only when that flag
    // differs from the live value, so the picture has to be matched to it first.
    mBars[kSpeed]->fillImage = mSpeedBonusShown ? mBonusFill : mSpeedOwnFill;
    UpdateSlide();
}

}  // namespace Sexy
