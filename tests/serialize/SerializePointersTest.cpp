// Pointer records and the load registries behind them: null records, wrong tags, class checks,
// ownership of objects read through plain pointers, and the registries' life across loads.

#include "SerializeTestSupport.h"

#include "core/StaticDictionaries.h"

#include <algorithm>

using namespace serialize_test;

using SerializePointers = SerializeGraphTest;

// Tags 14 and 13 separate counted from plain pointers, and raw and static pointers share 13. A
// null record keeps the full six bytes: the tag, then an int record (its own tag 3 and four id
// bytes) holding 0.
TEST_F(SerializePointers, NullRecords)
{
    SerializeContainer writer;
    yasper::ptr<Node> none;
    Node* plain = nullptr;
    MapCell* cell = nullptr;
    SerializeSharedPtr(&writer, &none);
    SerializeRawPtr(&writer, &plain);
    SerializeStaticPtr(&writer, &cell);
    EXPECT_EQ(BytesOf(writer), (Bytes{14, 3, 0, 0, 0, 0, 13, 3, 0, 0, 0, 0, 13, 3, 0, 0, 0, 0}));

    // Reading id 0 leaves a counted pointer as it was and sets plain pointers to null.
    SerializeContainer reader;
    FillForReading(reader, BytesOf(writer));
    yasper::ptr<Node> kept(new Node(1));
    Node other;
    // Both plain pointers start at live objects, so that the null set by the read can be told from
    // a value that was never touched.
    plain = &other;
    MapCell someCell;
    cell = &someCell;
    SerializeSharedPtr(&reader, &kept);
    SerializeRawPtr(&reader, &plain);
    SerializeStaticPtr(&reader, &cell);
    EXPECT_EQ(kept->value, 1);
    EXPECT_EQ(plain, nullptr);
    EXPECT_EQ(cell, nullptr);
    // Id 0 stands for no object, so reading it must not leave an entry in the registry.
    EXPECT_TRUE(GetSerializeItemRawRegistry().empty());
}

TEST_F(SerializePointers, WrongTagsFailWithTheKindsMessages)
{
    yasper::ptr<Node> shared;
    Node* plain = nullptr;
    MapCell* cell = nullptr;
    // The first three streams have a good id record behind the wrong pointer tag, the last two a
    // good pointer tag before a wrong int tag. Both bytes are checked, each with its own message.
    // Raw and static pointers share tag 13, so the static case needs 14 to be wrong.
    const std::vector<std::tuple<Bytes, std::function<void(SerializeContainer&)>, const char*>> cases = {
        {{13, 3, 0, 0, 0, 0}, [&](SerializeContainer& c) { SerializeSharedPtr(&c, &shared); }, "NOT SPTR 1"},
        {{14, 3, 0, 0, 0, 0}, [&](SerializeContainer& c) { SerializeRawPtr(&c, &plain); }, "NOT SPTR 2"},
        {{14, 3, 0, 0, 0, 0}, [&](SerializeContainer& c) { SerializeStaticPtr(&c, &cell); }, "NOT SPTR 3"},
        {{14, 4, 0, 0, 0, 0}, [&](SerializeContainer& c) { SerializeSharedPtr(&c, &shared); }, "Serialized is not Int"},
        {{13, 5, 0, 0, 0, 0}, [&](SerializeContainer& c) { SerializeRawPtr(&c, &plain); }, "Serialized is not Int"},
    };
    for (const auto& [bytes, read, message] : cases) {
        SerializeContainer reader;
        FillForReading(reader, bytes);
        // A structured binding cannot be captured by a lambda before C++20, so the init-capture
        // names a reference to it.
        EXPECT_EQ(ErrorOf([&, &read = read] { read(reader); }), message);
    }
}

namespace {

// The saved game with bytes appended to its main stream (the last block).
AvArray<unsigned char> WithMainBytes(const AvArray<unsigned char>& game, const Bytes& extra)
{
    Bytes bytes = BytesOf(game);
    // Two of the four length bytes are enough here, which limits the helper to games whose table
    // and script blocks are shorter than 65536 bytes.
    const size_t tableLength = bytes[0] | bytes[1] << 8;
    const size_t scriptAt = 4 + tableLength;
    // Offset of the main stream's length. With a table of 32 bytes and an empty script stream,
    // scriptAt is 36 and mainAt is 36 + 4 + 0 = 40.
    const size_t mainAt = scriptAt + 4 + (bytes[scriptAt] | bytes[scriptAt + 1] << 8);
    // The length must grow with the bytes, or splitting the game would reject what follows the
    // main stream. There is no carry into the next byte, so the sum has to stay below 256: one
    // record of 6 bytes plus another makes 12.
    bytes[mainAt] += static_cast<int>(extra.size());
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return ToBuffer(bytes);
}

}  // namespace

