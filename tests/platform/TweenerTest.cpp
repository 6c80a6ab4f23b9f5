/*
 * Checks the easing curves by their values and the tweener by the numbers it writes and the events
 * it sends. A parameter set names the variables to change and their targets; the tweener reads the
 * start values when the set is added, moves them in step and tells its listeners of start, step
 * and completion. Time advances only through the arguments of step, so every expected value can be
 * worked out by hand. Several tests change or destroy the tweener from inside a completion
 * callback, while step is still running.
 */
#include "platform/Tweener.h"
#include "platform/Easing.h"
#include "platform/TweenerListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tween;

namespace {

// Writes each event as a word and the tween's name. The optional callback runs after its event is
// recorded, so the record is complete even if the callback deletes the tweener.
struct TweenRecorder : TweenerListener {
    std::vector<std::string> events;
    std::function<void(TweenerParam&)> onComplete;
    void OnTweenStart(TweenerParam& p) override { events.push_back("start " + p.name); }
    void OnTweenStep(TweenerParam& p) override { events.push_back("step " + p.name); }
    void OnTweenComplete(TweenerParam& p) override
    {
        events.push_back("complete " + p.name);
        if (onComplete) onComplete(p);
    }
};

}  // namespace

TEST(Easing, EveryFormStartsAtTheBeginAndEndsAtTheEnd)
{
    // The loops rely on the transitions from LINEAR to BACK, and the ease types from EASE_IN to
    // EASE_IN_OUT, being consecutive numbers.
    for (short transition = LINEAR; transition <= BACK; ++transition) {
        for (short equation = EASE_IN; equation <= EASE_IN_OUT; ++equation) {
            EXPECT_FLOAT_EQ(Ease(transition, equation, 0.0f, 10.0f, 5.0f, 100.0f), 10.0f) << transition;
            // The arguments after the time are the begin, the change and the duration. The fifth
            // is not an end value: 10 + 5 gives 15.
            EXPECT_NEAR(Ease(transition, equation, 100.0f, 10.0f, 5.0f, 100.0f), 15.0f, 1e-4f) << transition;
            if (equation == EASE_IN_OUT && transition != ELASTIC) {  // symmetric curves pass the middle
                EXPECT_NEAR(Ease(transition, equation, 50.0f, 0.0f, 1.0f, 100.0f), 0.5f, 1e-3f) << transition;
            }
        }
    }
}

TEST(Easing, KnownPoints)
{
    struct Case {
        short transition;
        short equation;
        float p;
        float value;
    };
    // Times run from 0 to 1 here, so each value can be computed directly. QUART out at 0.5 is 1 -
    // 0.5^4 = 0.9375, and CIRC in at 0.6 is 1 - sqrt(1 - 0.36) = 0.2. BACK and ELASTIC leave the
    // range from 0 to 1 on purpose of their shape.
    const Case cases[] = {
        {LINEAR, EASE_IN, 0.25f, 0.25f},
        {QUAD, EASE_IN, 0.5f, 0.25f},
        {QUAD, EASE_OUT, 0.5f, 0.75f},
        {CUBIC, EASE_IN, 0.5f, 0.125f},
        {QUART, EASE_OUT, 0.5f, 0.9375f},
        {QUINT, EASE_IN, 0.5f, 0.03125f},
        {SINE, EASE_OUT, 0.5f, 0.70710678f},
        {EXPO, EASE_IN, 0.5f, 0.03125f},
        {CIRC, EASE_IN, 0.6f, 0.2f},
        {BOUNCE, EASE_OUT, 0.5f, 0.765625f},
        {BACK, EASE_IN, 0.5f, -0.0876975f},
        {ELASTIC, EASE_OUT, 0.15f, 1.0f + 0.35355339f},
        {ELASTIC, EASE_IN, 0.85f, -0.35355339f},
        {QUAD, EASE_IN_OUT, 0.25f, 0.125f},
        {QUAD, EASE_IN_OUT, 0.75f, 0.875f},
        {QUAD, 7, 0.5f, 0.25f},      // unknown ease type: in
        {42, EASE_OUT, 0.3f, 0.3f},  // unknown transition: linear
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ease(c.transition, c.equation, c.p, 0.0f, 1.0f, 1.0f), c.value, 1e-4f)
            << c.transition << "/" << c.equation << " at " << c.p;
    // The result is 3 + 4 = 7 even at time 0, so a zero duration never leads to a division.
    EXPECT_EQ(Ease(QUAD, EASE_IN, 0.0f, 3.0f, 4.0f, 0.0f), 7.0f);  // zero duration: the end
}

