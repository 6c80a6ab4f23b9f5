/*
 * Drives one task panel of the interface directly: its click targets, count, blink, template,
 * hiding and saving. Each test builds its own world, takes the panel at index 0, changes it
 * through setters and then reads getters, the effects layer's next id or the captured log. Slide
 * events and the blink take effect only in Update, so those tests step the panel by hand.
 */
#include "HudSupport.h"

#include "engine/TestFiles.h"
#include "game/hud/TaskSlide.h"
#include "game/map/MapCluster.h"
#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using hudtest::Narrow;

using hudtest::HudWorld;
using Sexy::TaskSlide;

// The uids the camera was moved to, in order, from the log's "MoveToUID" lines.
std::vector<std::string> CameraMoves(const enginetest::LogCapture& log)
{
    // A uid runs from the end of its marker to the line break. On a last line without a break
    // find_first_of gives npos, and substr cuts the oversized length at the end of the text.
    std::vector<std::string> moves;
    const std::string text = log.text();
    const std::string marker = "MoveToUID: ";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const size_t start = at + marker.size();
        moves.push_back(text.substr(start, text.find_first_of("\r\n", start) - start));
    }
    return moves;
}

TEST(TaskSlideTest, ClickUidsAreParsedAndAClickCyclesThroughThoseOfTheCurrentLocation)
{
    HudWorld world;
    world.Bind();
    TaskSlide& task = *world.hud->GetTaskSlide(0);

    // After the "uids:" prefix the entries split at semicolons and each may start with a location.
    // "2:house_7" gives 2, "farm_3" has none and gives -1, "x9:well" gives 0, and ":odd" keeps its
    // colon in the uid with -1.
    task.SetClickUids("uids:2:house_7;farm_3;x9:well;:odd");
    EXPECT_EQ(task.GetClickLocations(), (Sexy::AvArray<int>(std::vector<int>{2, -1, 0, -1})))
        << "a location that is not a number counts as 0; a leading colon is no location";
    EXPECT_EQ(task.GetClickUids(),
              (Sexy::AvArray<Sexy::AvString>(std::vector<Sexy::AvString>{"house_7", "farm_3", "well", ":odd"})));

    Sexy::LevelBoard& board = *world.world.board;
    // The units must stand in the current cluster with these uids, or the clicks below would find
    // nobody to move the camera to.
    for (const char* uid : {"a", "b"}) {
        const yasper::ptr<Sexy::Unit> unit = world.world.Make<Sexy::Unit>("unit", "worker", 0, 2, 2);
        unit->uid = uid;
        board.currentCluster->units.push_back(unit);
    }
    task.SetLocationIndex(0);
    task.SetCount(2, false);
    // At location 0 the entry "a" fits by number, "gone" and "b" fit as -1, and "1:a" belongs
    // elsewhere. No unit is called "gone", so three clicks go to a, b and round to a again.
    task.SetClickUids("uids:0:a;gone;b;1:a");
    enginetest::LogCapture log;
    for (int i = 0; i < 3; ++i) task.MouseDown(5, 5, 0, 1);
    task.MouseDown(5, 5, 0, 2);
    task.MouseDown(5, 5, 1, 1);
    EXPECT_EQ(CameraMoves(log), (std::vector<std::string>{"a", "b", "a"}))
        << "unknown uids and other locations are skipped; double clicks and other buttons do nothing";

    task.SetCount(0, false);
    task.SetNpcUid("b");
    task.MouseDown(5, 5, 0, 1);
    EXPECT_EQ(CameraMoves(log).back(), "b") << "a finished task leads to its NPC";
}

