// The slider through the widget manager: clamped values, jumps on the track reported on release, drags
// that stop at both ends and report only changes, double clicks, a thumb as large as the track, the
// vertical orientation and the cursor kinds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "WidgetsTestSupport.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/SliderListener.h"

using namespace Sexy;
using namespace widgets_test;

namespace {

class RecordingSliderListener : public SliderListener {
public:
    std::vector<double> values;
    void SliderVal(Slider*, double value) override { values.push_back(value); }
};

class SliderTest : public FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        thumb.Create(10, 10);
        track.Create(30, 6);
        manager.SetArea(TRect<int32_t>(0, 0, 1024, 768), TRect<int32_t>(0, 0, 1024, 768));
        slider.Resize(100, 100, 110, 20);  // a track of 100 pixels
        manager.AddWidget(&slider);
    }
    void TearDown() override
    {
        manager.RemoveAllWidgets(false, true);
        FakeRenderTest::TearDown();
    }

    WidgetHostStub stub;
    WidgetManager manager{&stub};
    SexyImage thumb, track;
    RecordingSliderListener listener;
    Slider slider{&track, &thumb, "volume", &listener};
};

TEST_F(SliderTest, ValuesAreClamped)
{
    for (auto [given, stored] : {std::pair{1.5, 1.0}, {-0.2, 0.0}, {0.3, 0.3}}) {
        slider.SetValue(given);
        EXPECT_EQ(slider.mValue, stored);
    }
    EXPECT_TRUE(listener.values.empty());
}

TEST_F(SliderTest, ClickingTheTrackJumpsAndReportsOnRelease)
{
    slider.SetValue(0.9);
    manager.MouseDown(100 + 110 / 4, 110, 1);
    EXPECT_DOUBLE_EQ(slider.mValue, 27.0 / 110);
    EXPECT_TRUE(listener.values.empty());
    manager.MouseUp(100 + 110 / 4, 110, 1);
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_DOUBLE_EQ(listener.values[0], 27.0 / 110);
    manager.MouseDown(150, 110, 2);  // a double click changes nothing
    EXPECT_DOUBLE_EQ(slider.mValue, 27.0 / 110);
}

TEST_F(SliderTest, DraggingStopsAtBothEndsAndReportsOnlyChanges)
{
    slider.SetValue(0.5);              // thumb at 50..60 within the slider
    manager.MouseMoveEvent(155, 110);  // over the thumb
    manager.MouseDown(155, 110, 1);    // grabbed 5 pixels into it
    manager.MouseMoveEvent(180, 110);  // (80 - 5) / 100
    manager.MouseMoveEvent(400, 110);  // past the end
    manager.MouseMoveEvent(500, 110);  // still 1: no report
    manager.MouseMoveEvent(0, 110);    // past the start
    manager.MouseUp(0, 110, 1);
    EXPECT_EQ(listener.values, (std::vector<double>{0.75, 1.0, 0.0, 0.0}));
    EXPECT_FALSE(slider.mDragging);
    EXPECT_EQ(stub.cursors.front(), 2);
    EXPECT_EQ(stub.cursors.back(), 0);
}

TEST_F(SliderTest, AThumbAsLargeAsTheTrackKeepsTheValue)
{
    slider.Resize(100, 100, 10, 20);  // track length 0
    slider.SetValue(0.4);
    manager.MouseDown(102, 110, 1);
    manager.MouseMoveEvent(150, 110);
    manager.MouseUp(150, 110, 1);
    EXPECT_EQ(slider.mValue, 0.4);
    EXPECT_EQ(listener.values, std::vector<double>{0.4});
}

TEST_F(SliderTest, VerticalSlidersUseTheMargin)
{
    slider.mHorizontal = false;
    slider.Resize(100, 100, 20, 120);  // track length 120 - 10 - 10 = 100
    slider.SetValue(0.0);              // thumb at y 5..15
    manager.MouseDown(110, 107, 1);    // grabbed 2 pixels into it
    manager.MouseMoveEvent(110, 100 + 2 + 5 + 30);
    manager.MouseUp(110, 137, 1);
    EXPECT_EQ(listener.values, (std::vector<double>{0.3, 0.3}));
    Graphics g;
    slider.Draw(&g);  // caps, tiled middle and thumb through the recording back end
}

}  // namespace
