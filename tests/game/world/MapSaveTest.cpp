// Saving and loading the map's objects through the real serializer: a map with items, a path and a
// cluster read back and relinked; damaged paths, clusters and cell arrays refused; the base element's
// class-depth guard.

#include "MapFixtures.h"
#include "WorldSaveSupport.h"

#include "game/items/SerializeCoreItemPtr.h"
#include "game/map/MapPath.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeTags.h"

using namespace Sexy;
using namespace worldtest;

namespace {

// Builds small boards with maps, items, paths and clusters, writes them through SaveGame into a
// byte buffer and reads that buffer back with LoadGame. Both sides pass a function that lists the
// root objects, and the reading list has to follow the order of the writing one, with the board
// ahead of its map. The round-trip tests then compare positions, values and pointer identity, so
// an object reached by two routes must come back as one. The refusal tests damage a body or a
// grid, expect SerializeError, and clear the serializer's registries before the next load. The
// last test works on path nodes in memory, without any saving.
std::unique_ptr<NAttr> Attr(const char* name, const char* value)
{
    std::unique_ptr<NAttr> attr(new NAttr());
    attr->name = name;
    attr->type = NAttr::kInt;
    attr->value = value;
    return attr;
}

TEST(MapSave, MapWithItemsPathAndClusterRoundTrip)
{
    // The board is saved first, as the level game saves it before the maps it owns.
    yasper::ptr<FakeBoard> owner(new FakeBoard());
    // The board sits in a shared pointer because it is itself written as a root; the reference is
    // just a shorter way to reach it.
    FakeBoard& board = *owner;
    board.Build(Rows(6, "22222"));
    // The setting goes in before LoadFogImages, and the loaded map is expected to hold the same
    // text in sunRaysName.
    board.map->settings.Insert("sun_rays_name", "rays_");
    board.map->LoadFogImages();
    ASSERT_EQ(board.cameras.size(), 1u);
    board.cameras[0]->position = TPoint<float>(48.0f, 96.0f);
    board.Cell(1, 1)->fog = 0;
    board.Cell(3, 4)->fog = 200;
    board.Cell(3, 4)->fogShade = 95;
    board.Cell(3, 4)->water = 3;
    board.Cell(3, 4)->generalAccessible = true;
    // Joins the first cell to the last one of the 6 by 5 grid, (0, 0) to (5, 4), so the check
    // after the load has a link that crosses the whole map.
    board.map->LinkCells(false, 0, 0, 5, 4);
    board.map->settings.Insert("bgimage_id", "IMG_BG_1");
    // The footprint is two cells wide from row 2, column 1, so it also covers (2, 2), the cell
    // whose owner and busy type are checked after the load.
    yasper::ptr<CoreItem> house(MakeItem<Building>(board, 2, 1, Footprint(0, 0, {"77"})));
    board.map->AddItem(house, false);
    yasper::ptr<Unit> general = MakeItem<Unit>(board, 4, 2, yasper::ptr<ItemTiles>(), "general");
    board.map->general = general;
    board.cluster->AddItem(house);
    house->BuildSortOutline();
    // Gives the saved sorter one entry. Without it, finding the loaded cluster's sorter empty
    // would prove nothing.
    board.cluster->sorter.AddItem(house);
    board.cluster->mapItems.push_back(house);
    board.cluster->units.push_back(general);
    // A quest is a pair of a name and a list of attributes it owns. One quest gets two attributes
    // and the other none, so both a filled and an empty inner list pass through the save.
    board.cluster->quests.emplace_back(AvString("find_gold"), std::vector<std::unique_ptr<NAttr>>());
    board.cluster->quests.back().second.push_back(Attr("amount", "5"));
    board.cluster->quests.back().second.push_back(Attr("reward", "7"));
    board.cluster->quests.emplace_back(AvString("build_mill"), std::vector<std::unique_ptr<NAttr>>());
    yasper::ptr<MapPath> path(new MapPath());
    const yasper::ptr<CoreItem> none;
    // The search also leaves its item and its end cell in the map, which is why pathItem and
    // pathEnd are compared after the load although the test never sets them itself.
    ASSERT_TRUE(board.map->FindPath(board.Cell(4, 0), board.Cell(4, 4), 0, house, path, none));
    // Kept as row and column pairs, because the node pointers belong to this board's cells and
    // could not equal those of the loaded map.
    const std::vector<NCell> cellsBefore = CellsOf(path->nodes);
    const float costBefore = path->totalCost;

    // A second pointer to the same unit, typed as CoreItem like the others handed to
    // SerializeCoreItemPtr.
    yasper::ptr<CoreItem> generalItem(general);
    // Set to true before the save so that two things can be told apart: saving must leave the flag
    // alone, and the loaded map must come back with it false.
    board.map->surfacesReady = true;
    // The house and the general are written before the map, cluster and path that point to them,
    // so those later bodies refer to objects already in the stream.
    const auto bytes = SaveGame([&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &owner);
        SerializeCoreItemPtr(&main, &house);
        SerializeCoreItemPtr(&main, &generalItem);
        SerializeSharedPtr(&main, &board.map);
        SerializeSharedPtr(&main, &board.cluster);
        SerializeSharedPtr(&main, &path);
    });

