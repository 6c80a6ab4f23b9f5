/*
 * Runs the letters bar, the chest bar and the quest item panel, and draws their pictures. The
 * letters bar polls the player's statistics in its slide update, while the item panel waits for
 * messages from the inventory, global events and its own timer. A change of items goes to
 * UpdateLayout, which counts the entries held, picks picture, hit mask and place, and has Rebuild
 * copy the stock into the slot arrays that Draw reads. The item panel adds "full" states to the
 * sliding ones: OnExit starts the movement for a change of state, and the tween's end sends the
 * event that completes it. InitSlide has to run before the item panel is laid out or moved,
 * because the compact and full places come from it.
 */
#include "game/hud/InventoryPanels.h"

#include "core/EaseNames.h"
#include "engine/EngineLog.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/NumberText.h"
#include "framework/widgets/SexyImage.h"
#include "game/hud/HudStyles.h"
#include "game/hud/PanelTools.h"
#include "game/profile/Inventory.h"
#include "game/profile/UserStat.h"
#include "script/services/BitMatrix.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"
#include "ui/NButton.h"
#include "ui/NText.h"

#include <algorithm>

namespace Sexy {

namespace {

constexpr int32_t kExpandMs = 500;
// Longest side of an item's picture when two or more are held; larger pictures are scaled down to
// it. It also stands in for the slot's size when the slot background is absent.
constexpr int32_t kCelBox = 46;
// Between the letters bar's count and its right end.
constexpr int32_t kNumberMargin = 12;
// Where the one-item view's slot stands in a panel picture large enough to hold it, and the gap between a
// smaller picture and the slot beside it.
constexpr int32_t kOneSlotX = 48;
constexpr int32_t kOneSlotY = 37;
constexpr int32_t kBesideGap = 2;

// A decimal text; anything else counts as 0.
int32_t DecimalOf(const std::string& text)
{
    int32_t value = 0;
    if (!ParseDecimal(text, value)) value = 0;
    return value;
}

bool IsOneOf(const AvString& state, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (state == name) return true;
    return false;
}

}  // namespace

// ---- ButtonBar ----------------------------------------------------------------------------------------

ButtonBar::ButtonBar(const std::string& name, const char* buttonId, const char* buttonStyle, ButtonListener* listener)
    : SlideWidget(name), mBackground(GetGlobalImage("IMG_I_NEWS_BAR", false))
{
    mButton = new NButton(buttonId, GetHudStyle(buttonStyle), listener);
    AddWidget(mButton);
}

ButtonBar::~ButtonBar()
{
    // The letters bar adds its two texts as children and has no destructor of its own, so its
    // texts depend on this call as the button does.
    DeleteChildren(*this);
}

void ButtonBar::Draw(Graphics* g)
{
    if (mBackground)
        g->DrawImageCel(mBackground, static_cast<int32_t>(mSubPixelX), static_cast<int32_t>(mSubPixelY), 0, 0);
}

int32_t ButtonBar::GetContentWidth()
{
    return CelWidthOf(mBackground);
}

int32_t ButtonBar::GetContentHeight()
{
    return CelHeightOf(mBackground);
}

// ---- NewsBar ------------------------------------------------------------------------------------------

NewsBar::NewsBar(const std::string& name, ButtonListener* listener)
    : ButtonBar(name, "idLetter", "MessageButton", listener)
{
    mNumber = new NText("idNumber", GetHudStyle("MessageText"));
    // Right of the bar's envelope, where the bar's picture says ("count_x"), the bar says what it holds:
    // "Letters", with the count of unread ones at its right end, or that none is new, so that a bar whose
    // letters are all read is not an empty bar. Each line is centred in the bar.
    mLabel = new NText("idLettersLabel", GetHudStyle("MessageLabelText"));
    mLabel->Move(GetGlobalImageNumber("IMG_I_NEWS_BAR", "count_x", 38), 0);
    // A bar 200 wide with a number 40 wide puts the number at 200 - 40 - 12 = 148. The lower bound
    // of 0 keeps it inside the bar when the picture is too narrow.
    mNumber->Move(std::max(0, GetContentWidth() - mNumber->mWidth - kNumberMargin), 0);
    AddWidget(mLabel);
    AddWidget(mNumber);
    // Matches the initial mLastCount of 0: while nothing is unread UpdateSlide returns early and
    // would never set the label.
    ShowLabel(0);
    mHasContent = false;
}

void NewsBar::ShowLabel(int32_t count)
{
    // Changing the id alone is not enough: LanguageReloaded follows so that the widget takes up
    // the words of the new id.
    mLabel->textId = count == 0 ? "UI_LETTERS_NONE_NEW" : "UI_LETTERS";
    mLabel->LanguageReloaded();
}

// Compares the unread count with the last one seen, which starts at 0. A level begun with 3 unread
// letters therefore counts as a change on the first call and brings the bar in; one begun with
// none leaves it hidden.
void NewsBar::UpdateSlide()
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    const int32_t count = stat.IsValid() ? stat->unreadLetters : 0;
    // A fall counts as a change too: going from 3 to 2 blinks the button and renews the number.
    if (count == mLastCount) return;
    mButton->StartBlink(0);
    // Here mReshowOnLoad also serves as the mark that the bar has already come in. While it is
    // set, later changes blink the button and renew the texts but post no event and start no
    // slide.
    if (!mReshowOnLoad) {
        mReshowOnLoad = true;
        mHasContent = true;
        PostGlobalEvent("first_slide_letter");
        SendEvent("show_event");
    }
    mLastCount = count;
    // At zero the number is blank, since the label already says that nothing is new.
    mNumber->SetText(count == 0 ? std::u16string() : NumberText(count));
    ShowLabel(count);
}

