/*
 * Checks how a sliding panel moves between its states and between its two resting spots. A test
 * gives the panel its shown spot with InitSlide, sends it events by name and calls Update, which
 * both applies a waiting event and moves a running slide. An event takes effect on the following
 * Update and the movement begins on the one after that, so a slide of 500 ms needs 51 calls from
 * event to rest. The hidden spot lies one content width or height away from the shown one,
 * depending on the direction. Further tests cover saving and loading, the announcement of first
 * content, drawing before placement and the hit mask.
 */
#include "game/hud/SlideWidget.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/WidgetManager.h"

#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Sexy::SlideWidget;

// A panel of 100 x 40 pixels; its Update is the test's clock (one call = 10 ms).
class Panel : public SlideWidget {
public:
    // The name given here is the one that turns up in the first_slide event.
    Panel() : SlideWidget("panel") {}
    int32_t GetContentWidth() override { return width; }
    int32_t GetContentHeight() override { return height; }
    // InitSlide takes the panel's size and the distance to its hidden spot from these, so a test
    // that wants another size must change them before calling it.
    int32_t width = 100;
    int32_t height = 40;

    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) Update();
    }
    // Returns a std::string so that the checks compare the text of the state and print it when
    // they fail.
    std::string State() const { return GetState().c_str(); }
    // Puts the machine straight into a state and the panel on the spot it rests at there.
    void Force(const std::string& state)
    {
        // The state has to be set first because the resting spot depends on it. No event is sent
        // and no slide runs, so the duration given to InitSlide is still unused afterwards.
        GetStateMachine().Init(state);
        int32_t x = 0;
        int32_t y = 0;
        GetRestPosition(mX, mY, x, y);
        Move(x, y);
    }
};

// Six states and nine events make 54 pairs. The table below lists 17 of them, and the other 37
// must leave the state alone.
const char* const kStates[] = {"hidden", "showing", "shown", "hiding", "hiding_force", "hidden_force"};
const char* const kEvents[] = {
    "show_event",       "showing_complete_event",    "hide_event",      "hiding_complete_event", "hide_fast_event",
    "hide_force_event", "hide_force_complete_event", "show_back_event", "restore_event"};

struct Row {
    const char* from;
    const char* event;
    const char* to;
};

// Every transition of a panel with content; any pair not listed keeps the state.
const Row kRows[] = {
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
    {"hiding_force", "show_back_event", "showing"},
    {"hidden_force", "show_back_event", "showing"},
    {"hidden_force", "restore_event", "hidden"},
};

// Looks the pair up in the table and falls back to the starting state, so "shown" with
// "show_event" gives "shown". A new transition needs a new row, or the test will expect the panel
// to stay put.
std::string Expected(const std::string& from, const std::string& event)
{
    for (const Row& row : kRows)
        if (from == row.from && event == row.event) return row.to;
    return from;
}

TEST(SlideWidgetTest, EveryStateAndEventFollowsTheTransitionTableOnTheNextTick)
{
    for (const char* from : kStates) {
        for (const char* event : kEvents) {
            // A new panel for every pair, so that no slide or waiting event is left over from the
            // pair before.
            Panel panel;
            panel.InitSlide(700, 300, Sexy::SLIDE_LEFT, 200, "quart", "out");
            // Without content a panel refuses to show, and the rows leading to "showing" would
            // fail.
            panel.SetHasContent(true);
            panel.Force(from);
            panel.SendEvent(event);
            EXPECT_EQ(panel.State(), from) << "an event waits for the next tick";
            // Exactly one tick: a second one could already apply an event that the panel queued
            // for itself.
            panel.Update();
            EXPECT_EQ(panel.State(), Expected(from, event)) << from << " + " << event;
            const bool totalHidden = panel.State() == "hidden" || panel.State() == "hidden_force";
            EXPECT_EQ(panel.IsTotalHidden(), totalHidden);
        }
    }
}

