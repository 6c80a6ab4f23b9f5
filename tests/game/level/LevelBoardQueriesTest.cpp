// The level board's questions about the current location's buildings and map places.
#include "BoardSupport.h"

#include "engine/TestFiles.h"
#include "game/draw/DrawTestSupport.h"
#include "game/map/LevelsReader.h"
#include "game/map/MapCell.h"
#include "game/world/LevelReaderSupport.h"
#include "script/bridge/TpFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

// A building of the template in the named variant, on an accessible cell out of fog, registered.
yasper::ptr<CoreItem> Place(BoardWorld& world, const char* templateName, const char* variantName, const char* subtype,
                            int32_t row, int32_t col)
{
    // The item gets its own clone of the variant, while the template itself is shared through
    // itemTemplate.
    const yasper::ptr<ItemTemplate> from = world.templates->GetTemplate(templateName);
    yasper::ptr<Building> item = world.Make<Building>("building", subtype, 1, row, col, 0, templateName);
    item->itemTemplate = from;
    item->variant = from->GetVariantByName(variantName)->Clone();
    // Fog matters to the map place queries: the same building with inFog set is expected to stop
    // counting as an active place.
    item->inFog = false;
    item->partlyInFog = false;
    // The cell is always taken from location 0's pass map, and the item is made for location 0
    // too, so this helper serves only that location. The cell and fog state are ready before the
    // building is registered.
    world.board->GetPassMap(0)->GetCell(row, col)->accessible = true;
    world.board->CreateBuilding(true, yasper::ptr<CoreItem>(item));
    return yasper::ptr<CoreItem>(item);
}

void SetScriptText(const yasper::ptr<CoreItem>& item, const char* name, const char* text)
{
    SetField(item->GetVmItem()->GetTP(), item->GetVmItem()->GetObject(), name, tinypy::tp_make_string(text));
}

}  // namespace

// The two queries are not opposites. HasActiveMapPlaces needs at least one active place;
// HasOnlyDeactivatedMapPlaces needs at least one place and no active one, so with nothing placed
// both answer false.
TEST(LevelBoardQueries, MapPlacesTable)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    EXPECT_FALSE(board.HasActiveMapPlaces("well1", "well"));
    EXPECT_FALSE(board.HasOnlyDeactivatedMapPlaces("well1", "well"));  // no placed instance

    yasper::ptr<CoreItem> first = Place(world, "well1", "map_place", "well", 3, 3);
    yasper::ptr<CoreItem> second = Place(world, "well1", "map_place", "well", 5, 5);
    // This well stands through the whole table. In the last row both map places are off, and the
    // expected answers, not active and only deactivated, hold only if the built well is left out.
    Place(world, "well1", "built", "well", 7, 7);  // no longer a map place
    struct Case {
        bool firstOff, secondOff;
        bool active, onlyDeactivated;
    } cases[] = {
        {false, false, true, false},
        {true, false, true, false},
        {true, true, false, true},
    };
    // The same two wells are flagged anew for each row, so the answers must follow the current
    // flags. With the first off and the second on, one active place is enough: active is true and
    // only-deactivated is false.
    for (const Case& c : cases) {
        first->GetVmItem()->SetFloat("is_deactivated", c.firstOff ? 1.0f : 0.0f);
        second->GetVmItem()->SetFloat("is_deactivated", c.secondOff ? 1.0f : 0.0f);
        EXPECT_EQ(board.HasActiveMapPlaces("well1", "well"), c.active) << c.firstOff << c.secondOff;
        EXPECT_EQ(board.HasOnlyDeactivatedMapPlaces("well1", "well"), c.onlyDeactivated) << c.firstOff << c.secondOff;
    }
    // Places of another subtype, removed or out of reach are not counted.
    EXPECT_FALSE(board.HasOnlyDeactivatedMapPlaces("well1", "farm"));
    // The last row left both wells deactivated. Turning only the first on again makes it the sole
    // possible active place, so hiding it must turn the answer to false.
    first->GetVmItem()->SetFloat("is_deactivated", 0.0f);
    first->inFog = true;
    EXPECT_FALSE(board.HasActiveMapPlaces("well1", "well"));
    // The fog is lifted first, so that removal alone explains the next false.
    first->inFog = false;
    first->removed = true;
    EXPECT_FALSE(board.HasActiveMapPlaces("well1", "well"));
}

