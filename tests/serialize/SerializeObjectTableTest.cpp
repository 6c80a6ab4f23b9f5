// The object table and whole saved games: one body per object, ids, passes, cycles, damaged tables.

#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

// A saved game with the counted-pointer root record of one node.
AvArray<unsigned char> SaveRoot(yasper::ptr<Node> root)
{
    return SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &root); });
}

yasper::ptr<Node> LoadRoot(const AvArray<unsigned char>& bytes)
{
    yasper::ptr<Node> root;
    LoadGame(bytes, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &root); });
    return root;
}

yasper::ptr<Node> Chain(int length)
{
    yasper::ptr<Node> head(new Node(0));
    yasper::ptr<Node> tail = head;
    for (int i = 1; i < length; ++i) {
        tail->next = yasper::ptr<Node>(new Node(i));
        tail = tail->next;
    }
    return head;
}

int TableCount(const AvArray<unsigned char>& game)
{
    return game[4] | game[5] << 8 | game[6] << 16 | game[7] << 24;
}

}  // namespace

using SerializeObjectTable = SerializeGraphTest;

TEST_F(SerializeObjectTable, SavedGameWithOneObjectHasItsExactBytes)
{
    const Bytes body = {3, 7, 0, 0, 0, 14, 3, 0, 0, 0, 0, 13, 3, 0, 0, 0, 0};
    Bytes expected = {32, 0, 0, 0,                          // length of the object table
                      1,  0, 0, 0,                          // one record
                      3,  3, 1, 0, 0, 0, 14, 17, 0, 0, 0};  // lead byte, id 1, separator, body length
    expected.insert(expected.end(), body.begin(), body.end());
    const Bytes rest = {0, 0, 0, 0,                      // empty script stream
                        6, 0, 0, 0, 14, 3, 1, 0, 0, 0};  // main stream: the root's record
    expected.insert(expected.end(), rest.begin(), rest.end());

    const AvArray<unsigned char> game = SaveRoot(yasper::ptr<Node>(new Node(7)));
    EXPECT_EQ(BytesOf(game), expected);
    EXPECT_EQ(LoadRoot(game)->value, 7);
}

TEST_F(SerializeObjectTable, EmptyTableIsFourZeroBytes)
{
    SerializeContainer main;
    std::unique_ptr<SerializeContainer> table(main.BuildObjectTable());
    EXPECT_EQ(BytesOf(*table), (Bytes{0, 0, 0, 0}));
    EXPECT_FALSE(table->IsWriting());

    SerializeContainer reader;
    FillForReading(*table, {0, 0, 0, 0});
    reader.LinkObjectTable(table.get());
    EXPECT_FALSE(reader.ReadObjectBody(1, nullptr));
}

TEST_F(SerializeObjectTable, ObjectReferencedSeveralWaysHasOneIdAndOneBody)
{
    yasper::ptr<SpecialNode> special(new SpecialNode());
    special->label = "shared";
    Holder holder;
    holder.special = special;
    holder.first = special;  // counted pointer of the base class
    holder.second = special;
    holder.plain = special.get();

    SerializeContainer direct;
    holder.Serialize(&direct);
    const Bytes bytes = BytesOf(direct);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 24),
              (Bytes{14, 3, 1, 0, 0, 0, 14, 3, 1, 0, 0, 0, 14, 3, 1, 0, 0, 0, 13, 3, 1, 0, 0, 0}));

    yasper::ptr<Holder> root(new Holder(holder));
    const AvArray<unsigned char> game = SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &root); });
    EXPECT_EQ(TableCount(game), 2);

    yasper::ptr<Holder> loaded;
    LoadGame(game, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &loaded); });
    ASSERT_TRUE(loaded->special.IsValid());
    EXPECT_EQ(loaded->special->label, "shared");
    EXPECT_EQ(loaded->first.get(), static_cast<Node*>(loaded->special.get()));
    EXPECT_EQ(loaded->second.get(), loaded->first.get());
    EXPECT_EQ(loaded->plain, loaded->first.get());
    EXPECT_EQ(loaded->special->afterLoads, 1);  // one body, read once
}