// ---- ChestBar -----------------------------------------------------------------------------------------

ChestBar::ChestBar(const std::string& name, ButtonListener* listener)
    : ButtonBar(name, "idChest", "ChestButton", listener)
{
    mHasContent = true;
}

void ChestBar::Reset()
{
    SlideWidget::Reset();
    // Set after the base class's reset, so that the bar has content whatever that reset did to the
    // flag.
    mHasContent = true;
}

// ---- InventorySlide -----------------------------------------------------------------------------------

InventorySlide::InventorySlide(const std::string& name)
    : SlideWidget(name),
      mImage1(GetGlobalImage("IMG_I_INVENTORY", false)),
      mImage2(GetGlobalImage("IMG_I_INVENTORY_2", false)),
      mImage4(GetGlobalImage("IMG_I_INVENTORY_4", false)),
      mSlotBackground(GetGlobalImage("IMG_I_INVENTORY_BG_BLUE", false)),
      mArrow(GetGlobalImage("IMG_I_INVENTORY_4_ARROW", false)),
      mMask1(BitMatrix::Get("IMG_I_INVENTORY", 0, false)),
      mMask2(BitMatrix::Get("IMG_I_INVENTORY_2", 0, false)),
      mMask4(BitMatrix::Get("IMG_I_INVENTORY_4", 0, false))
{
    // Rows read: state left, event, state entered. They extend the base panel's states, so a full
    // opening runs shown, showing_full, shown_full, hiding_full, shown. The two "complete" events
    // come from OnTweenComplete, the others from requests to show or hide.
    static const char* const kFullTransitions[][3] = {
        {"showing", "show_full_event", "showing_full"},
        {"shown", "show_full_event", "showing_full"},
        {"shown_full", "hide_full_event", "hiding_full"},
        {"showing_full", "hide_full_event", "hiding_full"},
        {"shown_full", "hide_event", "hiding"},
        {"showing_full", "hide_event", "hiding"},
        {"showing_full", "showing_full_complete_event", "shown_full"},
        {"hiding_full", "hiding_full_complete_event", "shown"},
        {"showing_full", "hide_force_event", "hiding_force"},
        {"shown_full", "hide_force_event", "hiding_force"},
        {"hiding_full", "hide_force_event", "hiding_force"},
    };
    // AddTransition takes the event first, then the state left, hence the index order 1, 0, 2.
    for (const auto& transition : kFullTransitions)
        mStateMachine.AddTransition(transition[1], transition[0], transition[2]);
    mPanelImage = mImage1;
    mTitle = new NText("idInventoryTitle", GetHudStyle(kTitleStyle));
    AddWidget(mTitle);
    for (int32_t i = 0; i < kSlots; ++i) {
        mCountTexts[i] = new NText("idInventoryCount" + std::to_string(i + 1), GetHudStyle("InventoryCountText1"));
        // Two columns 60 apart and two rows 64 apart, the same steps as in Draw and SlotPosition:
        // index 3 lands at 110,136. Change the three together. The first text is moved again by
        // MoveFirstCount.
        mCountTexts[i]->Move(50 + 60 * (i % 2), 72 + 64 * (i / 2));
        AddWidget(mCountTexts[i]);
    }
    mHasContent = false;
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    if (stat.IsValid() && stat->inventory.IsValid()) {
        // The pointer is kept so that the destructor unregisters from the same stock this panel
        // registered with, even if the player's statistics hold another one by then.
        mInventory = stat->inventory;
        mInventory->messages.AddListener(this);
    }
}

