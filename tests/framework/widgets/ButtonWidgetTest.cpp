// The push button and the checkbox: presses and clicks through the manager with their sounds, blinking,
// the hover fade, the bevelled and image looks, and the checkbox's toggling and drawing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/SexyImage.h"

using namespace Sexy;
using namespace widgets_test;

namespace {

// One list takes the callbacks of both widget kinds, so their order can be compared as text, each
// entry beginning with the widget's name.
class RecordingButtonListener : public ButtonListener, public CheckboxListener {
public:
    std::vector<std::string> events;
    void ButtonPress(ButtonWidget* b, int32_t count) override
    {
        events.push_back(b->mName + " press " + std::to_string(count));
    }
    void ButtonDepress(ButtonWidget* b) override { events.push_back(b->mName + " depress"); }
    void ButtonMouseEnter(ButtonWidget* b) override { events.push_back(b->mName + " enter"); }
    void ButtonMouseLeave(ButtonWidget* b) override { events.push_back(b->mName + " leave"); }
    void CheckboxChecked(Checkbox* c, bool checked) override
    {
        events.push_back(c->mName + (checked ? " checked" : " unchecked"));
    }
};

// Records fills with their colour, image frames with the image's name, lines and strings.
class DrawLog : public Graphics {
public:
    std::vector<std::string> calls;
    // Filled by the test before drawing. Images are matched by address, so blank SexyImage objects
    // are enough.
    std::vector<std::pair<SexyImage*, std::string>> names;

    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        calls.push_back("fill " + Numbers({x, y, w, h}) + " " + Colour());
    }
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override
    {
        calls.push_back("line " + Numbers({x1, y1, x2, y2}) + " " + Colour());
    }
    void DrawImageFrame(SexyImage* image, int32_t x, int32_t y, int32_t frame) override
    {
        calls.push_back(Name(image) + " at " + Numbers({x, y}) + " cel " + std::to_string(frame) + Tint());
    }
    void DrawImageFrame(SexyImage* image, const TRect<int32_t>& r, int32_t frame) override
    {
        calls.push_back(Name(image) + " into " + Numbers({r.x, r.y, r.width, r.height}) + " cel " +
                        std::to_string(frame) + Tint());
    }
    int32_t DrawString(const std::u16string& text, int32_t x, int32_t y) override
    {
        // Copying each UTF-16 unit into a char suits the ASCII labels used here. An empty label
        // leaves two spaces in the entry, which is why the image cases expect "label  at".
        calls.push_back("label " + std::string(text.begin(), text.end()) + " at " + Numbers({x, y}) + " " + Colour());
        return 0;
    }

private:
    static std::string Numbers(std::initializer_list<int32_t> values)
    {
        std::string text;
        for (int32_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
        return text;
    }
    std::string Colour()
    {
        const Color& c = GetColor();
        return Numbers({c.mRed, c.mGreen, c.mBlue, c.mAlpha});
    }
    // Gives text only while image colouring is switched on. A colour or draw mode set without it
    // leaves no trace in the log.
    std::string Tint()
    {
        if (!GetColorizeImages()) return "";
        return " tint " + Colour() + " mode " + std::to_string(GetDrawMode());
    }
    std::string Name(SexyImage* image)
    {
        for (auto& entry : names)
            if (entry.first == image) return entry.second;
        // An unregistered image shows up as "?" and so fails the comparison of calls.
        return "?";
    }
};

// Puts one button covering x 10 to 50 and y 10 to 30 into a manager, so 20,20 is a point on it and
// 200,200 or 500,500 a point off it.
class ButtonWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.SetArea(TRect<int32_t>(0, 0, 1024, 768), TRect<int32_t>(0, 0, 1024, 768));
        button.mX = 10;
        button.mY = 10;
        button.mWidth = 40;
        button.mHeight = 20;
        // Without a font the label lands at the plain text offsets, which the drawing tests rely
        // on.
        button.mFont = nullptr;
        manager.AddWidget(&button);
        // Starts the pointer off the button, so that the first move or press on it counts as
        // entering.
        manager.MouseMoveEvent(500, 500);
    }
    // The button is a member of the fixture, not a heap object, so the manager has to let go of it
    // without deleting it. This must happen here, because the button is destroyed before the
    // manager.
    void TearDown() override { manager.RemoveAllWidgets(false, true); }
    std::string Events() { return LogSince(listener.events); }

    WidgetHostStub host;
    // Declared after the host, whose address it takes, and therefore destroyed before it.
    WidgetManager manager{&host};
    RecordingButtonListener listener;
    // 7 and 8 are the sample numbers the tests look for in host.samples.
    ButtonWidget button{"ok", &listener, 7, 8};
};