// A record read through a base class first makes a base-class object; its body, written by the
// derived class, is longer than what the base reads, and the load fails instead of going on.
TEST_F(SerializeObjectTable, DerivedBodyReadAsItsBaseFailsTheLoad)
{
    yasper::ptr<Node> asBase(new SpecialNode());
    const AvArray<unsigned char> game = SaveRoot(asBase);
    EXPECT_EQ(ErrorOf([&] { LoadRoot(game); }), "Serialized body of object 1 is 22 bytes long but 17 were read");
}

TEST_F(SerializeObjectTable, ObjectsMetOnlyInsideBodiesAreWrittenInLaterPasses)
{
    const AvArray<unsigned char> game = SaveRoot(Chain(4));
    EXPECT_EQ(TableCount(game), 4);
    yasper::ptr<Node> node = LoadRoot(game);
    for (int i = 0; i < 4; ++i, node = node->next) EXPECT_EQ(node->value, i);
    EXPECT_FALSE(node.IsValid());
}

TEST_F(SerializeObjectTable, CycleReadsBackAsOneObjectPerId)
{
    const int liveBefore = Node::sLive;
    {
        yasper::ptr<Node> x(new Node(1));
        yasper::ptr<Node> y(new Node(2));
        x->next = y;
        y->next = x;
        y->peer = x.get();
        const AvArray<unsigned char> game = SaveRoot(x);
        x->next = yasper::ptr<Node>();
        EXPECT_EQ(TableCount(game), 2);

        yasper::ptr<Node> lx = LoadRoot(game);
        ASSERT_TRUE(lx->next.IsValid());
        EXPECT_EQ(lx->next->value, 2);
        EXPECT_EQ(lx->next->next.get(), lx.get());
        EXPECT_EQ(lx->next->peer, lx.get());
        lx->next->next = yasper::ptr<Node>();  // break the cycle so both can go
        ClearLoadState();
    }
    EXPECT_EQ(Node::sLive, liveBefore);
}

TEST_F(SerializeObjectTable, SelfReferenceResolvesToTheObjectItself)
{
    yasper::ptr<Node> self(new Node(5));
    self->next = self;
    const AvArray<unsigned char> game = SaveRoot(self);
    self->next = yasper::ptr<Node>();
    yasper::ptr<Node> loaded = LoadRoot(game);
    EXPECT_EQ(loaded->next.get(), loaded.get());
    loaded->next = yasper::ptr<Node>();
}

TEST_F(SerializeObjectTable, FirstBodyOfARepeatedIdWins)
{
    const Bytes table = {2,  0, 0, 0, 3, 3, 1,  0, 0,  0, 14, 17, 0, 0, 0,  3, 1, 0, 0,  0,
                         14, 3, 0, 0, 0, 0, 13, 3, 0,  0, 0,  0,  3, 3, 1,  0, 0, 0, 14, 17,
                         0,  0, 0, 3, 2, 0, 0,  0, 14, 3, 0,  0,  0, 0, 13, 3, 0, 0, 0,  0};
    Bytes game = {static_cast<int>(table.size()), 0, 0, 0};
    game.insert(game.end(), table.begin(), table.end());
    const Bytes rest = {0, 0, 0, 0, 6, 0, 0, 0, 14, 3, 1, 0, 0, 0};
    game.insert(game.end(), rest.begin(), rest.end());
    EXPECT_EQ(LoadRoot(ToBuffer(game))->value, 1);
}

