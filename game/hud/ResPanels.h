#pragma once
// The interface's resource counters: sliding panels that watch one amount of the player's stock every
// tick and slide in by themselves the first time it moves from the figure they last showed, so a resource
// the level never uses never appears; once in, they stay.
// - ResCounterSlide: what the single-resource counters share;
// - ResSlide: a main resource, with a second picture while any of its raw materials is held;
// - ResSubSlide: a raw material (it waits until its amount has once been above 0);
// - ResFoodSubSlide: the two food raw materials, fish and flour, in one panel;
// - GoldBar: the gold counter, showing the player's gold quota beside it and flashing on every change.
// A level script binds each panel to its resource ("BindResName", "BindSubResName") and may switch its
// counting off ("EnableResUpdates"). Without a player stock a panel does nothing.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "game/hud/SlideWidget.h"

#include <string>

namespace Sexy {

class SexyFont;
class SexyImage;

// The raw materials whose presence switches a main resource's panel to its second picture ("food":
// "_fish", "_flour"; "boards": "_wood"; "bricks": "_granite"; "coins": "_ore"); empty for any other name.
const AvArray<AvString>& GetRawMaterialsOf(const AvString& resource);

// The amount of a resource in the player's stock; 0 without one.
int32_t GetStockAmount(const AvString& name);
bool HasPlayerStock();

// What a counter of one resource has in common: its picture (the content size), its number text and
// font, the amount last shown, the bound resource and the first appearance.
class ResCounterSlide : public SlideWidget {
public:
    ResCounterSlide(const std::string& name, const char* fontName);

    // Binds the resource; with a player stock, the panel has content (and reappears after a load) exactly
    // while the resource is held.
    virtual void BindResName(const AvString& name);
    virtual void SetText(const std::u16string& text) { mText = text; }
    virtual void OnFirstShow() {}

    // Back to "hidden", bound to the same resource.
    void Reset() override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;

    const std::u16string& GetText() const { return mText; }
    const AvString& GetResName() const { return mResName; }

protected:
    // The step every counter takes the first time its amount moves: it reappears after a load, has
    // content, announces itself and slides in.
    void FirstShow();
    // An amount other than the one last shown becomes the text (the first change shows the panel first).
    void ShowAmount(int32_t amount);

    SexyImage* mCurrentImage = nullptr;
    std::u16string mText = u"9999";
    SexyFont* mFont = nullptr;
    int32_t mLastAmount = 0;
    AvString mResName;
};

class ResSlide : public ResCounterSlide {
public:
    explicit ResSlide(const std::string& name);

    void SetImages(const std::string& normal, const std::string& withRaw);
    // A panel restored from a save keeps its flags.
    void BindResName(const AvString& name) override;

    void UpdateSlide() override;
    // Back to "hidden"; the next amount read is the new level's, not a payment.
    void Reset() override;
    void Draw(Graphics* g) override;
    void Serialize(SerializeContainer* container) override;

    int32_t GetLastAmount() const { return mLastAmount; }
    bool IsRestored() const { return mRestored; }
    // Whether the panel shows its second picture (a raw material of its resource is held).
    bool ShowsRawImage() const { return mShowsRaw; }
    // Whether part of the amount is set aside for a building being placed (drawn in another colour).
    bool ShowsReserved() const { return mReserved; }
    // Whether the amount went down a moment ago (drawn in red for kSpentTicks ticks, until it next rises):
    // a price paid shows on its counters even when a yield brings the amount back up soon after.
    bool ShowsSpent() const { return mSpentTicks > 0; }

    static constexpr int32_t kSpentTicks = 200;

protected:
    SexyImage* mNormalImage = nullptr;
    SexyImage* mRawImage = nullptr;
    bool mRestored = false;
    bool mShowsRaw = false;
    bool mReserved = false;
    int32_t mSpentTicks = 0;
    bool mAmountWatched = false;
};

class ResSubSlide : public ResCounterSlide {
public:
    // The global name of the font of the raw materials' counts.
    static constexpr const char* kCountFont = "FONT_14";

    explicit ResSubSlide(const std::string& name);

    void SetImage(const std::string& name);

    void UpdateSlide() override;
    void Draw(Graphics* g) override;
    void Serialize(SerializeContainer* container) override;

    bool HasSeenPositive() const { return mSeenPositive; }

private:
    bool mSeenPositive = false;
};

class ResFoodSubSlide : public SlideWidget {
public:
    // Which picture the panel shows.
    enum Picture { kNoPicture, kFish, kSack, kSackAndFish };

    ResFoodSubSlide();

    void BindResNames(const AvString& fishName, const AvString& flourName);
    virtual void SetFishText(const std::u16string& text) { mFishText = text; }
    virtual void SetFlourText(const std::u16string& text) { mFlourText = text; }
    virtual void OnFirstShow() {}

    void UpdateSlide() override;
    void Reset() override;
    void Draw(Graphics* g) override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    void Serialize(SerializeContainer* container) override;

    Picture GetPicture() const { return mPicture; }
    const std::u16string& GetFishText() const { return mFishText; }
    const std::u16string& GetFlourText() const { return mFlourText; }
    bool HasSeenFish() const { return mFishSeen; }
    bool HasSeenFlour() const { return mFlourSeen; }
    // Where the numbers stand: one material's at its single x; both: flour at its x, fish at its x.
    int32_t GetSingleX() const { return mSingleX; }

private:
    void ChoosePicture();

    SexyImage* mCurrentImage = nullptr;
    SexyImage* mFishImage = nullptr;
    SexyImage* mSackImage = nullptr;
    SexyImage* mSackFishImage = nullptr;
    Picture mPicture = kNoPicture;
    std::u16string mFishText = u"9999";
    std::u16string mFlourText = u"9999";
    SexyFont* mFont = nullptr;
    int32_t mLastFish = 0;
    int32_t mLastFlour = 0;
    int32_t mSingleX = 20;
    int32_t mFlourX = -30;
    int32_t mFishX = 55;
    bool mFlourSeen = false;
    bool mFishSeen = false;
    AvString mFishName = "_fish";
    AvString mFlourName = "_flour";
};

class GoldBar : public ResSlide {
public:
    GoldBar();
    ~GoldBar() override;

    // The text, with "/" and the player's gold quota until the level's gold ship is complete; every
    // change restarts the 1000 ms flash from full strength.
    void SetText(const std::u16string& text) override;
    // Announces the gold bar's first appearance ("first_slide_gold").
    void OnFirstShow() override;
    void Update() override;
    void Reset() override;
    void Draw(Graphics* g) override;
    void OnTweenComplete(tween::TweenerParam& param) override;

    const std::u16string& GetShownText() const { return mShownText; }
    float GetFlashAlpha() const { return mFlashAlpha; }

private:
    SexyImage* mFlashImage = nullptr;
    float mFlashAlpha = 0.0f;
    tween::Tweener mFlashTweener;
    std::u16string mShownText;
    tween::TweenerParam mFlashTemplate;
};

}  // namespace Sexy
