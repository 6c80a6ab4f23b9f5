#include "game/level/NCamera.h"

#include "script/services/NMsgSystem.h"
#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Sexy::NCamera;
using Sexy::TPoint;

// Records the names of the messages a camera posts.
class Recorder : public Sexy::IMsgListener {
public:
    Recorder() { queue.AddListener(this); }
    void OnMsg(const Sexy::AvString& name, const Sexy::AvString&, const Sexy::AvString&,
               const Sexy::AvHashDict<std::string, std::string>&) override
    {
        names.push_back(name.c_str());
    }
    int Drain()
    {
        names.clear();
        queue.Update(0);
        return int(names.size());
    }
    Sexy::NMsgSystem queue;
    std::vector<std::string> names;
};

class CameraTest : public ::testing::Test {
protected:
    CameraTest()
    {
        camera.SetWorldSize(4000.0f, 3000.0f);
        camera.AddListener(&recorder.queue);
    }
    void Run(int ms)
    {
        for (int t = 0; t < ms; t += 10) camera.Update(10);
    }
    NCamera camera;
    Recorder recorder;
};

TEST_F(CameraTest, MoveThresholdIsTheApproximateDistanceOfFifty)
{
    // The screen is centred on (x, y): the target corner is (x - 512, y - 384).
    struct Case {
        float dx, dy;
        bool moves;
    } cases[] = {{48, 0, true}, {47, 0, false}, {0, 48, true}, {0, -47, false}, {-48, 0, true}, {300, 200, true}};
    for (const Case& c : cases) {
        NCamera cam;
        cam.SetWorldSize(4000.0f, 3000.0f);
        cam.SetPosition(1000.0f, 1000.0f);
        cam.MoveTo(1000.0f + 512.0f + c.dx, 1000.0f + 384.0f + c.dy, false);
        EXPECT_EQ(cam.IsLocked(), c.moves) << c.dx << "," << c.dy;
        for (int i = 0; i < 40; ++i) cam.Update(10);
        const TPoint<float> expected =
            c.moves ? TPoint<float>(1000.0f + c.dx, 1000.0f + c.dy) : TPoint<float>(1000, 1000);
        EXPECT_EQ(cam.GetPosition(), expected) << c.dx << "," << c.dy;
        EXPECT_FALSE(cam.IsLocked());
    }
}

TEST_F(CameraTest, MoveTakesFourHundredMillisecondsEasedBothWays)
{
    camera.MoveTo(512.0f + 1000.0f, 384.0f, false);
    Run(100);
    const float quarter = camera.GetPosition().x;
    EXPECT_GT(quarter, 0.0f);
    EXPECT_LT(quarter, 250.0f);  // eased in: slower than linear at first
    Run(100);
    EXPECT_NEAR(camera.GetPosition().x, 500.0f, 1.0f);
    Run(190);
    EXPECT_TRUE(camera.IsLocked());
    Run(10);
    EXPECT_FALSE(camera.IsLocked());
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(1000.0f, 0.0f));
}

TEST_F(CameraTest, LockedMovesAndTheLockRelease)
{
    camera.MoveTo(512.0f + 1000.0f, 384.0f, false);
    Run(100);
    // An unforced move while the move runs is ignored.
    camera.MoveTo(512.0f, 384.0f + 2000.0f, false);
    Run(400);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(1000.0f, 0.0f));

    // A forced move restarts from where the camera is.
    camera.MoveTo(512.0f + 2000.0f, 384.0f, false);
    Run(200);
    const float midway = camera.GetPosition().x;
    camera.MoveTo(512.0f, 384.0f + 500.0f, true);
    EXPECT_TRUE(camera.IsLocked());
    Run(400);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(0.0f, 500.0f));
    EXPECT_GT(midway, 1000.0f);

    // A forced move too short to start a move removes the running one and unlocks the camera.
    camera.MoveTo(512.0f + 1000.0f, 384.0f + 500.0f, false);
    Run(100);
    const TPoint<float> at = camera.GetPosition();
    camera.MoveTo(at.x + 512.0f + 10.0f, at.y + 384.0f, true);
    EXPECT_FALSE(camera.IsLocked());
    Run(400);
    EXPECT_EQ(camera.GetPosition(), at);
    camera.requestedDirection = TPoint<float>(1.0f, 0.0f);
    Run(100);
    EXPECT_GT(camera.GetPosition().x, at.x);  // arrow keys act again
}