TEST(SlideWidgetTest, APanelWithoutContentNeverShowsAndAForceHiddenOneFallsBackToHidden)
{
    Panel panel;
    panel.InitSlide(700, 300, Sexy::SLIDE_LEFT, 200, "quart", "out");
    panel.SendEvent("show_event");
    // 600 ms, longer than a complete slide-in, so a panel that had accepted the event would have
    // left its hidden spot at 700 + 100 = 800.
    panel.Ticks(60);
    EXPECT_EQ(panel.State(), "hidden");
    EXPECT_EQ(panel.mX, 800);

    panel.SendEvent("hide_force_event");
    panel.Update();
    EXPECT_EQ(panel.State(), "hidden_force");
    panel.SendEvent("show_back_event");
    panel.Update();
    EXPECT_EQ(panel.State(), "hidden_force") << "refused; restore_event queued for the next tick";
    panel.Update();
    EXPECT_EQ(panel.State(), "hidden");
    EXPECT_EQ(panel.mX, 800);

    // The flag works one way: SetHasContent can turn it on but not off again, whether or not it
    // was set before.
    panel.SetHasContent(false);
    EXPECT_FALSE(panel.HasContent());
    panel.SetHasContent(true);
    panel.SetHasContent(false);
    EXPECT_TRUE(panel.HasContent()) << "clearing the flag does nothing";
}

TEST(SlideWidgetTest, InitSlidePlacesThePanelOnItsHiddenSideForEachDirection)
{
    // The direction names the movement when the panel comes in, so the hidden spot lies on the
    // opposite side. With a panel of 100 x 40 shown at 700, 300, SLIDE_LEFT starts from x = 800,
    // SLIDE_RIGHT from 600, SLIDE_UP from y = 340 and SLIDE_DOWN from 260. An unknown direction
    // has no offset, and both spots coincide.
    struct Case {
        int32_t direction;
        int32_t hiddenX, hiddenY;
    } cases[] = {{Sexy::SLIDE_LEFT, 800, 300},
                 {Sexy::SLIDE_RIGHT, 600, 300},
                 {Sexy::SLIDE_UP, 700, 340},
                 {Sexy::SLIDE_DOWN, 700, 260},
                 {Sexy::SLIDE_UNKNOWN, 700, 300}};
    for (const Case& c : cases) {
        Panel panel;
        panel.InitSlide(700, 300, c.direction, 200, "cubic", "inout");
        EXPECT_EQ(panel.mX, c.hiddenX) << c.direction;
        EXPECT_EQ(panel.mY, c.hiddenY) << c.direction;
        EXPECT_EQ(panel.mWidth, 100);
        EXPECT_EQ(panel.mHeight, 40);
        EXPECT_EQ(panel.GetEaseEquation(), 7);
        EXPECT_EQ(panel.GetEaseType(), 2);

        // A full show and hide ends on the shown and then the hidden spot, whatever the direction.
        panel.SetHasContent(true);
        panel.SendEvent("show_event");
        // One tick applies the event and 50 ticks of 10 ms make up the 500 ms slide-in.
        panel.Ticks(51);
        EXPECT_EQ(panel.State(), "shown") << c.direction;
        EXPECT_EQ(panel.mX, 700);
        EXPECT_EQ(panel.mY, 300);
        panel.SendEvent("hide_event");
        // Again 51 ticks and not 21: after a slide-in the way out takes over its 500 ms in place
        // of the 200 given to InitSlide.
        panel.Ticks(51);
        EXPECT_EQ(panel.State(), "hidden") << c.direction;
        EXPECT_EQ(panel.mX, c.hiddenX);
        EXPECT_EQ(panel.mY, c.hiddenY);
    }
    EXPECT_EQ(Sexy::ParseSlideDirection("left"), 0);
    EXPECT_EQ(Sexy::ParseSlideDirection("down"), 3);
    // The words are matched with their case, so a capital letter is enough to get -1.
    EXPECT_EQ(Sexy::ParseSlideDirection("Left"), -1);
}

TEST(SlideWidgetTest, APanelWithContentOfNoSizeStillRunsThroughShownAndHidden)
{
    for (const int32_t direction : {Sexy::SLIDE_LEFT, Sexy::SLIDE_RIGHT, Sexy::SLIDE_UP, Sexy::SLIDE_DOWN}) {
        Panel panel;
        // With no size the hidden and shown spots are the same and the slide covers no distance.
        // The completion events must still arrive, or the panel would be stuck in "showing" or
        // "hiding".
        panel.width = 0;
        panel.height = 0;
        panel.InitSlide(700, 300, direction, 200, "quart", "out");
        panel.SetHasContent(true);
        panel.SendEvent("show_event");
        panel.Ticks(51);
        EXPECT_EQ(panel.State(), "shown") << direction;
        EXPECT_EQ(panel.mX, 700);
        EXPECT_EQ(panel.mY, 300);
        panel.SendEvent("hide_event");
        panel.Ticks(51);
        EXPECT_EQ(panel.State(), "hidden") << direction;
    }
}