// A stream that names one id with two classes must not hand out an object of the wrong class.
TEST_F(SerializePointers, IdReadAsAnotherClassFailsTheLoad)
{
    yasper::ptr<Leaf> leaf(new Leaf());
    leaf->name = "leaf";
    MapCell cellObject;
    MapCell* cell = &cellObject;
    // Each of the two games holds a single object, which therefore has id 1. The appended records
    // name that same id again through another class or pointer kind.
    const AvArray<unsigned char> leafGame =
        SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &leaf); });
    const AvArray<unsigned char> cellGame =
        SaveGame([&](SerializeContainer& main) { SerializeStaticPtr(&main, &cell); });
    const Bytes sharedId1 = {14, 3, 1, 0, 0, 0};
    const Bytes plainId1 = {13, 3, 1, 0, 0, 0};
    const char* wrongClass = "Serialized object 1 is not of the class the stream refers to it as";
    const char* twoClasses = "Serialized object 1 is referred to with different classes";

    yasper::ptr<Leaf> readLeaf;
    yasper::ptr<Node> readNode;
    Node* readPlain = nullptr;
    MapCell* readCell = nullptr;
    struct Case {
        AvArray<unsigned char> game;
        std::function<void(SerializeContainer&)> read;
        const char* message;
    };
    // The message depends on where the first read put the object. Counted and raw pointers look in
    // the same registry, find the leaf there and fail on its class. A static pointer has a table
    // of its own for its class, so mixing it with the other two kinds, in either order, is
    // reported as two classes for one id.
    const std::vector<Case> cases = {
        {WithMainBytes(leafGame, sharedId1),
         [&](SerializeContainer& m) {
             SerializeSharedPtr(&m, &readLeaf);
             SerializeSharedPtr(&m, &readNode);
         },
         wrongClass},
        {WithMainBytes(leafGame, plainId1),
         [&](SerializeContainer& m) {
             SerializeSharedPtr(&m, &readLeaf);
             SerializeRawPtr(&m, &readPlain);
         },
         wrongClass},
        {WithMainBytes(leafGame, plainId1),
         [&](SerializeContainer& m) {
             SerializeSharedPtr(&m, &readLeaf);
             SerializeStaticPtr(&m, &readCell);
         },
         twoClasses},
        {WithMainBytes(cellGame, sharedId1),
         [&](SerializeContainer& m) {
             SerializeStaticPtr(&m, &readCell);
             SerializeSharedPtr(&m, &readNode);
         },
         twoClasses},
        {WithMainBytes(cellGame, plainId1),
         [&](SerializeContainer& m) {
             SerializeStaticPtr(&m, &readCell);
             SerializeRawPtr(&m, &readPlain);
         },
         twoClasses},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(ErrorOf([&] { LoadGame(test.game, test.read); }), test.message);
        EXPECT_FALSE(readNode.IsValid());
        EXPECT_EQ(readPlain, nullptr);
        // A failed load leaves the leaf both in readLeaf and in the registries. Both must let go
        // before the next case, which uses id 1 again.
        readLeaf = yasper::ptr<Leaf>();
        ClearLoadState();
    }
    // What remains is the leaf that was saved, so none of the failed loads leaked one.
    EXPECT_EQ(Leaf::sLive, 1);
}

TEST_F(SerializePointers, RawRecordReadBeforeTheSharedOneEndsWithTheWrittenOwners)
{
    yasper::ptr<Node> x(new Node(4));
    Node* px = x.get();
    // The plain record is written first, so on loading the object is created before any counted
    // pointer asks for it.
    const AvArray<unsigned char> game = SaveGame([&](SerializeContainer& main) {
        SerializeRawPtr(&main, &px);
        SerializeSharedPtr(&main, &x);
    });
    Node* plain = nullptr;
    yasper::ptr<Node> owner;
    LoadGame(game, [&](SerializeContainer& main) {
        SerializeRawPtr(&main, &plain);
        EXPECT_EQ(GetSerializeItemRegistry().find(1)->second.GetCount(), 1);  // only the registry holds it
        SerializeSharedPtr(&main, &owner);
    });
    EXPECT_EQ(plain, owner.get());
    // One reference is the owner's and one the registry's; the plain pointer adds none. Clearing
    // the load state takes the registry's away and leaves 1.
    EXPECT_EQ(owner.GetCount(), 2);
    ClearLoadState();
    EXPECT_EQ(owner.GetCount(), 1);
    EXPECT_EQ(owner->value, 4);
}

// Clearing the registry would destroy such an object under its plain pointers: the load fails instead.
TEST_F(SerializePointers, ObjectHeldOnlyByPlainPointersFailsTheLoad)
{
    // This x counts for nothing in the load: its counted pointer is not written, so the stream has
    // the raw record alone.
    yasper::ptr<Node> x(new Node(4));
    Node* px = x.get();
    const AvArray<unsigned char> game = SaveGame([&](SerializeContainer& main) { SerializeRawPtr(&main, &px); });
    Node* plain = nullptr;
    // The raw record itself reads without an error, as the test before shows with a count of 1
    // inside its callback. The failure belongs to the load as a whole, since a later record could
    // still have brought an owner.
    EXPECT_EQ(ErrorOf([&] { LoadGame(game, [&](SerializeContainer& main) { SerializeRawPtr(&main, &plain); }); }),
              "Serialized object 1 is only held by plain pointers");
}

