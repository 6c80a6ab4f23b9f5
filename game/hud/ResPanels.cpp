/*
 * Turns amounts in the player's stock into the sliding resource counters of the interface. On each
 * update a panel reads its amount from UserStat and compares it with the figure it last showed; on
 * a difference it writes a new text, which Draw then paints over the panel's picture. The first
 * difference also raises "show_event", with mReshowOnLoad recording that the panel has already
 * appeared. A single-resource panel needs its resource bound before it counts, and each panel
 * stays idle while there is no stock or counting is off. Loading invalidates the last figures of
 * panels that had appeared, so their texts are rebuilt at once.
 */
#include "game/hud/ResPanels.h"

#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "game/hud/PanelTools.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/services/BitMatrix.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"

#include <algorithm>
#include <map>
#include <vector>

namespace Sexy {

namespace {

constexpr uint32_t kWhitePacked = 0xFFFFFFFFu;
constexpr uint32_t kSubTextColour = 0xFFFFDE44u;
constexpr uint32_t kGoldTextColour = 0xFFFFD242u;
// An amount whose price is set aside for a building being placed: not spent yet, and back on a cancel.
constexpr uint32_t kReservedTextColour = 0xFFFF9A3Cu;
// An amount that has just gone down: a price paid.
constexpr uint32_t kSpentTextColour = 0xFFFF7A6Eu;

SexyFont* FontOf(const char* name)
{
    return GetGlobalFont(name);
}

// The text centred in a box of the panel, in a colour.
void DrawCentred(Graphics* g, SexyFont* font, const std::u16string& text, float x, float y, int32_t width,
                 uint32_t colour)
{
    // Without a font the amount is simply left out; the panel's picture is drawn by the caller
    // beforehand.
    if (!font) return;
    g->SetFont(font);
    // The colour stays set on the Graphics after the call, which is why the raw material panels go
    // back to white at the end of their Draw.
    g->SetColor(Color::FromPacked(colour));
    g->WriteString(text, static_cast<int32_t>(x), static_cast<int32_t>(y), width, 0, true, 0, -1, -1);
}

// The top of an amount's line on a panel: centred on the panel's height. (A line at the panel's first row
// put the digits' tops on the frame along the panel's top edge.)
float AmountTop(const SexyImage* image, SexyFont* font)
{
    // A picture 50 high with a font 20 high leaves 30, so the line starts at 15. A font taller
    // than the picture gives a negative room, and the result is held at 1.
    const int32_t room = CelHeightOf(image) - (font ? font->GetHeight() : 0);
    return static_cast<float>(std::max(1, room / 2));
}

}  // namespace

const AvArray<AvString>& GetRawMaterialsOf(const AvString& resource)
{
    using Names = std::vector<AvString>;
    static const std::map<std::string, AvArray<AvString>> table = {
        {"food", AvArray<AvString>(Names{"_fish", "_flour"})},
        {"boards", AvArray<AvString>(Names{"_wood"})},
        {"bricks", AvArray<AvString>(Names{"_granite"})},
        {"coins", AvArray<AvString>(Names{"_ore"})},
    };
    // Both the table and this empty list live until the program ends, so the returned reference
    // stays valid and callers may loop over it without a check.
    static const AvArray<AvString> none;
    const auto found = table.find(resource);
    return found == table.end() ? none : found->second;
}

bool HasPlayerStock()
{
    return UserStat::Instance().IsValid();
}

int32_t GetStockAmount(const AvString& name)
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    return stat.IsValid() ? stat->GetResValue(name) : 0;
}

bool IsAmountReserved(const AvString& name)
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    // The reserve is a separate container inside the stock and may be absent, so it is tested
    // before it is read.
    return stat.IsValid() && stat->reserved.IsValid() && stat->reserved->GetValue(name) > 0;
}

// ---- ResCounterSlide --------------------------------------------------------------------------------

ResCounterSlide::ResCounterSlide(const std::string& name, const char* fontName)
    : SlideWidget(name), mFont(FontOf(fontName))
{}

