// The level map file: the grid built from run-length rows (short, long, missing and extra rows, a size
// the map refuses), the order in which items of each kind are created and handed to the board, items
// without a name or of no map-item kind, items off the grid, the failures that make the level not good
// (an unknown deferred template, a missing variant, a malformed file), the shutdown stop part-way, and
// a level read through the resource layer from a password-protected archive on a loading thread; and the
// sample game's level 1_1 with the rows the build writes into its run folder, whose river only the
// repaired bridge crosses.

#include "game/items/Building.h"
#include "game/items/CheckActions.h"
#include "game/items/NGameAction.h"
#include "game/map/LevelsReader.h"
#include "game/map/MapPath.h"

#include "../draw/DrawTestSupport.h"
#include "LevelReaderSupport.h"
#include "SampleImages.h"
#include "engine/TestFiles.h"
#include "engine/resource/KResource.h"
#include "game/items/TemplatesReader.h"
#include "script/lib/ToolsFakeHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace Sexy;
using namespace worldtest;

namespace {

// One template of each kind the map file asks for; "statue" has a type that is no map-item kind.
const char* const kTemplates = R"(<root><templates>
  <buildings>
    <template type="building" subtype="hq" name="hq1"><variant index="0" name="level_1"/></template>
    <template type="building" subtype="house" name="house">
      <variant index="0" name="level_1"><attributes><a hp="10" t="int"/><a label="old" t="str"/></attributes></variant>
    </template>
  </buildings>
  <units>
    <template type="unit" subtype="worker" name="worker"><variant index="0" name="idle"/></template>
  </units>
  <different>
    <template type="different" subtype="bridge" name="bridge">
      <variant index="0" name="broken"/><variant index="1" name="map_place"/>
    </template>
    <template type="tree" subtype="no_fog" name="fog_tree"><variant index="0" name="green"/></template>
    <template type="different" subtype="main_no_fog" name="main_no_fog"><variant index="0" name="v"/></template>
    <template type="tree" subtype="tree" name="pine"><variant index="0" name="green"/></template>
    <template type="decor" subtype="statue" name="statue"><variant index="0" name="v"/></template>
  </different>
</templates></root>)";

// A map file of rows x columns cells of earth with the items' XML.
std::string MapFile(int32_t rows, int32_t columns, const std::string& items)
{
    return "<root><passabilities rows=\"" + std::to_string(rows) + "\" columns=\"" + std::to_string(columns) +
           "\" algo=\"1\"/><items>" + items + "</items></root>";
}

// An item element at the cell (column, row).
std::string Item(const std::string& name, const std::string& uid, int32_t col, int32_t row,
                 const std::string& more = "", const std::string& children = "")
{
    return "<item name=\"" + name + "\" uid=\"" + uid + "\" pos=\"" + std::to_string(col) + ";" + std::to_string(row) +
           "\"" + more + ">" + children + "</item>";
}

std::vector<std::string> Names(const std::vector<yasper::ptr<CoreItem>>& items)
{
    std::vector<std::string> out;
    for (const yasper::ptr<CoreItem>& item : items) out.push_back(item->name);
    return out;
}

// Each row of the map as its cell codes, '9' for earth of subtype 3.
std::vector<std::string> GridRows(const PassMap& map)
{
    std::vector<std::string> out;
    for (int32_t r = 0; r < map.rows; ++r) {
        std::string row;
        for (int32_t c = 0; c < map.columns; ++c) {
            const MapCell* cell = map.GetCell(r, c);
            row += cell->subtype == 3 ? '9' : static_cast<char>('0' + cell->type);
        }
        out.push_back(row);
    }
    return out;
}

class LevelMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        images.AddImage("IMG_I_BUILDING_REMOVE_RBAR", 32, 32);  // every building's round bar
        folder.write("templates.xml", kTemplates);
        ASSERT_TRUE(TemplatesReader::CreateInstance()->LoadFolder(folder.profile.folder));
        folder.write("level_settings1_1.xml", "<root/>");
    }
    void TearDown() override { TemplatesReader::ReleaseInstance(); }

    // Reads the map text as the main location of level 1_1.
    bool Read(const std::string& mapText)
    {
        folder.write("level1_1.xml", mapText);
        LevelsReader reader;
        return reader.Read(&board, 1, 1, 0, folder.Path("level1_1.xml"));
    }

    drawtest::FakeImageHost images;
    LevelFolder folder;
    ReaderBoard board;
    enginetest::LogCapture log;
};

TEST_F(LevelMapTest, GridFromRunLengthRows)
{
    struct Case {
        const char* what;
        const char* passabilities;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a short row ends in earth; a row without element stays earth",
         R"(rows="2" columns="3"><row tiles="61"/>)",
         {"662", "222"}},
        {"a run is cut at the row's end", R"(rows="1" columns="10"><row tiles="9Z"/>)", {"9999999999"}},
        {"rows beyond the declared ones are ignored",
         R"(rows="1" columns="3"><row tiles="10"/><row tiles="32"/>)",
         {"122"}},
        {"codes after the row's end are ignored",
         R"(rows="2" columns="2"><row tiles="14"/><row tiles="3041"/>)",
         {"11", "34"}},
        {"a row without tiles is earth, numbers in any base",
         R"(rows="0x2" columns="02"><row/><row tiles="80"/>)",
         {"22", "82"}},
        {"no size gives an empty grid", R"(>)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.maps.clear();
        ASSERT_TRUE(Read(std::string("<root><passabilities ") + c.passabilities + "</passabilities></root>"));
        EXPECT_EQ(GridRows(*board.maps[0]), c.expected);
    }
    // Earth of subtype 3 is earth for walking.
    EXPECT_EQ(board.maps[0]->rows, 0);
    ASSERT_TRUE(Read(R"(<root><passabilities rows="1" columns="2"><row tiles="90"/></passabilities></root>)"));
    EXPECT_EQ(board.maps[0]->GetCell(0, 0)->type, CELL_FREE_EARTH);
    EXPECT_EQ(board.maps[0]->GetCell(0, 0)->baseType, CELL_FREE_EARTH);
    EXPECT_EQ(board.maps[0]->GetCell(0, 1)->subtype, 0);
}