InventorySlide::~InventorySlide()
{
    // The stock outlives the interface: it must not call a panel that is gone.
    if (mInventory.IsValid()) mInventory->messages.RemoveListener(this);
    DeleteChildren(*this);
}

// A view opened this way has no time limit: any pending fold is cancelled, and only UpdateLayout
// starts that timer.
void InventorySlide::ShowFull()
{
    mSignals.RemoveSignal("autohide_full");
    SendEvent("show_full_event");
}

void InventorySlide::HideFull()
{
    // Cancelled so that a timer left from this opening cannot fold a view opened later.
    mSignals.RemoveSignal("autohide_full");
    SendEvent("hide_full_event");
}

// Both movements count as full, so the arrow that Draw adds to the folded panel stays away until
// the folding has ended.
bool InventorySlide::IsFullShown() const
{
    return IsOneOf(mStateMachine.GetCurrentState(), {"shown_full", "showing_full", "hiding_full"});
}

// Counts entries, not units: one entry with a count of 5 adds 1. This number selects the one-item,
// two-item or large view.
int32_t InventorySlide::HeldCount() const
{
    if (!mInventory.IsValid()) return 0;
    int32_t held = 0;
    for (const yasper::ptr<InventoryItem>& item : mInventory->items)
        if (item.IsValid() && !item->name.empty() && item->count > 0) ++held;
    return held;
}

void InventorySlide::Rebuild()
{
    // All slots are emptied first, so an item that has left the stock leaves no picture or count
    // behind, also when there is no inventory at all.
    for (int32_t i = 0; i < kSlots; ++i) {
        mSlotImages[i] = nullptr;
        mSlotCels[i] = 0;
        mSlotCounts[i] = 0;
        mCountTexts[i]->SetText(std::u16string());
    }
    if (!mInventory.IsValid()) return;
    int32_t slot = 0;
    for (const yasper::ptr<InventoryItem>& item : mInventory->items) {
        // A null entry takes no slot: a stock of A, null, B fills slots 0 and 1.
        if (!item.IsValid()) continue;
        // Items past the last display slot have nowhere to go.
        if (slot >= kSlots) break;
        mSlotImages[slot] = item->image.empty() ? nullptr : GetGlobalImage(item->image.c_str(), false);
        mSlotCels[slot] = item->frame;
        mSlotCounts[slot] = item->count;
        if (mSlotImages[slot] && item->count >= 2) mCountTexts[slot]->SetText(NumberText(item->count));
        ++slot;
    }
}

// Picture and hit mask change together, so that the pointer meets the shape that is drawn.
void InventorySlide::SelectImage(SexyImage* image, const yasper::ptr<BitMatrix>& mask)
{
    mPanelImage = image;
    SetHitMask(mask);
}

