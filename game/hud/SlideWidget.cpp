/*
 * Moves a screen panel between a shown and a hidden position. Named events feed a state machine
 * built from one transition table; its callbacks refuse a change, stop the slide of the state
 * being left and start the slide of the state being entered. A slide is a tween of
 * mSlideCoordinate, and its steps copy that value into the widget's position along one axis. When
 * the tween ends, the panel snaps to its rest position and queues the event that closes the state.
 * Derived panels supply the content size, which must be known when InitSlide computes the hidden
 * position.
 */
#include "game/hud/SlideWidget.h"
#include "game/hud/PanelTools.h"

#include "core/EaseNames.h"
#include "framework/widgets/WidgetMotion.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"

#include <cfloat>
#include <cmath>

namespace Sexy {

namespace {

// Runs after the position may have changed and again before drawing, so the mark kept by
// WidgetMotion follows the panel's real position and not its state.
void NoteWhereItStands(SlideWidget& slide)
{
    WidgetMotion::SetAway(&slide, slide.IsAwayFromItsPlace());
}

struct Transition {
    const char* from;
    const char* event;
    const char* to;
};

// A force-hidden panel has no row for show_event; it comes back through show_back_event or
// restore_event. The two rows that lead back to their own state are refused by CanEnterState, but
// TaskSlide::OnCanEnter still uses the request to drop the content flag.
constexpr Transition kTransitions[] = {
    {"hidden", "show_event", "showing"},
    {"hiding", "show_event", "showing"},
    {"showing", "showing_complete_event", "shown"},
    {"shown", "hide_event", "hiding"},
    {"showing", "hide_event", "hiding"},
    {"hiding", "hiding_complete_event", "hidden"},
    {"hiding", "hide_fast_event", "hidden"},
    {"shown", "hide_fast_event", "hidden"},
    {"showing", "hide_fast_event", "hidden"},
    {"showing", "hide_force_event", "hiding_force"},
    {"shown", "hide_force_event", "hiding_force"},
    {"hiding", "hide_force_event", "hiding_force"},
    {"hidden", "hide_force_event", "hidden_force"},
    {"hiding_force", "hide_force_complete_event", "hidden_force"},
    {"hidden_force", "hide_event", "hidden_force"},
    {"hiding_force", "hide_event", "hiding_force"},
    {"hiding_force", "show_back_event", "showing"},
    {"hidden_force", "show_back_event", "showing"},
    {"hidden_force", "restore_event", "hidden"},
};

// Milliseconds. SlideIn stores this value in mDuration, so the next SlideOut(0) takes 500 ms as
// well, whatever duration InitSlide was given.
constexpr int32_t kSlideInMs = 500;
constexpr int16_t kSineEquation = 1;
constexpr int16_t kOutType = 1;

bool IsHorizontal(int32_t direction)
{
    return direction == SLIDE_LEFT || direction == SLIDE_RIGHT;
}

bool IsVertical(int32_t direction)
{
    return direction == SLIDE_UP || direction == SLIDE_DOWN;
}

}  // namespace

// The match is case-sensitive. With SLIDE_UNKNOWN, InitSlide makes the hidden position equal to
// the shown one, so the panel has no slide axis.
int32_t ParseSlideDirection(const std::string& name)
{
    if (name == "left") return SLIDE_LEFT;
    if (name == "right") return SLIDE_RIGHT;
    if (name == "up") return SLIDE_UP;
    if (name == "down") return SLIDE_DOWN;
    return SLIDE_UNKNOWN;
}

SlideWidget::SlideWidget(const std::string& name)
{
    mTweener.addListener(this);
    mName = name;
    mStateMachine.SetReceiver(this);
    // During construction this runs SlideWidget::Reset even where a derived class overrides it, so
    // a derived constructor must set its own fields.
    Reset();
    for (const Transition& transition : kTransitions)
        mStateMachine.AddTransition(transition.event, transition.from, transition.to);
    mDuration = 500;
    mSlideOffset = 100.0f;
    mEaseEquation = ParseEaseEquation("quart");
    mEaseType = ParseEaseType("out");
    mMessages.AddListener(this);
    mSignals.SetMsgSystem(&mMessages);
}

SlideWidget::~SlideWidget()
{
    WidgetMotion::SetAway(this, false);
    mTweener.removeAllTweens();
    delete mCurrentTween;
    mCurrentTween = nullptr;
    mReshowOnLoad = false;
    mHasContent = false;
    mStateMachine.SetReceiver(nullptr);
}

void SlideWidget::Update()
{
    // The tween steps first, so a completion event is queued before the state machine gets its
    // turn below. The position is noted last, after everything in this tick that may move the
    // panel.
    mTweener.step(kTickMs);
    MarkDirty();
    mMessages.Update(kTickMs);
    mSignals.Update(kTickMs);
    mStateMachine.Update(kTickMs);
    UpdateSlide();
    NoteWhereItStands(*this);
}

void SlideWidget::Draw(Graphics*) {}

void SlideWidget::DrawAll(PassFlags& pass, Graphics* g)
{
    NoteWhereItStands(*this);
    // A frame drawn between a new level's start and its script placing the panels would show an unplaced
    // panel's texts in the screen's corner, outside its empty box.
    if (!IsPlaced()) return;
    Widget::DrawAll(pass, g);
}

bool SlideWidget::IsAwayFromItsPlace()
{
    // Only whole pixels are compared; a sub-pixel remainder does not count as being away.
    return mX != GetShownX() || mY != GetShownY();
}

// The direction, hidden position, duration and the widget's current position are kept; InitSlide
// sets them anew.
void SlideWidget::Reset()
{
    StopSlide();
    mShownX = 0;
    mShownY = 0;
    mReshowOnLoad = false;
    mHasContent = false;
    mStateMachine.Init("hidden");
}

bool SlideWidget::IsPointVisible(int32_t x, int32_t y)
{
    if (mHitMask) return mHitMask->IsSet(x, y);
    return true;
}

void SlideWidget::InitSlide(int32_t x, int32_t y, int32_t direction, int32_t duration, const std::string& easeEquation,
                            const std::string& easeType)
{
    mShownX = x;
    mShownY = y;
    const int32_t width = GetContentWidth();
    const int32_t height = GetContentHeight();
    int32_t hiddenX = x;
    int32_t hiddenY = y;
    // The hidden position lies where the slide-in starts. With x = 700, a width of 100 and
    // SLIDE_LEFT, the panel waits at 800 and moves left to 700.
    switch (direction) {
    case SLIDE_LEFT: hiddenX = x + width; break;
    case SLIDE_RIGHT: hiddenX = x - width; break;
    case SLIDE_UP: hiddenY = y + height; break;
    case SLIDE_DOWN: hiddenY = y - height; break;
    default: break;
    }
    mDirection = direction;
    mHiddenX = hiddenX;
    mHiddenY = hiddenY;
    mDuration = duration;
    mEaseEquation = ParseEaseEquation(easeEquation);
    mEaseType = ParseEaseType(easeType);
    Widget::Resize(hiddenX, hiddenY, width, height);
    NoteWhereItStands(*this);
}

void SlideWidget::StopSlide()
{
    mTweener.removeAllTweens();
    delete mCurrentTween;
    mCurrentTween = nullptr;
}

void SlideWidget::UpdateSlide() {}

// Leaves out the sub-pixel remainder, so a slide that replaces a running one starts from a whole
// pixel.
float SlideWidget::AxisPosition() const
{
    if (IsHorizontal(mDirection)) return static_cast<float>(mX);
    if (IsVertical(mDirection)) return static_cast<float>(mY);
    return 0.0f;
}

void SlideWidget::SlideIn(int32_t duration, float offset)
{
    if (!mHasContent) return;
    // Zero and negative offsets are both replaced by the full content size, signed by direction:
    // negative for left and up, positive for right and down.
    if (!(offset > FLT_MIN)) {
        switch (mDirection) {
        case SLIDE_LEFT: offset = -static_cast<float>(GetContentWidth()); break;
        case SLIDE_RIGHT: offset = static_cast<float>(GetContentWidth()); break;
        case SLIDE_UP: offset = -static_cast<float>(GetContentHeight()); break;
        case SLIDE_DOWN: offset = static_cast<float>(GetContentHeight()); break;
        default: break;
        }
    }
    if (duration != 0) mDuration = duration;
    mSlideOffset = offset;
    // The start must be read before the target is computed from it. A panel caught halfway out
    // still gets the full distance: at 750, with 700 as its shown x and a width of 100, the target
    // is 650, and ApplySlidePosition holds it at 700.
    mSlideCoordinate = AxisPosition();

    delete mCurrentTween;
    mCurrentTween = new tween::TweenerParam("slide_param", static_cast<float>(mDuration),
                                            static_cast<int16_t>(mEaseEquation), static_cast<int16_t>(mEaseType), 0.0f);
    mCurrentTween->AddTweenedValue(&mSlideCoordinate, mSlideCoordinate + offset);
    mTweener.addTween(*mCurrentTween);
}

void SlideWidget::SlideOut(int32_t duration)
{
    const float distance = GetHiddenOffset();
    if (duration == 0) duration = mDuration;
    // Example: a show stores 500, the hide uses it and leaves 0 here, and a hide_force_event
    // during "hiding" then slides the remaining way with duration 0.
    mDuration = 0;
    mSlideCoordinate = AxisPosition();

    delete mCurrentTween;
    mCurrentTween = new tween::TweenerParam(static_cast<float>(duration), kSineEquation, kOutType, 0.0f);
    mCurrentTween->AddTweenedValue(&mSlideCoordinate, mSlideCoordinate + distance);
    mTweener.addTween(*mCurrentTween);
}

// Adding the remaining distance to the current coordinate gives exactly the hidden one. The state
// is left alone, and notify stays false because the rest position of a "shown" panel would put it
// back in view.
void SlideWidget::SnapHidden()
{
    mSlideCoordinate = AxisPosition() + GetHiddenOffset();
    ApplySlidePosition(false);
}

void SlideWidget::SetHasContent(bool hasContent)
{
    if (!hasContent) return;
    mHasContent = true;
    // Sent on each call with true, even when the flag was already set; SetHasContentQuietly avoids
    // that.
    if (EventsManager* events = EventsManager::Instance().get()) events->AddEvent("first_slide", mName, "", nullptr);
}

// The incoming coordinates are ignored. The y values go through the virtual getters, so a derived
// panel can shift its vertical places without overriding this.
void SlideWidget::GetRestPosition(int32_t, int32_t, int32_t& outX, int32_t& outY)
{
    const AvString state = mStateMachine.GetCurrentState();
    if (state == "shown" || state == "showing") {
        outX = mShownX;
        outY = GetShownY();
    } else {
        outX = mHiddenX;
        outY = GetHiddenY();
    }
}

// Signed distance from where the panel stands now, not from its shown place, so an interrupted
// slide-in covers only the way back.
float SlideWidget::GetHiddenOffset()
{
    if (IsHorizontal(mDirection)) return static_cast<float>(mHiddenX - mX);
    if (IsVertical(mDirection)) return static_cast<float>(GetHiddenY() - mY);
    return 0.0f;
}

int32_t SlideWidget::GetShownY()
{
    return mShownY;
}

int32_t SlideWidget::GetHiddenY()
{
    return mHiddenY;
}

void SlideWidget::SendEvent(const std::string& eventName)
{
    mStateMachine.HandleEvent(eventName, false);
}

bool SlideWidget::IsTotalHidden() const
{
    const AvString state = mStateMachine.GetCurrentState();
    return state == "hidden" || state == "hidden_force";
}

void SlideWidget::ApplySlidePosition(bool notify)
{
    // Truncation goes toward zero and the remainder keeps the sign: 712.75 gives 712 and 0.75,
    // -30.5 gives -30 and -0.5.
    const float whole = std::trunc(mSlideCoordinate);
    if (IsHorizontal(mDirection)) {
        mX = static_cast<int32_t>(whole);
        mSubPixelX = mSlideCoordinate - whole;
        // Only the shown side is limited, which stops a slide-in whose target lies beyond its
        // place; a slide-out passes this test unchanged.
        if ((mDirection == SLIDE_LEFT && mX < mShownX) || (mDirection == SLIDE_RIGHT && mX > mShownX)) {
            mX = mShownX;
            mSubPixelX = 0.0f;
        }
    } else if (IsVertical(mDirection)) {
        mY = static_cast<int32_t>(whole);
        mSubPixelY = mSlideCoordinate - whole;
        const int32_t shownY = GetShownY();
        if ((mDirection == SLIDE_UP && mY < shownY) || (mDirection == SLIDE_DOWN && mY > shownY)) {
            mY = shownY;
            mSubPixelY = 0.0f;
        }
    }
    if (notify) {
        mSubPixelX = 0.0f;
        mSubPixelY = 0.0f;
        // Prefilled with the current position, so an override of GetRestPosition that leaves an
        // output untouched keeps the panel there.
        int32_t x = mX;
        int32_t y = mY;
        GetRestPosition(mX, mY, x, y);
        Move(x, y);
    }
    NoteWhereItStands(*this);
}

void SlideWidget::OnTweenStep(tween::TweenerParam&)
{
    ApplySlidePosition(false);
}

void SlideWidget::OnTweenComplete(tween::TweenerParam& param)
{
    // Ignores the end of a tween that is no longer the current one, which would otherwise close a
    // state too early.
    if (!mCurrentTween || !(*mCurrentTween == param)) return;
    // Must come before the events: while the state is still "showing" the rest position is the
    // shown one, and while it is "hiding" or "hiding_force" the hidden one.
    ApplySlidePosition(true);
    const AvString state = mStateMachine.GetCurrentState();
    if (state == "showing")
        SendEvent("showing_complete_event");
    else if (state == "hiding")
        SendEvent("hiding_complete_event");
    else if (state == "hiding_force")
        SendEvent("hide_force_complete_event");
}

bool SlideWidget::OnCanEnter(AvString state, AvString event)
{
    return CanEnterState(state, event);
}

void SlideWidget::OnEnter(AvString state, AvString event)
{
    OnStateEntered(state, event);
}

void SlideWidget::OnExit(AvString state, AvString next)
{
    OnStateLeaving(state, next);
}

bool SlideWidget::CanEnterState(const AvString& to, const AvString&)
{
    const AvString current = mStateMachine.GetCurrentState();
    if (!mHasContent && to == "showing") {
        // Without content a force-hidden panel cannot show, so it is sent back to plain "hidden",
        // from where a later show_event works again.
        if (current == "hidden_force") mStateMachine.HandleEvent("restore_event", false);
        return false;
    }
    // Refusing the current state keeps a repeated request from restarting a slide.
    return to != current;
}

void SlideWidget::OnStateLeaving(const AvString&, const AvString&)
{
    // The old tween has to be gone before the next state starts its own, or both would write
    // mSlideCoordinate.
    StopSlide();
}

// The lists of previous states cover the table's rows into these states, apart from the refused
// one. Entering "shown", "hidden" or "hidden_force" starts no movement.
void SlideWidget::OnStateEntered(const AvString& to, const AvString&)
{
    const AvString& previous = mStateMachine.GetPreviousState();
    if (to == "showing") {
        if (previous == "hidden" || previous == "hiding" || previous == "hiding_force" || previous == "hidden_force")
            SlideIn(kSlideInMs, 0.0f);
    } else if (to == "hiding" || to == "hiding_force") {
        if (previous == "shown" || previous == "showing" || previous == "hiding") SlideOut(0);
    }
}

// Reading and writing share this one sequence, so a changed order or a new field changes the saved
// format.
void SlideWidget::Serialize(SerializeContainer* container)
{
    Widget::Serialize(container);
    container->SerializeFloat(&mSlideCoordinate);
    container->SerializeInt(&mDirection);
    container->SerializeInt(&mDuration);
    container->SerializeFloat(&mSlideOffset);
    container->SerializeInt(&mEaseEquation);
    container->SerializeInt(&mEaseType);
    container->SerializeInt(&mShownX);
    container->SerializeInt(&mShownY);
    container->SerializeInt(&mHiddenX);
    container->SerializeInt(&mHiddenY);
    container->SerializeBool(&mReshowOnLoad);
    container->SerializeBool(&mHasContent);
    mStateMachine.SerializeWrapper(container);
    mSignals.SerializeWrapper(container);
    mMessages.SerializeWrapper(container);
    // Queued after the machine has been read, so the event meets the loaded state.
    if (container->IsReading() && mReshowOnLoad) SendEvent("show_event");
}

void SlideWidget::OnMsg(const AvString&, const AvString&, const AvString&, const AvHashDict<std::string, std::string>&)
{
    // A plain panel acts on no message of its queue; the panels that do (the time bar's bonus events, the
    // inventory's item events, the task panel's blink signal) override this.
}

}  // namespace Sexy
