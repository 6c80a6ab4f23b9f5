#pragma once
// Three sliding panels of the in-level interface:
// - NewsBar: the letters button with the number of unread letters; it slides in the first time that
//   number changes ("first_slide_letter") and blinks its button on every change;
// - ChestBar: the chest button;
// - InventorySlide: the player's quest items in up to four display slots with their counts. It slides in
//   with the first item and out when the last is gone; when the items grow past two it opens a larger
//   "full" view for five seconds and folds back (the scripts can open and close it too).
// Both buttons report to the listener given (the interface).

#include "core/AvString.h"
#include "core/TRect.h"
#include "game/draw/EffectsLayer.h"
#include "game/hud/SlideWidget.h"
#include "platform/yasper.h"

#include <string>

namespace Sexy {

class ButtonListener;
class Inventory;
class NButton;
class NText;
class SexyImage;

// A button on the news-bar picture: what the letters and the chest panels share.
class ButtonBar : public SlideWidget {
public:
    ButtonBar(const std::string& name, const char* buttonId, const char* buttonStyle, ButtonListener* listener);
    ~ButtonBar() override;

    // The picture's cel 0 at the panel's sub-pixel offset; the button draws itself.
    void Draw(Graphics* g) override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;

    NButton* GetButton() const { return mButton; }

protected:
    SexyImage* mBackground = nullptr;
    NButton* mButton = nullptr;
};

class NewsBar : public ButtonBar {
public:
    NewsBar(const std::string& name, ButtonListener* listener);

    void UpdateSlide() override;

    NText* GetNumberText() const { return mNumber; }
    NText* GetLabelText() const { return mLabel; }
    int32_t GetLastCount() const { return mLastCount; }

private:
    // "Letters" while some are unread, else that none is new.
    void ShowLabel(int32_t count);

    NText* mNumber = nullptr;
    NText* mLabel = nullptr;
    int32_t mLastCount = 0;
};

class ChestBar : public ButtonBar {
public:
    ChestBar(const std::string& name, ButtonListener* listener);

    // Back to hidden with content, as constructed.
    void Reset() override;
};

class InventorySlide : public SlideWidget {
public:
    static constexpr int32_t kSlots = 4;
    // The named look of the panel's title.
    static constexpr const char* kTitleStyle = "InventoryTitleText";
    static constexpr int32_t kAutoHideMs = 5000;

    // Listens to the player's inventory (when there is one) until destroyed.
    explicit InventorySlide(const std::string& name);
    ~InventorySlide() override;

    void ShowFull();
    void HideFull();
    bool IsFullShown() const;
    // Every display slot from the inventory: present items packed from slot 0, counts of 2 or more shown.
    void Rebuild();
    // Image, mask, size and place for the number of items held.
    void UpdateLayout(bool afterLoad);
    // Where a slot's particle effect starts, in panel coordinates.
    TPoint<float> SlotPosition(int32_t slot) const;

    void Update() override;
    void Draw(Graphics* g) override;
    void InitSlide(int32_t x, int32_t y, int32_t direction, int32_t duration, const std::string& easeEquation,
                   const std::string& easeType) override;
    void GetRestPosition(int32_t x, int32_t y, int32_t& outX, int32_t& outY) override;
    void UpdateSlide() override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    void Serialize(SerializeContainer* container) override;
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override;
    void OnTweenComplete(tween::TweenerParam& param) override;
    void OnExit(AvString state, AvString next) override;

    int32_t GetMode() const { return mMode; }
    SexyImage* GetPanelImage() const { return mPanelImage; }
    SexyImage* GetSlotImage(int32_t slot) const { return mSlotImages[slot]; }
    int32_t GetSlotCel(int32_t slot) const { return mSlotCels[slot]; }
    int32_t GetSlotCount(int32_t slot) const { return mSlotCounts[slot]; }
    NText* GetCountText(int32_t slot) const { return mCountTexts[slot]; }
    NText* GetTitleText() const { return mTitle; }
    bool IsFirstShown() const { return mFirstShown; }
    EffectsLayer& GetEffectsLayer() { return mEffects; }

private:
    // The first item: the panel gets content and slides in (announcing "first_slide_inventory" when told).
    void ShowFirstItem(bool announce);
    void AddSlotEffect(const char* effect, const AvString& slotText);
    // The one-item view's slot in panel coordinates: at its place in a picture that holds it, else beside
    // the picture.
    TRect<int32_t> OneSlotRect() const;
    // The first count text at the lower right of its slot for this many items held.
    void MoveFirstCount(int32_t held);
    void ExpandTween();
    void CollapseTween();
    void StartTween(float target, int32_t duration, int32_t equation, int32_t type);
    void SelectImage(SexyImage* image, const yasper::ptr<BitMatrix>& mask);
    // Entries with a name and a count above 0.
    int32_t HeldCount() const;

    SexyImage* mImage1 = nullptr;
    SexyImage* mImage2 = nullptr;
    SexyImage* mImage4 = nullptr;
    SexyImage* mSlotBackground = nullptr;
    SexyImage* mArrow = nullptr;
    SexyImage* mPanelImage = nullptr;
    yasper::ptr<BitMatrix> mMask1;
    yasper::ptr<BitMatrix> mMask2;
    yasper::ptr<BitMatrix> mMask4;
    NText* mTitle = nullptr;
    NText* mCountTexts[kSlots] = {};
    EffectsLayer mEffects;
    SexyImage* mSlotImages[kSlots] = {};
    int32_t mSlotCels[kSlots] = {};
    int32_t mSlotCounts[kSlots] = {};
    int32_t mMode = 0;
    int32_t mPreviousMode = 0;
    int32_t mCompactX = 0;
    int32_t mCompactY = 0;
    int32_t mFullX = 0;
    int32_t mFullY = 0;
    float mFullDelta = 0.0f;
    bool mFirstShown = false;
    bool mShownAfterEnabling = false;
    yasper::ptr<Inventory> mInventory;
};

}  // namespace Sexy