TEST_F(ButtonWidgetTest, PressesClicksAndSounds)
{
    struct Case {
        const char* what;
        std::function<void()> input;
        const char* events;
        std::vector<int32_t> samples;
    };
    const std::vector<Case> cases = {
        {"a click",
         [&] {
             manager.MouseMoveEvent(20, 20);
             manager.MouseDown(20, 20, 1);
             manager.MouseUp(20, 20, 1);
         },
         "ok enter; ok press 1; ok depress",
         {7, 8}},
        {"a double click presses once and clicks twice",
         [&] {
             // No move comes first, yet "ok enter" is expected: the press itself brings the
             // pointer onto the button.
             manager.MouseDown(20, 20, 1);
             manager.MouseUp(20, 20, 1);
             // A count of 2 marks the second press of a double click. It gives neither a press
             // event nor a sample, but the release after it still counts as a click.
             manager.MouseDown(20, 20, 2);
             manager.MouseUp(20, 20, 1);
         },
         "ok enter; ok press 1; ok depress; ok depress",
         {7, 8}},
        {"pressing, dragging off and releasing elsewhere is no click",
         [&] {
             manager.MouseDown(20, 20, 1);
             manager.MouseMoveEvent(200, 200);
             // Released off the button, so there is no depress event, though sample 8 is still
             // expected.
             manager.MouseUp(200, 200, 1);
         },
         "ok enter; ok press 1; ok leave",
         {7, 8}},
        {"the right button presses too",
         [&] {
             // A negative count stands for the right button, and the listener is still told 1.
             manager.MouseDown(20, 20, -1);
             manager.MouseUp(20, 20, -1);
         },
         "ok enter; ok press 1; ok depress",
         {7, 8}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Moving off first lets every case begin with "ok enter". The logs are cleared only
        // afterwards, since leaving the button can itself log an event.
        manager.MouseMoveEvent(500, 500);
        listener.events.clear();
        host.samples.clear();
        test.input();
        EXPECT_EQ(Events(), test.events);
        EXPECT_EQ(host.samples, test.samples);
    }
}

// Updates until the blink has been idle for a whole fade; returns the updates that showed a blink.
int32_t BlinkingUpdates(ButtonWidget& button, std::function<void(int32_t)> atUpdate = nullptr)
{
    int32_t blinking = 0;
    int32_t idle = 0;
    // The limit of 5000 updates ends the loop even if a button never stops blinking.
    for (int32_t i = 0; i < 5000 && idle < 150; i++) {
        // Runs before the update of the same number, so a click made here already affects that
        // update.
        if (atUpdate) atUpdate(i);
        button.Update();
        if (button.mBlinkValue > 0.0f)
            blinking++, idle = 0;
        else
            idle++;
    }
    return blinking;
}

TEST_F(ButtonWidgetTest, BlinksTheAskedNumberOfTimesOrUntilClicked)
{
    button.StartBlink(3);
    EXPECT_EQ(button.mBlinkValue, 255.0f);
    // Each fade takes 100 updates. The first two end with the value already back above zero, and
    // only the last ends at zero, so 299 of the 300 updates count.
    EXPECT_EQ(BlinkingUpdates(button), 3 * 100 - 1);
    button.StartBlink(0);  // no blinks left: one
    EXPECT_EQ(BlinkingUpdates(button), 100 - 1);

    button.blinkForever = true;
    // Asked for a single blink, the button would stop after 99 counted updates. Running on past
    // 1000 shows that blinkForever overrides the number.
    button.StartBlink(1);
    const int32_t blinking = BlinkingUpdates(button, [&](int32_t update) {
        if (update == 1050) {  // a click during the eleventh fade
            manager.MouseDown(20, 20, 1);
            manager.MouseUp(20, 20, 1);
        }
    });
    EXPECT_FALSE(button.blinkForever);
    // The click ends the repeating but not the fade under way: the eleventh runs to its end, 1100
    // updates less the final one at zero.
    EXPECT_EQ(blinking, 11 * 100 - 1);
}

TEST_F(ButtonWidgetTest, HoverFadesInAndOut)
{
    button.mOverAlphaFadeIn = 0.1;
    button.mOverAlphaFadeOut = 0.25;
    manager.MouseMoveEvent(20, 20);
    std::vector<double> alphas;
    for (int i = 0; i < 10; i++) {
        manager.UpdateFrame();
        alphas.push_back(button.mOverAlpha);
    }
    // The tenth frame must give exactly 1.0 while the ninth is still below it.
    EXPECT_EQ(alphas.back(), 1.0);
    EXPECT_LT(alphas[8], 1.0);
    manager.MouseMoveEvent(200, 200);
    // Leaving changes nothing by itself; the fade out begins with the next frame.
    EXPECT_EQ(button.mOverAlpha, 1.0);
    // Steps of 0.25 are exact in binary. The second 0.0 shows that the value stops at zero and
    // does not go negative.
    for (double expected : {0.75, 0.5, 0.25, 0.0, 0.0}) {
        manager.UpdateFrame();
        EXPECT_DOUBLE_EQ(button.mOverAlpha, expected);
    }
}

TEST_F(ButtonWidgetTest, BevelledLookPressedLookAndFramelessLabel)
{
    button.mLabel = u"Go";
    button.mTextOffsetX = 3;
    button.mTextOffsetY = 4;
    struct Case {
        const char* what;
        bool down, over, frameless;
        std::vector<std::string> calls;
    };
    // Positions count from the button's own corner, not from 10,10. On the 40 by 20 face the
    // bottom edge is row 19 and the right edge column 39; the top and left strips stop one pixel
    // short so that these two keep the corners. Pressing swaps the white and black edges, moves
    // the grey line to the upper left and shifts the label by one, from 3,4 to 4,5.
    const std::vector<Case> cases = {
        {"raised",
         false,
         false,
         false,
         {"fill 0,0,40,20 212,212,212,255", "fill 0,0,39,1 255,255,255,255", "fill 0,0,1,19 255,255,255,255",
          "fill 0,19,40,1 0,0,0,255", "fill 39,0,1,20 0,0,0,255", "fill 1,18,38,1 132,132,132,255",
          "fill 38,1,1,18 132,132,132,255", "label Go at 3,4 0,0,0,255"}},
        {"pressed",
         true,
         true,
         false,
         {"fill 0,0,40,20 212,212,212,255", "fill 0,0,39,1 0,0,0,255", "fill 0,0,1,19 0,0,0,255",
          "fill 0,19,40,1 255,255,255,255", "fill 39,0,1,20 255,255,255,255", "fill 1,1,37,1 132,132,132,255",
          "fill 1,1,1,17 132,132,132,255", "label Go at 4,5 0,0,0,255"}},
        {"frameless draws only its label", false, false, true, {"label Go at 3,4 0,0,0,255"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The state is set directly, without mouse events, so no listener or sound takes part.
        button.mIsDown = test.down;
        button.mIsOver = test.over;
        button.mFrameless = test.frameless;
        DrawLog g;
        button.Draw(&g);
        EXPECT_EQ(g.calls, test.calls);
    }
    button.mIsDown = button.mIsOver = false;
}

TEST_F(ButtonWidgetTest, ImageLookPicksTheImageOfTheState)
{
    SexyImage normal, over, down, disabled;
    button.mButtonImage = &normal;
    button.mOverImage = &over;
    button.mDownImage = &down;
    // Every state has a cel of its own, so the log shows which cel field was used as well as which
    // image.
    button.mNormalCel = 1;
    button.mOverCel = 2;
    button.mDownCel = 3;
    button.mDisabledCel = 4;
    // With this rectangle set, the hover image is stretched into it and not drawn at 0,0. A press
    // moves it by one pixel like the label, from 2,2 to 3,3.
    button.mOverRect = TRect<int32_t>(2, 2, 30, 10);
    // Colour 1 is the label's colour while the pointer is over the button. The half faded case
    // keeps the black label, because it raises only mOverAlpha and leaves mIsOver false.
    button.SetColor(1, Color(255, 0, 0));
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<std::string> calls;
    };
    // The half fade gives an alpha of 0.5 * 255 = 127.5, cut to 127, over a normal image drawn in
    // full. The blink value of 200 is the first copy's alpha as it stands, and the second copy is
    // weaker, at 60.
    const std::vector<Case> cases = {
        {"normal", nullptr, {"normal at 0,0 cel 1", "label  at 0,0 0,0,0,255"}},
        {"hovered", [&] { button.mIsOver = true; }, {"over into 2,2,30,10 cel 2", "label  at 0,0 255,0,0,255"}},
        {"pressed",
         [&] { button.mIsOver = button.mIsDown = true; },
         {"down at 0,0 cel 3", "label  at 1,1 255,0,0,255"}},
        {"pressed without a down image",
         [&] {
             button.mIsOver = button.mIsDown = true;
             // With no down image, the button falls back on the hover image together with its cel
             // and rectangle.
             button.mDownImage = nullptr;
         },
         {"over into 3,3,30,10 cel 2", "label  at 1,1 255,0,0,255"}},
        {"disabled",
         [&] {
             // Set inside the case because the loop clears the disabled image before each one.
             button.mDisabledImage = &disabled;
             button.mDisabled = true;
         },
         {"disabled at 0,0 cel 4", "label  at 0,0 0,0,0,255"}},
        {"half faded over the normal image",
         [&] { button.mOverAlpha = 0.5; },
         {"normal at 0,0 cel 1", "over into 2,2,30,10 cel 2 tint 255,255,255,127 mode 1", "label  at 0,0 0,0,0,255"}},
        {"blinking adds two additive copies",
         [&] { button.mBlinkValue = 200.0f; },
         {"normal at 0,0 cel 1", "normal at 0,0 cel 1 tint 255,255,255,200 mode 0",
          "normal at 0,0 cel 1 tint 255,255,255,60 mode 0", "label  at 0,0 0,0,0,255"}},
        {"no blink overlay while disabled for blinking",
         [&] {
             button.mBlinkValue = 200.0f;
             button.blinkEnabled = false;
         },
         {"normal at 0,0 cel 1", "label  at 0,0 0,0,0,255"}},
        {"hidden draws nothing", [&] { button.mHidden = true; }, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Puts back every field that a case may change, so the cases do not depend on their order.
        // A new case that touches another field needs it reset here too.
        button.mIsOver = button.mIsDown = button.mDisabled = button.mHidden = false;
        button.blinkEnabled = true;
        button.mDownImage = &down;
        button.mDisabledImage = nullptr;
        button.mOverAlpha = 0.0;
        button.mBlinkValue = 0.0f;
        // The first case has no set-up, and calling an empty std::function would throw.
        if (test.setUp) test.setUp();
        DrawLog g;
        g.names = {{&normal, "normal"}, {&over, "over"}, {&down, "down"}, {&disabled, "disabled"}};
        button.Draw(&g);
        EXPECT_EQ(g.calls, test.calls);
    }
    button.mIsOver = button.mIsDown = button.mDisabled = false;
}

TEST_F(ButtonWidgetTest, CheckboxTogglesOnClicksAndDrawsItsBox)
{
    // Without images the checkbox draws its box from fills and lines, as the first drawing check
    // expects.
    Checkbox box(nullptr, nullptr, "sound", &listener);
    box.Resize(100, 100, 10, 10);
    manager.AddWidget(&box);
    listener.events.clear();
    manager.MouseDown(105, 105, 1);
    manager.MouseUp(105, 105, 1);
    manager.MouseDown(105, 105, 2);  // the double click's second press is ignored
    manager.MouseUp(105, 105, 1);
    EXPECT_TRUE(box.IsChecked());
    // The second argument decides whether the listener hears of the change. This silent uncheck is
    // missing from the events below, which hold only the click and the next call.
    box.SetChecked(false, false);
    box.SetChecked(true, true);
    EXPECT_EQ(Events(), "sound checked; sound checked");
    EXPECT_TRUE(box.mHandCursor);

    DrawLog g;
    box.Draw(&g);
    // The two yellow lines cross inside the dark square and mark the box as checked.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"fill 0,0,10,10 255,255,255,255", "fill 1,1,8,8 80,80,80,255",
                                                 "line 1,1,8,8 255,255,0,255", "line 9,1,1,8 255,255,0,255"}));
    SexyImage on, off;
    box.mCheckedImage = &on;
    box.mUncheckedImage = &off;
    box.mCheckedCel = 1;
    DrawLog images;
    images.names = {{&on, "on"}, {&off, "off"}};
    box.Draw(&images);
    box.mCheckedRect = TRect<int32_t>(0, 0, 5, 5);
    box.Draw(&images);
    EXPECT_EQ(images.calls, (std::vector<std::string>{"on at 0,0 cel 1", "off into 0,0,5,5 cel 1"}));
    // The box is local to this test and dies before TearDown runs, so it has to leave the manager
    // here.
    manager.RemoveWidget(&box);
}

}  // namespace