    EXPECT_TRUE(board.map->surfacesReady) << "a saved map of a running level goes on drawing";

    yasper::ptr<FakeBoard> readBoard;
    yasper::ptr<CoreItem> readHouse;
    yasper::ptr<CoreItem> readGeneral;
    yasper::ptr<PassMap> map;
    yasper::ptr<MapCluster> cluster;
    yasper::ptr<MapPath> readPath;
    // The same six roots in the same order as in the save; the stream is read in sequence, so a
    // swapped pair would read one object's data as another's.
    LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &readBoard);
        SerializeCoreItemPtr(&main, &readHouse);
        SerializeCoreItemPtr(&main, &readGeneral);
        SerializeSharedPtr(&main, &map);
        SerializeSharedPtr(&main, &cluster);
        SerializeSharedPtr(&main, &readPath);
    });
    ASSERT_TRUE(map.IsValid());
    // The map's board, and the camera it made, with the saved view.
    EXPECT_EQ(map->board, readBoard.get());
    ASSERT_TRUE(map->camera.IsValid());
    EXPECT_EQ(map->camera->GetPosition().x, 48.0f);
    EXPECT_EQ(map->camera->GetPosition().y, 96.0f);
    EXPECT_EQ(map->sunRaysName, "rays_");
    ASSERT_NE(dynamic_cast<Building*>(readHouse.get()), nullptr);
    ASSERT_NE(dynamic_cast<Unit*>(readGeneral.get()), nullptr);
    EXPECT_EQ(readHouse->row, 2);
    EXPECT_EQ(readHouse->col, 1);
    EXPECT_EQ(readHouse->uid, house->uid);
    EXPECT_EQ(map->rows, 6);
    EXPECT_EQ(map->columns, 5);
    EXPECT_FALSE(map->surfacesReady);
    EXPECT_EQ(map->GetSetting("bgimage_id"), "IMG_BG_1");
    // Compares addresses: the map's general must be the very unit read as a root, not a second
    // copy of it.
    EXPECT_EQ(map->general.get(), readGeneral.get());
    const MapCell* cell = map->GetCell(3, 4);
    EXPECT_EQ(cell->fog, 200);
    EXPECT_EQ(cell->fogShade, 95);
    EXPECT_EQ(cell->water, 3);
    EXPECT_TRUE(cell->generalAccessible);
    EXPECT_EQ(cell->row, 3);  // rebuilt by relinking
    EXPECT_EQ(cell->x, 110.0f);
    // Rows are staggered, so the north-west neighbour of (3, 4) is in the same column one row up,
    // (2, 4), and not (2, 3).
    EXPECT_EQ(cell->neighbours[kLinkNW], map->GetCell(2, 4));
    EXPECT_EQ(map->GetCell(0, 0)->link, map->GetCell(5, 4));
    EXPECT_EQ(map->GetCell(2, 2)->owner, readHouse);
    EXPECT_EQ(map->GetCell(2, 2)->type, CELL_BUSY);
    EXPECT_EQ(map->pathItem, readHouse);
    EXPECT_EQ(map->pathEnd, map->GetCell(4, 4));

    ASSERT_TRUE(readPath.IsValid());
    EXPECT_EQ(CellsOf(readPath->nodes), cellsBefore);
    EXPECT_EQ(readPath->nodes.front(), map->GetCell(4, 0));  // the loaded map's own cells
    EXPECT_EQ(readPath->totalCost, costBefore);
    EXPECT_EQ(readPath->target, readHouse);

    ASSERT_TRUE(cluster.IsValid());
    ASSERT_EQ(cluster->items.size(), 1u);
    EXPECT_EQ(cluster->items[0], readHouse);
    yasper::ptr<CoreItem> byUid;
    // The lookup by uid must lead to the same object as the item list does, so the index and the
    // list agree after the load.
    EXPECT_TRUE(cluster->byUid.TryGet(house->uid, &byUid));
    EXPECT_EQ(byUid, readHouse);
    ASSERT_EQ(cluster->units.size(), 1u);
    ASSERT_EQ(cluster->quests.size(), 2u);
    EXPECT_EQ(cluster->quests[0].first, "find_gold");
    ASSERT_EQ(cluster->quests[0].second.size(), 2u);
    EXPECT_EQ(cluster->quests[0].second[1]->name, "reward");
    EXPECT_EQ(cluster->quests[0].second[1]->value, "7");
    EXPECT_TRUE(cluster->quests[1].second.empty());
    // The drawing order is not saved: the board refills the sorter after a load.
    EXPECT_TRUE(cluster->sorter.all.empty());
    EXPECT_EQ(cluster->sorter.order.first, nullptr);
    // Emptying the lists leaves the sorter alone.
    board.cluster->Clear();
    EXPECT_TRUE(board.cluster->items.empty());
    // The one entry is the house put into the sorter before the save. Clear empties the cluster's
    // lists but must not take it out.
    EXPECT_EQ(board.cluster->sorter.order.count, 1);
    // The loaded map searches like the saved one.
    yasper::ptr<MapPath> again(new MapPath());
    // Searching again with the same ends and the same target item checks that the relinked
    // neighbours and cell states lead to the same route, beyond the fields compared one by one.
    map->FindPath(map->GetCell(4, 0), map->GetCell(4, 4), 0, readHouse, again, yasper::ptr<CoreItem>());
    EXPECT_EQ(CellsOf(again->nodes), cellsBefore);
    // Both maps let go of their general here, while the boards and the units are still alive.
    map->general = yasper::ptr<Unit>();
    board.map->general = yasper::ptr<Unit>();
}

