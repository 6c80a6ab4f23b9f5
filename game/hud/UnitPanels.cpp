/*
 * Draws the sliding panels of the in-level interface and keeps them in step with the level: unit
 * portraits, a bonus countdown, the race against a rival, a clickable face, the level clock and
 * the worker dial. Data arrives in two ways: setters push it in, or the per-tick updates pull it
 * from the board, the building signals, the player's statistics or the units script. The
 * mHasContent flag says whether a panel has something to show, and the clock turns changes of it
 * into show and hide events itself. Drawing starts from the sub-pixel position of the sliding base
 * class, so overrides of Update, Reset, Serialize and the tween callbacks must pass on to the base
 * for the sliding to go on. Clicks on a unit, the face or the dial move the board's camera.
 */
#include "game/hud/UnitPanels.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetMotion.h"
#include "game/hud/HudStyles.h"
#include "game/hud/MainWidget.h"
#include "game/hud/PanelTools.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/RichText.h"
#include "script/services/BitMatrix.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"
#include "ui/NProgressBar.h"
#include "ui/NText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Sexy {

namespace {

// A share of 1 as a whole percentage, "37%".
std::u16string PercentText(float share)
{
    // Adding 0.5 before the cast rounds a share to the nearest whole: 0.374 gives 37.9 and so 37%,
    // while 0.375 gives 38.0 and so 38%. Nothing is clamped, so a share of 1.2 reads 120%.
    std::u16string text = NumberText(static_cast<int32_t>(share * 100.0f + 0.5f));
    text += u'%';
    return text;
}

// Cel column of an image drawn colourised white at an alpha, the drawing state restored afterwards.
void DrawHighlight(Graphics* g, SexyImage* image, float x, float y, int32_t column, int32_t alpha)
{
    const Color remembered = g->GetColor();
    g->SetColor(Color(255, 255, 255, alpha));
    g->SetColorizeImages(true);
    g->DrawImageCel(image, static_cast<int32_t>(x), static_cast<int32_t>(y), column, 0);
    g->SetColor(remembered);
    // Colourising is switched off here whatever it was before the call; only the colour is put
    // back to its earlier value. Code that draws colourised images after this has to switch it on
    // again.
    g->SetColorizeImages(false);
}

}  // namespace

// ---- UnitSlide --------------------------------------------------------------------------------------

UnitSlide::UnitSlide(const std::string& name)
    : SlideWidget(name), mBackground(GetGlobalImage("IMG_I_AVATARS_BG", false)), mBlinkTemplate(1000.0f, 1, 1, 0.0f)
{
    mBlinkTemplate.name = "unit_blink";
    mBlinkTweener.addListener(this);
    mBlinkAlpha = 255.0f;
    mBlinkTemplate.AddTweenedValue(&mBlinkAlpha, 0.0f);
    // Back to 0 once the fade is registered: Draw lights the frame at any alpha above 0, so a
    // panel would otherwise glow from its first content on, without a call to Blink.
    mBlinkAlpha = 0.0f;
}

UnitSlide::~UnitSlide()
{
    mBlinkTweener.removeAllTweens();
}

// An empty avatar id takes the content away but keeps the last picture, uid and text, so Draw
// still has a portrait to show while the panel is on its way out. The selection is taken over in
// both cases. The "first_slide_avatar" event goes out with the first real unit only, because
// mFirstPosted is not cleared in Reset either.
void UnitSlide::SetUnitInfo(const std::string& avatarId, int32_t cel, bool selected, const AvString& uid,
                            const std::u16string& text)
{
    const bool given = !avatarId.empty();
    if (given) {
        mAvatarId = avatarId;
        mAvatar = GetGlobalImage(avatarId, false);
        mAvatarCel = cel;
        mUid = uid;
        mText = text;
    }
    mSelected = selected;
    mHasContent = given;
    if (given && !mFirstPosted) {
        mFirstPosted = true;
        PostGlobalEvent("first_slide_avatar", uid);
    }
}

// A new call replaces the blinks still to come instead of adding to them. Each blink is one fade
// from 255 to 0, and OnTweenComplete starts the next one; a count of 0 or less stops the blinking
// and darkens the frame at once.
void UnitSlide::Blink(int32_t count)
{
    mBlinkCount = count;
    mBlinkTweener.removeAllTweens();
    if (count > 0) {
        mBlinkAlpha = 255.0f;
        mBlinkTweener.addTween(mBlinkTemplate);
    } else {
        mBlinkAlpha = 0.0f;
    }
}

void UnitSlide::MouseMove(int32_t x, int32_t y)
{
    // Only remembered here: Draw tests the position against the avatar area each time, so the
    // hover follows without any state of its own to clear when the mouse leaves.
    mMouseX = x;
    mMouseY = y;
}

