// The building: a new building, the energy restore and the work-boost report on their ticks, the round
// bar's progress, the level switch (footprint, carried fog radius, the upgrade call and event, and an
// unknown variant that changes nothing), the home queries, the distance order, the saved form, and the
// building's drawing (partly fogged buildings show, the bar in its layer) and its placement zones.

#include "CoreItemSupport.h"
#include "WorldSaveSupport.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "game/items/Building.h"
#include "game/items/CoreItemDistanceLess.h"
#include "game/items/DifferentItem.h"
#include "game/items/NAttr.h"
#include "game/items/SerializeCoreItemPtr.h"
#include "script/bridge/NVm.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializePointers.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Sexy;
using namespace worldtest;

namespace {

// The script half of the tests' buildings. The two bonus handlers and the upgrade handler append a
// word to "log", so a test can check from one string which calls came and in what order. The
// remaining fields are plain values that a test sets through vmItem before an update, and the two
// count methods hand them straight back. "is_deactivated" is left out of __init__, so it exists
// only where a test sets it.
const char* const kBuildingScript = "class BuildingScript:\n"
                                    "    def __init__(self):\n"
                                    "        self.log = ''\n"
                                    "        self.energy = 0\n"
                                    "        self.is_under_attack = 0\n"
                                    "        self.restore_eff_k = 1\n"
                                    "        self.boost = 0\n"
                                    "        self.units = 0\n"
                                    "        self.vacant = 0\n"
                                    "    def on_msg(self, name, a, b, params):\n"
                                    "        pass\n"
                                    "    def on_restore_eff_bonus_stop(self):\n"
                                    "        self.log = self.log + 'stop;'\n"
                                    "    def on_restore_eff_bonus_start(self, k):\n"
                                    "        self.log = self.log + 'start;'\n"
                                    "        self.boost = k\n"
                                    "    def on_building_upgrade(self):\n"
                                    "        self.log = self.log + 'upgrade;'\n"
                                    "    def Get_units_count(self):\n"
                                    "        return self.units\n"
                                    "    def Get_vacant_places_count(self):\n"
                                    "        return self.vacant\n";

// One fixture for all the scripted tests; the aliases below only give the suites separate names.
// The test script is compiled and imported anew for each test, and Pair then makes a separate
// instance of its class for each building, so logs and energies do not mix.
class BuildingWorld : public CoreItemWorld {
protected:
    void SetUp() override
    {
        CoreItemWorld::SetUp();
        // The pointer is not kept: tests reach the manager through Instance(), and TearDown ends
        // it through Release(). Without the release, events queued by one test's level switch
        // could show in the next test's pending count.
        new EventsManager();
        board.Build(Rows(6, "222222"));
        // The machine must be ready before the import below, which loads the compiled class into
        // it.
        vm.Init();
        // The code is held in a member, so the bytes handed to the import by pointer live as long
        // as the fixture.
        mCode = tinypy::ScriptCompiler::Compile(kBuildingScript, "building_test.py", false);
        module = tinypy::tp_import_cstr(vm.GetMachine(), nullptr, "building_test", mCode.data(),
                                        static_cast<int32_t>(mCode.size()));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order. The buildings are locals of the test body, so they are
        // already gone when this runs.
        EventsManager::Release();
        CoreItemWorld::TearDown();
    }

    // Gives the building a script object: the machine is set first, then the class is looked up in
    // the imported module, called with an empty argument list, and the resulting instance is
    // handed to Init. Until this is done the building counts as one without a script object, which
    // some tests use on purpose.
    void Pair(Building& building)
    {
        building.vmItem->SetNVm(&vm);
        const tinypy::tp_obj cls = tinypy::tp_get(vm.GetMachine(), module, tinypy::tp_make_string("BuildingScript"));
        building.vmItem->Init(tinypy::tp_call(vm.GetMachine(), cls, tinypy::tp_make_list(vm.GetMachine())));
    }