void ResCounterSlide::BindResName(const AvString& name)
{
    mResName = name;
    if (!HasPlayerStock()) return;
    // A resource already held at binding counts as having appeared. With 40 in stock, the first
    // ShowAmount writes "40" but skips FirstShow, so neither OnFirstShow nor "show_event" is
    // raised from there.
    const bool held = GetStockAmount(name) > 0;
    mReshowOnLoad = held;
    mHasContent = held;
}

void ResCounterSlide::FirstShow()
{
    // The flag is set before the hook and the event, and it is what keeps ShowAmount from coming
    // here again.
    mReshowOnLoad = true;
    mHasContent = true;
    OnFirstShow();
    SendEvent("show_event");
}

void ResCounterSlide::ShowAmount(int32_t amount)
{
    // The last amount starts at 0, so a stock of 0 returns here and the panel stays out of sight.
    // A first reading of 5 passes, slides the panel in and becomes the text "5".
    if (amount == mLastAmount) return;
    if (!mReshowOnLoad) FirstShow();
    mLastAmount = amount;
    // SetText is virtual: the gold bar hangs its quota and its flash on this call, so it must run
    // only when the figure differs.
    SetText(NumberText(amount));
}

void ResCounterSlide::Reset()
{
    SlideWidget::Reset();
    // The binding is virtual as well, so a derived panel applies its own rule for the flags here.
    BindResName(mResName);
}

int32_t ResCounterSlide::GetContentWidth()
{
    return mCurrentImage ? mCurrentImage->GetWidth() : 0;
}

int32_t ResCounterSlide::GetContentHeight()
{
    return mCurrentImage ? mCurrentImage->GetHeight() : 0;
}

// ---- ResSlide ---------------------------------------------------------------------------------------

ResSlide::ResSlide(const std::string& name) : ResCounterSlide(name, "FONT_DIGIT_20") {}

void ResSlide::SetImages(const std::string& normal, const std::string& withRaw)
{
    mNormalImage = GetGlobalImage(normal, false);
    mRawImage = GetGlobalImage(withRaw, false);
    // The normal picture stands until UpdateSlide has looked at the raw materials; the content
    // size is taken from whichever picture is current.
    mCurrentImage = mNormalImage;
}

void ResSlide::BindResName(const AvString& name)
{
    // The flags came from the save, and working them out again from the stock could hide a panel
    // that had appeared and whose amount has since dropped to 0.
    if (mRestored)
        mResName = name;
    else
        ResCounterSlide::BindResName(name);
}

void ResSlide::UpdateSlide()
{
    SlideWidget::UpdateSlide();
    if (!countingEnabled || mResName.empty() || !HasPlayerStock()) return;
    const int32_t amount = GetStockAmount(mResName);
    // The countdown runs before the comparison, so a payment noticed now keeps its full 200 ticks.
    // With 80 shown and 50 read the mark starts; a later 60 ends it at once, while an unchanged 50
    // lets it run out.
    if (mSpentTicks > 0) --mSpentTicks;
    // The first amount a new level or a loaded game gives is no payment: only a later fall is one.
    if (mAmountWatched && amount < mLastAmount)
        mSpentTicks = kSpentTicks;
    else if (amount > mLastAmount)
        mSpentTicks = 0;
    mAmountWatched = true;
    // This overwrites mLastAmount, so it has to follow the comparison that detects a fall.
    ShowAmount(amount);
    mReserved = IsAmountReserved(mResName);
    bool rawHeld = false;
    // A name without raw materials gives an empty list, so its panel keeps the normal picture and
    // needs no second one.
    for (const AvString& raw : GetRawMaterialsOf(mResName)) rawHeld = rawHeld || GetStockAmount(raw) > 0;
    mShowsRaw = rawHeld;
    if (mNormalImage) mCurrentImage = rawHeld ? mRawImage : mNormalImage;
}

void ResSlide::Reset()
{
    ResCounterSlide::Reset();
    mAmountWatched = false;
    mSpentTicks = 0;
}

