// Container serializers: the bytes of every encoding family, append and replace rules on reading,
// ordering, inline and fixed arrays, pointer containers and damaged records.

#include "SerializeTestSupport.h"

#include "core/AvAssocVector.h"
#include "core/AvDictionary.h"

using namespace serialize_test;

namespace {

// Compares without regard to order, as a hash dictionary fixes none. Keys are unique within a
// dictionary, so equal sizes plus a match in b for each entry of a are enough; the reverse lookup
// is not needed.
template <class Dict>
bool SameEntries(const Dict& a, const Dict& b)
{
    if (a.size() != b.size()) return false;
    for (const auto& entry : a) {
        typename Dict::mapped_type value{};
        if (!b.TryGet(entry.first, &value) || !(value == entry.second)) return false;
    }
    return true;
}

// Overload resolution prefers this more specialized template for an AvArray, so Case can call
// SameEntries on arrays and dictionaries alike. Here the order of the elements counts.
template <class T>
bool SameEntries(const AvArray<T>& a, const AvArray<T>& b)
{
    return a == b;
}

// One row of the encoding table. The collection's type is hidden inside the two functions, which
// lets arrays and dictionaries of different element types share one vector.
struct ContainerCase {
    const char* name;
    std::function<Bytes()> write;
    Bytes bytes;
    std::function<bool(const Bytes&)> readsBack;
};

// A collection, the serializer of its instance and its bytes.
template <class Collection>
ContainerCase Case(const char* name, Collection value, void (*serialize)(SerializeContainer&, Collection&), Bytes bytes)
{
    // Both functions capture their own copy of the collection. The first is mutable because the
    // serializers take a non-const reference even when they write.
    return {name,
            [value, serialize]() mutable {
                SerializeContainer writer;
                serialize(writer, value);
                return BytesOf(writer);
            },
            std::move(bytes),
            [value, serialize](const Bytes& stored) {
                SerializeContainer reader;
                FillForReading(reader, stored);
                Collection read;
                serialize(reader, read);
                // The leftover check catches a reader that gets the right values but stops before
                // the end of the record.
                return SameEntries(read, value) && reader.GetBytesLeft() == 0;
            }};
}

// The element type is named at the call, so that a literal such as "ab" becomes an AvString rather
// than a char pointer.
template <class T>
AvArray<T> ArrayOf(std::initializer_list<T> items)
{
    return AvArray<T>(std::vector<T>(items));
}

// Dict must be named at the call, since it cannot be deduced from key_type and mapped_type inside
// the braces.
template <class Dict>
Dict DictOf(std::initializer_list<std::pair<typename Dict::key_type, typename Dict::mapped_type>> entries)
{
    Dict dict;
    for (const auto& entry : entries) dict.Insert(entry.first, entry.second);
    return dict;
}

}  // namespace

