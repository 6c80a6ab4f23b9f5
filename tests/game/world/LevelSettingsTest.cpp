// The level settings file: the paths of the main location and a sublevel, settings where the first of a
// name wins, the building rules handed to the build-priority clusters, quests with the disabled ones
// dropped, the resource group of the main location, failures for a bad folder, a missing or malformed
// file and shutting down; and the sample game's level 1_1 settings.

#include "game/map/LevelsReader.h"

#include "../draw/DrawTestSupport.h"
#include "LevelReaderSupport.h"
#include "core/SuperFastHash.h"
#include "engine/TestFiles.h"
#include "game/map/IPriorityCluster.h"
#include "script/lib/ToolsFakeHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using namespace worldtest;

namespace {

// Writes small settings files into a scratch game-mode folder, lets LevelsReader read them onto a
// recording board, and checks what reached the map, the clusters and the log. The reader is given
// no folder name: it takes the one held by the LevelFolder's profile, so each test that reads a
// file builds a LevelFolder first. Read is called with the board, the two level numbers, the
// location and the map file's path; location 0 is the main one. ReaderBoard makes its maps and
// clusters on first use, so the checks follow a successful Read.
const std::string kData = std::string(HARROWIND_SOURCE_DIR) + "/data/";

// The entries vary on purpose: res_section comes three times under both element names, booleans
// are spelled "yes", "1", "true", "T" and "0", the priority is hexadecimal, "bare" has nothing but
// its name, and one quest has no name at all.
const char* const kSettings = R"(<root><level>
  <settings>
    <attr name="fon_sound" value="SND_X"/>
    <a name="res_section" value="grp1"/>
    <attr name="res_section" value="grp2"/>
    <a name="res_section" value="grp3"/>
  </settings>
  <buildings>
    <item name="farm1" max_variant="level_2" is_buildable="yes" can_build="1" priority="0x10"
          complete_event="farm_built" remove_on="flood" skip_suspend="true"/>
    <item name="well" is_visible="0" can_build="T"/>
    <item name="bare"/>
  </buildings>
  <quests>
    <quest name="q_off"><a disabled="true"/><a reward="5" t="int"/></quest>
    <quest name="q_on"><attr note="x"/><a disabled="0"/></quest>
    <quest><a flag="1" t="bool"/></quest>
  </quests>
</level></root>)";

TEST(LevelSettings, PathsOfTheMainLocationAndOfASublevel)
{
    // Location 0 adds nothing to the file name, while location 2 adds "_2" after the level
    // numbers.
    EXPECT_EQ(LevelsReader::FormatSettingsPath("campaign", 1, 2, 0), "res/xml/campaign/level_settings1_2.xml");
    EXPECT_EQ(LevelsReader::FormatSettingsPath("campaign", 3, 1, 2), "res/xml/campaign/level_settings3_1_2.xml");
}

