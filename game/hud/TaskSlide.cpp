/*
 * Shows one quest task as a sliding window: a picture, an action text, and either the remaining
 * count or a check mark once the count is below 1. Setters fill in the task and keep the names and
 * ids behind its pictures and texts, from which loading and a language change rebuild them. A
 * repeating signal makes the window blink while something remains to be done, using a second
 * tweener beside the slide's own. A click moves the level's camera to the task's targets in turn,
 * or to mNpcUid when nothing remains. The state callbacks drop the content flag when the task is
 * hidden, so it cannot slide in again until it is given content.
 */
#include "game/hud/TaskSlide.h"

#include "engine/EngineLog.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/NumberText.h"
#include "framework/widgets/SexyImage.h"
#include "game/hud/HudStyles.h"
#include "game/hud/MainWidget.h"
#include "game/hud/PanelTools.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NVariant.h"
#include "game/items/TemplatesReader.h"
#include "game/level/LevelBoard.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "ui/NText.h"

namespace Sexy {

namespace {

// Longer than the 2000 ms blink tween, so one blink ends before the next signal is due.
constexpr int32_t kBlinkEveryMs = 5000;

// At 0 and below the text is empty, which matches Draw putting the check mark there instead of the
// digit image.
std::u16string CountText(int32_t count)
{
    return count <= 0 ? std::u16string() : NumberText(count);
}

// The result has at least one part, so parts[0] exists even for an empty text. Empty parts are
// kept: "a:" gives "a" and "".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Draws cel 0 of the image centred at the point.
void DrawCentredCel(Graphics* g, SexyImage* image, int32_t cel, float x, float y)
{
    if (!image) return;
    // Cels are numbered row by row. In an image 300 wide with cels of 100 there are 3 columns, so
    // cel 4 is column 1, row 1.
    const int32_t columns = image->GetCelWidth() > 0 ? image->GetWidth() / image->GetCelWidth() : 1;
    g->DrawImageCel(image, static_cast<int32_t>(x - image->GetCelWidth() / 2.0f),
                    static_cast<int32_t>(y - image->GetCelHeight() / 2.0f), cel % columns, cel / columns);
}

}  // namespace

TaskSlide::TaskSlide(const std::string& name)
    : SlideWidget(name),
      mWindowImage(GetGlobalImage("IMG_I_TASK_WINDOW", false)),
      mBlinkImage(GetGlobalImage("IMG_I_TASK_BACK_UP", false)),
      mDigitImage(GetGlobalImage("IMG_I_TASK_DIGIT", false)),
      mCheckImage(GetGlobalImage("IMG_I_TASK_CHECK", false)),
      mBlinkTemplate("blink", 2000.0f, 1, 1, 0.0f)
{
    // This object listens to both tweeners, so OnTweenComplete has to tell a blink from a slide.
    mBlinkTweener.addListener(this);
    mBlinkAlpha = 255.0f;
    mBlinkTemplate.AddTweenedValue(&mBlinkAlpha, 0.0f);
    // Back to 0 after the template is set up, so a new window shows no blink before its first
    // signal.
    mBlinkAlpha = 0.0f;
    mActionText = new NText("isActionText", GetHudStyle(kActionTextStyle));
    AddWidget(mActionText);
    mCountText = new NText("isActionsCount", GetHudStyle(kCountTextStyle));
    AddWidget(mCountText);
    StartBlinkSignal();
    mHasContent = false;
}

TaskSlide::~TaskSlide()
{
    // The blink tween writes to a member of this object, so it is stopped before the members go.
    // The two texts created in the constructor are children and are deleted with them.
    mBlinkTweener.removeAllTweens();
    DeleteChildren(*this);
}

const std::u16string& TaskSlide::GetActionText() const
{
    return mActionText->text;
}

const std::u16string& TaskSlide::GetCountText() const
{
    return mCountText->text;
}

// OnMsg calls this again after each blink message, which keeps the cycle going.
void TaskSlide::StartBlinkSignal()
{
    mSignals.AddSignal("blink", kBlinkEveryMs);
}

// The spec is "name" or "name:variant": "bread:white" takes the variant "white" of the template
// "bread", and "bread" alone its default variant. Parts after the second are ignored.
void TaskSlide::SetTaskTemplate(const AvString& templateSpec, const AvString& imageSelector)
{
    mImageSelector = imageSelector;
    // The spec is stored again only once its template is found, so a failed lookup is not saved.
    // The parameter is a reference: passing mTemplateSpec itself would empty it here.
    mTemplateSpec.clear();
    if (templateSpec.empty()) {
        mTemplate = yasper::ptr<ItemTemplate>();
        return;
    }
    const std::vector<std::string> parts = Split(templateSpec, ':');
    const std::string& templateName = parts[0];
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    const yasper::ptr<ItemTemplate> found =
        reader.IsValid() ? reader->GetTemplate(templateName) : yasper::ptr<ItemTemplate>();
    if (!found.IsValid()) {
        // Level scripts are data: an unknown template leaves the task without a picture.
        EngineLog("Template '%s' for quest-task was not found", templateName.c_str());
        // The drawer keeps its earlier images, but Draw tests mTemplate first and leaves them out.
        mTemplate = yasper::ptr<ItemTemplate>();
        return;
    }
    mTemplate = found;
    mTemplateSpec = templateSpec;
    const yasper::ptr<NVariant> variant =
        parts.size() > 1 ? found->GetVariantByName(parts[1]) : found->GetDefaultVariant();
    mDrawer.Build(variant.IsValid() ? variant->images.get() : nullptr, nullptr);
    mDrawer.HideImages("");
    // Shown after the hide call so that the selection stays visible; the rectangle is measured
    // last, on the final choice.
    mDrawer.ShowImages(imageSelector);
    mTemplateRect = mDrawer.GetImagesRect(false);
}

void TaskSlide::SetTaskImage(const std::string& name, int32_t cel)
{
    // Loading passes mTaskImageName itself, and assigning a string to itself leaves it intact for
    // the lookup below.
    mTaskImageName = name;
    mTaskImage = name.empty() ? nullptr : GetGlobalImage(name, false);
    mTaskImageCel = cel;
}

void TaskSlide::SetActionText(const AvString& textId)
{
    // The id is kept beside the text because LanguageReloaded and Serialize look the text up again
    // from it.
    mActionTextId = textId;
    mActionText->SetText(textId.empty() ? std::u16string() : GetGlobalString(textId));
}

void TaskSlide::LanguageReloaded()
{
    SlideWidget::LanguageReloaded();
    SetActionText(mActionTextId);
}

void TaskSlide::SetCount(int32_t count, bool withEffect)
{
    // Tests the old count, so it must run before the assignment. Going from 3 to 2 plays the
    // effect; the first setting from 0 to 3 does not.
    if (withEffect && mCount > 0 && mHud)
        mHud->AddOverEffect("task_end", TPoint<float>(static_cast<float>(mX + 68), static_cast<float>(mY + 62)));
    mCount = count;
    mCountText->SetText(CountText(count));
}

// Entries are separated by ";" and are either "uid" or "location:uid", after an optional "uids:".
// For example "uids:2:box;tree" gives location 2 with "box" and location -1 with "tree", where -1
// stands for the task's own location. The two lists grow together and share one index.
void TaskSlide::SetClickUids(const AvString& text)
{
    std::string rest = text;
    if (rest.compare(0, 5, "uids:") == 0) rest.erase(0, 5);
    mClickLocations.clear();
    mClickUids.clear();
    for (const std::string& entry : Split(rest, ';')) {
        int32_t location = -1;
        std::string uid = entry;
        const size_t colon = entry.find(':');
        // A colon at the very start does not count as a separator: ":box" stays whole as the uid,
        // with location -1.
        if (colon != std::string::npos && colon > 0) {
            // A location that is not a number counts as 0.
            ParseDecimal(entry.substr(0, colon), location);
            uid = Split(entry, ':')[1];
        }
        mClickLocations.Add(location);
        mClickUids.Add(uid);
    }
    mClickIndex = 0;
}

void TaskSlide::MouseDown(int32_t, int32_t, int32_t button, int32_t clickCount)
{
    if (button != 0 || clickCount != 1 || !mHud) return;
    const yasper::ptr<LevelBoard> board = mHud->GetBoard();
    if (!board.IsValid()) return;
    const int32_t current = board->GetCurrentLocation();
    if (mCount < 1) {
        if (current == mLocationIndex) board->MoveCameraToUID(mNpcUid, false, false);
        return;
    }
    if (mClickUids.empty()) {
        if (current == mLocationIndex) board->MoveCameraToUID(mTaskUid, false, false);
        return;
    }
    const int32_t total = static_cast<int32_t>(mClickUids.size());
    // Tries each entry at most once, starting after the last one used. With 3 entries and index 2
    // the order is 2, 0, 1; if entry 0 succeeds, the next click starts at 1.
    for (int32_t tried = 0; tried < total; ++tried) {
        // Loading replaces the lists without touching mClickIndex, so the index may lie past the
        // end of a shorter list.
        if (mClickIndex < 0 || mClickIndex >= total) mClickIndex = 0;
        const int32_t at = mClickIndex;
        mClickIndex = (mClickIndex + 1) % total;
        const int32_t location = mClickLocations[static_cast<size_t>(at)];
        const bool here = location == -1 ? mLocationIndex == current : location == current;
        // Targets in another location are skipped, and a failed camera move goes on to the next
        // entry.
        if (here && board->MoveCameraToUID(mClickUids[static_cast<size_t>(at)], true, true)) return;
    }
    mClickIndex = 0;
}

void TaskSlide::Update()
{
    SlideWidget::Update();
    // Stepped after the base update, which runs the message queue, so a blink started there can
    // begin in the same tick.
    mBlinkTweener.step(kTickMs);
}

void TaskSlide::Reset()
{
    SlideWidget::Reset();
    mTaskUid = "-1";
    mTaskImage = nullptr;
    mTaskImageCel = 0;
    mCount = 0;
    mLocationIndex = 0;
    mBlinkAlpha = 0.0f;
    mBlinkTweener.removeAllTweens();
}

void TaskSlide::Draw(Graphics* g)
{
    if (!mWindowImage) return;
    // Coordinates count from the panel's own corner, so only the sub-pixel remainder is added. It
    // is below one pixel, so the window itself lands on 0, while the centred images add it before
    // truncating.
    const float x = mSubPixelX;
    const float y = mSubPixelY;
    const int32_t w = GetContentWidth();
    const int32_t h = GetContentHeight();
    g->DrawImageCel(mWindowImage, static_cast<int32_t>(x), static_cast<int32_t>(y), mWindowCel, 0);
    if (mCount < 1) g->DrawImageCel(mWindowImage, static_cast<int32_t>(x), static_cast<int32_t>(y), mWindowCel + 1, 0);
    if (mBlinkAlpha > 0.0f && mBlinkImage) {
        // The colour is restored and colouring switched off, or the blink's alpha would carry over
        // to what is drawn next.
        const Color remembered = g->GetColor();
        Color blink(255, 255, 255, static_cast<int32_t>(mBlinkAlpha));
        g->SetColor(blink);
        g->SetColorizeImages(true);
        g->DrawImageCel(mBlinkImage, static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0);
        g->SetColor(remembered);
        g->SetColorizeImages(false);
    }
    if (mTaskImage) DrawCentredCel(g, mTaskImage, mTaskImageCel, x + w / 2.0f, y + h / 2.0f);
    if (mTemplate.IsValid()) {
        g->PushState();
        // Leaves a margin of 21 on the left and right, 20 above and 14 below. The pop lifts the
        // clip again before the digit or check mark is drawn.
        g->ClipRect(static_cast<int32_t>(x) + 21, static_cast<int32_t>(y) + 20, w - 42, h - 34);
        mDrawer.DrawAll(g, TPoint<float>(x + w / 2.0f, y + h / 2.0f), nullptr);
        g->PopState();
    }
    if (mCount > 0)
        DrawCentredCel(g, mDigitImage, 0, x + 27, y + 96);
    else
        DrawCentredCel(g, mCheckImage, 0, x + 24, y + 93);
}

// The size is that of one cel, as the window image also holds the finished look in the cel after
// mWindowCel.
int32_t TaskSlide::GetContentWidth()
{
    return CelWidthOf(mWindowImage);
}

int32_t TaskSlide::GetContentHeight()
{
    return CelHeightOf(mWindowImage);
}

void TaskSlide::OnMsg(const AvString& name, const AvString& param1, const AvString&,
                      const AvHashDict<std::string, std::string>&)
{
    if (name != "signal_msg" || param1 != "blink") return;
    if (mCount > 0) {
        mBlinkAlpha = 255.0f;
        // Removes a blink that may still be running, so two tweens never drive mBlinkAlpha at
        // once.
        mBlinkTweener.removeAllTweens();
        mBlinkTweener.addTween(mBlinkTemplate);
    }
    // Repeated even when nothing blinked, so blinking resumes once the count rises above 0.
    StartBlinkSignal();
}

void TaskSlide::OnTweenComplete(tween::TweenerParam& param)
{
    if (param.IsSameTween(mBlinkTemplate)) {
        mBlinkTweener.removeAllTweens();
        mBlinkAlpha = 0.0f;
        return;
    }
    SlideWidget::OnTweenComplete(param);
}

bool TaskSlide::OnCanEnter(AvString state, AvString event)
{
    const AvString current = mStateMachine.GetCurrentState();
    // A task that ends while force-hidden must not return. The table sends hide_event back to the
    // same state and the base refuses that, but the flag is already cleared, so a later
    // show_back_event is refused too and the panel falls back to "hidden".
    if (event == "hide_event" &&
        (current == "hidden_force" || current == "hiding_force" || state == "hidden_force" || state == "hiding_force"))
        mHasContent = false;
    return SlideWidget::OnCanEnter(state, event);
}

void TaskSlide::OnEnter(AvString state, AvString event)
{
    // "hiding_force" and "hidden_force" are left out, so a panel hidden by force keeps its content
    // and can come back with show_back_event.
    if (state == "hiding" || state == "hidden") mHasContent = false;
    SlideWidget::OnEnter(state, event);
}

void TaskSlide::Serialize(SerializeContainer* container)
{
    SlideWidget::Serialize(container);
    container->SerializeInt(&mWindowCel);
    // The template by its name and variant: a load finds it again among the level's templates.
    container->SerializeString(&mTemplateSpec);
    container->SerializeString(&mImageSelector);
    container->SerializeStdString(&mTaskImageName);
    container->SerializeInt(&mTaskImageCel);
    container->SerializeString(&mNpcUid);
    container->SerializeString(&mTaskUid);
    container->SerializeInt(&mLocationIndex);
    container->SerializeString(&mActionTextId);
    container->SerializeInt(&mCount);
    if (container->IsReading()) mClickLocations.clear();
    container->SerializeIntArray(&mClickLocations);
    // Holds the number of uids to write, or receives the stored number when reading.
    int32_t uids = static_cast<int32_t>(mClickUids.size());
    container->SerializeArrayHeader(&uids);
    if (container->IsReading()) {
        // A saved game is outside input: every string record takes at least one byte.
        if (uids < 0 || uids > container->GetBytesLeft())
            ThrowSerializeError("Task window %s: %d click uids cannot follow", mName.c_str(), uids);
        // Sized before the loop, which then fills the strings in place; the same loop serves
        // saving.
        mClickUids.assign(static_cast<size_t>(uids), AvString());
    }
    for (AvString& uid : mClickUids) container->SerializeString(&uid);
    if (!container->IsReading()) return;
    SetActionText(mActionTextId);
    // No effect on loading: the count is being restored, not finished.
    SetCount(mCount, false);
    SetTaskImage(mTaskImageName, mTaskImageCel);
    const AvString spec = mTemplateSpec;  // SetTaskTemplate clears the member first
    const AvString selector = mImageSelector;
    SetTaskTemplate(spec, selector);
}

}  // namespace Sexy