TEST(Tweener, StepsWithDelayAndReportsStartStepComplete)
{
    float value = 0.0f;
    // The duration is 100 ms and the last argument is a delay of 50 ms, which passes before the
    // start event.
    TweenerParam param("fade", 100.0f, LINEAR, EASE_IN, 50.0f);
    param.AddTweenedValue(&value, 10.0f);
    value = 2.0f;  // the start value is read again when the tween is added

    Tweener tweener;
    TweenRecorder recorder;
    tweener.addListener(&recorder);
    tweener.addTween(param);
    EXPECT_EQ(tweener.getTweenCount(), 1);

    tweener.step(30);  // still waiting
    EXPECT_EQ(value, 2.0f);
    EXPECT_TRUE(recorder.events.empty());

    // 30 + 45 = 75 ms have passed, less the delay of 50. A quarter of the way from 2 to 10 is 4.
    tweener.step(45);  // 25 ms into the tween
    EXPECT_FLOAT_EQ(value, 4.0f);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start fade", "step fade"}));

    tweener.step(50);
    EXPECT_FLOAT_EQ(value, 8.0f);
    // Far past the end, the value stops exactly at the target. This last call sends both a step
    // and a completion, which brings the events to five.
    tweener.step(1000);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(tweener.getTweenCount(), 0);
    EXPECT_EQ(recorder.events.back(), "complete fade");
    EXPECT_EQ(recorder.events.size(), 5u);

    tweener.step(10);  // nothing left
    EXPECT_EQ(recorder.events.size(), 5u);
}

// Even a step of 0 ms finishes such a tween. The constructor without a name leaves it empty, hence
// the trailing space in the event.
TEST(Tweener, ZeroDurationCompletesOnTheNextStep)
{
    float value = 1.0f;
    TweenerParam param(0.0f, QUART, EASE_OUT, 0.0f);
    param.AddTweenedValue(&value, 5.0f);
    Tweener tweener;
    TweenRecorder recorder;
    tweener.addListener(&recorder);
    tweener.addTween(param);
    tweener.step(0);
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(recorder.events.back(), "complete ");
}

TEST(Tweener, CompletionHandsOverACopyThatComparesEqualToTheTemplate)
{
    float value = 255.0f;
    TweenerParam blink("blink", 100.0f, SINE, EASE_OUT, 0.0f);
    blink.AddTweenedValue(&value, 0.0f);

    Tweener tweener;
    TweenRecorder recorder;
    int restarts = 0;
    recorder.onComplete = [&](TweenerParam& done) {
        EXPECT_TRUE(done == blink);
        EXPECT_NE(&done, &blink);
        // The first two completions restart the tween and the third does not, so the counter ends
        // at 3. Three runs of 100 ms fit into the 400 ms stepped below.
        if (restarts++ < 2) {  // restart from inside the callback, as blinking widgets do
            tweener.removeAllTweens();
            // The value must be reset before the tween is added, because the start value is read
            // at that moment. Otherwise the next run would go from 0 to 0.
            value = 255.0f;
            tweener.addTween(blink);
        }
    };
    tweener.addListener(&recorder);
    tweener.addTween(blink);
    for (int i = 0; i < 40; ++i) tweener.step(10);
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(tweener.getTweenCount(), 0);
}

// The tweener is given the caller's parameter set again and must find its own entry by comparing
// contents. The two sets differ in name and in the variable they move.
TEST(Tweener, RemoveTweenFindsTweensByValue)
{
    float a = 0.0f;
    float b = 0.0f;
    TweenerParam first("first", 100.0f, LINEAR, EASE_IN, 0.0f);
    first.AddTweenedValue(&a, 1.0f);
    TweenerParam second("second", 100.0f, LINEAR, EASE_IN, 0.0f);
    second.AddTweenedValue(&b, 1.0f);
    Tweener tweener;
    tweener.addTween(first);
    tweener.addTween(second);
    tweener.removeTween(first);
    EXPECT_EQ(tweener.getTweenCount(), 1);
    tweener.step(50);
    EXPECT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.5f);
}

TEST(Tweener, ListenersMayRemoveThemselvesOrDestroyTheTweener)
{
    float value = 0.0f;
    TweenerParam param("p", 10.0f, LINEAR, EASE_IN, 0.0f);
    param.AddTweenedValue(&value, 1.0f);

    auto* tweener = new Tweener();
    TweenRecorder first;
    TweenRecorder second;
    // The callback runs inside step, so step must not touch the tweener once the callback has
    // deleted it. The second listener is removed before its turn, which works because the first
    // was added earlier.
    first.onComplete = [&](TweenerParam&) {
        tweener->removeListener(&second);
        delete tweener;
        tweener = nullptr;
    };
    tweener->addListener(&first);
    tweener->addListener(&second);
    tweener->addTween(param);
    // The same set may be added twice. Both tweens are due in the step below, but deleting the
    // tweener ends it after the first completion.
    tweener->addTween(param);
    tweener->step(20);
    EXPECT_EQ(tweener, nullptr);
    EXPECT_EQ(first.events.back(), "complete p");
    EXPECT_EQ(second.events.back(), "step p");  // never told of the completion
}