// Chooses the view for the items held now. With afterLoad false it reacts to a change and may open
// the full view; with true it only settles the panel in its compact place, as after loading or at
// the end of a slide.
void InventorySlide::UpdateLayout(bool afterLoad)
{
    const int32_t held = HeldCount();
    // Set before anything else because the content size and SlotPosition depend on it, even when
    // the function returns early below.
    mMode = held;
    const AvString state = mStateMachine.GetCurrentState();
    if (!afterLoad) {
        // Going from 3 items to 2 in "shown_full" ends here: counts and slots are renewed, but
        // picture, mask and size stay. OnExit calls this function again with true on the way to
        // "shown", and the small picture comes then.
        if (mPreviousMode > 2 && held <= 2 &&
            IsOneOf(state, {"shown_full", "showing_full", "hiding_full", "hiding", "hiding_force"})) {
            // The full view stays as it is until the panel next rests in "shown".
            mPreviousMode = held;
            MoveFirstCount(held);
            Rebuild();
            return;
        }
        // Only growth opens the view: 2 to 3 and 3 to 4 do, 4 to 3 does not. If it is already
        // open, a further item restarts the five seconds.
        if (held > 2 && mPreviousMode < held) {
            SendEvent("show_full_event");
            mSignals.RestartSignal("autohide_full", kAutoHideMs);
        }
    }
    // With more than two items in a live change the shown place is left alone, since OnExit may
    // have set it to the full view's place.
    if (afterLoad || held <= 2) {
        mShownX = mCompactX;
        mShownY = mCompactY;
    }
    if (held <= 1)
        SelectImage(mImage1, mMask1);
    else if (held == 2)
        SelectImage(mImage2, mMask2);
    else
        SelectImage(mImage4, mMask4);
    MoveFirstCount(held);
    Rebuild();
    int32_t x = mX;
    int32_t y = mY;
    // The position passed in is not used: the resting place follows from the state, and the
    // sub-pixel offset is cleared on the way.
    GetRestPosition(mX, mY, x, y);
    // The height depends on the count but not always on the picture chosen: two items use the
    // second picture with the first one's height.
    Resize(x, y, mWidth, CelHeightOf(held <= 2 ? mImage1 : mImage4));
    // Stored last, since the tests above need the number held at the previous layout.
    mPreviousMode = held;
}

// Gives the middle of a slot. With two or more items the first middle is 18 + 25 = 43 across and
// 37 + 25 = 62 down, so slot 3 is at 103,126 plus the sub-pixel offset. With one item the slot
// number is ignored, and with none the result is 0,0.
TPoint<float> InventorySlide::SlotPosition(int32_t slot) const
{
    if (mMode <= 0) return TPoint<float>(0.0f, 0.0f);
    if (mMode == 1) {
        const TRect<int32_t> one = OneSlotRect();
        return TPoint<float>(mSubPixelX + float(one.x + one.width / 2), mSubPixelY + float(one.y + one.height / 2));
    }
    return TPoint<float>(static_cast<float>((slot % 2) * 60 + 18 + 25) + mSubPixelX,
                         static_cast<float>((slot / 2) * 64 + 37 + 25) + mSubPixelY);
}

void InventorySlide::AddSlotEffect(const char* effect, const AvString& slotText)
{
    // Text that is missing or not a number becomes slot 0. With several items "2" means column 0
    // of the second row, at 43,126.
    const TPoint<float> at = SlotPosition(DecimalOf(slotText.c_str()));
    mEffects.AddPyroEffect(effect, at.x, at.y, nullptr);
}

void InventorySlide::ShowFirstItem(bool announce)
{
    const AvString state = mStateMachine.GetCurrentState();
    // Does nothing once the panel has come in. OnMsg clears mReshowOnLoad when the last item goes,
    // which lets the next first item slide the panel in again.
    if (mReshowOnLoad || state == "shown" || state == "showing") return;
    mReshowOnLoad = true;
    mFirstShown = true;
    mHasContent = true;
    if (announce) PostGlobalEvent("first_slide_inventory");
    SendEvent("show_event");
}

// An added item can be reported by a global event or by a plain message. If both come for one
// item, the second finds mReshowOnLoad set and mPreviousMode equal to the number held, so neither
// the slide nor the full view is started twice.
void InventorySlide::OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
                           const AvHashDict<std::string, std::string>& params)
{
    auto param = [&params](const char* key) {
        const auto found = params.find(key);
        return found == params.end() ? std::string() : std::string(found->second);
    };
    if (name == "global_event") {
        if (param1 == "inventory_add_qitem") {
            const std::string slotText = param("slot");
            // The display keeps four slots; an item announced past them has no place here.
            if (!slotText.empty() && DecimalOf(slotText) >= kSlots)
                EngineLog("InventorySlide: slot %s is past the display slots, ignored", slotText.c_str());
            ShowFirstItem(true);
            // The layout comes before the effect, because SlotPosition needs the new mMode to find
            // the slot.
            UpdateLayout(false);
            AddSlotEffect("inventory", param("param2"));
        } else if (param1 == "tasks_refresh") {
            ShowFirstItem(false);
            Rebuild();
        } else if (param1 == "inventory_change") {
            AddSlotEffect("inventory_change", param("param2"));
            Rebuild();
        }
    } else if (name == "inventory_add_qitem") {
        ShowFirstItem(true);
        UpdateLayout(false);
    } else if (name == "inventory_remove_qitem") {
        // Only an empty stock sends the panel away; after any other removal the layout alone is
        // renewed.
        if (mInventory.IsValid() && !mInventory->HasAnyItem()) {
            mReshowOnLoad = false;
            mFirstShown = false;
            mHasContent = false;
            SendEvent("hide_event");
        }
        UpdateLayout(false);
    } else if (name == "signal_msg" && param1 == "autohide_full") {
        HideFull();
    }
    (void)param2;
}