void UnitSlide::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    // Only the first press of button 0 inside the avatar area counts, so the second press of a
    // double click neither moves the camera nor posts again. The event below goes out even when
    // there is no board to move the camera on.
    if (button != 0 || clickCount != 1 || !InAvatarArea(x, y)) return;
    const yasper::ptr<LevelBoard> board = mHud ? mHud->GetBoard() : yasper::ptr<LevelBoard>();
    if (board.IsValid()) board->MoveCameraToUID(mUid, false, false);
    PostGlobalEvent("unit_clicked", mUid);
}

void UnitSlide::Update()
{
    SlideWidget::Update();
    mBlinkTweener.step(kTickMs);
}

void UnitSlide::Reset()
{
    SlideWidget::Reset();
    mUid = "-1";
    mAvatarId.clear();
    mAvatar = nullptr;
    mAvatarCel = 0;
    mBlinkAlpha = 0.0f;
    mBlinkTweener.removeAllTweens();
}

void UnitSlide::Draw(Graphics* g)
{
    // The background carries the panel: without it nothing is drawn, not even a loaded avatar. The
    // order matters, as the selection frame (cel 2) lies over the avatar and the highlight over
    // both.
    if (!mBackground) return;
    const float x = mSubPixelX;
    const float y = mSubPixelY;
    g->DrawImageCel(mBackground, static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0);
    if (mAvatar) g->DrawImageCel(mAvatar, static_cast<int32_t>(x + 20), static_cast<int32_t>(y + 11), mAvatarCel, 0);
    if (mSelected) g->DrawImageCel(mBackground, static_cast<int32_t>(x), static_cast<int32_t>(y), 2, 0);
    // Hovering wins over blinking, so the two highlights are not drawn on top of each other. The
    // hover has a cel of its own for a selected unit (3 instead of 1), while the blink uses cel 1
    // either way.
    const bool hovered = mIsOver && InAvatarArea(mMouseX, mMouseY);
    if (hovered)
        DrawHighlight(g, mBackground, x, y, mSelected ? 3 : 1, 255);
    else if (mBlinkAlpha > 0.0f && mHasContent)
        DrawHighlight(g, mBackground, x, y, 1, static_cast<int32_t>(mBlinkAlpha));
}

int32_t UnitSlide::GetContentWidth()
{
    return CelWidthOf(mBackground);
}

int32_t UnitSlide::GetContentHeight()
{
    return CelHeightOf(mBackground);
}

void UnitSlide::OnTweenStep(tween::TweenerParam& param)
{
    // The blink's steps are kept from the base class, which gets those of any other tween, such as
    // a slide in progress.
    if (!param.IsSameTween(mBlinkTemplate)) SlideWidget::OnTweenStep(param);
}

void UnitSlide::OnTweenComplete(tween::TweenerParam& param)
{
    if (!param.IsSameTween(mBlinkTemplate)) {
        SlideWidget::OnTweenComplete(param);
        return;
    }
    mBlinkTweener.removeAllTweens();
    // Traced for Blink(2): the first fade ends, the count falls to 1 and the fade is started again
    // from 255; the second ends, the count falls to 0 and the alpha stays at 0.
    --mBlinkCount;
    mBlinkAlpha = 0.0f;
    if (mBlinkCount > 0) {
        mBlinkAlpha = 255.0f;
        mBlinkTweener.addTween(mBlinkTemplate);
    }
}

// ---- BonusSlide -------------------------------------------------------------------------------------

BonusSlide::BonusSlide(const std::string& name)
    : SlideWidget(name),
      mBackground(GetGlobalImage("IMG_I_BONUS_SLIDE_BG", false)),
      mIcons(GetGlobalImage("IMG_I_BONUS_ICONS", false))
{
    mBar = new NProgressBar("idTimeLeftBar", GetHudStyle("BonusTimeLeftBarStyle"));
    mBar->vertical = true;
    mBar->Move(6, 64);
    mBar->SetProgress(1.0f);
    AddWidget(mBar);
    ShowIconOnBar();
}

BonusSlide::~BonusSlide()
{
    DeleteChildren(*this);
}

void BonusSlide::ShowIconOnBar()
{
    // The bar's fill uses the same column number as the icon. The bar holds its own copy, so every
    // change of mIcon has to be followed by a call to this method, as in SetBonusInfo, Reset and
    // Serialize.
    mBar->fillCel = mIcon;
}

float BonusSlide::GetBarProgress() const
{
    return mBar->progress;
}

