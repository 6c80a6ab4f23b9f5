// The zones watcher's table: which zones are added and moved, and the "on_zone" messages its update
// sends for the mouse position.

#include "framework/widgets/WidgetManager.h"
#include "game/map/ZonesWatcher.h"
#include "script/services/IMsgListener.h"
#include "script/services/NMsgSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sexy;

namespace {

// Keeps the name and first parameter of each message as one line, such as "on_zone:left". The
// second parameter and the dictionary are ignored.
struct Heard : IMsgListener {
    void OnMsg(const AvString& name, const AvString& param1, const AvString&,
               const AvHashDict<std::string, std::string>&) override
    {
        lines.push_back(name + ":" + param1);
    }
    std::vector<std::string> lines;
};

// The watcher sends to the queue, and the queue passes the messages on to the recorder. The mouse
// position comes from the widget manager.
class ZonesWatcherUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        queue.AddListener(&heard);
        watcher.listener = &queue;
        watcher.widgetManager = &widgets;
    }
    // The messages of one update with the mouse at (x, y).
    std::vector<std::string> At(int x, int y)
    {
        // The mouse is moved by writing the widget manager's last position, with no mouse event.
        widgets.mLastMouseX = x;
        widgets.mLastMouseY = y;
        heard.lines.clear();
        // The watcher goes first, so what it posts is delivered by the queue's update within the
        // same call.
        watcher.Update(10);
        queue.Update(10);
        return heard.lines;
    }

    // Members are destroyed in reverse order, so the watcher goes before the queue and the widget
    // manager it points to.
    WidgetManager widgets;
    NMsgSystem queue;
    Heard heard;
    ZonesWatcher watcher;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(ZonesWatcherUpdateTest, AddsOnlyNamedZonesWithASize)
{
    // Zero width, zero height and an empty name are each refused. A repeated name is accepted
    // below and makes a second zone.
    watcher.AddMoveZone("a", 0, 0, 0, 10);
    watcher.AddMoveZone("b", 0, 0, 10, 0);
    watcher.AddMoveZone("", 0, 0, 10, 10);
    EXPECT_EQ(watcher.zones.Count(), 0);
    watcher.AddMoveZone("same", 0, 0, 10, 10);
    watcher.AddMoveZone("same", 50, 50, 10, 10);
    ASSERT_EQ(watcher.zones.Count(), 2);
    watcher.ReplaceMoveZone("same", 100, 100, 5, 5);
    EXPECT_EQ(watcher.zones[0].rect.x, 100) << "only the first of the name moves";
    EXPECT_EQ(watcher.zones[1].rect.x, 50);
    // An unknown name moves nothing, and neither does the same name in other letter case.
    watcher.ReplaceMoveZone("none", 1, 1, 1, 1);
    watcher.ReplaceMoveZone("SAME", 1, 1, 1, 1);
    EXPECT_EQ(watcher.zones[0].rect.x, 100);
}

TEST_F(ZonesWatcherUpdateTest, ReportsTheZoneUnderTheMouse)
{
    watcher.AddMoveZone("left", 0, 0, 100, 100);
    watcher.AddMoveZone("overlap", 50, 0, 100, 100);
    EXPECT_EQ(At(0, 0), Lines{"on_zone:left"});
    // x = 60 lies in both zones, since "left" covers 0 to 99 and "overlap" covers 50 to 149.
    EXPECT_EQ(At(60, 10), Lines{"on_zone:left"}) << "the zone added first wins";
    EXPECT_EQ(At(60, 10), Lines{"on_zone:left"}) << "repeated while the mouse rests";
    EXPECT_EQ(At(100, 10), Lines{"on_zone:overlap"}) << "x + width is outside the first";
    EXPECT_EQ(At(150, 10), Lines{"on_zone:"}) << "leaving every zone";
    EXPECT_EQ(At(150, 10), Lines{}) << "said once";
    EXPECT_EQ(watcher.currentZone, nullptr);
}