void InventorySlide::Update()
{
    SlideWidget::Update();
    mEffects.UpdateEffects(kTickMs);
}

void InventorySlide::Draw(Graphics* g)
{
    if (!mPanelImage) return;
    const float fx = mSubPixelX;
    const float fy = mSubPixelY;
    auto at = [](float v) { return static_cast<int32_t>(v); };
    g->DrawImage(mPanelImage, at(fx), at(fy));
    if (mMode == 1) {
        // A single item is drawn at its own size around the slot's middle; the scaling below
        // applies to the views with more items.
        const TRect<int32_t> one = OneSlotRect();
        const int32_t middleX = one.x + one.width / 2;
        const int32_t middleY = one.y + one.height / 2;
        for (int32_t i = 0; i < kSlots; ++i) {
            SexyImage* image = mSlotImages[i];
            if (!image) continue;
            if (mSlotBackground) g->DrawImage(mSlotBackground, at(fx + float(one.x)), at(fy + float(one.y)));
            g->DrawImageCel(image, at(fx + float(middleX)) - CelWidthOf(image) / 2,
                            at(fy + float(middleY)) - CelHeightOf(image) / 2, mSlotCels[i], 0);
        }
    } else if (mMode >= 2) {
        // Places are given out by k, which grows only when a picture is drawn, so a slot without
        // one leaves no gap.
        int32_t k = 0;
        for (int32_t i = 0; i < kSlots; ++i) {
            SexyImage* image = mSlotImages[i];
            if (!image) continue;
            const float left = fx + static_cast<float>((k % 2) * 60 + 18);
            const float top = fy + static_cast<float>((k / 2) * 64 + 37);
            if (mSlotBackground) g->DrawImage(mSlotBackground, at(left), at(top));
            const int32_t width = CelWidthOf(image);
            const int32_t height = CelHeightOf(image);
            float scale = 1.0f;
            // Keeps the proportions and never enlarges: a 92x46 picture gets the smaller of 0.5
            // and 1 and is drawn 46x23, centred 25 pixels right of and below the slot's corner.
            if ((width > kCelBox || height > kCelBox) && width > 0 && height > 0)
                scale = std::min(static_cast<float>(kCelBox) / static_cast<float>(width),
                                 static_cast<float>(kCelBox) / static_cast<float>(height));
            const int32_t drawnWidth = static_cast<int32_t>(static_cast<float>(width) * scale);
            const int32_t drawnHeight = static_cast<int32_t>(static_cast<float>(height) * scale);
            const TRect<int32_t> dest(at(left + 25.0f) - drawnWidth / 2, at(top + 25.0f) - drawnHeight / 2, drawnWidth,
                                      drawnHeight);
            g->DrawImageCel(image, dest, mSlotCels[i], 0);
            ++k;
        }
    }
    if (mMode > 2 && !IsFullShown() && mArrow) g->DrawImageCel(mArrow, 73, 84, 0, 0);
    mEffects.Draw(g);
}

void InventorySlide::InitSlide(int32_t x, int32_t y, int32_t direction, int32_t duration,
                               const std::string& easeEquation, const std::string& easeType)
{
    SlideWidget::InitSlide(x, y, direction, duration, easeEquation, easeType);
    mCompactX = x;
    mCompactY = y;
    mFullX = x;
    // Both views share their bottom edge, so the large one grows upward. With y 600 and heights of
    // 100 and 180 it stands at 520, and both end at 700.
    mFullY = y + CelHeightOf(mImage1) - CelHeightOf(mImage4);
}

// Returns where the panel belongs in its present state, whatever position is passed in. A folding
// panel already belongs at the compact place, and any state not named here belongs at the hidden
// one. Clearing the sub-pixel offset makes the panel stand on whole pixels.
void InventorySlide::GetRestPosition(int32_t, int32_t, int32_t& outX, int32_t& outY)
{
    mSubPixelX = 0.0f;
    mSubPixelY = 0.0f;
    const AvString state = mStateMachine.GetCurrentState();
    if (IsOneOf(state, {"shown", "showing", "shown_full", "showing_full"})) {
        outX = mShownX;
        outY = GetShownY();
    } else if (state == "hiding_full") {
        outX = mCompactX;
        outY = mCompactY;
    } else {
        outX = mHiddenX;
        outY = GetHiddenY();
    }
}