TEST(SlideWidgetTest, SlideInLastsFiveHundredMsAndTheSecondSlideOutIsImmediate)
{
    Panel panel;
    panel.InitSlide(700, 300, Sexy::SLIDE_LEFT, 200, "quart", "out");
    panel.SetHasContent(true);
    panel.SendEvent("show_event");
    panel.Update();
    ASSERT_EQ(panel.State(), "showing");
    EXPECT_EQ(panel.mX, 800) << "the tween starts on the next tick";

    int previous = panel.mX;
    // 49 of the 50 ticks of the slide. On each one the panel may only move left or stand still,
    // and it may not pass 700.
    for (int tick = 0; tick < 49; ++tick) {
        panel.Update();
        EXPECT_LE(panel.mX, previous);
        EXPECT_GE(panel.mX, 700);
        previous = panel.mX;
    }
    EXPECT_EQ(panel.State(), "showing") << "490 ms of 500";
    panel.Update();
    EXPECT_EQ(panel.State(), "shown");
    EXPECT_EQ(panel.mX, 700);
    // No fraction of a pixel may be left over once the panel rests, or it would sit slightly off
    // its spot.
    EXPECT_EQ(panel.mSubPixelX, 0.0f);
    EXPECT_EQ(panel.GetDuration(), 500) << "the slide-in's duration is kept";

    // The first slide-out takes the stored 500 ms; hiding part-way and forcing it hidden then slides the
    // rest in 0 ms: it completes on the tick after the one that started it.
    panel.SendEvent("hide_event");
    // One tick for the event and ten for movement: 100 ms of the 500, so the panel stands
    // somewhere between its two spots.
    panel.Ticks(11);
    ASSERT_EQ(panel.State(), "hiding");
    EXPECT_GT(panel.mX, 700);
    EXPECT_LT(panel.mX, 800);
    // The stored duration was used up when this slide-out began. The running slide keeps its own
    // 500 ms, while the next slide-out will find 0.
    EXPECT_EQ(panel.GetDuration(), 0);
    panel.SendEvent("hide_force_event");
    panel.Update();
    EXPECT_EQ(panel.State(), "hiding_force");
    panel.Update();
    EXPECT_EQ(panel.State(), "hidden_force");
    EXPECT_EQ(panel.mX, 800);
}

TEST(SlideWidgetTest, TheInitSlideDurationServesOnlyASlideOutBeforeAnySlideIn)
{
    Panel panel;
    panel.InitSlide(700, 300, Sexy::SLIDE_UP, 200, "quart", "out");
    panel.SetHasContent(true);
    // Gets to "shown" without a slide-in, which would have replaced the 200 ms with 500.
    panel.Force("shown");
    ASSERT_EQ(panel.mY, 300);
    panel.SendEvent("hide_event");
    // The first tick applies the event, leaving 190 ms of movement. The Update after the check
    // brings it to 200 and ends the slide.
    panel.Ticks(20);
    EXPECT_EQ(panel.State(), "hiding");
    panel.Update();
    EXPECT_EQ(panel.State(), "hidden") << "200 ms after the tick that started it";
    EXPECT_EQ(panel.mY, 340);
}

TEST(SlideWidgetTest, ASlideInStartedPartWayStopsAtTheShownSpot)
{
    for (int32_t direction : {Sexy::SLIDE_LEFT, Sexy::SLIDE_RIGHT, Sexy::SLIDE_UP, Sexy::SLIDE_DOWN}) {
        Panel panel;
        panel.InitSlide(700, 300, direction, 200, "quart", "out");
        panel.SetHasContent(true);
        panel.Force("shown");
        panel.SendEvent("hide_event");
        // One tick for the event and five for movement, 50 ms of the 200: far enough to have left
        // the shown spot, too early to have reached the hidden one.
        panel.Ticks(6);
        ASSERT_EQ(panel.State(), "hiding");
        ASSERT_TRUE(panel.mX != 700 || panel.mY != 300) << "moved part of the way out";

        // The slide-in offset is a full width or height from here, yet the panel never passes its
        // shown spot.
        panel.SendEvent("show_event");
        for (int tick = 0; tick < 51; ++tick) {
            panel.Update();
            // Takes the side into account, since each direction approaches the shown spot from a
            // different one. For example, a SLIDE_LEFT panel turned round at 740 with an offset of
            // 100 would run on to 640 if it were not stopped at 700.
            const bool beyond = (direction == Sexy::SLIDE_LEFT && panel.mX < 700) ||
                                (direction == Sexy::SLIDE_RIGHT && panel.mX > 700) ||
                                (direction == Sexy::SLIDE_UP && panel.mY < 300) ||
                                (direction == Sexy::SLIDE_DOWN && panel.mY > 300);
            EXPECT_FALSE(beyond) << direction << " at tick " << tick;
        }
        EXPECT_EQ(panel.State(), "shown") << direction;
        EXPECT_EQ(panel.mX, 700);
        EXPECT_EQ(panel.mY, 300);
        EXPECT_EQ(panel.mSubPixelX, 0.0f);
        EXPECT_EQ(panel.mSubPixelY, 0.0f);
    }
}