// Pins the stored format byte by byte. A change that alters writer and reader together would still
// pass a plain round trip, but fails against these literal bytes.
TEST(SerializeContainers, EncodingsOfTheInstancesHaveTheirExactBytes)
{
    using S = std::string;
    // In the first case, 11 opens the array, 2, 0, 0, 0 is the count with its low byte first, and
    // each int is a 3 followed by four bytes, -1 being four times 255. The untagged cases leave
    // out the byte before each element, key or value. A cell stores its second constructor
    // argument first: NCell(9, 4) gives 4, then 9. A bool is a single byte, 1 for true and 2 for
    // false.
    const std::vector<ContainerCase> cases = {
        Case("int array", ArrayOf<int>({5, -1}), &SerializeArray<int>,
             {11, 2, 0, 0, 0, 3, 5, 0, 0, 0, 3, 255, 255, 255, 255}),
        Case("string array: untagged", ArrayOf<AvString>({"ab"}), &SerializeArray<AvString>,
             {11, 1, 0, 0, 0, 2, 0, 0, 0, 97, 98}),
        Case("tagged string array", ArrayOf<AvString>({"ab"}), &SerializeTaggedStringArray,
             {11, 1, 0, 0, 0, 5, 2, 0, 0, 0, 97, 98}),
        Case("cell array", ArrayOf<NCell>({NCell(9, 4)}), &SerializeCellArray,
             {11, 1, 0, 0, 0, 7, 4, 0, 0, 0, 9, 0, 0, 0}),
        Case("empty array", AvArray<int>(), &SerializeArray<int>, {11, 0, 0, 0, 0}),
        Case("ordered unsigned->int", DictOf<AvDictionary<unsigned, int>>({{7u, 100}}),
             &SerializeOrderedDict<unsigned, int>, {12, 1, 0, 0, 0, 4, 7, 0, 0, 0, 3, 100, 0, 0, 0}),
        Case("AvString->int: untagged", DictOf<AvHashDict<AvString, int>>({{"ab", 3}}), &SerializeDict<AvString, int>,
             {12, 1, 0, 0, 0, 2, 0, 0, 0, 97, 98, 3, 0, 0, 0}),
        Case("string->string: untagged", DictOf<AvHashDict<S, S>>({{"k", "v"}}), &SerializeDict<S, S>,
             {12, 1, 0, 0, 0, 1, 0, 0, 0, 107, 1, 0, 0, 0, 118}),
        Case("AvString->AvString: untagged", DictOf<AvHashDict<AvString, AvString>>({{"k", "v"}}),
             &SerializeDict<AvString, AvString>, {12, 1, 0, 0, 0, 1, 0, 0, 0, 107, 1, 0, 0, 0, 118}),
        Case("ordered AvString->AvString: untagged", DictOf<AvDictionary<AvString, AvString>>({{"k", "v"}}),
             &SerializeOrderedDict<AvString, AvString>, {12, 1, 0, 0, 0, 1, 0, 0, 0, 107, 1, 0, 0, 0, 118}),
        Case("ordered AvString->int: untagged", DictOf<AvDictionary<AvString, int>>({{"k", 2}}),
             &SerializeOrderedDict<AvString, int>, {12, 1, 0, 0, 0, 1, 0, 0, 0, 107, 2, 0, 0, 0}),
        Case("string->int: tagged", DictOf<AvHashDict<S, int>>({{"k", 2}}), &SerializeDict<S, int>,
             {12, 1, 0, 0, 0, 5, 1, 0, 0, 0, 107, 3, 2, 0, 0, 0}),
        Case("string->AvString: tagged", DictOf<AvHashDict<S, AvString>>({{"k", "v"}}), &SerializeDict<S, AvString>,
             {12, 1, 0, 0, 0, 5, 1, 0, 0, 0, 107, 5, 1, 0, 0, 0, 118}),
        Case("AvString->bool: tagged", DictOf<AvHashDict<AvString, bool>>({{"k", false}}),
             &SerializeDict<AvString, bool>, {12, 1, 0, 0, 0, 5, 1, 0, 0, 0, 107, 2}),
        Case("string->point", DictOf<AvHashDict<S, TPoint<int>>>({{"k", TPoint<int>(1, 2)}}),
             &SerializeDict<S, TPoint<int>>, {12, 1, 0, 0, 0, 5, 1, 0, 0, 0, 107, 8, 1, 0, 0, 0, 2, 0, 0, 0}),
        Case("cell dict", DictOf<AvHashDict<S, NCell>>({{"k", NCell(1, 2)}}), &SerializeCellDict,
             {12, 1, 0, 0, 0, 5, 1, 0, 0, 0, 107, 7, 2, 0, 0, 0, 1, 0, 0, 0}),
        Case("rect dict", DictOf<AvHashDict<S, TRect<int>>>({{"k", TRect<int>(1, 2, 3, 4)}}), &SerializeRectDict,
             {12, 1, 0, 0, 0, 5, 1, 0, 0, 0, 107, 10, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}),
        Case("assoc unsigned->bool", DictOf<AvAssocVector<unsigned, bool>>({{2u, true}}),
             &SerializeAssocVector<unsigned, bool>, {12, 1, 0, 0, 0, 4, 2, 0, 0, 0, 1}),
        Case("empty dict", AvHashDict<S, S>(), &SerializeDict<S, S>, {12, 0, 0, 0, 0}),
    };
    for (const ContainerCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Reading starts from the expected bytes, not from what was just written, so the two
        // directions are tested independently.
        EXPECT_EQ(test.write(), test.bytes);
        EXPECT_TRUE(test.readsBack(test.bytes));
    }
}

