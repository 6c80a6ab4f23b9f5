#pragma once
// A HUD panel that lives beside a screen edge and slides into view and back out of it. Its visible
// state is a string-keyed state machine ("hidden", "showing", "shown", "hiding", "hiding_force",
// "hidden_force") driven only by named events; entering a state starts or stops the tween of the
// panel's position. Events sent with SendEvent take effect on the panel's next Update (one 10 ms tick),
// as do the completion events the tweens queue.
//
// The panel never slides in while it has no content: "show_event" and "show_back_event" are refused
// then, and a force-hidden panel without content falls back to plain "hidden". "hide_fast_event" only
// stops the running tween, so the panel stays where it stands. A slide-out uses the stored duration and
// then sets it to 0, so a second slide-out without a slide-in between is immediate.

#include "core/TweenerParam.h"
#include "framework/widgets/Widget.h"
#include "platform/Tweener.h"
#include "platform/TweenerListener.h"
#include "platform/yasper.h"
#include "script/services/AvFSM.h"
#include "script/services/BitMatrix.h"
#include "script/services/IFSMReceiver.h"
#include "script/services/IMsgListener.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"

#include <string>

namespace Sexy {

// The direction in which a panel moves when it slides in.
enum SlideDirection { SLIDE_LEFT = 0, SLIDE_RIGHT = 1, SLIDE_UP = 2, SLIDE_DOWN = 3, SLIDE_UNKNOWN = -1 };

// "left", "right", "up", "down"; any other name gives SLIDE_UNKNOWN.
int32_t ParseSlideDirection(const std::string& name);

class SlideWidget : public Widget, public tween::TweenerListener, public IMsgListener, public IFSMReceiver {
public:
    explicit SlideWidget(const std::string& name);
    ~SlideWidget() override;

    SlideWidget(const SlideWidget&) = delete;
    SlideWidget& operator=(const SlideWidget&) = delete;

    // One 10 ms tick: the tween, a redraw, the panel's messages and signals, the state machine, UpdateSlide.
    void Update() override;
    void Draw(Graphics* g) override;
    // Says whether it stands away from its place (WidgetMotion) before each draw too: a saved game or a
    // script may have put it anywhere since its last update.
    void DrawAll(PassFlags& pass, Graphics* g) override;
    // Anywhere but its shown place a panel is sliding, or hidden out of sight.
    virtual bool IsAwayFromItsPlace();
    // Stops the slide, forgets the shown position and both flags, and puts the machine back in "hidden".
    void Reset() override;
    // With a hit mask, whether its bit is set; without, true.
    bool IsPointVisible(int32_t x, int32_t y) override;

    // Shown position (x, y); the hidden position lies the content's width or height beyond it, opposite
    // to the direction. The panel is placed on its hidden position.
    virtual void InitSlide(int32_t x, int32_t y, int32_t direction, int32_t duration, const std::string& easeEquation,
                           const std::string& easeType);
    virtual void StopSlide();
    virtual void UpdateSlide();
    // duration 0 keeps the stored duration; an offset of (about) 0 means the full width or height.
    virtual void SlideIn(int32_t duration, float offset);
    virtual void SlideOut(int32_t duration);
    virtual void SnapHidden();
    // Setting the flag announces the panel's first appearance as the global event "first_slide";
    // clearing it does nothing.
    virtual void SetHasContent(bool hasContent);
    // Sets or clears the content flag without announcing anything.
    void SetHasContentQuietly(bool hasContent) { mHasContent = hasContent; }
    virtual int32_t GetContentWidth() = 0;
    virtual int32_t GetContentHeight() = 0;
    // The position at which the panel rests in its current state (shown while showing or shown).
    virtual void GetRestPosition(int32_t x, int32_t y, int32_t& outX, int32_t& outY);
    virtual float GetHiddenOffset();
    virtual int32_t GetShownY();
    virtual int32_t GetHiddenY();

    // Queues the event; it takes effect at the next Update.
    void SendEvent(const std::string& eventName);
    // "hidden" or "hidden_force".
    bool IsTotalHidden() const;
    AvString GetState() const { return mStateMachine.GetCurrentState(); }

    // The widget part, the slide fields, then the machine, signals and messages. Loading with "reshow on
    // load" set queues "show_event".
    void Serialize(SerializeContainer* container) override;

    // Every message is ignored; panels that listen override this.
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override;

    void OnTweenStep(tween::TweenerParam& param) override;
    void OnTweenComplete(tween::TweenerParam& param) override;

    bool OnCanEnter(AvString state, AvString event) override;
    void OnEnter(AvString state, AvString event) override;
    void OnExit(AvString state, AvString next) override;

    int32_t GetDirection() const { return mDirection; }
    int32_t GetDuration() const { return mDuration; }
    float GetSlideOffset() const { return mSlideOffset; }
    int32_t GetEaseEquation() const { return mEaseEquation; }
    int32_t GetEaseType() const { return mEaseType; }
    int32_t GetShownX() const { return mShownX; }
    int32_t GetHiddenX() const { return mHiddenX; }
    bool HasContent() const { return mHasContent; }
    // A panel gets its size when its level places it; until then it has nowhere to draw (a frame drawn
    // before the level's start would show its picture and text in the screen's corner).
    bool IsPlaced() const { return mWidth > 0 && mHeight > 0; }
    const tween::TweenerParam* GetCurrentTween() const { return mCurrentTween; }
    NMsgSystem& GetMessages() { return mMessages; }
    NSignalsSystem& GetSignals() { return mSignals; }
    AvFSM& GetStateMachine() { return mStateMachine; }

    void SetHitMask(const yasper::ptr<BitMatrix>& mask) { mHitMask = mask; }
    void SetReshowOnLoad(bool reshow) { mReshowOnLoad = reshow; }

    // Whether a counting panel counts (the resource panels; the script's "EnableResUpdates").
    bool countingEnabled = true;
    bool GetReshowOnLoad() const { return mReshowOnLoad; }

protected:
    bool CanEnterState(const AvString& to, const AvString& event);
    void OnStateEntered(const AvString& to, const AvString& event);
    void OnStateLeaving(const AvString& from, const AvString& to);
    // Moves the panel to the slide coordinate, clamped at the shown position; with notify, snaps it to
    // its rest position.
    void ApplySlidePosition(bool notify);
    // The widget's coordinate along the slide axis (0 for an unknown direction).
    float AxisPosition() const;

    tween::Tweener mTweener;
    tween::TweenerParam* mCurrentTween = nullptr;
    float mSlideCoordinate = 0.0f;
    int32_t mDirection = SLIDE_UNKNOWN;
    int32_t mDuration = 500;
    float mSlideOffset = 100.0f;
    int32_t mEaseEquation = 3;
    int32_t mEaseType = 1;
    int32_t mShownX = 0;
    int32_t mShownY = 0;
    int32_t mHiddenX = 0;
    int32_t mHiddenY = 0;
    yasper::ptr<BitMatrix> mHitMask;
    AvFSM mStateMachine;
    NSignalsSystem mSignals;
    NMsgSystem mMessages;
    bool mReshowOnLoad = false;
    bool mHasContent = false;
};

}  // namespace Sexy