TEST(MapSave, AMapReadBeforeTheItemsItNamesMakesThemAsTheirOwnClasses)
{
    yasper::ptr<FakeBoard> owner(new FakeBoard());
    FakeBoard& board = *owner;
    board.Build(Rows(5, "22222"));
    yasper::ptr<CoreItem> house(MakeItem<Building>(board, 2, 1, Footprint(0, 0, {"77"})));
    board.map->AddItem(house, false);
    yasper::ptr<CoreItem> tree(MakeItem<DifferentItem>(board, 4, 4, yasper::ptr<ItemTiles>()));
    yasper::ptr<CoreItem> walker(MakeItem<Unit>(board, 0, 0, yasper::ptr<ItemTiles>()));
    // The path items are set by hand, without a search. The unit and the tree are not written as
    // roots, so the map's body is where the reader has to create them with their right classes.
    board.map->pathItem = walker;
    board.map->pathExtraItem = tree;

    // Only the map is a root before the items: the cells' owner and the path items are first met there.
    const auto bytes = SaveGame([&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &owner);
        SerializeSharedPtr(&main, &board.map);
        // By now the house has been met as the owner of map cells, so this root must resolve to
        // that same object.
        SerializeCoreItemPtr(&main, &house);
    });
    yasper::ptr<FakeBoard> readBoard;
    yasper::ptr<PassMap> map;
    yasper::ptr<CoreItem> readHouse;
    LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &readBoard);
        SerializeSharedPtr(&main, &map);
        SerializeCoreItemPtr(&main, &readHouse);
    });
    ASSERT_TRUE(map.IsValid());
    ASSERT_NE(dynamic_cast<Building*>(readHouse.get()), nullptr);
    EXPECT_EQ(map->GetCell(2, 2)->owner, readHouse);
    // The fields are plain CoreItem pointers, so a successful cast shows that the stream kept the
    // concrete class.
    EXPECT_NE(dynamic_cast<Unit*>(map->pathItem.get()), nullptr);
    EXPECT_NE(dynamic_cast<DifferentItem*>(map->pathExtraItem.get()), nullptr);
    EXPECT_EQ(map->pathExtraItem->uid, tree->uid);
    // The walker was made at (0, 0) but never passed to AddItem, so it does not own that cell.
    EXPECT_EQ(map->GetCell(0, 0)->owner, yasper::ptr<CoreItem>());
}