    // A scripted building without a template on the board's map.
    yasper::ptr<Building> Scripted()
    {
        yasper::ptr<Building> building = MakeItem<Building>(board, 2, 2, yasper::ptr<ItemTiles>());
        Pair(*building);
        return building;
    }

    // A scripted hut ("small": two cells from column 1 of row 2, "fog_r" 3) on the board's map.
    yasper::ptr<Building> PlacedHut(const char* subtype = "house")
    {
        // "pos" is written column first, so "1;2" is column 1 of row 2, while board.Cell() takes
        // the row first: the hut's cells are Cell(2, 1) and Cell(2, 2).
        yasper::ptr<Building> hut = FromTemplate<Building>({{"name", "hut"}, {"pos", "1;2"}});
        // The subtype matters to the level switch: a "watchtower" takes the fog radius of its new
        // level, and the default "house" carries its old one along.
        hut->subtype = subtype;
        hut->locationIndex = 0;
        hut->SetBoard(&board);
        board.map->AddItem(yasper::ptr<CoreItem>(hut), false);
        Pair(*hut);
        return hut;
    }

    // The restore and the boost check count updates and not milliseconds, so the number of calls
    // matters as much as their length. With the default step, 50 calls make 500 ms for the
    // signals.
    static void UpdateTimes(Building& building, int32_t count, int dt = 10)
    {
        for (int32_t i = 0; i < count; ++i) building.Update(dt);
    }