void InventorySlide::UpdateSlide()
{
    // Brings a panel that had already come in back once after counting is enabled. The mark is
    // saved with the panel, so a game saved afterwards does not repeat this when loaded.
    if (countingEnabled && !mShownAfterEnabling && mReshowOnLoad) {
        mShownAfterEnabling = true;
        SendEvent("show_event");
    }
}

// Measured on the one-item picture, whichever is shown now. For a 50x50 slot a 120x100 picture is
// large enough (98x87 is needed) and the slot sits at 48,37. A 60x40 picture is not: the slot goes
// to 62,-5, so y can be negative.
TRect<int32_t> InventorySlide::OneSlotRect() const
{
    const int32_t width = mSlotBackground ? CelWidthOf(mSlotBackground) : kCelBox;
    const int32_t height = mSlotBackground ? CelHeightOf(mSlotBackground) : kCelBox;
    const int32_t pictureWidth = CelWidthOf(mImage1);
    const int32_t pictureHeight = CelHeightOf(mImage1);
    if (pictureWidth >= kOneSlotX + width && pictureHeight >= kOneSlotY + height)
        return TRect<int32_t>(kOneSlotX, kOneSlotY, width, height);
    // A picture too small for the slot (the sample's chest) has it beside its right edge, on its height:
    // drawn at its place in the picture, the slot hung below the panel over the foreman's portrait, which
    // then took its tip.
    return TRect<int32_t>(pictureWidth + kBesideGap, (pictureHeight - height) / 2, width, height);
}

void InventorySlide::MoveFirstCount(int32_t held)
{
    if (held > 1) {
        mCountTexts[0]->Move(50, 72);
        return;
    }
    // The count stands at the slot's lower right, as in a picture that holds the slot.
    const TRect<int32_t> one = OneSlotRect();
    // 80,72 is the count's place when the slot is at 48,37, and the text moves with the slot: for
    // a slot at 62,-5 it goes to 94,30.
    mCountTexts[0]->Move(one.x + 80 - kOneSlotX, one.y + 72 - kOneSlotY);
}

int32_t InventorySlide::GetContentWidth()
{
    // The one-item view may draw its slot beside the panel's picture: the panel is as wide as what it draws,
    // so that sliding out by its width (as build mode clears the left side) takes the item with it, not
    // half of it.
    const TRect<int32_t> one = OneSlotRect();
    // A 60 wide picture with a 50 wide slot at 62 gives 112. Mode 0 is included, so a panel that
    // has just lost its last item keeps this width while it slides out.
    return std::max(CelWidthOf(mPanelImage), mMode <= 1 && mSlotBackground ? one.x + one.width : 0);
}

int32_t InventorySlide::GetContentHeight()
{
    const TRect<int32_t> one = OneSlotRect();
    return std::max(CelHeightOf(mPanelImage), mMode <= 1 && mSlotBackground ? one.y + one.height : 0);
}

// Moves the panel along its slide axis from where it stands now to the target. The previous
// parameter object is freed here, so OnExit's call to StopSlide has to stay ahead of it.
void InventorySlide::StartTween(float target, int32_t duration, int32_t equation, int32_t type)
{
    mSlideCoordinate = AxisPosition();
    delete mCurrentTween;
    mCurrentTween = new tween::TweenerParam("inventory_full", static_cast<float>(duration),
                                            static_cast<int16_t>(equation), static_cast<int16_t>(type), 0.0f);
    // The tween writes through this address as it runs, so the value has to be a member and not a
    // local.
    mCurrentTween->AddTweenedValue(&mSlideCoordinate, target);
    mTweener.addTween(*mCurrentTween);
}