TEST_F(SerializeObjectTable, DamagedTablesFailTheLoadCleanly)
{
    const Bytes good = BytesOf(SaveRoot(yasper::ptr<Node>(new Node(7))));
    struct Damage {
        size_t offset;  // into the saved game; the table starts at 4, its first record at 8
        int value;
        const char* message;  // "" when any message will do
    };
    const std::vector<Damage> damages = {
        {8, 9, "NOT INT"},
        {9, 4, "Serialized is not Int"},
        {14, 13, "NOT SPTR"},
        {4, 255, ""},                      // negative record count (low byte of -1 ...)
        {7, 127, ""},                      // huge record count
        {5, 1, ""},                        // more records than bytes
        {10, 0, ""},                       // id 0
        {15, 200, ""},                     // body runs past the table
        {15, 16, ""},                      // body shorter than what its reader reads / bytes after the last record
        {19, 6, "Serialized is not Int"},  // the body's first record
        {24, 13, "NOT SPTR 1"},            // the body's counted pointer
        {30, 14, "NOT SPTR 2"},            // the body's plain pointer
        {46, 2, ""},                       // the root's id has no body
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.offset);
        Bytes bad = good;
        bad[damage.offset] = damage.value;
        if (damage.offset == 4) bad[5] = bad[6] = bad[7] = 255;
        const std::string message = ErrorOf([&] { LoadRoot(ToBuffer(bad)); });
        EXPECT_NE(message, "");
        if (*damage.message) {
            EXPECT_EQ(message, damage.message);
        }
        ClearLoadState();
        EXPECT_EQ(Node::sLive, 0);
    }
}

TEST_F(SerializeObjectTable, BodyMustEndWhereItsLengthSays)
{
    Bytes game = BytesOf(SaveRoot(yasper::ptr<Node>(new Node(7))));
    game[0] += 1;                       // the table grows by one byte
    game[15] += 1;                      // and so does the body
    game.insert(game.begin() + 36, 0);  // a byte that no reader reads
    EXPECT_EQ(ErrorOf([&] { LoadRoot(ToBuffer(game)); }),
              "Serialized body of object 1 is 18 bytes long but 17 were read");
}

TEST_F(SerializeObjectTable, PointerRecordAfterTheTableIsBuiltFailsTheSave)
{
    yasper::ptr<Node> root(new Node(1));
    yasper::ptr<Node> late(new Node(2));
    SerializeContainer main;
    SerializeSharedPtr(&main, &root);
    std::unique_ptr<SerializeContainer> table(main.BuildObjectTable());
    SerializeSharedPtr(&main, &root);  // known: fine
    EXPECT_EQ(BytesOf(main), (Bytes{14, 3, 1, 0, 0, 0, 14, 3, 1, 0, 0, 0}));
    EXPECT_EQ(ErrorOf([&] { SerializeSharedPtr(&main, &late); }),
              "Object written after the object table was built would have no body");
}

TEST_F(SerializeObjectTable, DeepChainsLoadUpToTheNestingLimit)
{
    const int limit = SerializeContainer::kMaxBodyNesting;
    yasper::ptr<Node> loaded = LoadRoot(SaveRoot(Chain(limit)));
    int length = 0;
    for (Node* n = loaded.get(); n; n = n->next.get()) ++length;
    EXPECT_EQ(length, limit);
    loaded = yasper::ptr<Node>();
    ClearLoadState();

    EXPECT_EQ(ErrorOf([&] { LoadRoot(SaveRoot(Chain(limit + 1))); }),
              "Serialized objects nest deeper than 1000 bodies");
}

TEST_F(SerializeObjectTable, ASavesBytesDoNotDependOnTheRoomTheLastSaveLeftReserved)
{
    const AvArray<unsigned char> first = SaveRoot(Chain(900));
    EXPECT_EQ(TableCount(first), 900);
    SaveRoot(Chain(3000));  // a larger table: the next one reserves more room than it needs
    EXPECT_EQ(BytesOf(SaveRoot(Chain(900))), BytesOf(first));
    SaveRoot(Chain(1));  // a smaller one: the next one grows as it goes
    EXPECT_EQ(BytesOf(SaveRoot(Chain(900))), BytesOf(first));
    const yasper::ptr<Node> loaded = LoadRoot(first);
    int expected = 0;
    for (Node* n = loaded.get(); n; n = n->next.get()) EXPECT_EQ(n->value, expected++);
    EXPECT_EQ(expected, 900);
}