void ResSlide::Draw(Graphics* g)
{
    if (!mCurrentImage || !IsPlaced()) return;
    g->DrawImageF(mCurrentImage, mSubPixelX, mSubPixelY);
    // The box starts 30 into the picture and is 30 narrower, so it ends at the right edge: on a
    // picture 120 wide the number is centred at 75. A reserve takes precedence over a recent
    // payment when the colour is chosen.
    DrawCentred(g, mFont, mText, mSubPixelX + 30, mSubPixelY + AmountTop(mCurrentImage, mFont),
                CelWidthOf(mCurrentImage) - 30,
                mReserved         ? kReservedTextColour
                : mSpentTicks > 0 ? kSpentTextColour
                                  : kWhitePacked);
}

void ResSlide::Serialize(SerializeContainer* container)
{
    // The slide block comes first in the saved data and the name second; reading and writing share
    // this order, so changing it breaks existing saves.
    SlideWidget::Serialize(container);
    container->SerializeString(&mResName);
    if (container->IsReading()) {
        // A panel that had appeared keeps its flags and rebuilds its text at once. One that had not still
        // waits for its amount to move from the 0 it has shown since the level began: with a shown amount
        // of -1 the count would take the 0 it reads for a move, and the bricks' and the gold's counters,
        // never seen in the level, came in at the load showing "0".
        mLastAmount = mReshowOnLoad ? -1 : 0;
        mRestored = mReshowOnLoad;
        mAmountWatched = false;
        mSpentTicks = 0;
        UpdateSlide();
    }
}

// ---- ResSubSlide ------------------------------------------------------------------------------------

ResSubSlide::ResSubSlide(const std::string& name) : ResCounterSlide(name, kCountFont) {}

void ResSubSlide::SetImage(const std::string& name)
{
    mCurrentImage = GetGlobalImage(name, false);
}

void ResSubSlide::UpdateSlide()
{
    SlideWidget::UpdateSlide();
    if (!countingEnabled || mResName.empty() || !HasPlayerStock()) return;
    const int32_t amount = GetStockAmount(mResName);
    // Once set, the flag lets a later 0 be shown as "0". Until then it blocks a 0, which matters
    // after a load: the last amount is then -1, and a 0 would otherwise pass for a change.
    if (!mSeenPositive) mSeenPositive = amount > 0;
    if (mSeenPositive) ShowAmount(amount);
}

void ResSubSlide::Draw(Graphics* g)
{
    if (!mCurrentImage || !IsPlaced()) return;
    g->DrawImageF(mCurrentImage, mSubPixelX, mSubPixelY);
    DrawCentred(g, mFont, mText, mSubPixelX + 20, mSubPixelY + 38, CelWidthOf(mCurrentImage) - 20, kSubTextColour);
    g->SetColor(Color::FromPacked(kWhitePacked));
}

void ResSubSlide::Serialize(SerializeContainer* container)
{
    SlideWidget::Serialize(container);
    // No stock figure is expected to match -1, so the next counting update writes the text afresh,
    // even for 0 once the material has been seen.
    mLastAmount = -1;
    container->SerializeBool(&mSeenPositive);
    container->SerializeString(&mResName);
    if (container->IsReading()) UpdateSlide();
}

// ---- ResFoodSubSlide --------------------------------------------------------------------------------

ResFoodSubSlide::ResFoodSubSlide()
    : SlideWidget("res_subfood"),
      mFishImage(GetGlobalImage("IMG_I_RES_SLIDE_FISH", false)),
      mSackImage(GetGlobalImage("IMG_I_RES_SLIDE_SACK", false)),
      mSackFishImage(GetGlobalImage("IMG_I_RES_SLIDE_SACK_FISH", false)),
      mFont(FontOf(ResSubSlide::kCountFont))
{
    BindResNames("_fish", "_flour");
}

void ResFoodSubSlide::BindResNames(const AvString& fishName, const AvString& flourName)
{
    mFishName = fishName;
    mFlourName = flourName;
    const bool held = GetStockAmount(fishName) > 0 || GetStockAmount(flourName) > 0;
    mReshowOnLoad = held;
    mHasContent = held;
}