// Returns -1 when there is no board or no buildings manager, the same value that stands for a
// signal that does not exist. Both callers have to allow for it before they use the result as a
// share.
float BonusSlide::SignalProgress() const
{
    const yasper::ptr<LevelBoard> board = mHud ? mHud->GetBoard() : yasper::ptr<LevelBoard>();
    const yasper::ptr<BuildingsMgr> buildings =
        board.IsValid() ? board->GetBuildingsMgr() : yasper::ptr<BuildingsMgr>();
    return buildings.IsValid() ? buildings->GetSignals().GetProgress(mSignalName) : -1.0f;
}

void BonusSlide::SetBonusInfo(int32_t icon, const std::u16string& text, const AvString& signalName)
{
    // A negative icon empties the panel: the last icon stays for the slide out, but the content
    // flag goes and the bar is set to 0. Otherwise the bar shows what is left, so a signal at 0.25
    // gives 0.75, and the -1 of a missing signal gives 2, which the min cuts to 1.
    if (icon >= 0) {
        mIcon = icon;
        ShowIconOnBar();
    }
    mText = text;
    mHasContent = icon >= 0;
    mSignalName = signalName;
    // A signal that does not exist (-1) shows a full bar.
    mBar->SetProgress(icon >= 0 ? std::min(1.0f, 1.0f - SignalProgress()) : 0.0f);
}

void BonusSlide::Update()
{
    SlideWidget::Update();
    const float progress = SignalProgress();
    // When the signal is gone the bar keeps its last length; using the -1 here would ask for a
    // progress of 2.
    if (progress >= 0.0f) mBar->SetProgress(1.0f - progress);
}

void BonusSlide::Reset()
{
    SlideWidget::Reset();
    mIcon = 0;
    ShowIconOnBar();
}

void BonusSlide::Draw(Graphics* g)
{
    if (!mBackground) return;
    g->DrawImageCel(mBackground, static_cast<int32_t>(mSubPixelX), static_cast<int32_t>(mSubPixelY), mBackgroundCel, 0);
    if (mIcons)
        g->DrawImageCel(mIcons, static_cast<int32_t>(mSubPixelX + 1), static_cast<int32_t>(mSubPixelY + 8), mIcon, 0);
}

int32_t BonusSlide::GetContentWidth()
{
    return CelWidthOf(mBackground);
}

int32_t BonusSlide::GetContentHeight()
{
    return CelHeightOf(mBackground);
}

void BonusSlide::Serialize(SerializeContainer* container)
{
    SlideWidget::Serialize(container);
    container->SerializeInt(&mBackgroundCel);
    container->SerializeInt(&mIcon);
    container->SerializeString(&mSignalName);
    // The bar's column is derived from mIcon and is not part of what is saved here, so it has to
    // be set again after loading.
    if (container->IsReading()) ShowIconOnBar();
}

// ---- CompetitorSlide ----------------------------------------------------------------------------------

CompetitorSlide::CompetitorSlide()
    : SlideWidget("competitor_slide"),
      mBackground(GetGlobalImage("IMG_I_COMPETITOR_BG", false)),
      mProgressImage(GetGlobalImage("IMG_I_COMPETITOR_PROGRESS", false))
{
    // The names come with their styles; the shares follow the progress.
    mEnemyNameText = new NText("idEnemyNameText", GetHudStyle("EnemyNameText"));
    mOurNameText = new NText("idOurNameText", GetHudStyle("OurNameText"));
    mEnemyProgressText = new NText("idProgressEnemyText", GetHudStyle("EnemyProgressText"));
    mOurProgressText = new NText("idProgressOurText", GetHudStyle("OurProgressText"));
    for (NText* text : {mEnemyNameText, mOurNameText, mEnemyProgressText, mOurProgressText}) AddWidget(text);
    // The places given by the styles are recorded before any fold can move the texts; PlaceRows
    // goes back to them when the panel unfolds. The order of this list (enemy name, our name,
    // enemy share, our share) must match the one in PlaceRows, as both index mWholePlaces by it.
    int32_t row = 0;
    for (NText* text : {mEnemyNameText, mOurNameText, mEnemyProgressText, mOurProgressText})
        mWholePlaces[row++] = TRect<int32_t>(text->mX, text->mY, text->mWidth, text->mHeight);
    mNameFont = mEnemyNameText->font;
    ShowShares();
}

CompetitorSlide::~CompetitorSlide()
{
    DeleteChildren(*this);
}

void CompetitorSlide::ShowShares()
{
    mEnemyProgressText->SetText(PercentText(mRivalProgress));
    mOurProgressText->SetText(PercentText(mOurProgress));
}

void CompetitorSlide::SetOurProgress(float progress)
{
    mOurProgress = progress;
    ShowShares();
}