// The level game keeps the arrays of its last save: the table goes into one that still holds an old table,
// the file into a cleared one whose room is smaller or larger than the file.
TEST_F(SerializeObjectTable, ATableAndFileWrittenIntoKeptArraysHaveTheBytesOfFreshOnes)
{
    const yasper::ptr<Node> root = Chain(900);
    const Bytes fresh = BytesOf(SaveRoot(root));
    for (const size_t room : {size_t{0}, size_t{16}, fresh.size() - 1, fresh.size(), 4 * fresh.size()}) {
        SCOPED_TRACE(room);
        AvArray<unsigned char> keptTable(static_cast<int32_t>(room), 0xAB);
        AvArray<unsigned char> keptFile(static_cast<int32_t>(room), 0xCD);
        keptFile.clear();
        SerializeContainer main;
        SerializeContainer script;
        yasper::ptr<Node> written = root;
        SerializeSharedPtr(&main, &written);
        std::unique_ptr<SerializeContainer> table(main.BuildObjectTable(&keptTable));
        AssembleSavedGame(*table, script, main, &keptFile);
        EXPECT_EQ(BytesOf(keptFile), fresh);
        // Twice into the same array, as the next save does.
        keptFile.clear();
        AssembleSavedGame(*table, script, main, &keptFile);
        EXPECT_EQ(BytesOf(keptFile), fresh);

        // The level game's way: the table written into the file's own array behind room for its length.
        SerializeContainer leadMain;
        SerializeSharedPtr(&leadMain, &written);
        AvArray<unsigned char> file(static_cast<int32_t>(room), 0xEF);
        std::unique_ptr<SerializeContainer> leadTable(leadMain.BuildObjectTable(&file, kSavedGameBlockHeader));
        EXPECT_EQ(leadTable->GetTableLead(), kSavedGameBlockHeader);
        EXPECT_TRUE(leadMain.HasItem(written.get()));
        AssembleSavedGameAroundTable(*leadTable, script, leadMain, &file);
        EXPECT_EQ(BytesOf(file), fresh);
        EXPECT_TRUE(leadTable->GetBuffer().empty()) << "the table's bytes went into the file";
        EXPECT_NE(ErrorOf([&] { AssembleSavedGameAroundTable(*leadTable, script, leadMain, &file); }), "");
        EXPECT_NE(ErrorOf([&] { AssembleSavedGameAroundTable(*table, script, main, &file); }), "")
            << "a table built without the lead";
    }
}

// The save order of the level game: roots, the table, then second-pass records that only use ids the
// table holds; the interface widget is written as a raw record and read as a static one.
TEST_F(SerializeObjectTable, RootsThenTableThenSecondPass)
{
    yasper::ptr<Node> board(new Node(3));
    MainWidget widget;
    widget.hud = 9;
    MainWidget* hud = &widget;
    const AvArray<unsigned char> game = SaveGame(
        [&](SerializeContainer& main) {
            SerializeSharedPtr(&main, &board);
            SerializeRawPtr(&main, &hud);
        },
        [&](SerializeContainer& main) {
            board->DoPythonPart(&main);
            hud->DoPythonPart(&main);
            main.WriteByte(15);
            main.WriteByte(15);
            main.WriteInt(123);
        });
    const Bytes bytes = BytesOf(game);
    EXPECT_EQ(Bytes(bytes.end() - 23, bytes.end()),
              (Bytes{14, 3, 1, 0, 0, 0, 13, 3, 2, 0, 0, 0, 3, 77, 0, 0, 0, 15, 15, 123, 0, 0, 0}));

    yasper::ptr<Node> loadedBoard;
    MainWidget* loadedHud = nullptr;
    int core = 0;
    LoadGame(game, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &loadedBoard);
        SerializeStaticPtr(&main, &loadedHud);
        loadedBoard->DoPythonPart(&main);
        loadedHud->DoPythonPart(&main);
        main.ExpectTag(15, "core");
        main.ExpectTag(15, "core 2");
        core = main.ReadInt();
    });
    EXPECT_EQ(loadedBoard->value, 3);
    ASSERT_NE(loadedHud, nullptr);
    EXPECT_EQ(loadedHud->hud, 9);
    EXPECT_EQ(loadedHud->pythonParts, 1);
    EXPECT_EQ(core, 123);
}