void ResFoodSubSlide::ChoosePicture()
{
    // With neither material seen no branch applies and the picture stays as it was, which is none
    // on a new panel; Draw then paints nothing.
    if (mFlourSeen && mFishSeen) {
        mPicture = kSackAndFish;
        mCurrentImage = mSackFishImage;
    } else if (mFlourSeen) {
        mPicture = kSack;
        mCurrentImage = mSackImage;
    } else if (mFishSeen) {
        mPicture = kFish;
        mCurrentImage = mFishImage;
    }
}

void ResFoodSubSlide::UpdateSlide()
{
    SlideWidget::UpdateSlide();
    if (!countingEnabled || !HasPlayerStock()) return;
    const int32_t fish = GetStockAmount(mFishName);
    const int32_t flour = GetStockAmount(mFlourName);
    // Each material is marked the first time it is above 0, and running out later does not clear
    // the mark here, so the picture does not fall back when the sack or the fish is used up.
    if (!mFishSeen) {
        mFishSeen = fish > 0;
        ChoosePicture();
    }
    if (!mFlourSeen) {
        mFlourSeen = flour > 0;
        ChoosePicture();
    }
    // Only a seen material can trigger a change. With fish 0 and flour 3 on a new panel, flour
    // alone brings it in; both texts are written, "0" and "3", but Draw prints only the flour.
    if (!((mFishSeen && fish != mLastFish) || (mFlourSeen && flour != mLastFlour))) return;
    if (!mReshowOnLoad) {
        mReshowOnLoad = true;
        mHasContent = true;
        OnFirstShow();
        SendEvent("show_event");
    }
    mLastFish = fish;
    mLastFlour = flour;
    SetFishText(NumberText(fish));
    SetFlourText(NumberText(flour));
}

void ResFoodSubSlide::Reset()
{
    SlideWidget::Reset();
    BindResNames("_fish", "_flour");
}

void ResFoodSubSlide::Draw(Graphics* g)
{
    if (!mCurrentImage || !IsPlaced()) return;
    g->DrawImageF(mCurrentImage, mSubPixelX, mSubPixelY);
    const int32_t cel = CelWidthOf(mCurrentImage);
    const float y = mSubPixelY + 38;
    if (mFishSeen && mFlourSeen) {
        // Each box runs from its offset to the picture's right edge, so the offset moves the
        // centre by half its value. On a picture 120 wide with the default offsets, flour is
        // centred at 45, fish near 87 and a single number at 70.
        DrawCentred(g, mFont, mFlourText, mSubPixelX + mFlourX, y, cel - mFlourX, kSubTextColour);
        DrawCentred(g, mFont, mFishText, mSubPixelX + mFishX, y, cel - mFishX, kSubTextColour);
    } else if (mFishSeen || mFlourSeen) {
        DrawCentred(g, mFont, mFishSeen ? mFishText : mFlourText, mSubPixelX + mSingleX, y, cel - mSingleX,
                    kSubTextColour);
    }
    g->SetColor(Color::FromPacked(kWhitePacked));
}

int32_t ResFoodSubSlide::GetContentWidth()
{
    return mCurrentImage ? mCurrentImage->GetWidth() : 0;
}

int32_t ResFoodSubSlide::GetContentHeight()
{
    return mCurrentImage ? mCurrentImage->GetHeight() : 0;
}

// The field order is the save format, number offsets included. After reading, the picture is
// chosen from the restored marks before the update, because UpdateSlide chooses one only while a
// material is still unseen.
void ResFoodSubSlide::Serialize(SerializeContainer* container)
{
    SlideWidget::Serialize(container);
    if (container->IsReading()) {
        // Figures of -1 make the update below rewrite the texts of a panel whose materials were
        // seen, even where the amount is 0.
        mLastFish = -1;
        mLastFlour = -1;
    }
    container->SerializeInt(&mSingleX);
    container->SerializeInt(&mFlourX);
    container->SerializeInt(&mFishX);
    container->SerializeBool(&mFlourSeen);
    container->SerializeBool(&mFishSeen);
    container->SerializeString(&mFishName);
    container->SerializeString(&mFlourName);
    if (!container->IsReading()) return;
    // The slide block already queued "show_event" for a panel that had appeared.
    ChoosePicture();
    UpdateSlide();
}

// ---- GoldBar ----------------------------------------------------------------------------------------