TEST_F(SerializePointers, RegistriesHoldEveryObjectUntilCleared)
{
    const int liveBefore = Node::sLive;
    yasper::ptr<Holder> root(new Holder());
    root->first = yasper::ptr<Node>(new Node(1));
    root->plain = root->first.get();
    MapCell cell;
    root->cell = &cell;
    yasper::ptr<Node> dropped(new Node(2));  // read back into a temporary that nothing keeps
    const AvArray<unsigned char> game = SaveGame([&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &root);
        SerializeSharedPtr(&main, &dropped);
    });

    yasper::ptr<Holder> loaded;
    LoadGame(game, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &loaded);
        // Gone when the callback returns, which leaves the registry's reference as the last one to
        // this node.
        yasper::ptr<Node> temporary;
        SerializeSharedPtr(&main, &temporary);
    });
    EXPECT_EQ(GetSerializeItemRegistry().size(), 3u);     // holder, first node, dropped node
    EXPECT_EQ(GetSerializeItemRawRegistry().size(), 4u);  // and the cell
    EXPECT_EQ(GetMapCellRegistry().size(), 1u);
    // The save hands out the ids, so the test takes the cell's id from the table instead of
    // assuming a number.
    const int cellId = GetMapCellRegistry().begin()->first;
    EXPECT_FALSE(IsRegisteredId(cellId));  // not a shared object
    // Id 0 counts as registered and yields null, so a null reference needs no special case in code
    // that checks the id before fetching the object.
    EXPECT_TRUE(IsRegisteredId(0));
    EXPECT_EQ(GetSerializedItem(0).get(), nullptr);
    // Two nodes were made for the save, and the load made two more: the holder's first and the
    // dropped one.
    EXPECT_EQ(Node::sLive, liveBefore + 4);

    ClearLoadState();
    EXPECT_TRUE(GetSerializeItemRegistry().empty());
    EXPECT_TRUE(GetSerializeItemRawRegistry().empty());
    EXPECT_TRUE(GetMapCellRegistry().empty());
    EXPECT_EQ(Node::sLive, liveBefore + 3);  // the dropped node went with the registry's reference
    EXPECT_EQ(loaded->first->value, 1);
    EXPECT_EQ(loaded->plain, loaded->first.get());
    // The holder's counted pointer is the sole owner now; its plain pointer to the same node does
    // not count.
    EXPECT_EQ(loaded->first.GetCount(), 1);

    // A second load finds the tables empty and builds new objects for every id.
    yasper::ptr<Holder> again;
    LoadGame(game, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &again); });
    // The first result is still alive, so its addresses cannot have been reused and a different
    // address proves a new object.
    EXPECT_NE(again.get(), loaded.get());
    EXPECT_NE(again->first.get(), loaded->first.get());
}

TEST(SerializeRegistries, EachGetterEnrolsItsTableOnce)
{
    // Repeated calls must find the table enrolled already. A second entry would make the counts
    // below 2.
    for (int i = 0; i < 3; ++i) {
        GetSerializeItemRegistry();
        GetSerializeItemRawRegistry();
        GetMapCellRegistry();
        GetTreeShearModifierRegistry();
        GetMainWidgetRegistry();
    }
    const std::vector<INFree*> tables = {&GetSerializeItemRegistry(), &GetSerializeItemRawRegistry(),
                                         &GetMapCellRegistry(), &GetTreeShearModifierRegistry(),
                                         &GetMainWidgetRegistry()};
    for (INFree* table : tables)
        EXPECT_EQ(std::count(gStaticDictionaries.begin(), gStaticDictionaries.end(), table), 1);
    // An exact total: a further table enrolled by anything else in this test program before this
    // point makes the check fail, and the number has to follow.
    EXPECT_EQ(gStaticDictionaries.size(), 5u);
}

TEST_F(SerializePointers, StaticObjectsOfTheirOwnTable)
{
    TreeShearModifier shearObject;
    shearObject.shear = 0.5f;
    TreeShearModifier* shear = &shearObject;
    MapCell a, b;
    a.type = 1;
    b.type = 2;
    // Reading this back ends only if a cell is in its table before its body is read: the link
    // inside b's body must find a, not start another one.
    a.link = &b;
    b.link = &a;  // a cycle of plain pointers
    MapCell* pa = &a;
    const AvArray<unsigned char> game = SaveGame([&](SerializeContainer& main) {
        SerializeStaticPtr(&main, &pa);
        SerializeStaticPtr(&main, &shear);
    });
    MapCell* ra = nullptr;
    TreeShearModifier* rs = nullptr;
    LoadGame(game, [&](SerializeContainer& main) {
        SerializeStaticPtr(&main, &ra);
        SerializeStaticPtr(&main, &rs);
    });
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(ra->link, nullptr);
    EXPECT_EQ(ra->type, 1);
    EXPECT_EQ(ra->link->type, 2);
    EXPECT_EQ(ra->link->link, ra);
    // 0.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(rs->shear, 0.5f);
    EXPECT_EQ(GetTreeShearModifierRegistry().size(), 1u);
}