// Finds the target from the hidden place and the large picture's size, so that the whole picture
// comes into view. Sliding left from a hidden x of 1024 with a picture 200 wide ends at 824;
// sliding up works the same way with the height.
void InventorySlide::ExpandTween()
{
    if (!mHasContent) return;
    const int32_t w1 = CelWidthOf(mImage1);
    const int32_t h1 = CelHeightOf(mImage1);
    const int32_t w4 = CelWidthOf(mImage4);
    const int32_t h4 = CelHeightOf(mImage4);
    float target = AxisPosition();
    switch (mDirection) {
    case SLIDE_LEFT:
        target = static_cast<float>(mHiddenX - w4);
        mFullDelta = static_cast<float>(w1 - w4);
        break;
    case SLIDE_RIGHT:
        target = static_cast<float>(mHiddenX + w4);
        mFullDelta = static_cast<float>(w4 - w1);
        break;
    case SLIDE_UP:
        target = static_cast<float>(mHiddenY - h4);
        mFullDelta = static_cast<float>(h1 - h4);
        break;
    case SLIDE_DOWN:
        target = static_cast<float>(mHiddenY + h4);
        mFullDelta = static_cast<float>(h4 - h1);
        break;
    default: break;
    }
    // Also read by CollapseTween, so folding takes as long as opening did.
    mDuration = kExpandMs;
    StartTween(target, kExpandMs, mEaseEquation, mEaseType);
}

// Returns along the slide axis to the compact place, with a fixed sine-out curve rather than the
// panel's own easing.
void InventorySlide::CollapseTween()
{
    const bool horizontal = mDirection == SLIDE_LEFT || mDirection == SLIDE_RIGHT;
    StartTween(static_cast<float>(horizontal ? mCompactX : mCompactY), mDuration, ParseEaseEquation("sine"),
               ParseEaseType("out"));
}

void InventorySlide::OnExit(AvString state, AvString next)
{
    // Whatever tween runs belongs to the state being left.
    StopSlide();
    const bool fromFull = state == "shown_full" || state == "showing_full";
    // A panel still sliding in expands from where it stands, so its slide cannot be left unfinished.
    if ((state == "shown" || state == "showing") && next == "showing_full") {
        // The shown place is changed before the movement starts, so that GetRestPosition already
        // answers with the full view's place.
        mShownX = mFullX;
        mShownY = mFullY;
        ExpandTween();
    } else if (fromFull && next == "hiding_full") {
        CollapseTween();
    } else if ((fromFull || state == "hiding_full") && (next == "hiding" || next == "hiding_force")) {
        SlideOut(0);
    } else if (state == "hiding_full" && next == "shown") {
        // Restored before the layout below, so "hiding_full" and "shown" give the same resting
        // place and the panel does not jump.
        mShownX = mCompactX;
        mShownY = mCompactY;
    }
    // The panel is at rest or about to be, so a change of picture put off during the full view is
    // made here without being seen half way.
    if ((state == "hiding" && next == "hidden") || (state == "hiding_force" && next == "hidden_force") ||
        next == "shown")
        UpdateLayout(true);
}

void InventorySlide::OnTweenComplete(tween::TweenerParam& param)
{
    // Compared before the base class handles the end, as it may let go of the current tween.
    const bool ours = mCurrentTween && *mCurrentTween == param;
    SlideWidget::OnTweenComplete(param);
    if (!ours) return;
    const AvString state = mStateMachine.GetCurrentState();
    // Only the two full movements are completed here; the end of an ordinary slide in or out is
    // left to the base class.
    if (state == "showing_full")
        mStateMachine.HandleEvent("showing_full_complete_event", true);
    else if (state == "hiding_full")
        mStateMachine.HandleEvent("hiding_full_complete_event", true);
}

// Reading and writing share this one sequence, so the order and types of the fields are the saved
// format: moving or adding one changes how existing saves are read.
void InventorySlide::Serialize(SerializeContainer* container)
{
    SlideWidget::Serialize(container);
    mTitle->SerializeWrapper(container);
    for (NText* text : mCountTexts) text->SerializeWrapper(container);
    container->SerializeBool(&mShownAfterEnabling);
    container->SerializeBool(&mFirstShown);
    container->SerializeInt(&mMode);
    container->SerializeInt(&mPreviousMode);
    container->SerializeInt(&mCompactX);
    container->SerializeInt(&mCompactY);
    container->SerializeInt(&mFullX);
    container->SerializeInt(&mFullY);
    container->SerializeFloat(&mFullDelta);
    // Slot pictures, cels and counts are not saved; they are taken again from the inventory.
    if (container->IsReading()) Rebuild();
    // Passing true keeps a load from opening the full view or starting its timer. It also replaces
    // the mMode just read with the number of items held now.
    UpdateLayout(true);
}

}  // namespace Sexy