TEST_F(CameraTest, JumpDuringAMoveUnlocks)
{
    camera.MoveTo(512.0f + 1000.0f, 384.0f, false);
    Run(100);
    camera.SetTo(512.0f + 2000.0f, 384.0f + 1000.0f);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(2000.0f, 1000.0f));
    EXPECT_FALSE(camera.IsLocked());
    Run(400);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(2000.0f, 1000.0f));
    camera.MoveTo(512.0f + 100.0f, 384.0f, false);  // unforced moves act again
    EXPECT_TRUE(camera.IsLocked());

    // A jump shorter than the threshold moves nothing.
    NCamera near;
    near.SetWorldSize(4000.0f, 3000.0f);
    near.SetTo(512.0f + 47.0f, 384.0f);
    EXPECT_EQ(near.GetPosition(), TPoint<float>(0.0f, 0.0f));
}

TEST_F(CameraTest, ArrowReachesFullSpeedAndStopsWithinAQuarterSecond)
{
    camera.SetPosition(10.0f, 10.0f);
    camera.requestedDirection = TPoint<float>(1.0f, 0.0f);
    Run(1240);
    EXPECT_LT(camera.speed, 1000.0f);
    Run(10);
    EXPECT_FLOAT_EQ(camera.speed, 1000.0f);
    Run(500);
    EXPECT_FLOAT_EQ(camera.speed, 1000.0f);

    camera.requestedDirection = TPoint<float>();
    const float released = camera.GetPosition().x;
    Run(240);
    EXPECT_GT(camera.speed, 0.0f);
    Run(10);
    EXPECT_EQ(camera.speed, 0.0f);
    const float stopped = camera.GetPosition().x;
    EXPECT_GT(stopped, released);  // it kept moving in the remembered direction
    Run(100);
    EXPECT_EQ(camera.GetPosition().x, stopped);
    EXPECT_EQ(camera.rememberedDirection, TPoint<float>());
}

// How far a key's press moves the view along x once it has stopped, from x = 1000: the press held for
// heldMs, let go, and the camera run until it stands.
struct PressCase {
    const char* what;
    int heldMs;
    float least;
    float most;
};

TEST_F(CameraTest, AnArrowScrollsOnlyWhileHeldAndItsReleaseBrakesTheView)
{
    // The speed grows 800 px/s each second and runs down 4000 px/s each second once the key is up: a press
    // let go at once moves nothing, 200 ms some 16 px and 3 of braking, a second 400 px and 80 of braking.
    const PressCase cases[] = {
        {"let go at once", 0, 0.0f, 0.0f},
        {"let go after 200 ms", 200, 10.0f, 30.0f},
        {"held a second", 1000, 400.0f, 500.0f},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.what);
        camera.SetPosition(1000.0f, 1000.0f);
        camera.speed = 0.0f;
        camera.PressDirection(0, 1.0f);
        EXPECT_EQ(camera.requestedDirection.x, 1.0f);
        Run(c.heldMs);
        camera.ReleaseDirection(0);
        EXPECT_EQ(camera.requestedDirection.x, 0.0f) << "the release asks for no more scrolling";
        EXPECT_EQ(camera.rememberedDirection.x, 1.0f) << "the view brakes along its direction";
        Run(2000);
        EXPECT_EQ(camera.speed, 0.0f);
        EXPECT_GE(camera.GetPosition().x - 1000.0f, c.least);
        EXPECT_LE(camera.GetPosition().x - 1000.0f, c.most);
        EXPECT_EQ(camera.GetPosition().y, 1000.0f);
    }
    // Two quick presses in a row add up to no more than two short scrolls.
    camera.SetPosition(1000.0f, 1000.0f);
    for (int press = 0; press < 2; ++press) {
        camera.PressDirection(1, -1.0f);
        Run(100);
        camera.ReleaseDirection(1);
    }
    Run(2000);
    EXPECT_GE(camera.GetPosition().y, 1000.0f - 20.0f);
    EXPECT_LT(camera.GetPosition().y, 1000.0f);
}

TEST_F(CameraTest, DiagonalScrollsAtTheStraightSpeed)
{
    camera.SetPosition(1000.0f, 1000.0f);
    camera.speed = 1000.0f;
    camera.requestedDirection = TPoint<float>(1.0f, 1.0f);
    camera.Update(100);
    // 100 pixels along the diagonal: about 70.7 on each axis.
    EXPECT_NEAR(camera.GetPosition().x - 1000.0f, 71.0f, 1.0f);
    EXPECT_NEAR(camera.GetPosition().y - 1000.0f, 71.0f, 1.0f);
}