void CompetitorSlide::Update()
{
    SlideWidget::Update();
    ++mTickCounter;
    // The rival's share is refreshed on every tenth update only. It is the part of the level time
    // already used: with 0.3 of the time left the rival stands at 70%. Without statistics the last
    // share stays.
    if (mTickCounter % 10 != 0) return;
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    if (!stat.IsValid()) return;
    mRivalProgress = 1.0f - stat->GetTimeLeftRatio();
    ShowShares();
}

void CompetitorSlide::Draw(Graphics* g)
{
    if (!mBackground) return;
    if (mHalf) {
        // Folded, the lower half is drawn under the panel's own top edge, so that it is framed all round,
        // where the whole panel began; the upper half is folded away above it, where our top row of panels
        // stands. Its two lines (each side's name and share) say the race without the bars.
        const int32_t foldY = GetContentHeight();
        // With a background 200 high, foldY is 100. The top edge strip goes there, and the picture
        // from row 100 + kFoldedTopEdge down follows right below it, so the strip covers the first
        // rows of the lower half and the folded panel is still 100 high.
        const int32_t width = mBackground->GetCelWidth();
        const int32_t lowerY = foldY + kFoldedTopEdge;
        g->DrawImageF(mBackground, mSubPixelX, mSubPixelY + static_cast<float>(foldY),
                      TRect<int32_t>(0, 0, width, kFoldedTopEdge));
        g->DrawImageF(mBackground, mSubPixelX, mSubPixelY + static_cast<float>(lowerY),
                      TRect<int32_t>(0, lowerY, width, mBackground->GetCelHeight() - lowerY));
        return;
    }
    g->DrawImageF(mBackground, mSubPixelX, mSubPixelY);
    if (!mProgressImage) return;
    const int32_t celWidth = mProgressImage->GetCelWidth();
    const int32_t celHeight = mProgressImage->GetCelHeight();
    const Color remembered = g->GetColor();
    for (const auto& [barY, fraction] :
         {std::pair<int32_t, float>{kRivalBarY, mRivalProgress}, {kOurBarY, mOurProgress}}) {
        const int32_t x = static_cast<int32_t>(mSubPixelX) + kBarX;
        const int32_t y = static_cast<int32_t>(mSubPixelY) + barY;
        // The bar's empty track first, its whole length: a share of a few percent fills a pixel or none, and
        // the tip speaks of the bar beside each share, which shows even then.
        g->SetColor(Color::FromPacked(kBarTrackPacked));
        g->FillRect(x, y, celWidth, celHeight);
        g->SetColor(remembered);
        // The cast cuts the filled width down to whole pixels: 0.37 of a bar 150 wide is 55.5 and
        // fills 55. The picture is cropped to that width, not squeezed into it.
        const int32_t width = static_cast<int32_t>(static_cast<float>(celWidth) * fraction);
        if (width <= 0) continue;
        g->DrawImage(mProgressImage, x, y, TRect<int32_t>(0, 0, width, celHeight));
    }
}

void CompetitorSlide::PlaceRows()
{
    // Names come first and shares second, in the same side order, so texts[side] and texts[side +
    // 2] below belong to the same side.
    NText* const texts[] = {mEnemyNameText, mOurNameText, mEnemyProgressText, mOurProgressText};
    if (!mHalf) {
        for (int32_t row = 0; row < 4; ++row) {
            const TRect<int32_t>& place = mWholePlaces[row];
            texts[row]->Resize(place.x, place.y, place.width, place.height);
        }
        mEnemyNameText->font = mNameFont;
        mOurNameText->font = mNameFont;
        return;
    }
    // Folded: one line a side, just under the top edge, the name on the left in the shares' smaller font
    // (the rival's long name fits beside its share that way) and the share at the right.
    const int32_t shareX = GetContentWidth() - kFoldedMargin - kFoldedShareWidth;
    // GetContentHeight already returns the half height here, which is where Draw puts the folded
    // top edge. This holds only if mHalf is set before PlaceRows is called, as SetHalf and
    // Serialize do.
    const int32_t firstY = GetContentHeight() + kFoldedTopEdge - 1;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t y = firstY + side * kFoldedLineHeight;
        texts[side]->Resize(kFoldedMargin, y, shareX - kFoldedMargin, kFoldedLineHeight);
        texts[side + 2]->Resize(shareX, y, kFoldedShareWidth, kFoldedLineHeight);
        texts[side]->font = mEnemyProgressText->font;
    }
}