// A body written by hand for an object of the given class, read back through a shared pointer.
template <class T>
void ReadHandWritten(const std::function<void(SerializeContainer&)>& writeBody)
{
    // The body is first written to a container of its own, then wrapped in an object that emits
    // those bytes unchanged. The result is a normal saved shared pointer around a chosen body,
    // which is then read as a T.
    SerializeContainer body;
    body.SetWriting(true);
    writeBody(body);
    struct Raw : ISerializeItem {
        AvArray<unsigned char> bytes;
        void Serialize(SerializeContainer* c) override
        {
            // Does nothing when reading; the bytes are read back as a T and not as a Raw.
            if (c->IsWriting()) c->WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
        }
    };
    yasper::ptr<Raw> raw(new Raw());
    raw->bytes = body.GetBuffer();
    const auto bytes = SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &raw); });
    yasper::ptr<T> read;
    try {
        LoadGame(bytes, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &read); });
    } catch (...) {
        ClearSerializeRegistries();  // as the level game's load does on failure
        // Thrown on after the cleanup, so that the caller's EXPECT_THROW still sees the original
        // error.
        throw;
    }
}

TEST(MapSave, DamagedBodiesAreRefused)
{
    // A path's cost, kind and item, before its node list.
    auto pathHead = [](SerializeContainer& c) {
        // These opening values are well formed, so the path cases turn on the bytes written after
        // them.
        float cost = 2.0f;
        c.SerializeFloat(&cost);
        int kind = 0;
        c.SerializeInt(&kind);
        yasper::ptr<CoreItem> none;
        SerializeSharedPtr(&c, &none);
    };
    // A path whose node list is not an array.
    EXPECT_THROW(ReadHandWritten<MapPath>([&](SerializeContainer& c) {
                     pathHead(c);
                     c.WriteByte(kSerializeTagDict);
                 }),
                 SerializeError);
    // A path claiming more nodes than its body holds.
    EXPECT_THROW(ReadHandWritten<MapPath>([&](SerializeContainer& c) {
                     pathHead(c);
                     c.WriteByte(kSerializeTagArray);
                     // Nothing follows the count, so a reader that believed it would run past the
                     // end of the body.
                     c.WriteInt(1000000);
                 }),
                 SerializeError);
    // A cluster whose quest list is not an array, and one with an impossible attribute count.
    auto clusterHead = [](SerializeContainer& c) {
        // An empty cluster supplies lists of the right types, and the head is written with the
        // usual container helpers, leaving the quest list as the damaged part.
        MapCluster empty;
        bool noIndex = false;
        c.SerializeBool(&noIndex);
        SerializeArrayOfSharedPtr<CoreItem>(c, empty.items);
        SerializeArrayOfSharedPtr<CoreItem>(c, empty.mapItems);
        SerializeArrayOfSharedPtr<Unit>(c, empty.units);
        SerializeArrayOfSharedPtr<Unit>(c, empty.extraUnits);
        SerializeDict(c, empty.byUid);
    };
    EXPECT_THROW(ReadHandWritten<MapCluster>([&](SerializeContainer& c) {
                     clusterHead(c);
                     c.WriteByte(kSerializeTagDict);
                 }),
                 SerializeError);
    EXPECT_THROW(ReadHandWritten<MapCluster>([&](SerializeContainer& c) {
                     clusterHead(c);
                     c.WriteByte(kSerializeTagArray);
                     c.WriteInt(1);
                     AvString name("q");
                     c.SerializeString(&name);
                     // The list says it holds one quest and its name is readable; the damage is
                     // the count of -3 attributes.
                     c.WriteInt(-3);
                 }),
                 SerializeError);
}