TEST_F(CameraTest, ClampingRoundingAndNotices)
{
    camera.SetPosition(5000.0f, -20.0f);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(4000.0f - 1024.0f, 0.0f));
    EXPECT_EQ(recorder.Drain(), 1);
    EXPECT_EQ(recorder.names[0], "camera_moved");

    camera.position = TPoint<float>(100.6f, 50.4f);
    camera.Update(10);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(101.0f, 50.0f));
    EXPECT_EQ(recorder.Drain(), 1);

    camera.Update(10);  // nothing moved: no notice
    EXPECT_EQ(recorder.Drain(), 0);
    camera.SetPosition(101.0f, 50.0f);
    EXPECT_EQ(recorder.Drain(), 0);

    camera.SetPosition(200.9f, 300.9f);  // SetPosition truncates
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(200.0f, 300.0f));

    // At the right edge scrolling right stays there.
    camera.SetPosition(4000.0f - 1024.0f, 0.0f);
    camera.requestedDirection = TPoint<float>(1.0f, 0.0f);
    Run(200);
    EXPECT_EQ(camera.GetPosition().x, 4000.0f - 1024.0f);

    // A world smaller than the screen: the upper limit wins over the lower one.
    NCamera small;
    small.SetWorldSize(800.0f, 600.0f);
    small.SetPosition(10.0f, 10.0f);
    EXPECT_EQ(small.GetPosition(), TPoint<float>(-224.0f, -168.0f));
}

TEST_F(CameraTest, NonFiniteCoordinatesAreIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    camera.SetPosition(300.0f, 200.0f);
    camera.SetPosition(nan, 5.0f);
    camera.SetTo(inf, 0.0f);
    camera.MoveTo(0.0f, -inf, true);
    EXPECT_FALSE(camera.IsLocked());
    Run(500);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(300.0f, 200.0f));
}

TEST_F(CameraTest, VisibleCells)
{
    EXPECT_EQ(camera.GetVisibleCells().width, 49);
    EXPECT_EQ(camera.GetVisibleCells().height, 112);
    EXPECT_EQ(camera.GetVisibleCells().x, 0);
    camera.SetPosition(220.0f, 70.0f);
    EXPECT_EQ(camera.GetVisibleCells().x, 9);
    EXPECT_EQ(camera.GetVisibleCells().y, 9);
    camera.zoom = 0.5f;
    EXPECT_EQ(camera.GetVisibleCells().width, 95);
    // A zoom of 0 cannot be divided by: it counts as 1.0.
    camera.zoom = 0.0f;
    EXPECT_EQ(camera.GetVisibleCells().width, 49);
    camera.Reset();
    EXPECT_EQ(camera.GetZoom(), 1.0f);
}

TEST_F(CameraTest, SavesThePositionOnly)
{
    camera.SetPosition(321.0f, 123.0f);
    camera.zoom = 2.0f;
    Sexy::SerializeContainer c;
    camera.Serialize(&c);
    c.SetWriting(false);
    c.SetReading(true);
    NCamera loaded;
    loaded.Serialize(&c);
    EXPECT_EQ(loaded.GetPosition(), TPoint<float>(321.0f, 123.0f));
    EXPECT_EQ(loaded.GetZoom(), 1.0f);

    // A damaged position reads as the origin.
    NCamera broken;
    broken.position = TPoint<float>(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    Sexy::SerializeContainer d;
    broken.Serialize(&d);
    d.SetWriting(false);
    d.SetReading(true);
    NCamera fromBroken;
    fromBroken.Serialize(&d);
    EXPECT_EQ(fromBroken.GetPosition(), TPoint<float>());
}

TEST_F(CameraTest, PlayerScrollsPastTheEdgesByTheMarginsAndGameMovesGoNoFurther)
{
    // Left, top, right and bottom margins; the world is 4000 x 3000 and the screen 1024 x 768.
    camera.ExtendScrollMargins(150.0f, 90.0f, 300.0f, 120.0f);
    const struct {
        int axis;
        float sign;
        TPoint<float> held;
    } keys[] = {{0, -1.0f, {-150.0f, 1000.0f}},
                {1, -1.0f, {1000.0f, -90.0f}},
                {0, 1.0f, {4000.0f - 1024.0f + 300.0f, 1000.0f}},
                {1, 1.0f, {1000.0f, 3000.0f - 768.0f + 120.0f}}};
    for (const auto& key : keys) {
        // A key held from inside the world stops at its edge, as it always did; pressed again there, it
        // goes on past the edge by the margin.
        camera.SetPosition(1000.0f, 1000.0f);
        camera.PressDirection(key.axis, key.sign);
        Run(20000);
        camera.ReleaseDirection(key.axis);
        Run(1000);
        const TPoint<float> edge(key.axis == 0 ? std::max(std::min(key.held.x, 4000.0f - 1024.0f), 0.0f) : 1000.0f,
                                 key.axis == 1 ? std::max(std::min(key.held.y, 3000.0f - 768.0f), 0.0f) : 1000.0f);
        EXPECT_EQ(camera.GetPosition(), edge) << "first press on axis " << key.axis << " toward " << key.sign;
        camera.PressDirection(key.axis, key.sign);
        Run(20000);
        camera.ReleaseDirection(key.axis);
        Run(1000);
        EXPECT_EQ(camera.GetPosition(), key.held) << "second press on axis " << key.axis << " toward " << key.sign;
        // Back toward the world the view goes freely, and stops at the world's other side.
        camera.PressDirection(key.axis, -key.sign);
        Run(200);
        camera.ReleaseDirection(key.axis);
        Run(1000);
        EXPECT_LT(std::abs(camera.GetPosition().x - 1000.0f) + std::abs(camera.GetPosition().y - 1000.0f),
                  std::abs(key.held.x - 1000.0f) + std::abs(key.held.y - 1000.0f));
    }

    // A drag goes as far, and so does a move the game makes (the margins are there to bring what lies at an
    // edge clear of a panel), from inside the world or from past its edge.
    camera.SetPosition(-1000.0f, -1000.0f);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(-150.0f, -90.0f));
    camera.SetPosition(1000.0f, 1000.0f);
    camera.SetTo(0.0f, 0.0f);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(-150.0f, -90.0f));
    camera.SetTo(4000.0f, 3000.0f);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(4000.0f - 1024.0f + 300.0f, 3000.0f - 768.0f + 120.0f));
    camera.SetPosition(-150.0f, 1000.0f);
    camera.MoveTo(0.0f, 0.0f, false);
    for (int t = 0; t < 400; t += 10) {
        camera.Update(10);
        EXPECT_GE(camera.GetPosition().x, -150.0f);
        EXPECT_GE(camera.GetPosition().y, -90.0f) << "the move never goes past the margins";
    }
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(-150.0f, -90.0f));
    camera.SetPosition(1000.0f, 1000.0f);
    camera.MoveTo(1200.0f, 1000.0f, false);
    Run(400);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(1200.0f - 512.0f, 1000.0f - 384.0f)) << "away from the edges";

    // Margins only grow: a smaller ask leaves the view where the player can reach it.
    camera.ExtendScrollMargins(10.0f, 0.0f, 0.0f, 0.0f);
    camera.SetPosition(-1000.0f, 0.0f);
    EXPECT_EQ(camera.GetPosition().x, -150.0f);
}