void CompetitorSlide::SetHalf(bool half)
{
    // Asked before mHalf changes, because the fold alters what GetShownY, GetHiddenY and
    // GetContentHeight return. The flag must in turn be set before the texts are placed and the
    // panel resized, since both take their heights from it.
    const bool placed = IsPlaced();
    mHalf = half;
    PlaceRows();
    // The fold shows at once.
    if (placed)
        StandAtItsHeight();
    else
        Resize(mX, mY, GetContentWidth(), GetContentHeight());
    // Comes last, so that the answer goes by the box and height the panel has after folding.
    WidgetMotion::SetAway(this, IsAwayFromItsPlace());
}

void CompetitorSlide::StandAtItsHeight()
{
    // The height at which it rests in its state, folded or whole; a panel sliding across keeps sliding,
    // and its slide ends at that height too.
    int32_t x = mX;
    int32_t y = mY;
    GetRestPosition(mX, mY, x, y);
    // Only the y of the resting place is used. Taking its x as well would make a panel that is
    // halfway through a sideways slide jump to the end of it.
    Resize(mX, y, GetContentWidth(), GetContentHeight());
}

int32_t CompetitorSlide::GetContentWidth()
{
    return mBackground ? mBackground->GetCelWidth() : mFallbackWidth;
}

int32_t CompetitorSlide::GetContentHeight()
{
    const int32_t height = mBackground ? mBackground->GetCelHeight() : mFallbackHeight;
    // Whole-number division, so a height of 201 folds to 100. Draw, PlaceRows and the shown and
    // hidden heights all take the half from here and therefore agree on the odd row.
    return mHalf ? height / 2 : height;
}

// For a whole panel 200 high whose place is y 0, the folded one stands at -100; Draw begins 100
// further down, so the visible part starts at 0 again.
int32_t CompetitorSlide::GetShownY()
{
    // Folded up by its half from its own place: at the screen's top edge only its lower half is in view,
    // further down its lower half stands where the whole panel began.
    return mHalf ? SlideWidget::GetShownY() - GetContentHeight() : SlideWidget::GetShownY();
}

int32_t CompetitorSlide::GetHiddenY()
{
    // A panel that slides in from the side hides beside its place, at its height; one that slides in
    // from above hides wholly above its folded place.
    if (!mHalf) return SlideWidget::GetHiddenY();
    const int32_t direction = GetDirection();
    if (direction == SLIDE_LEFT || direction == SLIDE_RIGHT) return GetShownY();
    // Continuing that example, the folded panel hides at -200. Its drawn part then covers -100 to
    // 0 and ends just above the screen.
    return GetShownY() - GetContentHeight();
}

void CompetitorSlide::Serialize(SerializeContainer* container)
{
    SlideWidget::Serialize(container);
    container->SerializeInt(&mTickCounter);
    container->SerializeFloat(&mRivalProgress);
    container->SerializeFloat(&mOurProgress);
    if (!container->IsReading()) return;
    // The texts are built from the two shares and are not saved here, so they are written anew
    // once the shares are read.
    ShowShares();
    // The fold is not saved (the level's script folds the panel again when it loads in the cave), but the
    // box and the folded height are: a panel saved folded would come back unfolded with the half box, its
    // lower texts outside it, above its place.
    mHalf = false;
    PlaceRows();
    if (IsPlaced()) StandAtItsHeight();
    WidgetMotion::SetAway(this, IsAwayFromItsPlace());
}

// ---- FaceBar ------------------------------------------------------------------------------------------

FaceBar::FaceBar(const std::string& name) : SlideWidget(name), mImage(GetGlobalImage(mImageName, false))
{
    // The initialiser list reads mImageName to find the picture, so that member needs its default
    // value by then and has to stay declared ahead of mImage.
    SetHitMask(BitMatrix::Get(mImageName, 0, false));
}

void FaceBar::SetFaceBarInfo(const std::string& image, int32_t cel, const AvString& uid, bool)
{
    mImageName = image;
    mImage = GetGlobalImage(image, false);
    mCel = cel;
    // The mask is taken with 0 whatever cel is shown, so the clickable shape does not change with
    // the cel.
    SetHitMask(BitMatrix::Get(image, 0, false));
    // The uid "__skip__" changes the picture and keeps the target of the click. An empty uid is
    // stored like any other and makes MouseDown leave the camera alone.
    if (uid != "__skip__") mUid = uid;
}

void FaceBar::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    // The double click counts of either sign are dropped altogether, so they reach neither the
    // camera nor the base class. A press outside the mask still goes to the base.
    if (clickCount == 2 || clickCount == -2) return;
    if (!IsPointVisible(x, y)) {
        SlideWidget::MouseDown(x, y, button, clickCount);
        return;
    }
    if (mBoard.IsValid() && !mUid.empty()) mBoard->MoveCameraToUID(mUid, false, false);
}

void FaceBar::Draw(Graphics* g)
{
    if (mImage) g->DrawImageCel(mImage, static_cast<int32_t>(mSubPixelX), static_cast<int32_t>(mSubPixelY), mCel, 0);
}

