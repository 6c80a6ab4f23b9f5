// The core item's access and fog rules, which the territory floods and the fog circles call.

#include "MapFixtures.h"

using namespace Sexy;
using namespace worldtest;

namespace {

TEST(CoreItemRules, AccessOfSingleCellAndFootprintItems)
{
    FakeBoard board;
    board.Build(Rows(6, "2222"));
    board.Territory({"....", "....", ".#..", "....", "....", "...."});
    board.Cell(3, 3)->generalAccessible = true;
    yasper::ptr<CoreItem> marker(MakeItem<DifferentItem>(board, 2, 1, Footprint(0, 0, {"0"}), "flag"));
    yasper::ptr<CoreItem> house(MakeItem<Building>(board, 4, 1, Footprint(0, 0, {"7"})));
    for (const yasper::ptr<CoreItem>& item : {marker, house}) {
        item->inFog = false;
        item->partlyInFog = false;
    }
    EXPECT_TRUE(marker->HasAccess());  // no footprint codes: its map cell decides
    EXPECT_FALSE(marker->HasGeneralAccess());
    marker->SetCell(3, 3);
    EXPECT_FALSE(marker->HasAccess());
    EXPECT_TRUE(marker->HasGeneralAccess());
    EXPECT_FALSE(house->HasAccess());  // a footprint: its own flags decide
    house->SetGeneralAccessible(true);
    EXPECT_TRUE(house->HasGeneralAccess());
    house->SetAccessible(true);
    EXPECT_TRUE(house->HasAccess());
    EXPECT_FALSE(house->HasGeneralAccess());  // general access means reachable by the general only
    house->partlyInFog = true;
    EXPECT_FALSE(house->HasAccess());
}

TEST(CoreItemRules, AccessChangesSignalTheScriptOnceCreated)
{
    struct Case {
        const char* what;
        bool created;
        int32_t kindFlags;
        bool noMessages;
        bool signalled;
    };
    const Case cases[] = {
        {"created", true, 0, false, true},     {"before on_create", false, 0, false, false},
        {"tree", true, 2, false, false},       {"geyser", true, 8, false, false},
        {"no messages", true, 0, true, false},
    };
    for (const Case& c : cases) {
        Building item;
        item.onCreateSent = c.created;
        item.kindFlags = c.kindFlags;
        item.noMessages = c.noMessages;
        item.SetAccessible(true);
        EXPECT_TRUE(item.accessible) << c.what;
        EXPECT_EQ(item.signals.HasSignal("got_access"), c.signalled) << c.what;
        item.SetAccessible(false);
        EXPECT_EQ(item.signals.HasSignal("no_access"), c.signalled) << c.what;
        EXPECT_FALSE(item.signals.HasSignal("got_access")) << c.what;
    }
}

TEST(CoreItemRules, FogStateAndRevealing)
{
    FakeBoard board;
    board.Build(Rows(6, "2222"), false);
    yasper::ptr<CoreItem> house(MakeItem<Building>(board, 2, 1, Footprint(0, 0, {"77"})));
    EXPECT_FALSE(house->UpdateFogState());
    EXPECT_TRUE(house->inFog);
    board.Cell(2, 1)->fog = 199;  // below 200 counts as clear
    EXPECT_TRUE(house->UpdateFogState());
    EXPECT_FALSE(house->inFog);
    EXPECT_TRUE(house->partlyInFog);
    house->UpdateRevealed();
    EXPECT_FALSE(house->revealed);
    board.Cell(2, 2)->fog = 0;
    house->UpdateFogState();
    house->UpdateRevealed();
    EXPECT_FALSE(house->partlyInFog);
    EXPECT_TRUE(house->revealed);
    board.Cell(2, 2)->fog = 255;  // the flags never go back
    house->UpdateFogState();
    EXPECT_FALSE(house->partlyInFog);

    // A footprint of only zero codes examines no cell: the item stays in fog.
    yasper::ptr<CoreItem> ghost(MakeItem<DifferentItem>(board, 4, 1, Footprint(0, 0, {"00"}), "ghost"));
    board.Cell(4, 1)->fog = 0;
    EXPECT_FALSE(ghost->UpdateFogState());
    // Items that are never fogged.
    ghost->kindFlags = 4;
    EXPECT_TRUE(ghost->UpdateFogState());
    EXPECT_FALSE(ghost->partlyInFog);
}

}  // namespace