// A saved view comes back as a move of the game's: within the world until the level's margins are known,
// then past an edge as far as they let it. A view saved scrolled into the margins is restored there; one
// saved far off the map (a damaged save) comes back to the map, and the level's margins stay what its
// panels ask, so no scroll reaches a screen without map.
TEST_F(CameraTest, ASavedViewComesBackWithinTheLevelsOwnMargins)
{
    const float far = std::numeric_limits<float>::max();
    const struct {
        TPoint<float> saved;
        TPoint<float> inWorld;
        TPoint<float> inMargins;
    } cases[] = {{{-150.0f, -90.0f}, {0.0f, 0.0f}, {-150.0f, -90.0f}},
                 {{-3.0e9f, -3.0e9f}, {0.0f, 0.0f}, {-150.0f, -90.0f}},
                 {{3.0e9f, 3.0e9f},
                  {4000.0f - 1024.0f, 3000.0f - 768.0f},
                  {4000.0f - 1024.0f + 300.0f, 3000.0f - 768.0f + 120.0f}},
                 {{far, -far}, {4000.0f - 1024.0f, 0.0f}, {4000.0f - 1024.0f + 300.0f, -90.0f}},
                 {{-2000.0f, 500.0f}, {0.0f, 500.0f}, {-150.0f, 500.0f}},
                 {{321.0f, 123.0f}, {321.0f, 123.0f}, {321.0f, 123.0f}}};
    for (const bool sizedFirst : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.saved.x) + (sizedFirst ? ", the world sized before the read" : ""));
            NCamera saving;
            saving.position = c.saved;
            Sexy::SerializeContainer saved;
            saving.Serialize(&saved);
            saved.SetWriting(false);
            saved.SetReading(true);
            NCamera read;
            if (sizedFirst) read.SetWorldSize(4000.0f, 3000.0f);
            read.Serialize(&saved);
            if (!sizedFirst) read.SetWorldSize(4000.0f, 3000.0f);
            read.Update(10);
            EXPECT_EQ(read.GetPosition(), c.inWorld);
            for (int side = 0; side < 4; ++side) EXPECT_EQ(read.GetScrollMargin(side), 0.0f);
            // The panels come up and ask for the level's margins.
            read.ExtendScrollMargins(150.0f, 90.0f, 300.0f, 120.0f);
            read.Update(10);
            EXPECT_EQ(read.GetPosition(), c.inMargins);
            // The player scrolls no further from there than the margins.
            read.SetPosition(-1.0e9f, -1.0e9f);
            EXPECT_EQ(read.GetPosition(), TPoint<float>(-150.0f, -90.0f));
            read.SetPosition(1.0e9f, 1.0e9f);
            EXPECT_EQ(read.GetPosition(), TPoint<float>(4000.0f - 1024.0f + 300.0f, 3000.0f - 768.0f + 120.0f));
        }
    }
}

}  // namespace