int32_t FaceBar::GetContentWidth()
{
    return mImage ? mImage->GetWidth() : 0;
}

int32_t FaceBar::GetContentHeight()
{
    return mImage ? mImage->GetHeight() : 0;
}

void FaceBar::Serialize(SerializeContainer* container)
{
    // The board is bound again when the level starts; the picture and mask come from the script again.
    SlideWidget::Serialize(container);
    container->SerializeInt(&mCel);
    container->SerializeString(&mUid);
}

// ---- RealTimeBar --------------------------------------------------------------------------------------

RealTimeBar::RealTimeBar()
    : SlideWidget("time_bar"),
      mBackground(GetGlobalImage("IMG_I_TIMEBAR_BG", false)),
      mBarBackground(GetGlobalImage("IMG_I_TIMEBAR_BAR_BG", false)),
      mGoldFill(GetGlobalImage("IMG_I_TIMEBAR_BAR_GOLD", false))
{
    SetHitMask(BitMatrix::Get("IMG_I_TIMEBAR_BG", 0, false));
    mBar = new NProgressBar("idRTimeBar", GetHudStyle("TimeProgressBarStyle"));
    mBar->SetProgress(0.0f);
    // The fill given by the style is remembered, because OnMsg swaps the bar's fill for the golden
    // one and needs this one to go back.
    mNormalFill = mBar->fillImage;
    AddWidget(mBar);
    if (EventsManager* events = EventsManager::Instance().get()) events->AddMsgSystem(&mMessages);
    mHasContent = false;
}

RealTimeBar::~RealTimeBar()
{
    // Undoes the registration made in the constructor: mMessages is part of this panel, and the
    // events manager must not be left with a pointer to it once the panel is gone.
    if (EventsManager* events = EventsManager::Instance().get()) events->RemoveMsgSystem(&mMessages);
    DeleteChildren(*this);
}

void RealTimeBar::AddedToManager(WidgetManager* manager)
{
    SlideWidget::AddedToManager(manager);
    mBar->Move(48, 7);
}

void RealTimeBar::UpdateSlide()
{
    SlideWidget::UpdateSlide();
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    // A level time of 0 would divide by zero below; such a level leaves the bar, its text and its
    // content flag as they are.
    if (!stat.IsValid() || stat->levelTime == 0) return;
    const float ratio = static_cast<float>(stat->timeLeft) / static_cast<float>(stat->levelTime);
    mProgress = ratio;
    mBar->SetProgress(ratio);
    // While the bar fills at the level's start, its text already says the whole time the level gives.
    ShowTimeLeft(stat->timeRefilling ? stat->levelTime : stat->timeLeft);
    // Events are sent only when the content flag changes, not on every update. Time running out (0
    // or less) hides the bar once, and time coming back shows it and posts "first_slide_timebar"
    // again.
    if (mHasContent && !(ratio > 0.0f)) {
        mHasContent = false;
        SendEvent("hide_event");
    } else if (!mHasContent && ratio > 0.0f) {
        mHasContent = true;
        SendEvent("show_event");
        PostGlobalEvent("first_slide_timebar", "");
    }
}

void RealTimeBar::ShowTimeLeft(int32_t ms)
{
    // A bar alone does not say how long is left: the minutes and seconds stand on it, changed once a second.
    const int32_t seconds = std::max(0, ms) / 1000;
    if (seconds == mShownSeconds) return;
    mShownSeconds = seconds;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    mBar->SetText(std::u16string(text, text + std::strlen(text)));
}

void RealTimeBar::Draw(Graphics* g)
{
    if (mBackground) g->DrawImageF(mBackground, mSubPixelX, mSubPixelY);
    if (mBarBackground) g->DrawImageF(mBarBackground, mSubPixelX + 42, mSubPixelY);
}

int32_t RealTimeBar::GetContentWidth()
{
    return mBackground ? mBackground->GetWidth() : 0;
}

int32_t RealTimeBar::GetContentHeight()
{
    return mBackground ? mBackground->GetHeight() : 0;
}

void RealTimeBar::OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
                        const AvHashDict<std::string, std::string>&)
{
    if (name != "global_event" || param2 != "time") return;
    if (param1 == "bonus_start") mGold = true;
    if (param1 == "bonus_stop") mGold = false;
    // The fill is set for any "time" event, but only "bonus_start" and "bonus_stop" change mGold;
    // others just set the present fill again.
    mBar->fillImage = mGold ? mGoldFill : mNormalFill;
}

}  // namespace Sexy