TEST(SavedGameStream, SplitRejectsBlocksThatDoNotFit)
{
    const std::vector<Bytes> damaged = {
        {},
        {0, 0, 0},
        {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // no main stream
        {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // table runs into the rest
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},        // a byte after the main stream
        {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255},   // main stream of 4 GiB
    };
    for (const Bytes& bytes : damaged) {
        SerializeContainer table, script, main;
        const AvArray<unsigned char> buffer = ToBuffer(bytes);
        EXPECT_NE(ErrorOf([&] { SplitSavedGame(buffer.data(), buffer.size(), &table, &script, &main); }), "");
        EXPECT_TRUE(table.GetBuffer().empty());
    }
    SerializeContainer table, script, main;
    const AvArray<unsigned char> buffer = ToBuffer({1, 0, 0, 0, 9, 0, 0, 0, 0, 2, 0, 0, 0, 7, 8});
    SplitSavedGame(buffer.data(), buffer.size(), &table, &script, &main);
    EXPECT_TRUE(main.IsReading());
    EXPECT_FALSE(main.IsWriting());
    EXPECT_EQ(BytesOf(table), Bytes{9});
    EXPECT_EQ(BytesOf(script), Bytes{});
    EXPECT_EQ(BytesOf(main), (Bytes{7, 8}));
}

// The form that takes the file's bytes keeps the largest block in their memory: whichever block that is,
// the three containers read what the copying form gives them, and a damaged file fails it alike and
// leaves every container (even one holding an earlier stream) and the bytes empty.
TEST(SavedGameStream, TakingTheBytesSplitsAsCopyingThem)
{
    const std::vector<Bytes> layouts = {
        {3, 0, 0, 0, 1, 2, 3, 1, 0, 0, 0, 4, 2, 0, 0, 0, 5, 6},  // the table largest
        {1, 0, 0, 0, 1, 3, 0, 0, 0, 2, 3, 4, 2, 0, 0, 0, 5, 6},  // the script stream
        {0, 0, 0, 0, 1, 0, 0, 0, 9, 4, 0, 0, 0, 5, 6, 7, 8},     // the main stream
        {2, 0, 0, 0, 1, 2, 2, 0, 0, 0, 3, 4, 2, 0, 0, 0, 5, 6},  // equal blocks
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                    // empty ones
    };
    for (const Bytes& layout : layouts) {
        SCOPED_TRACE(::testing::PrintToString(layout));
        SerializeContainer table, script, main;
        const AvArray<unsigned char> file = ToBuffer(layout);
        SplitSavedGame(file.data(), file.size(), &table, &script, &main);
        SerializeContainer takenTable, takenScript, takenMain;
        FillForReading(takenMain, {1, 2, 3});
        takenMain.SetReadPos(2);
        AvArray<unsigned char> bytes = ToBuffer(layout);
        SplitSavedGame(std::move(bytes), &takenTable, &takenScript, &takenMain);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(BytesOf(takenTable), BytesOf(table));
        EXPECT_EQ(BytesOf(takenScript), BytesOf(script));
        EXPECT_EQ(BytesOf(takenMain), BytesOf(main));
        for (const SerializeContainer* block : {&takenTable, &takenScript, &takenMain}) {
            EXPECT_TRUE(block->IsReading());
            EXPECT_FALSE(block->IsWriting());
            EXPECT_EQ(block->GetReadPos(), 0);
        }
    }
    const std::vector<Bytes> damaged = {
        {0, 0, 0},
        {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 2, 0, 0, 0, 1, 2, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7, 9},
        {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255},
    };
    for (const Bytes& layout : damaged) {
        SCOPED_TRACE(::testing::PrintToString(layout));
        SerializeContainer table, script, main;
        const AvArray<unsigned char> file = ToBuffer(layout);
        const std::string copying = ErrorOf([&] { SplitSavedGame(file.data(), file.size(), &table, &script, &main); });
        ASSERT_NE(copying, "");
        for (SerializeContainer* block : {&table, &script, &main}) FillForReading(*block, {4, 5});
        AvArray<unsigned char> bytes = ToBuffer(layout);
        EXPECT_EQ(ErrorOf([&] { SplitSavedGame(std::move(bytes), &table, &script, &main); }), copying);
        EXPECT_TRUE(bytes.empty());
        for (const SerializeContainer* block : {&table, &script, &main}) EXPECT_TRUE(block->GetBuffer().empty());
    }
}