TEST(SlideWidgetTest, HideFastStopsThePanelWhereItStands)
{
    Panel panel;
    panel.InitSlide(700, 300, Sexy::SLIDE_LEFT, 200, "quart", "out");
    panel.SetHasContent(true);
    panel.SendEvent("show_event");
    // 50 ms into the slide-in, so there is a running movement to interrupt.
    panel.Ticks(6);
    const int partWay = panel.mX;
    ASSERT_GT(partWay, 700);
    ASSERT_LT(partWay, 800);
    panel.SendEvent("hide_fast_event");
    panel.Update();
    const int stopped = panel.mX;
    EXPECT_LE(stopped, partWay) << "the tick that applies the event steps the tween first";
    EXPECT_GT(stopped, 700);
    // Longer than a whole slide, so a movement that had survived the event would show up as a
    // changed position.
    panel.Ticks(60);
    EXPECT_EQ(panel.State(), "hidden");
    EXPECT_TRUE(panel.IsTotalHidden());
    EXPECT_EQ(panel.mX, stopped);
    EXPECT_EQ(panel.GetCurrentTween(), nullptr);

    // From "shown" it stays visible on the shown spot although its state counts as hidden.
    panel.SendEvent("show_event");
    panel.Ticks(51);
    ASSERT_EQ(panel.State(), "shown");
    panel.SendEvent("hide_fast_event");
    panel.Ticks(60);
    // IsTotalHidden goes by the state and not by the position, so it is no proof that the panel is
    // out of sight.
    EXPECT_TRUE(panel.IsTotalHidden());
    EXPECT_EQ(panel.mX, 700);
}

TEST(SlideWidgetTest, AnUnknownDirectionRunsThroughTheStatesWithoutMoving)
{
    Panel panel;
    panel.InitSlide(700, 300, Sexy::ParseSlideDirection("sideways"), 200, "quart", "out");
    panel.SetHasContent(true);
    panel.SendEvent("show_event");
    // One tick more than a slide needs, here and for the way out, so this test does not depend on
    // the exact tick of completion.
    panel.Ticks(52);
    EXPECT_EQ(panel.State(), "shown");
    panel.SendEvent("hide_event");
    panel.Ticks(52);
    EXPECT_EQ(panel.State(), "hidden");
    EXPECT_EQ(panel.mX, 700);
    EXPECT_EQ(panel.mY, 300);
}

// Records the global events delivered to a queue.
class GlobalEvents : public Sexy::IMsgListener {
public:
    // Joins the name and both parameters with colons, so one event becomes one string such as
    // "global_event:first_slide:panel". The table of further values is ignored.
    void OnMsg(const Sexy::AvString& name, const Sexy::AvString& param1, const Sexy::AvString& param2,
               const Sexy::AvHashDict<std::string, std::string>&) override
    {
        seen.push_back(std::string(name.c_str()) + ":" + param1.c_str() + ":" + param2.c_str());
    }
    std::vector<std::string> seen;
};

TEST(SlideWidgetTest, GettingContentAnnouncesTheFirstSlide)
{
    auto* events = new Sexy::EventsManager();
    Sexy::NMsgSystem queue;
    GlobalEvents listener;
    queue.AddListener(&listener);
    // The queue must be attached before the panel gets its content, as that is the moment the
    // event is sent.
    events->AddMsgSystem(&queue);

    Panel panel;
    // Must stay silent: the list checked below holds exactly one event, the one for the change to
    // true.
    panel.SetHasContent(false);
    panel.SetHasContent(true);
    // The event travels in two steps: the manager passes it on to the attached queue, then the
    // queue delivers it to its listener. Swapping the two updates would leave the list empty.
    events->Update(0);
    queue.Update(0);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"global_event:first_slide:panel"}));

    // The queue lives on the stack, so it is detached before the manager is released and before
    // the queue itself goes out of scope.
    events->RemoveMsgSystem(&queue);
    Sexy::EventsManager::Release();
}