namespace Sexy {

// ---- TimeBar ------------------------------------------------------------------------------------------

TimeBar::TimeBar()
    : SlideWidget("workers_bar"),
      mDayBackground(GetGlobalImage("IMG_I_TIME_BG", false)),
      mNightBackground(GetGlobalImage("IMG_I_TIME_NIGHT_BG", false)),
      mSelection(GetGlobalImage("IMG_I_WORKERS_SEL", false)),
      mCountHighlight(GetGlobalImage("IMG_I_WORKERS_COUNT_BG", false)),
      mCountBackground(GetGlobalImage("IMG_I_WORKERS_COUNT_BG", false)),
      mFadeOut("workers_fade_out", 1000.0f, 1, 1, 0.0f),
      mFadeIn("workers_fade_in", 1000.0f, 1, 1, 0.0f),
      mDelayedFadeIn("workers_fade_in_later", 1000.0f, 1, 1, 1000.0f)
{
    SetHitMask(BitMatrix::Get("IMG_I_TIME_BG", 0, false));
    mBlinkTweener.addListener(this);
    // Each fade is registered while the alpha stands at the end it starts from: 255 for the fade
    // out, 0 for the two fades in. Keep the assignments and registrations in this order.
    mBlinkAlpha = 255.0f;
    mFadeOut.AddTweenedValue(&mBlinkAlpha, 0.0f);
    mBlinkAlpha = 0.0f;
    mFadeIn.AddTweenedValue(&mBlinkAlpha, 255.0f);
    mDelayedFadeIn.AddTweenedValue(&mBlinkAlpha, 255.0f);
    mCountText = new NText("idUnitsCountText", GetHudStyle("FreeUnitsCountText"));
    mCountText->SetText(std::u16string());
    AddWidget(mCountText);
    mHasContent = true;
}

TimeBar::~TimeBar()
{
    mBlinkTweener.removeAllTweens();
    DeleteChildren(*this);
}

const std::u16string& TimeBar::GetCountText() const
{
    return mCountText->text;
}

bool TimeBar::CountTextVisible() const
{
    return mCountText->mVisible;
}

void TimeBar::SetBoard(const yasper::ptr<LevelBoard>& board)
{
    mBoard = board;
    // Once set, the flag is not cleared by a later board, and it is saved with the panel.
    if (board.IsValid() && board->night.disabled) mNightPictureOff = true;
}

bool TimeBar::IsNight() const
{
    return mBoard.IsValid() && !mBoard->night.disabled && mBoard->night.nightLevel > mBoard->night.dayValue;
}

void TimeBar::MouseMove(int32_t x, int32_t y)
{
    // The dial reacts only while its count is visible; MouseDown applies the same test, so the
    // highlight and the click agree.
    mDialHovered = CountTextVisible() && IsPointVisible(x, y);
    if (!mDialHovered) {
        mCountHovered = false;
        return;
    }
    const float dx = static_cast<float>(x) - 44.0f;
    const float dy = static_cast<float>(y) - 70.0f;
    // The count is a circle around (44, 70), the point Draw centres its picture on, with a radius
    // of 17.5 (17.5 squared is 306.25). The point (54, 80) gives 200 and is inside; (57, 83) gives
    // 338 and is not.
    mCountHovered = dx * dx + dy * dy < 306.25f;
}

void TimeBar::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    if (clickCount == 2 || clickCount == -2) return;
    if (CountTextVisible() && IsPointVisible(x, y) && mBoard.IsValid()) {
        mBoard->MoveCameraToHQ();
        return;
    }
    SlideWidget::MouseDown(x, y, button, clickCount);
}

void TimeBar::MouseLeave()
{
    mDialHovered = false;
    mCountHovered = false;
}

void TimeBar::StartTween(const tween::TweenerParam& param)
{
    // All three fades write mBlinkAlpha, so the running one is removed before the next is added;
    // two at once would fight over the value.
    mBlinkTweener.removeAllTweens();
    mBlinkTweener.addTween(param);
}

// Needs a valid mBoard, which Update checks before the call. While the units script is not yet
// initialised, the text and the critical state stay as they were.
void TimeBar::Poll()
{
    const yasper::ptr<UnitsMgr> units = mBoard->GetUnitsMgr();
    const yasper::ptr<NVmItem> script = units.IsValid() ? units->GetVmItem() : yasper::ptr<NVmItem>();
    if (!script.IsValid() || !script->IsInitialized()) return;
    const int32_t location = mBoard->GetCurrentLocation();
    tinypy::tp_obj text = tinypy::tp_None;
    script->Call("Get_total_units_text", "i>t", location, &text);
    if (tinypy::tp_machine* tp = script->GetTP()) mCountText->SetText(CreateStrFromTP(tp, text));
    bool critical = false;
    script->Call("Is_units_count_critical", "i>b", location, &critical);
    // The blinking starts on the change to critical only. Without this return each poll would
    // begin the first fade anew.
    if (critical == mCritical) return;
    mCritical = critical;
    if (critical) {
        mBlinkCount = 3;
        mBlinkAlpha = 0.0f;
        StartTween(mFadeIn);
    } else {
        // The alpha may stop halfway, which does not show: Draw uses it only while the count is
        // critical, and a hovered count is drawn at 255.
        mBlinkTweener.removeAllTweens();
    }
}