// Entries go in out of order, and the stored keys are then picked out by their position in the
// record.
TEST(SerializeContainers, OrderedKindsWriteInAscendingKeyOrder)
{
    AvDictionary<unsigned, int> byNumber =
        DictOf<AvDictionary<unsigned, int>>({{5u, 0}, {1u, 0}, {0xFFFFFFFFu, 0}, {3u, 0}});
    SerializeContainer numbers;
    SerializeOrderedDict(numbers, byNumber);
    const Bytes n = BytesOf(numbers);
    // The header takes 5 bytes and each entry 10: a tag and four bytes for the key, then the same
    // for the value. The low key bytes therefore lie at 6, 16, 26 and 36. 0xFFFFFFFF must come
    // last; a signed comparison would put it first as -1.
    EXPECT_EQ((Bytes{n[6], n[16], n[26], n[36]}), (Bytes{1, 3, 5, 255}));

    AvAssocVector<int, bool> signedKeys = DictOf<AvAssocVector<int, bool>>({{5, true}, {-1, true}, {3, true}});
    SerializeContainer assoc;
    SerializeAssocVector(assoc, signedKeys);
    const Bytes a = BytesOf(assoc);
    // A bool value takes one byte, so an entry is 6 bytes long and the keys lie at 6, 12 and 18.
    // With signed keys, -1 comes first, its low byte being 255.
    EXPECT_EQ((Bytes{a[6], a[12], a[18]}), (Bytes{255, 3, 5}));

    AvDictionary<AvString, AvString> byName =
        DictOf<AvDictionary<AvString, AvString>>({{"b", ""}, {"ab", ""}, {"a", ""}});
    SerializeContainer names;
    SerializeOrderedDict(names, byName);
    // The names come out as a, ab, b: a prefix goes before the longer name, and the first
    // differing letter decides before length does.
    EXPECT_EQ(BytesOf(names), (Bytes{12, 3,  0,  0, 0, 1, 0, 0, 0, 97, 0, 0,  0, 0, 2, 0, 0,
                                     0,  97, 98, 0, 0, 0, 0, 1, 0, 0,  0, 98, 0, 0, 0, 0}));
}

// The two families differ on purpose-made input: an array keeps what it held and grows, while a
// dictionary ends up with the stored entries alone.
TEST(SerializeContainers, ReadingAppendsToArraysAndReplacesDictionaries)
{
    AvArray<int> ints = ArrayOf<int>({7});
    SerializeContainer arrayReader;
    FillForReading(arrayReader, {11, 2, 0, 0, 0, 3, 5, 0, 0, 0, 3, 6, 0, 0, 0});
    SerializeArray(arrayReader, ints);
    EXPECT_EQ(ints, ArrayOf<int>({7, 5, 6}));

    // One key is missing from the record and one is in it with another value. Afterwards "old"
    // must be gone and "k" must hold 2 instead of 9.
    AvHashDict<std::string, int> dict = DictOf<AvHashDict<std::string, int>>({{"old", 1}, {"k", 9}});
    SerializeContainer dictReader;
    FillForReading(dictReader, {12, 1, 0, 0, 0, 5, 1, 0, 0, 0, 107, 3, 2, 0, 0, 0});
    SerializeDict(dictReader, dict);
    EXPECT_TRUE(SameEntries(dict, DictOf<AvHashDict<std::string, int>>({{"k", 2}})));

    // A record with no entries still replaces, so the entry left by the previous read has to go.
    SerializeContainer emptyReader;
    FillForReading(emptyReader, {12, 0, 0, 0, 0});
    SerializeDict(emptyReader, dict);
    EXPECT_TRUE(dict.empty());
}