    FakeBoard board;
    NVm vm;
    tinypy::tp_obj module{};
    std::string mCode;
};

using BuildingUpdate = BuildingWorld;
using BuildingSwitch = BuildingWorld;

// Uses no fixture, so there is neither a board nor a script machine. The starting boost of 1
// matters most here: the boost report compares against it, so a building whose factor is 1 reports
// nothing at its first check.
TEST(Building, ANewBuilding)
{
    yasper::ptr<Building> building(new Building());
    EXPECT_EQ(building->GetTypeName(), "building");
    EXPECT_STREQ(building->className, "Building");
    EXPECT_EQ(building->itemKind, 1);
    EXPECT_EQ(building->roundBarPos, TPoint<int32_t>());
    EXPECT_FALSE(building->roundBarShown);
    EXPECT_FALSE(building->isHome);
    EXPECT_EQ(building->energyRestoreTime, 0);  // no globals
    EXPECT_EQ(building->lastBoost, 1.0f);
    EXPECT_EQ(building->roundBar.mStyle, 0);
    // Not a home: no units and no vacant places, without asking a script.
    EXPECT_FALSE(building->HasUnits());
    EXPECT_FALSE(building->HasVacantPlaces());
}

// The restore time is the time from 0 to 100 energy. Four updates of 10 ms give 40 x 100 / 20000 =
// 0.2 points at a time, and with 40000 the gain is 0.1, so 99.95 would reach 100.05 without the
// cap. A restore time of 0 must not end up as a divisor, hence its own case.
TEST_F(BuildingUpdate, EnergyIsRestoredOnEveryFourthUpdate)
{
    const struct {
        float before;
        int32_t restoreTime;
        bool underAttack;
        float after;
    } cases[] = {
        {50.0f, 20000, false, 50.2f},                                // 10 ms x 400 / 20000
        {99.9f, 40000, false, 100.0f},                               // capped at 100
        {99.95f, 40000, false, 100.0f}, {0.0f, 20000, false, 0.0f},  // a building with no energy is not restored
        {100.0f, 20000, false, 100.0f},                              // nor a full one
        {50.0f, 20000, true, 50.0f},                                 // nor one under attack
        {50.0f, 0, false, 100.0f},                                   // no restore time: full energy at once
    };
    for (const auto& c : cases) {
        // A new building for each case starts the update count from zero, which the split into
        // three updates and a fourth depends on.
        yasper::ptr<Building> building = Scripted();
        building->energyRestoreTime = c.restoreTime;
        building->vmItem->SetFloat("energy", c.before);
        building->vmItem->SetFloat("is_under_attack", c.underAttack ? 1.0f : 0.0f);
        UpdateTimes(*building, 3);
        // After three updates the energy must still be untouched; the whole gain arrives with the
        // fourth.
        EXPECT_FLOAT_EQ(building->vmItem->GetFloat("energy"), c.before) << c.before;
        building->Update(10);
        EXPECT_FLOAT_EQ(building->vmItem->GetFloat("energy"), c.after) << c.before << " " << c.restoreTime;
    }
    // A building without a script object skips the restore.
    yasper::ptr<Building> bare = MakeItem<Building>(board, 2, 2, yasper::ptr<ItemTiles>());
    // Sixteen updates reach both the energy restore and the boost check. Nothing is asserted: the
    // test passes if neither step needs the missing script object.
    UpdateTimes(*bare, 16);
}

// The factor has two parts. A work coefficient above 1 gives percent x 0.01 x coefficient, and the
// result is then multiplied by "restore_eff_k": the last case makes 100 x 0.01 x 3 x 2 = 6. With a
// coefficient of 1 the percent is ignored, so the second case gives 2.5 and not 1.5 x 2.5 = 3.75.
TEST_F(BuildingUpdate, TheWorkBoostIsReportedOnEverySixteenthUpdateWhenItChanges)
{
    const struct {
        float workCoeff;
        int32_t percent;
        float restoreK;
        float factor;
    } cases[] = {
        {2.0f, 150, 1.0f, 3.0f},  // 150 x 0.01 x 2
        {1.0f, 150, 2.5f, 2.5f},  // no coefficient above 1: only "restore_eff_k"
        {2.0f, 20, 1.0f, 1.0f},   // 0.4 raised to 1
        {2.0f, 150, 0.0f, 1.0f},  // no "restore_eff_k": 1
        {3.0f, 100, 2.0f, 6.0f},
    };
    for (const auto& c : cases) {
        board.speeds.workCoeff = c.workCoeff;
        yasper::ptr<Building> building = Scripted();
        building->variant->SetAttrInt("boost_work_percent", c.percent);
        building->vmItem->SetFloat("restore_eff_k", c.restoreK);
        // Fifteen updates stay one short of the check, so the log must be empty even where the
        // factor has changed.
        UpdateTimes(*building, 15);
        EXPECT_EQ(building->vmItem->GetString("log"), "") << c.factor;
        building->Update(10);
        EXPECT_FLOAT_EQ(building->lastBoost, c.factor);
        if (c.factor == 1.0f) {
            EXPECT_EQ(building->vmItem->GetString("log"), "") << c.factor;  // the same as the last one
        } else {
            // The stop comes before the start even on the first report, when no bonus was running.
            // A script handler for the stop therefore has to cope with a bonus that was never
            // started.
            EXPECT_EQ(building->vmItem->GetString("log"), "stop;start;");
            EXPECT_FLOAT_EQ(building->vmItem->GetFloat("boost"), c.factor);
        }
        // An unchanged factor calls nothing on the next check.
        UpdateTimes(*building, 16);
        // Sixteen more updates bring exactly one further check. A report repeated there would
        // double the log to "stop;start;stop;start;".
        EXPECT_EQ(building->vmItem->GetString("log"), c.factor == 1.0f ? "" : "stop;start;");
    }
    // A last factor that is not a number differs from every new one.
    board.speeds.workCoeff = 1.0f;
    yasper::ptr<Building> building = Scripted();
    // With coefficient 1 and "restore_eff_k" 1 the new factor is 1, which an ordinary new building
    // would not report. NaN is unequal to everything, so a plain inequality test reports it, while
    // a test such as "difference greater than a tolerance" would be false and leave the NaN in
    // place for good.
    building->lastBoost = std::numeric_limits<float>::quiet_NaN();
    UpdateTimes(*building, 16);
    EXPECT_EQ(building->vmItem->GetString("log"), "stop;start;");
    EXPECT_EQ(building->lastBoost, 1.0f);
}

// The bar shows what is left of its signal, one minus the progress: after 500 of 1000 ms it stands
// at 0.5, and after 200 ms of the second run at 0.8.
TEST_F(BuildingUpdate, TheRoundBarEmptiesAsItsSignalRuns)
{
    yasper::ptr<Building> building = Scripted();
    yasper::ptr<NAttr> position(new NAttr());
    position->name = "rbar_pos";
    position->type = NAttr::kPoint;
    // The text is x first, then y. StartRoundBar reads the attribute, so it has to be in place
    // before the start.
    position->value = "5;-7";
    building->variant->attributes->Insert("rbar_pos", position);
    building->StartRoundBar(1000);
    EXPECT_TRUE(building->roundBarShown);
    EXPECT_EQ(building->roundBarPos, TPoint<int32_t>(5, -7));
    EXPECT_EQ(building->roundBar.mValue, 1.0f);
    EXPECT_EQ(building->roundBar.mStyle, 3);
    UpdateTimes(*building, 50);
    EXPECT_FLOAT_EQ(building->roundBar.mValue, 0.5f);
    // Expired, the signal is gone and the bar keeps its last value; it stays until stopped.
    UpdateTimes(*building, 60);
    // By now 110 updates have passed, 1100 ms against a signal of 1000 ms.
    EXPECT_FALSE(building->signals.HasSignal("round_bar_complete"));
    const float last = building->roundBar.mValue;
    // The exact remainder is not fixed, because the bar is left at its last value from before the
    // signal went; it need not be exactly zero.
    EXPECT_LE(last, 0.05f);
    UpdateTimes(*building, 4);
    EXPECT_EQ(building->roundBar.mValue, last);
    EXPECT_TRUE(building->roundBarShown);

    // A restart begins full again; a stop hides the bar, drops the signal and keeps the value and style.
    building->StartRoundBar(1000);
    // These 200 ms also prove that the restart made a new signal, since the earlier one had
    // already expired.
    UpdateTimes(*building, 20);
    building->StopRoundBar();
    EXPECT_FALSE(building->roundBarShown);
    EXPECT_FALSE(building->signals.HasSignal("round_bar_complete"));
    EXPECT_FLOAT_EQ(building->roundBar.mValue, 0.8f);
    EXPECT_EQ(building->roundBar.mStyle, 3);
}

// Records where the round bar's sector is centred.
class SectorGraphics : public Graphics {
public:
    // Counts the call even when it brings no triangles, so a count of zero in the tests means that
    // the bar was not drawn at all. The first vertex is read only if there is a triangle to read
    // it from.
    void DrawTrianglesTex(SexyImage*, const SexyTriVertex (*vertices)[3], int32_t count) override
    {
        ++calls;
        // The first corner of the first triangle is taken as the centre, which relies on the
        // sector being built as triangles around its middle.
        if (count > 0) centre = TPoint<float>(vertices[0][0].x, vertices[0][0].y);
    }
    int32_t calls = 0;
    TPoint<float> centre;
};

TEST_F(BuildingUpdate, TheRoundBarIsDrawnOnlyInItsLayerWhileItRuns)
{
    yasper::ptr<Building> building = Scripted();
    building->roundBar.mSectorImage = images.AddImage("SECTOR", 20, 20);
    // Quarters and halves are exact in a float, so the sums can be compared exactly. They also
    // tell truncation from rounding: y comes to 34.75, which truncates to 34 but would round to
    // 35.
    building->x = 100.75f;
    building->y = 50.5f;
    SectorGraphics g;
    const TPoint<float> offset(-10.5f, 4.25f);
    building->DrawRoundBar(&g, offset, Building::kRoundBarLayer);
    EXPECT_EQ(g.calls, 0);  // not started
    building->StartRoundBar(1000);
    // Set after the start, because StartRoundBar takes the position from the variant and would
    // overwrite a value given earlier.
    building->roundBarPos = TPoint<int32_t>(3, -20);
    building->DrawRoundBar(&g, offset, Building::kRoundBarLayer - 1);
    EXPECT_EQ(g.calls, 0);
    building->DrawRoundBar(&g, offset, Building::kRoundBarLayer);
    ASSERT_EQ(g.calls, 1);
    // (100.75 - 10.5 + 3, 4.25 + 50.5 - 20) truncated to (93, 34); the sector's centre lies half a pixel
    // up and left of it.
    EXPECT_EQ(g.centre, TPoint<float>(92.5f, 33.5f));
}

// Records the drawer's image draws (point and colour) and the round bar's sector.
class ItemGraphics : public SectorGraphics {
public:
    // The current colour affects an image only while colorizing is on, so white is recorded
    // otherwise. Without this a colour left over from another draw would look like a tint.
    void DrawImageMatrix(SexyImage*, const SexyMatrix3&, const TRect<int32_t>&, float x, float y) override
    {
        images.push_back({x, y, GetColorizeImages() ? GetColor() : Color(255, 255, 255)});
    }
    struct Draw {
        float x, y;
        Color colour;
    };
    std::vector<Draw> images;
};

// A drawer of one image in the normal layer, and a placement zone that shows only when zones are drawn.
void BuildDrawer(CoreItem& item)
{
    // The drawer built below refers to this image by name, so the image and its frames are made
    // ready first.
    GetGlobalImage("IMAGE_PLAIN", true)->EnsureFrames();
    const drawtest::Variant variant = drawtest::ReadVariant(
        "<v><img uid='a' name='body' image='IMAGE_PLAIN'/><img uid='b' name='holo' image='IMAGE_PLAIN' "
        "visible='0'/></v>");
    // The drawer gets its images first and its owner after that. Image 'a' is visible from the
    // start, while 'b', the "holo", starts hidden.
    item.drawer.Build(&variant.images, &variant.effects);
    item.drawer.SetOwner(&item);
    item.x = 100.75f;
    item.y = 50.5f;
}

TEST_F(BuildingUpdate, BuildingsShowWhilePartlyInFogAndTheBarOnlyInItsLayer)
{
    const struct {
        const char* name;
        bool building, inFog, partlyInFog, invisible;
        size_t drawn;
    } cases[] = {
        {"building", true, false, false, false, 1},      {"building partly in fog", true, false, true, false, 1},
        {"building in fog", true, true, true, false, 0}, {"invisible building", true, false, false, true, 0},
        {"other item", false, false, false, false, 1},   {"other item partly in fog", false, false, true, false, 0},
    };
    const TPoint<float> offset(-10.5f, 4.25f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held as the base type, so both kinds go through the same Draw call and the difference in
        // partial fog comes from the item's own class.
        yasper::ptr<CoreItem> item;
        if (c.building)
            item = Scripted();
        else
            item = MakeItem<DifferentItem>(board, 2, 3, yasper::ptr<ItemTiles>());
        BuildDrawer(*item);
        item->inFog = c.inFog;
        item->partlyInFog = c.partlyInFog;
        item->invisible = c.invisible;
        ItemGraphics g;
        item->Draw(&g, offset, nullptr, kLayerNormal);
        ASSERT_EQ(g.images.size(), c.drawn);
        if (c.drawn) {
            // The image point is the plain sum, 100.75 - 10.5 = 90.25 and 50.5 + 4.25 = 54.75. It
            // keeps its fraction, unlike the round bar's position.
            EXPECT_FLOAT_EQ(g.images[0].x, 90.25f);
            EXPECT_FLOAT_EQ(g.images[0].y, 54.75f);
        }
    }

    yasper::ptr<Building> building = Scripted();
    BuildDrawer(*building);
    // Fog would hide the building and make the counts below meaningless, so both flags are cleared
    // explicitly.
    building->inFog = building->partlyInFog = false;
    building->roundBar.mSectorImage = images.AddImage("SECTOR", 20, 20);
    building->StartRoundBar(1000);
    building->roundBarPos = TPoint<int32_t>(3, -20);
    ItemGraphics g;
    building->Draw(&g, offset, nullptr, kLayerNormal);
    EXPECT_EQ(g.calls, 0);
    EXPECT_EQ(g.images.size(), 1u);
    // Emptied so that the second Draw is judged by itself: the bar's layer must add the sector and
    // no image. The call count needs no reset, as it is still zero.
    g.images.clear();
    building->Draw(&g, offset, nullptr, Building::kRoundBarLayer);
    EXPECT_TRUE(g.images.empty());
    ASSERT_EQ(g.calls, 1);
    // (100.75 - 10.5 + 3, 4.25 + 50.5 - 20) truncated to (93, 34); the sector's centre lies half a pixel
    // up and left of it.
    EXPECT_EQ(g.centre, TPoint<float>(92.5f, 33.5f));
}

// Two separate decisions are checked. The zone is drawn if the variant is a map place and the
// building has a script object, is out of fog and is not invisible. Its colour is then green if
// the cell is accessible and the script has not deactivated the building, and red otherwise.
TEST_F(BuildingUpdate, PlacementZonesAreGreenOnlyForAnAccessibleActiveMapPlace)
{
    const Color green(68, 255, 68, 123), red(255, 68, 68, 123);
    const struct {
        const char* name;
        bool mapPlace, script, inFog, invisible, accessible, deactivated;
        bool drawn;
        Color colour;
    } cases[] = {
        {"accessible", true, true, false, false, true, false, true, green},
        {"not accessible", true, true, false, false, false, false, true, red},
        {"deactivated", true, true, false, false, true, true, true, red},
        {"not a map place", false, true, false, false, true, false, false, Color()},
        {"no script object", true, false, false, false, true, false, false, Color()},
        {"in fog", true, true, true, false, true, false, false, Color()},
        {"invisible", true, true, false, true, true, false, false, Color()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        yasper::ptr<Building> building =
            c.script ? Scripted() : MakeItem<Building>(board, 2, 2, yasper::ptr<ItemTiles>());
        BuildDrawer(*building);
        building->variant->mapPlace = c.mapPlace;
        building->inFog = c.inFog;
        building->partlyInFog = false;
        building->invisible = c.invisible;
        // The access flag is set on the cell under the building, not on the building. The board is
        // shared by the cases, so the flag is written in each of them and cannot carry over.
        board.Cell(2, 2)->accessible = c.accessible;
        if (c.deactivated) building->vmItem->SetFloat("is_deactivated", 1.0f);
        ItemGraphics g;
        building->DrawZones(&g, TPoint<float>(0.0f, 0.0f), nullptr, kLayerNormal);
        // The drawer also holds the visible "body" image, so a count of one shows that the two are
        // not drawn together here.
        ASSERT_EQ(g.images.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(g.images[0].colour, c.colour);
        }
        // Drawing zones must leave the "holo" image hidden, or it would appear in the next
        // ordinary Draw. This holds for the cases that draw nothing too.
        EXPECT_FALSE(building->drawer.IsImageVisible("holo"));
    }
}

// The small level covers columns 1 and 2 of row 2, the large one columns 1 to 3. A successful
// switch has to move the map's cells, the variant, the script and the draw order together, so all
// of them are checked after one call.
TEST_F(BuildingSwitch, ALevelSwitchMovesTheFootprintAndCarriesTheFogRadius)
{
    const yasper::ptr<Building> hut = PlacedHut();
    // The switch is given the building's own shared pointer, and it is this pointer that the cells
    // hold as their owner afterwards.
    const yasper::ptr<CoreItem> self(hut);
    ASSERT_TRUE(hut->SwitchLevel("large", self));
    for (int32_t col = 1; col <= 3; ++col) {
        EXPECT_EQ(board.Cell(2, col)->owner, self) << col;
        EXPECT_EQ(board.Cell(2, col)->type, CELL_BUSY) << col;
    }
    const yasper::ptr<NVariant> large = Hut()->GetVariantByName("large");
    EXPECT_EQ(hut->variant->name, "large");
    EXPECT_EQ(hut->variant->GetAttrInt("fog_r"), 3);
    EXPECT_NE(hut->variant.get(), large.get());  // the radius went on a copy of its own
    // The template's variant is shared by the huts made from it. Writing the carried radius into
    // it would give 3 to other huts that switch to "large".
    EXPECT_EQ(large->GetAttrInt("fog_r"), 0);
    EXPECT_TRUE(Visited(*hut, "large"));
    EXPECT_EQ(hut->vmItem->GetString("log"), "upgrade;");
    // The event is only queued at this point; the switch does not wait for its delivery.
    EXPECT_EQ(EventsManager::Instance()->GetPendingCount(), 1);
    ASSERT_EQ(board.resorted.size(), 1u);
    EXPECT_EQ(board.resorted[0], self);
    EXPECT_TRUE(Queued(*hut).empty());  // no "variant_change" message

    // Back to the smaller footprint: the third cell is freed.
    ASSERT_TRUE(hut->SwitchLevel("small", self));
    EXPECT_FALSE(board.Cell(2, 3)->owner.IsValid());
    EXPECT_NE(board.Cell(2, 3)->type, CELL_BUSY);
    EXPECT_EQ(board.Cell(2, 1)->owner, self);
    EXPECT_TRUE(hut->invisible == false);
    ASSERT_TRUE(hut->SwitchLevel("ruin", self));
    // Visibility follows the level: "small" left the hut visible above, and "ruin" hides it.
    EXPECT_TRUE(hut->invisible);
}

TEST_F(BuildingSwitch, AWatchtowerTakesTheRadiusOfItsNewLevel)
{
    const yasper::ptr<Building> tower = PlacedHut("watchtower");
    ASSERT_TRUE(tower->SwitchLevel("large", yasper::ptr<CoreItem>(tower)));
    // Nothing is carried over, so no copy is needed and the tower uses the template's own variant
    // object, radius 0 included.
    EXPECT_EQ(tower->variant.get(), Hut()->GetVariantByName("large").get());
    EXPECT_EQ(tower->variant->GetAttrInt("fog_r"), 0);
}

// The level has to be looked up before anything is changed. If the old footprint were lifted
// first, a failed lookup would leave the building standing on cells it no longer owns.
TEST_F(BuildingSwitch, AnUnknownLevelLeavesTheMapAndTheBuildingAlone)
{
    const yasper::ptr<Building> hut = PlacedHut();
    const yasper::ptr<CoreItem> self(hut);
    // Kept to compare identity: after the failure the building must hold the same variant object,
    // not an equal copy.
    const yasper::ptr<NVariant> before = hut->variant;
    EXPECT_FALSE(hut->SwitchLevel("gone", self));
    EXPECT_TRUE(log.contains("In building template 'hut' variant 'gone' was not found"));
    for (int32_t col = 1; col <= 2; ++col) {
        EXPECT_EQ(board.Cell(2, col)->owner, self) << col;
        EXPECT_EQ(board.Cell(2, col)->type, CELL_BUSY) << col;
    }
    EXPECT_EQ(hut->variant, before);
    // The one entry is the starting level; the unknown name must not be recorded as visited.
    EXPECT_EQ(hut->visitedVariants.size(), 1u);
    EXPECT_EQ(hut->vmItem->GetString("log"), "");
    EXPECT_EQ(EventsManager::Instance()->GetPendingCount(), 0);
    EXPECT_TRUE(board.resorted.empty());
}

// The script's counts are set to 2 and 3 while the building is not yet a home, so the first
// answers show that the home flag is tested as well as the counts. Once it is a home, a count
// above zero means true and zero means false.
TEST_F(BuildingWorld, HomesAskTheScriptForUnitsAndVacantPlaces)
{
    yasper::ptr<Building> home = Scripted();
    EXPECT_FALSE(home->HasUnits());
    home->vmItem->SetFloat("units", 2.0f);
    home->vmItem->SetFloat("vacant", 3.0f);
    EXPECT_FALSE(home->HasUnits());  // not a home
    EXPECT_FALSE(home->HasVacantPlaces());
    home->isHome = true;
    EXPECT_TRUE(home->HasUnits());
    EXPECT_TRUE(home->HasVacantPlaces());
    home->vmItem->SetFloat("units", 0.0f);
    home->vmItem->SetFloat("vacant", 0.0f);
    EXPECT_FALSE(home->HasUnits());
    EXPECT_FALSE(home->HasVacantPlaces());
}

TEST(CoreItemDistanceLess, NearerItemsComeFirst)
{
    // Declared before the items, so it is destroyed after them.
    FakeBoard board;
    board.Build(Rows(6, "222222"));
    const yasper::ptr<CoreItem> near(MakeItem<DifferentItem>(board, 3, 3, yasper::ptr<ItemTiles>()));
    const yasper::ptr<CoreItem> far(MakeItem<DifferentItem>(board, 0, 5, yasper::ptr<ItemTiles>()));
    const yasper::ptr<CoreItem> twin(MakeItem<DifferentItem>(board, 1, 2, yasper::ptr<ItemTiles>()));
    const CoreItemDistanceLess less(2, 2);
    EXPECT_TRUE(less(near, far));
    EXPECT_FALSE(less(far, near));
    // (3, 3) and (1, 2)... equal distances are not less either way.
    const yasper::ptr<CoreItem> same(MakeItem<DifferentItem>(board, 2, 3, yasper::ptr<ItemTiles>()));
    // std::sort needs a strict ordering: two items at the same distance must both answer false. A
    // "less or equal" comparison would break that rule and make the sort's behaviour undefined.
    EXPECT_FALSE(less(twin, same));
    EXPECT_FALSE(less(same, twin));
    std::vector<yasper::ptr<CoreItem>> items{far, near, same};
    std::sort(items.begin(), items.end(), less);
    // Only the last place is checked, as std::sort promises no order among equal items. The far
    // item is two rows and three columns away, farther than the others in both directions.
    EXPECT_EQ(items.back(), far);
}

TEST(BuildingSave, ABuildingRoundTripsItsOwnValues)
{
    yasper::ptr<FakeBoard> owner(new FakeBoard());
    owner->Build(Rows(6, "222222"));
    yasper::ptr<Building> building = MakeItem<Building>(*owner, 2, 2, yasper::ptr<ItemTiles>());
    // The values are chosen to differ from those of a new building, which has position (0, 0),
    // both flags false, restore time 0, boost 1 and style 0. A field missing from the saved form
    // would therefore show up as its default.
    building->roundBarPos = TPoint<int32_t>(4, -9);
    building->roundBarShown = true;
    building->isHome = true;
    building->energyRestoreTime = 4321;
    building->lastBoost = 2.5f;
    building->roundBar.mValue = 0.25f;
    building->roundBar.mStyle = 3;
    // Saved through the base type, as any item is. The cast after loading then proves that the
    // saved form restores the real class.
    yasper::ptr<CoreItem> item(building);
    const auto bytes = SaveGame([&](SerializeContainer& main) {
        // The board goes first and the item second, and the load below has to read them in the
        // same order.
        SerializeSharedPtr(&main, &owner);
        SerializeCoreItemPtr(&main, &item);
    });
    yasper::ptr<FakeBoard> readBoard;
    yasper::ptr<CoreItem> readItem;
    LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &readBoard);
        SerializeCoreItemPtr(&main, &readItem);
    });
    const yasper::ptr<Building> read = yasper::dynamic_pointer_cast<Building>(readItem);
    // Stops the test here if the loaded item is missing or of another class, since the checks
    // below dereference it.
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(read->roundBarPos, TPoint<int32_t>(4, -9));
    EXPECT_TRUE(read->roundBarShown);
    EXPECT_TRUE(read->isHome);
    EXPECT_EQ(read->energyRestoreTime, 4321);
    EXPECT_EQ(read->lastBoost, 2.5f);
    EXPECT_EQ(read->roundBar.mValue, 0.25f);
    EXPECT_EQ(read->roundBar.mStyle, 3);
}

}  // namespace