void TimeBar::Update()
{
    SlideWidget::Update();
    mBlinkTweener.step(kTickMs);
    mPollCounter += kTickMs;
    // With a tick of 20 ms the script is asked on every 25th update. The counter restarts at 0
    // even if the count is hidden or there is no board, so the next try comes a full interval
    // later.
    if (mPollCounter < 500) return;
    mPollCounter = 0;
    if (CountTextVisible() && mBoard.IsValid()) Poll();
}

void TimeBar::OnTweenComplete(tween::TweenerParam& param)
{
    SlideWidget::OnTweenComplete(param);
    if (param.IsSameTween(mFadeOut)) {
        mBlinkAlpha = 0.0f;
        if (mBlinkCount > 0) {
            StartTween(mFadeIn);
        } else {
            mBlinkCount = 3;
            StartTween(mDelayedFadeIn);
        }
    } else if (param.IsSameTween(mFadeIn) || param.IsSameTween(mDelayedFadeIn)) {
        // The count falls at the end of each fade in, so 3 gives three blinks: in (2), out, in
        // (1), out, in (0), out. The fade out that finds 0 sets 3 again and starts the delayed
        // fade in, which puts a pause between the groups. Poll ends the cycle by removing the
        // tweens.
        if (mBlinkCount > 0) --mBlinkCount;
        mBlinkAlpha = 255.0f;
        StartTween(mFadeOut);
    }
}

void TimeBar::Draw(Graphics* g)
{
    const float x = mSubPixelX;
    const float y = mSubPixelY;
    if (mDayBackground) {
        g->DrawImageF(mDayBackground, x, y);
        // The night picture is kept off the very first level: episode 1, level 1 fails this test,
        // while episode 1, level 2 and episode 2, level 1 pass it.
        const bool laterLevel = mBoard.IsValid() && (mBoard->episode > 1 || mBoard->level > 1);
        if (IsNight() && laterLevel && !mNightPictureOff && mNightBackground)
            g->DrawImageF(mNightBackground, x + 6, y + 6);
        // The dial's own highlight gives way when the count is hovered and can be lit instead, so
        // only one of the two shows under the mouse.
        if (mDialHovered && (!mCountHovered || !mCountHighlight || !CountTextVisible()) && mSelection)
            g->DrawImageF(mSelection, x + 43 - mSelection->GetWidth() / 2.0f, y + 43 - mSelection->GetHeight() / 2.0f);
    }
    if (!CountTextVisible()) return;
    g->SetColor(Color(255, 255, 255, 255));
    if (mCountBackground)
        g->DrawImageF(mCountBackground, x + 44 - mCountBackground->GetWidth() / 2.0f,
                      y + 70 - mCountBackground->GetHeight() / 2.0f);
    if ((mCritical || mCountHovered) && mCountHighlight) {
        const int32_t alpha = mCountHovered ? 255 : static_cast<int32_t>(mBlinkAlpha + 0.5f);
        DrawHighlight(g, mCountHighlight, x + 44 - mCountHighlight->GetWidth() / 2.0f,
                      y + 70 - mCountHighlight->GetHeight() / 2.0f, 0, alpha);
    }
}

int32_t TimeBar::GetContentWidth()
{
    return mDayBackground ? mDayBackground->GetWidth() : 0;
}

int32_t TimeBar::GetContentHeight()
{
    return mDayBackground ? mDayBackground->GetHeight() : 0;
}

void TimeBar::Serialize(SerializeContainer* container)
{
    // The board is bound again when the level starts.
    SlideWidget::Serialize(container);
    container->SerializeInt(&mPollCounter);
    container->SerializeBool(&mCritical);
    container->SerializeBool(&mNightPictureOff);
    container->SerializeBool(&mHasContent);
    // The visibility is kept by the text widget, not by a field here, so it travels through a
    // local that is handed back to the widget on reading.
    bool countVisible = CountTextVisible();
    container->SerializeBool(&countVisible);
    if (!container->IsReading()) return;
    mCountText->SetVisible(countVisible);
    // The count is not saved: ask for it at the first update, so a loaded dial never shows an empty count.
    mPollCounter = 500;
}

}  // namespace Sexy