TEST(LevelSettings, MainLocationSettingsRulesQuestsAndResourceGroup)
{
    LevelFolder folder;
    folder.write("level_settings1_1.xml", kSettings);
    drawtest::FakeImageHost images;  // the map file's empty grid looks up its fog and sun-ray pictures
    ReaderBoard board;
    enginetest::LogCapture log;
    LevelsReader reader;
    ASSERT_TRUE(reader.Read(&board, 1, 1, 0, folder.MapPath()));

    // The first setting of a name wins, whether "a" or "attr" (the "a" elements are read first).
    const PassMap& map = *board.maps[0];
    EXPECT_EQ(map.GetSetting("res_section"), "grp1");
    EXPECT_EQ(map.GetSetting("fon_sound"), "SND_X");
    // Exactly one switch of location is expected. ReaderBoard makes the location's map and cluster
    // during that call, before it records the index.
    EXPECT_EQ(board.currentLocations, std::vector<int32_t>{0});
    // The fake records whichever group name is set at the moment of loading, so this also proves
    // the order: loading before naming the group would record an empty string.
    EXPECT_EQ(board.loadedGroups, std::vector<AvString>{"grp1"});

    FakeCluster& cluster = *board.Priority(0);
    // Rules arrive in file order and Complete follows the last of them. There is no InheritFrom
    // entry, because the main location has nothing to inherit from.
    EXPECT_EQ(cluster.calls, (std::vector<std::string>{"Add farm1", "Add well", "Add bare", "Complete"}));
    ASSERT_EQ(cluster.rules.size(), 3u);
    const IPriorityCluster::BuildingInfoFields& farm = cluster.rules[0];
    EXPECT_EQ(farm.nameHash, SuperFastHash("farm1", 5));
    EXPECT_EQ(farm.max_variant, "level_2");
    EXPECT_TRUE(farm.is_buildable);
    EXPECT_TRUE(farm.can_build);
    EXPECT_EQ(farm.priority, 16);  // integers in any base
    // The has_ flag tells a missing is_visible from one set to false. farm1 leaves the attribute
    // out, while "well" gives "0" and so has the flag set with the value false.
    EXPECT_FALSE(farm.has_is_visible);
    EXPECT_EQ(farm.complete_event, "farm_built");
    EXPECT_EQ(farm.remove_on, "flood");
    EXPECT_TRUE(farm.skip_suspend);
    const IPriorityCluster::BuildingInfoFields& well = cluster.rules[1];
    EXPECT_TRUE(well.can_build);
    EXPECT_TRUE(well.has_is_visible);
    EXPECT_FALSE(well.is_visible);
    const IPriorityCluster::BuildingInfoFields& bare = cluster.rules[2];
    // An absent priority reads as -1, not 0, so it stays distinct from a rule that gives 0.
    EXPECT_EQ(bare.priority, -1);
    EXPECT_FALSE(bare.is_buildable || bare.can_build || bare.has_is_visible || bare.skip_suspend);
    EXPECT_TRUE(bare.max_variant.empty() && bare.complete_event.empty() && bare.remove_on.empty());

    // The disabled quest is dropped; the others keep every attribute, "a" before "attr".
    const auto& quests = board.clusters[0]->quests;
    // Three quests go in and two come out: q_off has disabled="true", while disabled="0" on q_on
    // does not drop it.
    ASSERT_EQ(quests.size(), 2u);
    EXPECT_EQ(quests[0].first, "q_on");
    ASSERT_EQ(quests[0].second.size(), 2u);
    // The file has "note" before "disabled", so this order shows that the "a" elements are
    // gathered ahead of the "attr" ones.
    EXPECT_EQ(quests[0].second[0]->name, "disabled");
    EXPECT_EQ(quests[0].second[0]->value, "0");
    EXPECT_EQ(quests[0].second[1]->name, "note");
    // A quest without a name is kept under an empty name.
    EXPECT_EQ(quests[1].first, "");
    EXPECT_EQ(quests[1].second[0]->type, NAttr::kBool);

    const std::string text = log.text();
    const std::string path = "res/xml/" + folder.profile.folder + "/level_settings1_1.xml";
    // Each search starts where the previous line was found, so the steps must appear in the log in
    // this order, not merely be present.
    size_t at = 0;
    for (const std::string& line :
         {"LevelSettings file: " + path, std::string("After AppendMap"), std::string("ParseSettings"),
          std::string("ParseBuildingsSettings"), std::string("ParseQuests"), std::string("board->LoadResourceSection"),
          std::string("---")}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in\n" << text;
    }
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

TEST(LevelSettings, SublevelInheritsTheMainRulesAndLoadsNoResources)
{
    LevelFolder folder;
    folder.write("level_settings3_1_2.xml", R"(<root><level>
        <settings><a name="res_section" value="cave"/></settings>
        <buildings><item name="well" can_build="1"/></buildings>
        <quests><quest name="q2"/></quests></level></root>)");
    ReaderBoard board;
    // A quest left over from an earlier read; it must be gone afterwards, otherwise reading a
    // location twice would pile up quests.
    board.GetCluster(2)->quests.emplace_back("stale", std::vector<std::unique_ptr<NAttr>>());
    LevelsReader reader;
    ASSERT_TRUE(reader.Read(&board, 3, 1, 2, folder.MapPath()));
    EXPECT_EQ(board.currentLocations, std::vector<int32_t>{2});
    EXPECT_EQ(board.maps[2]->GetSetting("res_section"), "cave");
    // The sublevel's res_section is stored as a setting of its map, yet no group is loaded for it.
    EXPECT_TRUE(board.loadedGroups.empty());
    // FakeCluster finds the number by looking up the pointer it was given among the board's
    // clusters, so "InheritFrom 0" proves that the main location's own cluster was passed, and
    // that this came after Complete.
    EXPECT_EQ(board.Priority(2)->calls, (std::vector<std::string>{"Add well", "Complete", "InheritFrom 0"}));
    ASSERT_EQ(board.clusters[2]->quests.size(), 1u);  // the list is emptied before the quests are read
    EXPECT_EQ(board.clusters[2]->quests[0].first, "q2");
}

TEST(LevelSettings, BadFolderMissingOrMalformedFilesFailTheReadWithTheirPathInTheLog)
{
    struct Case {
        const char* what;
        const char* folder;    // null: the scratch folder
        const char* settings;  // null: no settings file
        bool map;              // the map file exists
        const char* logged;    // part of the error line
        bool boardTouched;
    };
    // boardTouched splits the cases by when the read gives up. A bad folder name or an unreadable
    // settings file stops it before the board changes location; a missing map file or a refused
    // level time is found only after the switch.
    const Case cases[] = {
        {"folder with a slash", "a/b", nullptr, true, "game mode folder 'a/b' is not a plain folder name", false},
        {"parent folder", "..", nullptr, true, "game mode folder '..' is not a plain folder name", false},
        {"empty folder", "", nullptr, true, "game mode folder '' is not a plain folder name", false},
        {"missing settings", nullptr, nullptr, true, "level_settings1_1.xml': File was not found", false},
        {"malformed settings", nullptr, "<root><level>", true, "level_settings1_1.xml': ", false},
        {"missing map", nullptr, "<root/>", false, "missing.xml': File was not found", true},
        // The timer counts the level's seconds as milliseconds in an int.
        {"level time at the integer limit", nullptr,
         R"(<root><level><settings><a name="time" value="2147483647"/></settings></level></root>)", true,
         "the level time 2147483647 s is outside 0 to 2147483 s", true},
        {"level time one past the timer", nullptr,
         R"(<root><level><settings><a name="time" value="2147484"/></settings></level></root>)", true,
         "level_settings1_1.xml' are refused", true},
        {"negative level time", nullptr,
         R"(<root><level><settings><a name="time" value="-1"/></settings></level></root>)", true,
         "the level time -1 s is outside", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Folder, board and log are new for each case, so neither files nor records carry over
        // into the next one.
        LevelFolder folder;
        // The pointer is tested, not the text, so the "" case really does replace the scratch
        // folder's name with an empty one.
        if (c.folder) folder.profile.folder = c.folder;
        if (c.settings) folder.write("level_settings1_1.xml", c.settings);
        ReaderBoard board;
        enginetest::LogCapture log;
        LevelsReader reader;
        const AvString mapPath = c.map ? folder.MapPath() : AvString(folder.Path("missing.xml"));
        EXPECT_FALSE(reader.Read(&board, 1, 1, 0, mapPath));
        EXPECT_TRUE(log.contains("LevelsReader::Read : ERROR : ")) << log.text();
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        // An empty list means SetCurrentLocation was never called.
        EXPECT_EQ(board.currentLocations.empty(), !c.boardTouched);
    }
}

TEST(LevelSettings, TheLongestLevelTimeReadsAndTheResourceGroupIsReadAlone)
{
    LevelFolder folder;
    // Here the "attr" group stands first in the file and grp1 is still expected, because "a"
    // elements are read before "attr" ones. The time is the largest accepted: 2147483 s is
    // 2147483000 ms, which fits below 2147483647, while one second more gives 2147484000 and does
    // not.
    folder.write("level_settings1_1.xml", R"(<root><level><settings>
        <attr name="res_section" value="grp2"/><a name="time" value="2147483"/><a name="res_section" value="grp1"/>
      </settings></level></root>)");
    drawtest::FakeImageHost images;
    ReaderBoard board;
    LevelsReader reader;
    ASSERT_TRUE(reader.Read(&board, 1, 1, 0, folder.MapPath()));
    EXPECT_EQ(board.maps[0]->GetSettingInt("time"), LevelsReader::kMaxLevelSeconds);

    // The group a saved game of the level may load: the same first-wins rule, nothing else read.
    AvString group = "stale";
    EXPECT_TRUE(LevelsReader::ReadResourceGroupName(1, 1, &group));
    EXPECT_EQ(group, "grp1");
    // A level without settings is a success with an empty group, and the "grp1" left by the
    // previous call must be overwritten.
    folder.write("level_settings2_1.xml", "<root><level/></root>");
    EXPECT_TRUE(LevelsReader::ReadResourceGroupName(2, 1, &group));
    EXPECT_EQ(group, "");
    // The file breaks off inside its elements, so parsing fails; the 4_1 file is never written,
    // which covers the missing one.
    folder.write("level_settings3_1.xml", "<root><level><settings>");
    enginetest::LogCapture log;
    EXPECT_FALSE(LevelsReader::ReadResourceGroupName(3, 1, &group));
    EXPECT_FALSE(LevelsReader::ReadResourceGroupName(4, 1, &group));
    EXPECT_TRUE(log.contains("level_settings4_1.xml': File was not found")) << log.text();
    // The folder name is checked on this path too: the 1_1 file that read well above is still in
    // the scratch folder, but the name alone now fails the call.
    folder.profile.folder = "..";
    EXPECT_FALSE(LevelsReader::ReadResourceGroupName(1, 1, &group));
}

TEST(LevelSettings, ShuttingDownFailsTheRead)
{
    LevelFolder folder;
    folder.write("level_settings1_1.xml", "<root/>");
    tptest::FakeScriptHost host;
    ReaderBoard board;
    LevelsReader reader;
    // A bare root element is enough for a successful read. This first call also shows that the
    // inputs are good, so the second can fail only because of the flag.
    EXPECT_TRUE(reader.Read(&board, 1, 1, 0, folder.MapPath()));
    host.shuttingDown = true;
    EXPECT_FALSE(reader.Read(&board, 1, 1, 0, folder.MapPath()));
}

TEST(LevelSettings, SampleLevelOneOneReads)
{
    LevelFolder folder;
    // The sample text is copied under the name the reader looks for; the map stays the empty one
    // of LevelFolder, so only the settings are the sample's.
    folder.write("level_settings1_1.xml", enginetest::readText(kData + "res/xml/campaign/level_settings1_1.xml"));
    drawtest::FakeImageHost images;  // the map file's empty grid looks up its fog and sun-ray pictures
    ReaderBoard board;
    enginetest::LogCapture log;
    LevelsReader reader;
    ASSERT_TRUE(reader.Read(&board, 1, 1, 0, folder.MapPath()));
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    // Indexing maps directly makes no map, unlike GetPassMap; it relies on the successful Read
    // above having made it.
    const PassMap& map = *board.maps[0];
    EXPECT_EQ(map.GetSetting("bgimage_id"), "IMG_BG_L1_1");
    EXPECT_EQ(map.GetSettingInt("time"), 900);
    EXPECT_EQ(map.GetSettingInt("need_gold"), 5);
    EXPECT_EQ(board.loadedGroups, std::vector<AvString>{"LEVEL_1_1"});
    std::map<std::string, IPriorityCluster::BuildingInfoFields> rules;
    // Keyed by name, so the checks below do not depend on file order; a repeated name would
    // collapse into one entry, and the 7 counts distinct names.
    for (const auto& rule : board.Priority(0)->rules) rules[rule.name] = rule;
    ASSERT_EQ(rules.size(), 7u);
    EXPECT_EQ(rules["farm1"].max_variant, "level_2");
    EXPECT_EQ(rules["farm1"].complete_event, "farm_built");
    EXPECT_FALSE(rules["quarry1"].can_build);
    // Visible and buildable are independent: quarry1 is shown although it cannot be built.
    EXPECT_TRUE(rules["quarry1"].has_is_visible && rules["quarry1"].is_visible);
    EXPECT_TRUE(rules["well"].skip_suspend);
    EXPECT_EQ(rules["house1"].remove_on, "house_repaired");
    EXPECT_TRUE(board.clusters[0]->quests.empty());
}

}  // namespace