TEST(SlideWidgetTest, ASavedPanelComesBackInItsStateAndCanBeShownAgainOnLoad)
{
    Panel saved;
    saved.InitSlide(700, 300, Sexy::SLIDE_DOWN, 200, "quart", "out");
    saved.SetHasContent(true);
    // This flag makes the load queue a show_event.
    saved.SetReshowOnLoad(true);
    saved.SendEvent("show_event");
    saved.Ticks(51);
    ASSERT_EQ(saved.State(), "shown");
    saved.SendEvent("hide_event");
    // Saved on the tick that entered "hiding", so the loaded panel has a slide-out to turn back
    // from.
    saved.Update();

    Sexy::SerializeContainer out;
    saved.Serialize(&out);
    Sexy::SerializeContainer in;
    // Serialize both writes and reads, depending on the mode of the container. The bytes are
    // copied into a second one, which is then switched over to reading.
    in.GetBuffer() = out.GetBuffer();
    in.SetWriting(false);
    in.SetReading(true);

    // InitSlide is not called on this panel, so its direction and its hidden spot, 300 - 40 = 260,
    // have to come from the saved data.
    Panel loaded;
    loaded.Serialize(&in);
    EXPECT_EQ(loaded.State(), "hiding");
    EXPECT_EQ(loaded.GetDirection(), Sexy::SLIDE_DOWN);
    EXPECT_EQ(loaded.GetHiddenY(), 260);
    EXPECT_EQ(loaded.mY, saved.mY);
    EXPECT_TRUE(loaded.HasContent());
    loaded.Update();
    EXPECT_EQ(loaded.State(), "showing") << "show_event was queued by the load";
}

// A control that counts its draws.
class CountedControl : public Sexy::Widget {
public:
    // Paints nothing; the count shows whether the manager got as far as this child.
    void Draw(Sexy::Graphics*) override { ++draws; }
    int draws = 0;
};

TEST(SlideWidgetTest, AnUnplacedPanelDrawsNoneOfItsControls)
{
    Sexy::WidgetManager manager;
    Panel panel;
    CountedControl label;
    label.Resize(4, 4, 40, 10);
    panel.AddWidget(&label);
    manager.AddWidget(&panel);
    Sexy::Graphics g;
    // Marked before both frames, because the manager redraws what is dirty. A count of 0 then
    // means that the panel held its controls back and not that the frame was skipped.
    panel.MarkDirty();
    manager.DrawScreen(&g);
    EXPECT_EQ(label.draws, 0) << "a frame before the level places the panel shows its texts in the corner";
    panel.InitSlide(0, 0, Sexy::SLIDE_DOWN, 200, "quart", "out");
    // InitSlide has put the panel on its hidden spot at y = 0 - 40 = -40, above the screen. Moving
    // it to the corner brings the label into view.
    panel.Move(0, 0);
    panel.MarkDirty();
    manager.DrawScreen(&g);
    EXPECT_EQ(label.draws, 1);
    // Both widgets are on the stack and were added by address, so they are taken out by hand
    // before they are destroyed.
    manager.RemoveWidget(&panel);
    panel.RemoveWidget(&label);
}

TEST(SlideWidgetTest, TheHitMaskDecidesWhichPointsAreVisible)
{
    Panel panel;
    // Without a mask a point counts as visible.
    EXPECT_TRUE(panel.IsPointVisible(5, 5));
    // 8 x 4 pixels: two cells, the first solid.
    auto bits = std::make_shared<const Sexy::BitMatrix::Bits>(Sexy::BitMatrix::Bits{1u});
    yasper::ptr<Sexy::BitMatrix> mask(new Sexy::BitMatrix(8, 4, bits, false));
    // Lays the mask from the panel's corner, so the points below can be read as mask pixels: x = 1
    // falls in the first cell, which covers 0 to 3, and x = 5 in the empty second one.
    mask->centred = false;
    panel.SetHitMask(mask);
    EXPECT_TRUE(panel.IsPointVisible(1, 1));
    EXPECT_FALSE(panel.IsPointVisible(5, 1));
}

}  // namespace