// The record holds key 1 twice, with 10 and then 20. The reader accepts it without an error, and
// the dictionary ends up with one entry although the count says two.
TEST(SerializeContainers, KeyStoredTwiceKeepsItsFirstValue)
{
    AvDictionary<int, int> dict;
    SerializeContainer reader;
    FillForReading(reader, {12, 2, 0, 0, 0, 3, 1, 0, 0, 0, 3, 10, 0, 0, 0, 3, 1, 0, 0, 0, 3, 20, 0, 0, 0});
    SerializeOrderedDict(reader, dict);
    EXPECT_TRUE(SameEntries(dict, DictOf<AvDictionary<int, int>>({{1, 10}})));
}

TEST(SerializeContainers, HashDictionaryRoundTripsEntryByEntry)
{
    AvHashDict<std::string, int> dict;
    // Forty keys from "key0" to "key273". The stored order depends on the hash, so the test
    // compares entries and not bytes.
    for (int i = 0; i < 40; ++i) dict.Insert("key" + std::to_string(i * 7), i);
    SerializeContainer c;
    SerializeDict(c, dict);
    // The argument is evaluated before the call, so the written bytes are taken out before c is
    // refilled with them and becomes the reader.
    FillForReading(c, BytesOf(c));
    AvHashDict<std::string, int> read;
    SerializeDict(c, read);
    EXPECT_TRUE(SameEntries(read, dict));
}

// A damaged record changes nothing: the tag is checked first, and elements are read into temporaries.
TEST(SerializeContainers, DamagedRecordsLeaveTheCollectionAsItWas)
{
    // In turn: a dictionary's tag, a second element with a string's tag, a second int cut short,
    // and two counts (0xFFFFFFFF and 0x40000000) far beyond the single element that follows. Where
    // the first element is intact, its 5 must still not reach the array.
    const std::vector<std::pair<Bytes, const char*>> arrays = {
        {{12, 0, 0, 0, 0}, "Serialized is not Array"},
        {{11, 2, 0, 0, 0, 3, 5, 0, 0, 0, 5, 0, 0, 0, 0}, "Serialized is not Int"},
        {{11, 2, 0, 0, 0, 3, 5, 0, 0, 0, 3, 6}, ""},
        {{11, 255, 255, 255, 255, 3, 5, 0, 0, 0}, ""},
        {{11, 0, 0, 0, 64, 3, 5, 0, 0, 0}, ""},
    };
    for (const auto& [bytes, message] : arrays) {
        AvArray<int> ints = ArrayOf<int>({7});
        SerializeContainer reader;
        FillForReading(reader, bytes);
        const std::string error = ErrorOf([&] { SerializeArray(reader, ints); });
        EXPECT_NE(error, "");
        // Only cases that name a message pin its text; for the others some error is enough.
        if (*message) {
            EXPECT_EQ(error, message);
        }
        EXPECT_EQ(ints, ArrayOf<int>({7}));
    }
    // In turn: an array's tag, a key without its value, a key claiming 9 characters when 6 bytes
    // are left, and a count of 0x7FFFFFFF with no entries behind it.
    const std::vector<std::pair<Bytes, const char*>> dicts = {
        {{11, 0, 0, 0, 0}, "Serialized is not Dict"},
        {{12, 1, 0, 0, 0, 5, 1, 0, 0, 0, 107}, ""},
        {{12, 1, 0, 0, 0, 5, 9, 0, 0, 0, 107, 3, 2, 0, 0, 0}, ""},
        {{12, 255, 255, 255, 127}, ""},
    };
    for (const auto& [bytes, message] : dicts) {
        AvHashDict<std::string, int> dict = DictOf<AvHashDict<std::string, int>>({{"old", 1}});
        SerializeContainer reader;
        FillForReading(reader, bytes);
        const std::string error = ErrorOf([&] { SerializeDict(reader, dict); });
        EXPECT_NE(error, "");
        if (*message) {
            EXPECT_EQ(error, message);
        }
        EXPECT_TRUE(SameEntries(dict, DictOf<AvHashDict<std::string, int>>({{"old", 1}})));
    }
}