GoldBar::GoldBar() : ResSlide("gold_bar"), mFlashTemplate("flash", 1000.0f, 1, 1, 0.0f)
{
    mFlashImage = GetGlobalImage("IMG_I_GOLD_FLASH", false);
    mNormalImage = GetGlobalImage("IMG_I_GOLD_BAR", false);
    mCurrentImage = mNormalImage;
    SetHitMask(BitMatrix::Get("IMG_I_GOLD_BAR", 0, false));
    mFlashTweener.addListener(this);
    // The alpha stands at 255 while its run down to 0 is described, then drops to 0 so that
    // nothing flashes before the first text. The template keeps the address of this member.
    mFlashAlpha = 255.0f;
    mFlashTemplate.AddTweenedValue(&mFlashAlpha, 0.0f);
    mFlashAlpha = 0.0f;
}

GoldBar::~GoldBar()
{
    // Running tweens write into mFlashAlpha and report to this object, so they are dropped while
    // both still exist.
    mFlashTweener.removeAllTweens();
}

void GoldBar::SetText(const std::u16string& text)
{
    ResSlide::SetText(text);
    const yasper::ptr<UserLevelInfo>& info = UserLevelInfo::Instance();
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    // Missing level information counts as an unfinished ship. With 12 gold and a quota of 50 the
    // bar reads "12/50", and plain "12" once the ship is complete. The string is put together only
    // here, so a changed quota or a finished ship shows at the next call.
    if (info.IsValid() && info->GetLevelValue("gold_ship_complete") != 0)
        mShownText = text;
    else
        mShownText = text + u"/" + NumberText(stat.IsValid() ? stat->needGold : 0);
    mFlashAlpha = 255.0f;
    // Dropping the earlier flash first leaves a single tween driving the alpha when the amount
    // changes again within the second.
    mFlashTweener.removeAllTweens();
    mFlashTweener.addTween(mFlashTemplate);
}

void GoldBar::OnFirstShow()
{
    PostGlobalEvent("first_slide_gold", "");
}

void GoldBar::Update()
{
    ResSlide::Update();
    // The flash has its own tweener, apart from the slide's movement, and advances only through
    // this step.
    mFlashTweener.step(kTickMs);
}

void GoldBar::Reset()
{
    SlideWidget::Reset();
    // The tweens go before the alpha is cleared; one left running would raise it again at the next
    // step.
    mFlashTweener.removeAllTweens();
    mReshowOnLoad = GetStockAmount("gold") > 0;
    mFlashAlpha = 0.0f;
}

void GoldBar::Draw(Graphics* g)
{
    if (!mCurrentImage || !IsPlaced()) return;
    g->DrawImageF(mCurrentImage, mSubPixelX, mSubPixelY);
    if (mFlashAlpha > 0.0f && mFlashImage) {
        // The flash is tinted through the current colour, with the alpha as its strength.
        // Afterwards the colour is restored and colorizing switched off, so that images drawn
        // later are not faded too.
        const Color remembered = g->GetColor();
        Color flash = Color::FromPacked(kWhitePacked);
        flash.mAlpha = static_cast<int32_t>(mFlashAlpha);
        g->SetColor(flash);
        g->SetColorizeImages(true);
        g->DrawImageCel(mFlashImage, static_cast<int32_t>(mSubPixelX + 155), static_cast<int32_t>(mSubPixelY + 43), 0,
                        0);
        g->SetColor(remembered);
        g->SetColorizeImages(false);
    }
    DrawCentred(g, mFont, mShownText, mSubPixelX + 4, mSubPixelY + AmountTop(mCurrentImage, mFont), 122,
                kGoldTextColour);
}

void GoldBar::OnTweenComplete(tween::TweenerParam& param)
{
    // Only the flash is handled here; the end of a different tween is passed on to the base class.
    // The alpha is set to exactly 0, the value at which Draw leaves the flash out.
    if (param.IsSameTween(mFlashTemplate)) {
        mFlashTweener.removeAllTweens();
        mFlashAlpha = 0.0f;
        return;
    }
    ResSlide::OnTweenComplete(param);
}

}  // namespace Sexy