TEST(TaskSlideTest, ACountGoingDownPlaysTheEndEffectAndTheBlinkRunsOnlyWhileWorkRemains)
{
    HudWorld world;
    world.Bind();
    TaskSlide& task = *world.hud->GetTaskSlide(0);
    // The layer's next free id serves as a counter: it grows by one for each effect created.
    const int32_t firstId = world.hud->GetEffectsLayer().GetNextId();
    task.SetCount(3, true);
    EXPECT_EQ(world.hud->GetEffectsLayer().GetNextId(), firstId) << "from 0: no effect";
    task.SetCount(2, true);
    EXPECT_EQ(world.hud->GetEffectsLayer().GetNextId(), firstId + 1);
    EXPECT_EQ(Narrow(task.GetCountText()), "2");
    task.SetCount(1, false);
    EXPECT_EQ(world.hud->GetEffectsLayer().GetNextId(), firstId + 1) << "count_ne plays nothing";

    // An update stands for 10 ms, so this loop covers 5 s and the blink starts on update 501.
    for (int i = 0; i < 500; ++i) task.Update();
    EXPECT_EQ(task.GetBlinkAlpha(), 0.0f) << "the signal has just run out; its message comes next";
    task.Update();
    EXPECT_GT(task.GetBlinkAlpha(), 200.0f);
    for (int i = 0; i < 200; ++i) task.Update();
    EXPECT_EQ(task.GetBlinkAlpha(), 0.0f) << "2000 ms later";

    task.SetCount(0, true);
    EXPECT_EQ(Narrow(task.GetCountText()), "");
    for (int i = 0; i < 510; ++i) task.Update();
    EXPECT_EQ(task.GetBlinkAlpha(), 0.0f) << "a finished task does not blink";
}

TEST(TaskSlideTest, TemplatesByNameAndVariantAndAnUnknownOneIsOnlyLogged)
{
    HudWorld world;
    TaskSlide& task = *world.hud->GetTaskSlide(0);
    // The part before the colon names the template and the part after it the variant. A name
    // without a variant is found too, as the next call shows.
    task.SetTaskTemplate("well1:built", "");
    ASSERT_TRUE(task.GetTaskTemplate().IsValid());
    task.SetTaskTemplate("well1", "front");
    EXPECT_TRUE(task.GetTaskTemplate().IsValid());
    EXPECT_EQ(task.GetImageSelector(), "front");

    enginetest::LogCapture log;
    task.SetTaskTemplate("no_such_template:v", "");
    EXPECT_FALSE(task.GetTaskTemplate().IsValid());
    EXPECT_TRUE(log.contains("Template 'no_such_template' for quest-task was not found"));
    task.SetTaskTemplate("", "ignored");
    EXPECT_EQ(task.GetImageSelector(), "ignored");
}

TEST(TaskSlideTest, AWindowSentAwayLosesItsContent)
{
    HudWorld world;
    TaskSlide& task = *world.hud->GetTaskSlide(0);
    task.SetHasContent(true);
    // Each event is followed by an update, because the panel acts on it there and not in
    // SendEvent.
    task.SendEvent("hide_force_event");
    task.Update();
    task.SendEvent("hide_event");
    task.Update();
    EXPECT_FALSE(task.HasContent());
    task.SendEvent("show_back_event");
    task.Update();
    EXPECT_TRUE(task.IsTotalHidden());
}

TEST(TaskSlideTest, ASavedWindowComesBackWithItsTaskAndClickUids)
{
    HudWorld world;
    TaskSlide& saved = *world.hud->GetTaskSlide(0);
    saved.SetTaskUid("hq");
    saved.SetNpcUid("");
    saved.SetCount(4, false);
    saved.SetLocationIndex(1);
    saved.SetTaskImage("IMG_TASK", 3);
    saved.SetClickUids("1:a;b");
    saved.SetTaskTemplate("well1:built", "level_1");
    TaskSlide loaded("task_1");
    hudtest::SaveAndLoad(saved, loaded);
    EXPECT_EQ(loaded.GetTaskUid(), "hq");
    EXPECT_EQ(loaded.GetNpcUid(), "-1");
    EXPECT_EQ(loaded.GetCount(), 4);
    EXPECT_EQ(Narrow(loaded.GetCountText()), "4");
    EXPECT_EQ(loaded.GetLocationIndex(), 1);
    EXPECT_EQ(loaded.GetTaskImageName(), "IMG_TASK");
    EXPECT_EQ(loaded.GetTaskImageCel(), 3);
    EXPECT_EQ(loaded.GetClickLocations(), saved.GetClickLocations());
    EXPECT_EQ(loaded.GetClickUids(), saved.GetClickUids());
    EXPECT_TRUE(loaded.GetTaskTemplate().IsValid()) << "the template is found again by its name";
    // Comparing the pointers shows that both panels share one template object and that loading
    // made no copy.
    EXPECT_EQ(loaded.GetTaskTemplate().get(), saved.GetTaskTemplate().get());
    EXPECT_EQ(loaded.GetTemplateSpec(), "well1:built");
    EXPECT_EQ(loaded.GetImageSelector(), "level_1");
}

}  // namespace