TEST_F(LevelMapTest, ItemsComeInTheOrderOfTheirKinds)
{
    const std::string items = Item("worker", "u1", 1, 1) + Item("hq1", "b1", 2, 2) +
                              Item("bridge", "d1", 3, 3, R"( variant_name="map_place")") +
                              Item("fog_tree", "t1", 4, 4) + "<item uid=\"nameless\" pos=\"1;1\"/>" +
                              Item("statue", "s1", 1, 2) + Item("hq_small1", "gone", 1, 3) +
                              Item("house", "b2", 5, 5, "",
                                   R"(<a hp="25" t="str"/><attr hp="30"/><a label="new"/><a unknown="1"/>)"
                                   R"(<gaction name="g1"><events><ev id="built"/></events></gaction>)") +
                              Item("main_no_fog", "m1", 0, 0);
    ASSERT_TRUE(Read(MapFile(8, 8, items)));

    // Headquarters and main no-fog items at once, then bridges, the others in file order, no-fog items.
    // The statue's type makes nothing, as does an item without a name or ("hq_small1") a template.
    EXPECT_EQ(Names(board.created),
              (std::vector<std::string>{"hq1", "main_no_fog", "bridge", "worker", "house", "fog_tree"}));
    ASSERT_EQ(board.created.size(), 6u);
    EXPECT_NE(dynamic_cast<Building*>(board.created[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<DifferentItem*>(board.created[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<Unit*>(board.created[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<DifferentItem*>(board.created[5].get()), nullptr);

    const CoreItem& bridge = *board.created[2];
    EXPECT_EQ(bridge.variant->name, "map_place");
    EXPECT_EQ(bridge.uid, "d1");
    EXPECT_EQ(bridge.row, 3);
    EXPECT_EQ(bridge.col, 3);
    EXPECT_EQ(bridge.locationIndex, 0);

    // The item's own attribute values: the first of a name wins ("a" before "attr"), and only the ones
    // its template declares; the template keeps its own.
    CoreItem& house = *board.created[4];
    EXPECT_EQ(house.variant->GetAttrInt("hp"), 25);
    EXPECT_EQ(house.variant->GetAttrStr("label"), "new");
    EXPECT_EQ(house.variant->GetAttrStr("unknown"), "");
    EXPECT_EQ(house.itemTemplate->GetDefaultVariant()->GetAttrInt("hp"), 10);
    // Its game action is read and its checks join the board's list.
    ASSERT_EQ(house.checkActions->actions.size(), 1u);
    EXPECT_EQ(house.checkActions->actions[0]->name, "g1");
    EXPECT_EQ(board.checksList.GetEntries().size(), 1u);
    EXPECT_EQ(board.checksList.GetEntries()[0], house.checkActions.get());

    const std::string text = log.text();
    size_t at = text.find("---");  // the settings file's end
    for (const char* line : {"ParsePassabilities", "ParseItems", "ParseItems 1", "ParseItems 2", "ParseItems 3",
                             "ParseItems 4", "ParseItems 5", "---"}) {
        at = text.find(line, at + 1);
        ASSERT_NE(at, std::string::npos) << line << " in\n" << text;
    }
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    EXPECT_EQ(text.find("nameless"), std::string::npos) << text;
}

TEST_F(LevelMapTest, ItemsJoinTheChecksListOnceWhenHandedToTheBoard)
{
    const char* const action = R"(<gaction name="g1"><events><ev id="built"/></events></gaction>)";
    ASSERT_TRUE(Read(MapFile(8, 8, Item("house", "b2", 5, 5, "", action))));
    ASSERT_EQ(board.created.size(), 1u);
    const AvArray<CheckActions*>& entries = board.checksList.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    // The board's creation hands the item its board again (its script object is made): still once.
    board.created[0]->SetBoard(&board);
    EXPECT_EQ(entries.size(), 1u);

    // A house built during play: made from its template without a board, then handed to the board.
    yasper::ptr<CoreItem> built(new Building());
    CoreItem::Attributes attributes;
    attributes.Insert("name", "house");
    attributes.Insert("pos", "2;2");
    AvArray<yasper::ptr<NGameAction>> actions;
    actions.Add(yasper::ptr<NGameAction>(new NGameAction()));
    ASSERT_TRUE(built->InitFromTemplate(attributes, CoreItem::Attributes(), actions));
    EXPECT_EQ(entries.size(), 1u);
    built->SetBoard(&board);
    built->SetBoard(&board);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], built->checkActions.get());

    // An item without game actions joins no list.
    yasper::ptr<CoreItem> plain(new Building());
    ASSERT_TRUE(plain->InitFromTemplate(attributes, CoreItem::Attributes(), AvArray<yasper::ptr<NGameAction>>()));
    plain->SetBoard(&board);
    EXPECT_EQ(entries.size(), 2u);
}

TEST_F(LevelMapTest, ItemsOffTheGridAreReportedAndDropped)
{
    struct Case {
        std::string item;
        const char* logged;
    };
    const char* const action = R"(<gaction name="g"/>)";
    const Case cases[] = {
        {Item("worker", "u7", 4, 0, "", action), "ERROR: offmap unit (uid:u7, name:worker)"},
        {Item("house", "b7", 0, 3, "", action), "ERROR: offmap building (uid:b7, name:house)"},
        {Item("hq1", "h7", -1, 0), "ERROR: offmap building (uid:h7, name:hq1)"},
        {Item("pine", "", 0, -1), "ERROR: offmap item (uid:, name:pine)"},
        {Item("bridge", "d7", 4, 2), "ERROR: offmap item (uid:d7, name:bridge)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ReaderBoard fresh;
        enginetest::LogCapture caseLog;
        folder.write("level1_1.xml", MapFile(3, 4, Item("pine", "p1", 3, 2) + c.item));
        LevelsReader reader;
        ASSERT_TRUE(reader.Read(&fresh, 1, 1, 0, folder.Path("level1_1.xml")));
        // Only the item on the grid (the last cell) is created; the dropped one's checks are not kept.
        EXPECT_EQ(Names(fresh.created), std::vector<std::string>{"pine"});
        EXPECT_TRUE(fresh.checksList.GetEntries().empty());
        EXPECT_TRUE(caseLog.contains(c.logged)) << caseLog.text();
    }
}

TEST_F(LevelMapTest, FailuresMakeTheLevelNotGood)
{
    struct Case {
        const char* what;
        std::string map;
        const char* logged;
        std::vector<std::string> created;  // what reached the board before the failure
    };
    const std::string before = Item("hq1", "h", 0, 0) + Item("bridge", "d", 1, 1);
    const Case cases[] = {
        {"an unknown template fails before any deferred item is made",
         MapFile(4, 4, before + Item("worker", "u", 2, 2) + Item("ghost", "g", 3, 3) + Item("fog_tree", "t", 0, 1)),
         "LevelsReader: template 'ghost' doesn't exist",
         {"hq1"}},
        {"a missing variant name",
         MapFile(4, 4, before + Item("house", "b", 2, 2, R"( variant_name="level_9")")),
         "CoreItem: in template 'house' variant name 'level_9' not found",
         {"hq1", "bridge"}},
        {"a missing variant index",
         MapFile(4, 4, before + Item("fog_tree", "t", 2, 2, R"( variant="4")")),
         "CoreItem: in template 'fog_tree' variant index '4' not found",
         {"hq1", "bridge"}},
        {"a headquarters with a missing variant",
         MapFile(4, 4, Item("hq1", "h", 0, 0, R"( variant="1")")),
         "CoreItem: in template 'hq1' variant index '1' not found",
         {}},
        {"a grid beyond the map's largest",
         MapFile(2000, 3, before),
         "PassMap::CreateGrid : ERROR : grid of 2000 x 3 cells refused",
         {}},
        {"a negative grid", MapFile(-1, 3, before), "PassMap::CreateGrid : ERROR : grid of -1 x 3 cells refused", {}},
        {"a malformed map file", "<root><items>", "level1_1.xml': ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderBoard fresh;
        enginetest::LogCapture caseLog;
        folder.write("level1_1.xml", c.map);
        LevelsReader reader;
        EXPECT_FALSE(reader.Read(&fresh, 1, 1, 0, folder.Path("level1_1.xml")));
        EXPECT_TRUE(caseLog.contains(c.logged)) << caseLog.text();
        EXPECT_EQ(Names(fresh.created), c.created);
        EXPECT_TRUE(reader.deferredItems.empty());
    }
}

TEST_F(LevelMapTest, ShutdownPartWayStopsCreation)
{
    const std::string items = Item("hq1", "h", 0, 0) + Item("worker", "u", 1, 1) + Item("bridge", "d", 2, 2) +
                              Item("house", "b", 3, 3) + Item("fog_tree", "t", 0, 3);
    struct Case {
        size_t stopAfter;  // items handed over when the flag goes up
        std::vector<std::string> created;
    };
    const Case cases[] = {
        {1, {"hq1"}},
        {2, {"hq1", "bridge"}},
        {3, {"hq1", "bridge", "worker"}},
        {4, {"hq1", "bridge", "worker", "house"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAfter);
        tptest::FakeScriptHost host;
        ReaderBoard fresh;
        fresh.afterCreate = [&] {
            if (fresh.created.size() == c.stopAfter) host.shuttingDown = true;
        };
        folder.write("level1_1.xml", MapFile(4, 4, items));
        LevelsReader reader;
        EXPECT_FALSE(reader.Read(&fresh, 1, 1, 0, folder.Path("level1_1.xml")));
        EXPECT_EQ(Names(fresh.created), c.created);
    }
}

TEST_F(LevelMapTest, ReadsFromAPasswordProtectedArchiveOnALoadingThread)
{
    // The level's files exist only in the archive, under a game-mode folder of their own.
    const char* const password = "Level-Pass-7";
    enginetest::ScratchFolder source("levelzip");
    const std::string mode = "zipped-" + std::to_string(getpid());
    source.write("res/xml/" + mode + "/level_settings2_3_1.xml",
                 R"(<root><level><settings><a name="res_section" value="cave"/></settings></level></root>)");
    source.write("res/xml/" + mode + "/level2_3_1.xml",
                 R"(<root><passabilities rows="2" columns="3"><row tiles="61"/><row tiles="41"/></passabilities>)"
                 "<items>" +
                     Item("worker", "u1", 1, 1) + Item("hq1", "h1", 0, 0) + "</items></root>");
    ASSERT_TRUE(enginetest::run("cd '" + source.path() + "' && zip -q -r -P '" + password + "' ../" + source.path() +
                                ".rfa res"));
    const std::string archive = source.path() + ".rfa";
    ASSERT_EQ(KResource::addArchive(archive.c_str(), 0, password), K_RES_OK);
    folder.profile.folder = mode;

    bool read = false;
    std::thread loader([&] {
        LevelsReader reader;
        read = reader.Read(&board, 2, 3, 1, AvString("res/xml/" + mode + "/level2_3_1.xml"));
    });
    loader.join();
    KResource::removeAllArchives();
    std::remove(archive.c_str());

    ASSERT_TRUE(read) << log.text();
    EXPECT_EQ(board.maps[1]->GetSetting("res_section"), "cave");
    EXPECT_EQ(GridRows(*board.maps[1]), (std::vector<std::string>{"662", "442"}));
    EXPECT_EQ(Names(board.created), (std::vector<std::string>{"hq1", "worker"}));
    EXPECT_EQ(board.created[1]->locationIndex, 1);
}

// A location of the sample levels in the built run folder ("1_1" for level 1_1, "1_2_1" for its first
// sublevel), read with the sample's templates and settings; the log is captured from the level read on.
struct SampleLocation {
    SampleLocation(const std::string& key, int32_t episode, int32_t level, int32_t location)
    {
        AddSampleImages(images);
        const std::string data = std::string(HARROWIND_SOURCE_DIR) + "/data/res/xml/campaign/";
        const std::string levelFile = "level" + key + ".xml";
        folder.write("templates.xml", enginetest::readText(data + "templates.xml"));
        folder.write("level_settings" + key + ".xml", enginetest::readText(data + "level_settings" + key + ".xml"));
        folder.write(levelFile,
                     enginetest::readText(std::string(HARROWIND_RUN_DIR) + "/res/xml/campaign/" + levelFile));
        templatesLoaded = TemplatesReader::CreateInstance()->LoadFolder(folder.profile.folder);
        if (templatesLoaded) {
            log = std::make_unique<enginetest::LogCapture>();
            LevelsReader reader;
            read = reader.Read(&board, episode, level, location, folder.Path(levelFile));
        }
        TemplatesReader::ReleaseInstance();
    }

    drawtest::FakeImageHost images;
    LevelFolder folder;
    ReaderBoard board;
    std::unique_ptr<enginetest::LogCapture> log;
    bool templatesLoaded = false;
    bool read = false;
};

struct SampleLevelOneOne : SampleLocation {
    SampleLevelOneOne() : SampleLocation("1_1", 1, 1, 0) {}
};

TEST(SampleLevel, OneOneLoadsWithoutErrors)
{
    SampleLevelOneOne level;
    ASSERT_TRUE(level.templatesLoaded);
    ASSERT_TRUE(level.read) << level.log->text();
    ReaderBoard& board = level.board;
    EXPECT_EQ(level.log->text().find("ERROR"), std::string::npos) << level.log->text();

    const PassMap& map = *board.maps[0];
    EXPECT_EQ(map.rows, 163);
    EXPECT_EQ(map.columns, 69);
    std::map<int32_t, int32_t> types;
    for (const MapCell* cell : map.cells) ++types[cell->type];
    EXPECT_GT(types[CELL_WATER], 0);  // the river
    EXPECT_GT(types[CELL_FREE_EARTH], map.rows * map.columns / 4);

    // The headquarters and the main no-fog item first, then the bridge, the rest in file order, and the
    // no-fog stone last.
    const std::vector<std::string> names = Names(board.created);
    ASSERT_EQ(names.size(), 29u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"hq1", "main_no_fog", "bridge1", "general1", "worker1", "worker1"}));
    EXPECT_EQ(names.back(), "fog_stone");
    EXPECT_EQ(board.created[2]->variant->name, "map_place");
    EXPECT_NE(dynamic_cast<Unit*>(board.created[3].get()), nullptr);
}

}  // namespace

namespace {

// The map cells a worker's path steps on, as (row, column).
std::vector<std::pair<int32_t, int32_t>> PathCells(const MapPath& path)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (void* node : path.nodes) {
        const MapCell* cell = static_cast<const MapCell*>(node);
        out.push_back({cell->row, cell->col});
    }
    return out;
}

yasper::ptr<CoreItem> ItemByUid(const std::vector<yasper::ptr<CoreItem>>& items, const std::string& uid)
{
    for (const yasper::ptr<CoreItem>& item : items)
        if (item->uid == uid) return item;
    return yasper::ptr<CoreItem>();
}

}  // namespace

// The river of level 1_1 has no ford: a worker by the headquarters reaches the chest on the far bank
// only once the bridge is repaired, and then over the bridge's cells.
TEST(SampleLevel, OneOneRiverIsCrossedOnlyOverTheRepairedBridge)
{
    SampleLevelOneOne level;
    ASSERT_TRUE(level.templatesLoaded);
    ASSERT_TRUE(level.read) << level.log->text();
    ReaderBoard& board = level.board;

    PassMap& map = *board.maps[0];
    const yasper::ptr<CoreItem> bridge = ItemByUid(board.created, "bridge");
    const yasper::ptr<CoreItem> chest = ItemByUid(board.created, "chest");
    const yasper::ptr<CoreItem> worker = ItemByUid(board.created, "worker_a");
    const yasper::ptr<CoreItem> hq = ItemByUid(board.created, "hq");
    ASSERT_TRUE(bridge.IsValid() && chest.IsValid() && worker.IsValid() && hq.IsValid());
    map.AddItem(bridge, false);
    ASSERT_EQ(bridge->GetVariant()->name, "map_place");
    // The broken bridge stands on water that stays water.
    EXPECT_EQ(map.GetCell(bridge->row, bridge->col)->type, CELL_WATER);

    const yasper::ptr<CoreItem> none;
    const std::pair<const yasper::ptr<CoreItem>*, const yasper::ptr<CoreItem>*> trips[] = {{&worker, &chest},
                                                                                           {&chest, &worker}};
    for (const auto& trip : trips) {
        const CoreItem& from = **trip.first;
        const CoreItem& to = **trip.second;
        yasper::ptr<MapPath> path(new MapPath());
        EXPECT_FALSE(map.FindPath(map.GetCell(from.row, from.col), map.GetCell(to.row, to.col), 0, none, path, none))
            << "a way across the river before the repair, " << path->nodes.size() << " steps";
    }

    ASSERT_TRUE(bridge->SwitchVariant(bridge, "level_1"));
    EXPECT_EQ(map.GetCell(bridge->row, bridge->col)->type, CELL_FREE_ROAD);
    for (const auto& trip : trips) {
        const CoreItem& from = **trip.first;
        const CoreItem& to = **trip.second;
        yasper::ptr<MapPath> path(new MapPath());
        ASSERT_TRUE(map.FindPath(map.GetCell(from.row, from.col), map.GetCell(to.row, to.col), 0, none, path, none));
        size_t onBridge = 0;
        for (const auto& cell : PathCells(*path))
            if (map.GetCell(cell.first, cell.second)->owner.get() == bridge.get()) ++onBridge;
        EXPECT_GE(onBridge, 6u) << "the path crosses the six river cells on the bridge";
    }
}

// The broken bridge of level 1_1 lies out in the fog: the fog stone's circle beside it must clear every
// cell of its footprint, or it stays partly in fog, where no click reaches it and its repair cannot
// be ordered. (The bridge cuts no circle of its own: its repaired look would carry the radius over and
// keep the far bank fogged.)
TEST(SampleLevel, OneOneBridgeClearsTheFogOverItsWholeFootprint)
{
    SampleLevelOneOne level;
    ASSERT_TRUE(level.templatesLoaded);
    ASSERT_TRUE(level.read) << level.log->text();
    PassMap& map = *level.board.maps[0];
    const yasper::ptr<CoreItem> bridge = ItemByUid(level.board.created, "bridge");
    ASSERT_TRUE(bridge.IsValid());
    map.AddItem(bridge, false);
    for (MapCell* cell : map.cells) cell->fog = 255;
    bridge->UpdateFogState();
    ASSERT_TRUE(bridge->IsPartiallyInFog());

    const yasper::ptr<CoreItem> stone = ItemByUid(level.board.created, "fog_stone");
    ASSERT_TRUE(stone.IsValid());
    const int32_t radius = stone->GetVariant()->GetAttrInt("fog_r");
    ASSERT_GT(radius, 0);
    map.ForEachCircleCell(stone->row, stone->col, radius, [](MapCell* cell) { cell->fog = 0; });
    bridge->UpdateRevealed();
    bridge->UpdateFogState();
    EXPECT_TRUE(bridge->revealed);
    EXPECT_FALSE(bridge->IsPartiallyInFog());
}

// The cave under level 1_2 has no worker to clear its fog: the circles its items cut as the board makes
// them, in the order the reader makes them, must leave the lantern's chest, the granite and the way out
// uncovered (drawn and clickable) and clear the cell under the middle of each one's click area, where a
// player clicks (a press on a fogged cell reaches no item). A circle cut before an item stands uncovers
// the land but not the item: only a later circle tells it that it stands in the clear.
TEST(SampleLevel, OneTwoCaveShowsItsChestGraniteAndExitOnArrival)
{
    SampleLocation cave("1_2_1", 1, 2, 1);
    ASSERT_TRUE(cave.templatesLoaded);
    ASSERT_TRUE(cave.read) << cave.log->text();
    ASSERT_TRUE(cave.board.maps.count(1));
    PassMap& map = *cave.board.maps[1];
    ASSERT_EQ(map.rows, 108);
    const yasper::ptr<MapCluster> cluster = cave.board.GetCluster(map.locationIndex);
    for (const yasper::ptr<CoreItem>& item : cave.board.created) {
        map.AddItem(item, false);
        cluster->mapItems.push_back(item);
        map.AddFogCircle(true, item);
    }

    yasper::ptr<CoreItem> granite;
    for (const yasper::ptr<CoreItem>& item : cave.board.created)
        if (item->name == "granite") granite = item;
    const std::pair<const char*, yasper::ptr<CoreItem>> wanted[] = {
        {"the lantern's chest", ItemByUid(cave.board.created, "lantern_chest")},
        {"the granite", granite},
        {"the exit door", ItemByUid(cave.board.created, "cave_exit")}};
    for (const auto& thing : wanted) {
        SCOPED_TRACE(thing.first);
        const yasper::ptr<CoreItem>& item = thing.second;
        ASSERT_TRUE(item.IsValid());
        EXPECT_TRUE(item->revealed);
        EXPECT_FALSE(item->IsFullyInFog());
        EXPECT_FALSE(item->IsPartiallyInFog());
        // An item without a click rectangle (the cave's doors) takes clicks on its picture, which stands on
        // its own place.
        const TRect<int> area = item->GetVariant()->GetAttrRect("click_rect");
        const NCell under = PassMap::ScreenToCell(static_cast<int32_t>(item->x) + area.x + area.width / 2,
                                                  static_cast<int32_t>(item->y) + area.y + area.height / 2);
        ASSERT_TRUE(map.IsValidCell(under.row, under.col));
        EXPECT_EQ(map.GetCell(under.row, under.col)->fog, 0)
            << "the middle of its click area lies on the fogged cell " << under.col << ";" << under.row;
    }
}