TEST(LevelBoardQueries, AnUnknownOrNonFixedTemplateAnswersNo)
{
    BoardWorld world;
    // The hut is placed and not deactivated, so the refusal below cannot come from a missing or
    // switched-off building.
    Place(world, "hut2", "level_1", "house", 3, 3)->GetVmItem()->SetFloat("is_deactivated", 0.0f);
    enginetest::LogCapture log;
    EXPECT_FALSE(world.board->HasActiveMapPlaces("hut2", "house"));
    EXPECT_FALSE(world.board->HasActiveMapPlaces("no_such", "house"));
    EXPECT_FALSE(world.board->HasOnlyDeactivatedMapPlaces("no_such", "house"));
    // Both queries were asked about the unknown template, and each has its own prefix in the log,
    // so one message cannot satisfy both checks.
    EXPECT_NE(log.text().find("LeevlBoard_MP: Template 'no_such' was not found"), std::string::npos);
    EXPECT_NE(log.text().find("LeevlBoard_DMP: Template 'no_such' was not found"), std::string::npos);
}

TEST(LevelBoardQueries, WorkingBuildingsAndGranite)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    struct Case {
        const char* status;
        bool indians, deactivated;
        bool counted;
    } cases[] = {
        {"ready", false, false, true}, {"map_place", false, false, false}, {"broken", false, false, false},
        {"ready", true, false, false}, {"ready", false, true, false},      {"building", false, false, true},
    };
    int32_t expected = 0;
    int32_t col = 2;
    // All six houses stand together when the count is taken. Only the first row and the last,
    // "ready" and "building" with both flags clear, raise expected, which ends at 2.
    for (const Case& c : cases) {
        yasper::ptr<CoreItem> item = Place(world, "hut2", "level_1", "house", 4, col);
        col += 2;
        // The status is text in the building's script object, set after Place because the holder
        // is used only once the building is registered.
        SetScriptText(item, "status", c.status);
        item->GetVmItem()->SetFloat("is_indians", c.indians ? 1.0f : 0.0f);
        item->GetVmItem()->SetFloat("is_deactivated", c.deactivated ? 1.0f : 0.0f);
        if (c.counted) ++expected;
    }
    EXPECT_EQ(board.CountWorkingBuildings(), expected);
    // Only houses were placed, so there is no granite to find.
    EXPECT_FALSE(board.HasGranite());
}

namespace {

// The build priorities of a location come from the buildings manager, one cluster a location the board
// has; the level reader skips the buildings settings of a location without one instead of failing.
TEST(LevelBoardQueries, BuildPrioritiesComeFromTheBuildingsManager)
{
    BoardWorld world;
    EXPECT_EQ(world.board->GetPriorityCluster(0), nullptr) << "no buildings manager before the bootstrap";
    world.board->InitScriptPart(world.board);
    IPriorityCluster* main = world.board->GetPriorityCluster(0);
    ASSERT_NE(main, nullptr);
    // Asking again must give the same pointer: the cluster is kept, not made for each call.
    EXPECT_EQ(world.board->GetPriorityCluster(0), main);
    EXPECT_EQ(world.board->GetPriorityCluster(7), nullptr) << "a location the board does not have";
}

// Answers null for every location, which drives the reader down its path without priorities; the
// rest of the board is inherited.
class NoPrioritiesBoard : public worldtest::ReaderBoard {
public:
    IPriorityCluster* GetPriorityCluster(int32_t) override { return nullptr; }
};

TEST(LevelBoardQueries, ReaderSkipsBuildingsSettingsWithoutPriorities)
{
    worldtest::LevelFolder folder;
    // The 1_1 in the file name matches the two 1s passed to Read. The item carries a priority, so
    // the reader has buildings settings to skip.
    folder.write("level_settings1_1.xml", R"(<root><level><buildings>
        <item name="mill" max_variant="level_1" is_buildable="1" can_build="1" priority="2"/>
      </buildings></level></root>)");
    enginetest::LogCapture log;
    drawtest::FakeImageHost images;
    NoPrioritiesBoard board;
    LevelsReader reader;
    EXPECT_TRUE(reader.Read(&board, 1, 1, 0, folder.MapPath()));
    EXPECT_NE(log.text().find("LevelsReader: location 0 has no build priorities"), std::string::npos);
}

}  // namespace