TEST(MapSave, ACellArrayMustMatchTheGrid)
{
    yasper::ptr<FakeBoard> owner(new FakeBoard());
    FakeBoard& board = *owner;
    board.Build(Rows(4, "222"));
    auto bytesWith = [&](int32_t rows, int32_t columns) {
        board.map->rows = rows;
        board.map->columns = columns;
        // The count is kept equal to rows times columns, so the sizes agree with each other and
        // conflict just with the 12 cells in the array.
        board.map->count = rows * columns;
        auto bytes = SaveGame([&](SerializeContainer& main) {
            SerializeSharedPtr(&main, &owner);
            SerializeSharedPtr(&main, &board.map);
        });
        // The real size goes back in place after each save, because the same board serves the next
        // case and still has its 4 by 3 cells.
        board.map->rows = 4;
        board.map->columns = 3;
        board.map->count = 12;
        return bytes;
    };
    auto load = [](const AvArray<unsigned char>& bytes) {
        yasper::ptr<FakeBoard> readBoard;
        yasper::ptr<PassMap> read;
        LoadGame(bytes, [&](SerializeContainer& main) {
            SerializeSharedPtr(&main, &readBoard);
            SerializeSharedPtr(&main, &read);
        });
        return read;
    };
    // The true size must load first; otherwise the refusals below could come from the helpers
    // rather than from the sizes.
    EXPECT_EQ(load(bytesWith(4, 3))->count, 12);
    // Against the 12 real cells these claim 15, 9, 2000 and -3, which covers too many, too few,
    // far too many and a negative product.
    for (const auto& size : std::vector<std::pair<int32_t, int32_t>>{{5, 3}, {3, 3}, {2000, 1}, {-1, 3}}) {
        const auto bytes = bytesWith(size.first, size.second);
        EXPECT_THROW(load(bytes), SerializeError) << size.first << "x" << size.second;
        ClearSerializeRegistries();
    }
}

// The map owns the cells it reads: an array naming a cell twice, or a null cell, is refused, and each
// cell read is deleted once (AddressSanitizer sees a second delete); a full grid of cells in any order of
// ids is taken.
TEST(MapSave, ACellArrayWithARepeatedOrNullCellIsRefused)
{
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, int>> placed;  // cell k written as the cell of index v (-1: null)
        bool refused;
    };
    // Slots left out of a case keep their own cell. So {1, 0} alone puts cell 0 into slots 0 and 1
    // and drops cell 1, while {0, 1} with {1, 0} is a clean swap.
    const std::vector<Case> cases = {
        {"as built", {}, false},
        {"first two swapped", {{0, 1}, {1, 0}}, false},
        {"first and last swapped", {{0, 11}, {11, 0}}, false},
        {"a cell twice side by side", {{1, 0}}, true},
        {"a cell twice far apart", {{11, 0}}, true},
        {"a null cell", {{5, -1}}, true},
        {"a null first cell", {{0, -1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        yasper::ptr<FakeBoard> owner(new FakeBoard());
        FakeBoard& board = *owner;
        board.Build(Rows(4, "222"));
        const AvArray<MapCell*> built = board.map->cells;
        // The source is the untouched copy. In a swap, slot 0 takes cell 1 and slot 1 then takes
        // the original cell 0; reading from the array being changed would put cell 1 in both.
        for (const auto& [k, v] : c.placed) board.map->cells[k] = v < 0 ? nullptr : built[static_cast<size_t>(v)];
        const auto bytes = SaveGame([&](SerializeContainer& main) {
            SerializeSharedPtr(&main, &owner);
            SerializeSharedPtr(&main, &board.map);
        });
        // The original pointers return before the board is destroyed, since its map owns these
        // cells: a repeated one would be deleted twice and a replaced one never.
        board.map->cells = built;
        yasper::ptr<FakeBoard> readBoard;
        yasper::ptr<PassMap> read;
        const auto load = [&] {
            LoadGame(bytes, [&](SerializeContainer& main) {
                SerializeSharedPtr(&main, &readBoard);
                SerializeSharedPtr(&main, &read);
            });
        };
        if (c.refused) {
            EXPECT_THROW(load(), SerializeError);
            ClearSerializeRegistries();
            continue;
        }
        load();
        ASSERT_TRUE(read.IsValid());
        ASSERT_EQ(read->cells.size(), 12u);
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t col = 0; col < 3; ++col) EXPECT_NE(read->GetCell(row, col), nullptr);
        ClearSerializeRegistries();
    }
}

TEST(MapSave, AMapNeedsItsBoardReadBeforeIt)
{
    yasper::ptr<FakeBoard> owner(new FakeBoard());
    owner->Build(Rows(2, "22"));
    // The map is the one root here, so the reader reaches its body without having read a board.
    const auto bytes = SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &owner->map); });
    yasper::ptr<PassMap> read;
    EXPECT_THROW(LoadGame(bytes, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &read); }), SerializeError);
    ClearSerializeRegistries();
    // A map without a board has no camera, and its body cannot be written.
    yasper::ptr<PassMap> alone(new PassMap());
    EXPECT_THROW(SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &alone); }), SerializeError);
}