// Inline elements are stored in place as their own fields, a name and an amount, with no reference
// to an object table. The same record is then read into counted pointers and into plain ones.
TEST(SerializeContainers, InlineArraysMakeOneNewObjectPerElement)
{
    AvArray<yasper::ptr<Entry>> shared;
    shared.Add(yasper::ptr<Entry>(new Entry("a", 1)));
    shared.Add(yasper::ptr<Entry>(new Entry("b", 2)));
    SerializeContainer c;
    SerializeArrayOfPtr(c, shared);
    EXPECT_EQ(BytesOf(c), (Bytes{11, 2, 0, 0, 0, 5, 1, 0, 0, 0, 97, 3, 1, 0, 0, 0, 5, 1, 0, 0, 0, 98, 3, 2, 0, 0, 0}));
    // Numbering starts at 1, so receiving 1 here shows that writing the two elements used up no
    // number.
    EXPECT_EQ(c.GetOrAssignId(shared[0].get()), 1);  // inline elements get no id

    FillForReading(c, BytesOf(c));
    // The counter is static and shared by all entries, so it is reset just before the read it has
    // to measure.
    Entry::sAfterLoads = 0;
    AvArray<yasper::ptr<Entry>> readShared;
    // An entry already in the array must stay at index 0, with the two read ones following at 1
    // and 2. It is not loaded, which is why the counter ends at 2 and not 3.
    readShared.Add(yasper::ptr<Entry>(new Entry("kept", 0)));
    SerializeArrayOfPtr(c, readShared);
    ASSERT_EQ(readShared.size(), 3u);
    EXPECT_EQ(readShared[0]->name, "kept");
    EXPECT_EQ(readShared[2]->name, "b");
    EXPECT_EQ(readShared[2]->amount, 2);
    EXPECT_TRUE(readShared[1]->loaded);
    EXPECT_EQ(Entry::sAfterLoads, 2);
    // The array must be the sole owner of a new object; another count held elsewhere would keep it
    // alive after the array goes.
    EXPECT_EQ(readShared[1].GetCount(), 1);
    EXPECT_TRUE(GetSerializeItemRawRegistry().empty());

    // Rewinding reads the same record again. The array of plain pointers does not own its
    // elements, so the test deletes them itself.
    c.SetReadPos(0);
    AvArray<Entry*> plain;
    SerializeArrayOfPtr(c, plain);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0]->name, "a");
    for (Entry* e : plain) delete e;
}

TEST(SerializeContainers, InlineArraysRefuseElementsThatCannotBeRead)
{
    // An element whose Serialize does nothing, to trigger the check for elements without bytes.
    class Empty : public ISerializeItem {
    public:
        void Serialize(SerializeContainer*) override {}
    };
    AvArray<yasper::ptr<Entry>> withNull;
    withNull.Add(yasper::ptr<Entry>());
    AvArray<Empty*> empties;
    Empty empty;
    empties.Add(&empty);
    SerializeContainer c;
    EXPECT_EQ(ErrorOf([&] { SerializeArrayOfPtr(c, withNull); }), "Inline array holds a null element");
    EXPECT_EQ(ErrorOf([&] { SerializeArrayOfPtr(c, empties); }), "Inline array element wrote no bytes");

    // A damaged inline record frees what it made and leaves the array as it was.
    SerializeContainer reader;
    // The count promises two elements. The first, "a" with 1, is complete, but the record ends
    // right after the tag of the second, so the failure comes when one object has already been
    // made.
    FillForReading(reader, {11, 2, 0, 0, 0, 5, 1, 0, 0, 0, 97, 3, 1, 0, 0, 0, 5});
    AvArray<Entry*> plain;
    EXPECT_NE(ErrorOf([&] { SerializeArrayOfPtr(reader, plain); }), "");
    EXPECT_TRUE(plain.empty());
}

// A fixed array holds its elements by value and must already have the stored size; reading fills
// the existing elements and adds none.
TEST(SerializeContainers, FixedArraysReadInPlace)
{
    AvArray<Entry> entries;
    entries.Add(Entry("a", 1));
    entries.Add(Entry("b", 2));
    entries.Add(Entry("c", 3));
    SerializeContainer c;
    SerializeFixedArray(c, entries);
    const Bytes stored = BytesOf(c);

    AvArray<Entry> same(3, Entry());
    // The address is remembered to show that reading does not move the storage, which would
    // invalidate pointers to the elements.
    const Entry* first = &same[0];
    FillForReading(c, stored);
    SerializeFixedArray(c, same);
    EXPECT_EQ(&same[0], first);
    EXPECT_EQ(same[2].name, "c");
    EXPECT_TRUE(same[0].loaded);

    // Smaller, empty and larger than the three stored elements: a mismatch in either direction is
    // refused.
    for (int size : {2, 0, 4}) {
        AvArray<Entry> other(size, Entry());
        FillForReading(c, stored);
        EXPECT_EQ(ErrorOf([&] { SerializeFixedArray(c, other); }), "Serialized Array has another size");
        // Position 5 is just past the tag and the four count bytes, so the size is compared before
        // the first element is touched.
        EXPECT_EQ(c.GetReadPos(), 5);  // no element was read
    }
}

// Node a is reachable by two paths and b by three, with nulls in between. After loading, the paths
// must meet in one object again, so most checks compare addresses and not values.
TEST_F(SerializeGraphTest, PointerContainersRoundTripWithSharedAndNullElements)
{
    yasper::ptr<Holder> root(new Holder());
    yasper::ptr<Node> a(new Node(1));
    yasper::ptr<Node> b(new Node(2));
    MapCell cell;
    cell.type = 6;
    root->first = a;
    root->shared.Add(a);
    root->shared.Add(yasper::ptr<Node>());
    root->shared.Add(b);
    root->raw.Add(b.get());
    root->raw.Add(nullptr);
    // The cell lives on the stack and is entered twice, so that both entries must come back as one
    // and the same new cell.
    root->cells.Add(&cell);
    root->cells.Add(&cell);
    root->byId.Insert(10, b);
    // A null stored under a key must remain distinct from a missing key.
    root->byId.Insert(11, yasper::ptr<Node>());
    const AvArray<unsigned char> game = SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &root); });

    yasper::ptr<Holder> loaded;
    LoadGame(game, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &loaded); });
    ASSERT_EQ(loaded->shared.size(), 3u);
    EXPECT_EQ(loaded->shared[0].get(), loaded->first.get());
    EXPECT_FALSE(loaded->shared[1].IsValid());
    EXPECT_EQ(loaded->shared[2]->value, 2);
    EXPECT_EQ(loaded->raw[0], loaded->shared[2].get());
    EXPECT_EQ(loaded->raw[1], nullptr);
    ASSERT_EQ(loaded->cells.size(), 2u);
    EXPECT_EQ(loaded->cells[0], loaded->cells[1]);
    EXPECT_EQ(loaded->cells[0]->type, 6);
    // The variable eleven starts with a real node, so the null found in it later can only have
    // come from TryGet.
    yasper::ptr<Node> ten, eleven(new Node());
    EXPECT_TRUE(loaded->byId.TryGet(10, &ten));
    EXPECT_EQ(ten.get(), loaded->raw[0]);
    EXPECT_TRUE(loaded->byId.TryGet(11, &eleven));
    EXPECT_FALSE(eleven.IsValid());
}

TEST(SerializeContainers, ArrayOfSharedPtrWorkedExample)
{
    // These four take the ids 1 to 4, which leaves 5 for the node in the array.
    Node others[4];
    SerializeContainer c;
    for (Node& other : others) c.GetOrAssignId(&other);
    AvArray<yasper::ptr<Node>> units;
    units.Add(yasper::ptr<Node>());
    units.Add(yasper::ptr<Node>(new Node()));
    SerializeArrayOfSharedPtr(c, units);
    // Each element is 14, then 3 and a four-byte id. The null is written as id 0 and uses up no
    // number, so the new node gets 5.
    EXPECT_EQ(BytesOf(c), (Bytes{11, 2, 0, 0, 0, 14, 3, 0, 0, 0, 0, 14, 3, 5, 0, 0, 0}));
}