TEST(MapSave, ItemBodiesNeedTheirClassDepth)
{
    FakeBoard board;
    board.Build(Rows(4, "222"));
    yasper::ptr<Building> house = MakeItem<Building>(board, 1, 1, yasper::ptr<ItemTiles>());
    SerializeContainer container;
    container.SetWriting(true);
    // The qualified name bypasses virtual dispatch, so Building's own Serialize, which sets the
    // depth, has not run.
    EXPECT_THROW(house->CoreItem::Serialize(&container), SerializeError);  // skipped the kind's level
    house->serializeLevel = 2;
    // Going straight to the base level must fail as well, even with a depth set by hand.
    EXPECT_THROW(house->BaseElement::Serialize(&container), SerializeError);
    house->Serialize(&container);  // the kind prepares the depth itself
    EXPECT_GT(container.GetBuffer().size(), 0u);
}

TEST(MapPathNodes, RemovingFirstNodesAndCopying)
{
    FakeBoard board;
    board.Build(Rows(4, "2222"));
    struct Case {
        int32_t n;
        std::vector<NCell> left;
    };
    // The path has three nodes. Zero and a negative number remove nothing, 1 drops the first, 3
    // empties the path exactly, and 7 empties it too instead of running past the end.
    const Case cases[] = {
        {0, {{0, 0}, {0, 1}, {0, 2}}}, {-2, {{0, 0}, {0, 1}, {0, 2}}}, {1, {{0, 1}, {0, 2}}}, {3, {}}, {7, {}},
    };
    for (const Case& c : cases) {
        MapPath path;
        for (int32_t col = 0; col < 3; ++col) path.nodes.push_back(board.Cell(0, col));
        path.RemoveFirstNodes(c.n);
        EXPECT_EQ(CellsOf(path.nodes), c.left) << c.n;
    }
    MapPath source;
    source.nodes.push_back(board.Cell(1, 1));
    source.totalCost = 64.0f;
    source.target = yasper::ptr<CoreItem>(new DifferentItem());
    MapPath copy;
    copy.CopyFrom(source);
    EXPECT_EQ(CellsOf(copy.nodes), CellsOf(source.nodes));
    EXPECT_EQ(copy.totalCost, 64.0f);
    // The copy points to the same item as the source; the target is shared, not cloned.
    EXPECT_EQ(copy.target, source.target);
    copy.Clear();
    EXPECT_TRUE(copy.nodes.empty());
    EXPECT_EQ(copy.totalCost, 0.0f);
    EXPECT_FALSE(copy.target.IsValid());
}

}  // namespace
