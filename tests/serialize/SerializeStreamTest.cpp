// Single records of the tagged stream: their exact bytes, wrong tags, damaged lengths and positions.

#include "SerializeTestSupport.h"

#include "core/NCell.h"
#include "core/TPoint.h"
#include "core/TRect.h"

#include <climits>

using namespace serialize_test;

namespace {

// One record: how to write it, its bytes, and how to read it back and compare.
struct RecordCase {
    const char* name;
    std::function<void(SerializeContainer&)> write;
    // The whole record with its tag. Other tests cut this list at each length, so it must hold
    // exactly one record.
    Bytes bytes;
    // Reads into a fresh value and compares it with the written one. A failing read leaves by its
    // error before the comparison.
    std::function<void(SerializeContainer&)> readBack;
};

// Builds both directions from one member function, because the container's mode decides whether it
// writes or reads through the pointer. The value is copied into both lambdas, so a case outlives
// the arguments it was made from.
template <class T>
RecordCase Case(const char* name, T value, void (SerializeContainer::*op)(T*), Bytes bytes)
{
    // The lambda is mutable because the operation takes a non-const pointer even when it writes.
    return {name, [value, op](SerializeContainer& c) mutable { (c.*op)(&value); }, std::move(bytes),
            [value, op](SerializeContainer& c) {
                // Starting from an empty value matters for the int array, whose read appends to
                // what is there.
                T read{};
                (c.*op)(&read);
                EXPECT_TRUE(read == value);
            }};
}

std::vector<RecordCase> RecordCases()
{
    using C = SerializeContainer;
    AvString abc("abc");
    AvArray<int> ints;
    ints.Add(5);
    ints.Add(6);
    // Numbers are stored low byte first: -2 is 254, 255, 255, 255, and 1.0f, which is 0x3F800000,
    // is 0, 0, 128, 63. A bool has no payload, its tag being 1 for true and 2 for false. The cell
    // made by NCell(9, 4) is stored with 4 first, the reverse of the constructor's order.
    return {
        Case("int 1", 1, &C::SerializeInt, {3, 1, 0, 0, 0}),
        Case("int -1", -1, &C::SerializeInt, {3, 255, 255, 255, 255}),
        Case("uint max", 4294967295u, &C::SerializeUInt, {4, 255, 255, 255, 255}),
        Case("true", true, &C::SerializeBool, {1}),
        Case("false", false, &C::SerializeBool, {2}),
        Case("float 1.0", 1.0f, &C::SerializeFloat, {6, 0, 0, 128, 63}),
        Case("string abc", abc, &C::SerializeString, {5, 3, 0, 0, 0, 97, 98, 99}),
        Case("empty string", std::string(), &C::SerializeStdString, {5, 0, 0, 0, 0}),
        Case("cell col 4 row 9", NCell(9, 4), &C::SerializeCell, {7, 4, 0, 0, 0, 9, 0, 0, 0}),
        Case("point", TPoint<int>(-2, 3), &C::SerializePoint, {8, 254, 255, 255, 255, 3, 0, 0, 0}),
        Case("float point", TPoint<float>(1.0f, -2.0f), &C::SerializePointF, {9, 0, 0, 128, 63, 0, 0, 0, 192}),
        Case("rect", TRect<int>(1, 2, 30, 40), &C::SerializeRect,
             {10, 1, 0, 0, 0, 2, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0}),
        Case("int array", ints, &C::SerializeIntArray, {11, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}),
    };
}

}  // namespace

TEST(SerializeStream, RecordsHaveTheirExactBytesAndReadBack)
{
    for (const RecordCase& record : RecordCases()) {
        SCOPED_TRACE(record.name);
        SerializeContainer writer;
        record.write(writer);
        EXPECT_EQ(BytesOf(writer), record.bytes);

        SerializeContainer reader;
        FillForReading(reader, record.bytes);
        record.readBack(reader);
        // The reader must stop right behind the record, or the next one in a longer stream would
        // start at the wrong byte.
        EXPECT_EQ(reader.GetReadPos(), static_cast<int>(record.bytes.size()));
    }
}

// Every shorter piece of a record is damage: the read fails and leaves the value unchanged.
TEST(SerializeStream, TruncatedRecordsFailAndLeaveTheValue)
{
    for (const RecordCase& record : RecordCases()) {
        // Length 0 is the empty stream; the full length is left out because it reads well.
        for (size_t length = 0; length < record.bytes.size(); ++length) {
            SCOPED_TRACE(std::string(record.name) + " cut at " + std::to_string(length));
            SerializeContainer reader;
            FillForReading(reader, Bytes(record.bytes.begin(), record.bytes.begin() + length));
            EXPECT_NE(ErrorOf([&] { record.readBack(reader); }), "");
        }
    }
    SerializeContainer reader;
    // The int tag and two of the four value bytes: the tag passes, and the failure comes in the
    // value.
    FillForReading(reader, {3, 1, 0});
    int value = 42;
    EXPECT_NE(ErrorOf([&] { reader.SerializeInt(&value); }), "");
    EXPECT_EQ(value, 42);
}

namespace {

// An object whose body is one record, read by the record case.
class OneRecord : public ISerializeItem {
public:
    explicit OneRecord(std::function<void(SerializeContainer&)> read) : mRead(std::move(read)) {}
    // Runs the record's read and its comparison as the body, so the limits of the body apply to an
    // otherwise ordinary record.
    void Serialize(SerializeContainer* container) override { mRead(*container); }

private:
    std::function<void(SerializeContainer&)> mRead;
};

// Appends the low four bytes of the value, lowest first, as the stream stores an int: 300 becomes
// 44, 1, 0, 0.
void AppendInt(Bytes& bytes, size_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<int>((value >> (8 * i)) & 0xff));
}

}  // namespace

// A body's end ends its records as the end of the bytes does, also with the rest of the record in the next
// body: the read fails inside the record, never by reading on into the next body.
TEST(SerializeStream, RecordsCutByTheEndOfTheirBodyFailInsideIt)
{
    for (const RecordCase& record : RecordCases()) {
        // The full length is included as the control case, in which the same setup must load
        // without an error.
        for (size_t length = 0; length <= record.bytes.size(); ++length) {
            SCOPED_TRACE(std::string(record.name) + " body cut at " + std::to_string(length));
            const Bytes first(record.bytes.begin(), record.bytes.begin() + length);
            // What the first body lacks goes into the second. For int 1 cut at 3, the first body
            // is 3, 1, 0 and the second 0, 0 and the added tag. That tag keeps the second body
            // from being empty when nothing was cut off, so there are bytes beyond the first body
            // in all cases.
            Bytes rest(record.bytes.begin() + length, record.bytes.end());
            rest.push_back(kSerializeTagTrue);
            Bytes table = {2, 0, 0, 0};
            const Bytes* bodies[] = {&first, &rest};
            for (int id = 1; id <= 2; ++id) {
                const Bytes& body = *bodies[id - 1];
                // Header of a table record: the lead byte 3, the id as an int record, the
                // separator 14, then the body length as four bytes without a tag. That makes 11
                // bytes before the body.
                table.insert(table.end(), {3, 3, id, 0, 0, 0, 14});
                AppendInt(table, body.size());
                table.insert(table.end(), body.begin(), body.end());
            }
            SerializeContainer tableReader;
            FillForReading(tableReader, table);
            SerializeContainer reader;
            reader.LinkObjectTable(&tableReader);
            OneRecord object(record.readBack);
            const std::string error = ErrorOf([&] { reader.ReadObjectBody(1, &object); });
            if (length == record.bytes.size()) {
                EXPECT_EQ(error, "");
            } else {
                EXPECT_NE(error, "");
                // This wording belongs to the check that compares the bytes read with the body's
                // length once the reader has returned. Its absence shows that the read was stopped
                // inside the record and did not run over the end first.
                EXPECT_EQ(error.find("body of object"), std::string::npos) << error;
            }
        }
    }
}

TEST(SerializeStream, WrongTagsFailWithTheirMessages)
{
    struct WrongTag {
        Bytes bytes;
        std::function<void(SerializeContainer&)> read;
        const char* message;
    };
    bool b = false;
    int i = 0;
    unsigned u = 0;
    float f = 0;
    std::string s;
    AvString as;
    NCell cell;
    TPoint<int> p;
    TPoint<float> pf;
    TRect<int> r;
    AvArray<int> ints;
    // Streams of a single byte have no payload at all, so their messages also prove that the tag
    // is checked before the payload is asked for. An int and a uint are equally long, and the tag
    // alone keeps one from being read as the other.
    const std::vector<WrongTag> cases = {
        {{0}, [&](SerializeContainer& c) { c.SerializeBool(&b); }, "Serialized is not Boolean"},
        {{3}, [&](SerializeContainer& c) { c.SerializeBool(&b); }, "Serialized is not Boolean"},
        {{5, 3, 0, 0, 0, 97, 98, 99}, [&](SerializeContainer& c) { c.SerializeInt(&i); }, "Serialized is not Int"},
        {{3, 1, 0, 0, 0}, [&](SerializeContainer& c) { c.SerializeUInt(&u); }, "Serialized is not UInt"},
        {{3, 1, 0, 0, 0}, [&](SerializeContainer& c) { c.SerializeFloat(&f); }, "Serialized is not Float"},
        {{3, 1, 0, 0, 0}, [&](SerializeContainer& c) { c.SerializeStdString(&s); }, "Serialized is not String"},
        {{3, 1, 0, 0, 0}, [&](SerializeContainer& c) { c.SerializeString(&as); }, "Serialized is not String"},
        {{8}, [&](SerializeContainer& c) { c.SerializeCell(&cell); }, "Serialized is not Cell"},
        {{7}, [&](SerializeContainer& c) { c.SerializePoint(&p); }, "Serialized is not Point"},
        {{8}, [&](SerializeContainer& c) { c.SerializePointF(&pf); }, "Serialized is not PointF"},
        {{11}, [&](SerializeContainer& c) { c.SerializeRect(&r); }, "Serialized is not Rect"},
        {{12}, [&](SerializeContainer& c) { c.SerializeIntArray(&ints); }, "Serialized is not Array"},
    };
    for (const WrongTag& wrong : cases) {
        SCOPED_TRACE(wrong.message);
        SerializeContainer reader;
        FillForReading(reader, wrong.bytes);
        EXPECT_EQ(ErrorOf([&] { wrong.read(reader); }), wrong.message);
    }
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(s.empty());
}

TEST(SerializeStream, IntArrayAppendsToWhatTheArrayHolds)
{
    SerializeContainer reader;
    FillForReading(reader, {11, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0});
    AvArray<int> ints;
    ints.Add(7);
    reader.SerializeIntArray(&ints);
    // The count in the stream is that of the new elements, so 7 stays in front. A caller that
    // wants just the stored values must pass an empty array.
    EXPECT_EQ(ints, (AvArray<int>(std::vector<int>{7, 5, 6})));
}

TEST(SerializeStream, LengthsAndCountsMustFitTheBytesLeft)
{
    std::string s = "kept";
    AvArray<int> ints;
    int count = 0;
    // A length is checked against the bytes left before anything is stored. The fourth stream
    // claims two ints, 8 bytes, but has 4; not even its one complete int may reach the array. The
    // bytes 0, 0, 0, 128 are the lowest int, so a header read fails on a negative count too.
    const std::vector<std::pair<Bytes, std::function<void(SerializeContainer&)>>> cases = {
        {{5, 255, 255, 255, 255}, [&](SerializeContainer& c) { c.SerializeStdString(&s); }},     // negative
        {{5, 4, 0, 0, 0, 97, 98}, [&](SerializeContainer& c) { c.SerializeStdString(&s); }},     // past the end
        {{11, 255, 255, 255, 127}, [&](SerializeContainer& c) { c.SerializeIntArray(&ints); }},  // huge
        {{11, 2, 0, 0, 0, 1, 0, 0, 0}, [&](SerializeContainer& c) { c.SerializeIntArray(&ints); }},
        {{11, 0, 0, 0, 128}, [&](SerializeContainer& c) { c.SerializeArrayHeader(&count); }},
        {{255, 255, 255, 255}, [&](SerializeContainer& c) { c.ReadStdStringRaw(&s); }},
    };
    for (const auto& bad : cases) {
        SerializeContainer reader;
        FillForReading(reader, bad.first);
        EXPECT_NE(ErrorOf([&] { bad.second(reader); }), "");
    }
    EXPECT_EQ(s, "kept");
    EXPECT_TRUE(ints.empty());
}

TEST(SerializeStream, UntaggedForms)
{
    SerializeContainer c;
    c.WriteByte(9);
    c.WriteInt(-2);
    c.WriteBytes("xy", 2);
    // A length of 0 writes nothing, whereas the empty string on the next line still writes its
    // four length bytes.
    c.WriteBytes("ignored", 0);
    c.WriteStdStringRaw("");
    c.WriteStdStringRaw("ab");
    EXPECT_EQ(BytesOf(c), (Bytes{9, 254, 255, 255, 255, 120, 121, 0, 0, 0, 0, 2, 0, 0, 0, 97, 98}));

    // Writing has not moved the read position, so reading starts at the first byte without setting
    // it.
    c.SetWriting(false);
    c.SetReading(true);
    EXPECT_EQ(c.ReadByte(), 9);
    EXPECT_EQ(c.ReadInt(), -2);
    char xy[2];
    c.ReadBytes(xy, 2);
    // A negative count reads nothing and leaves both the buffer and the position alone.
    c.ReadBytes(xy, -1);
    EXPECT_EQ(std::string(xy, 2), "xy");
    // Holds text beforehand to show that a string read replaces it, also with an empty string,
    // where the int array would append.
    std::string text = "old";
    c.ReadStdStringRaw(&text);
    EXPECT_EQ(text, "");
    c.ReadStdStringRaw(&text);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(c.GetBytesLeft(), 0);
    EXPECT_NE(ErrorOf([&] { c.ReadByte(); }), "");
}

TEST(SerializeStream, PositionOperations)
{
    SerializeContainer c;
    c.WriteInt(0);  // placeholder
    c.WriteByte(7);
    EXPECT_EQ(c.GetAppendPos(), 5);
    // Overwrites four bytes in place and adds none: the 7 behind the placeholder stays, and so
    // does the length of 5.
    c.WriteIntAt(0, 0x01020304);
    EXPECT_EQ(BytesOf(c), (Bytes{4, 3, 2, 1, 7}));
    // An int at offset 2 would cover bytes 2 to 5, but the last byte is at 4. The write is refused
    // instead of growing the stream.
    EXPECT_NE(ErrorOf([&] { c.WriteIntAt(2, 1); }), "");
    EXPECT_NE(ErrorOf([&] { c.WriteIntAt(-1, 1); }), "");

    c.SetReadPos(4);
    EXPECT_EQ(c.ReadByte(), 7);
    c.MoveReadPos(-5);
    EXPECT_EQ(c.GetReadPos(), 0);
    c.MoveReadPos(2);
    EXPECT_EQ(c.ReadByte(), 2);
    EXPECT_NE(ErrorOf([&] { c.SetReadPos(6); }), "");
    EXPECT_NE(ErrorOf([&] { c.SetReadPos(-1); }), "");
    // From position 3 this would lead to 6, one more than the 5 bytes there are.
    EXPECT_NE(ErrorOf([&] { c.MoveReadPos(3); }), "");
    // INT_MIN has no positive counterpart in an int, so a bounds check that negates the distance
    // would overflow here.
    EXPECT_NE(ErrorOf([&] { c.MoveReadPos(INT_MIN); }), "");
    // None of the refused moves changed the position that the last good read left.
    EXPECT_EQ(c.GetReadPos(), 3);
}

TEST(SerializeStream, ManyValuesWrittenOneByOneAreLittleEndianWithoutGaps)
{
    SerializeContainer c;
    Bytes expected;
    uint32_t value = 0x9E3779B9u;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform
        // and varies all four bytes of the values.
        value = value * 1664525u + 1013904223u;
        c.WriteInt(static_cast<int>(value));
        for (int shift = 0; shift < 32; shift += 8) expected.push_back(static_cast<int>((value >> shift) & 0xFF));
        // A single byte now and then shifts the ints behind it off their four-byte alignment: the
        // first int is followed by one such byte, so the second starts at offset 5.
        if (i % 7 == 0) {
            c.WriteByte(static_cast<unsigned char>(i));
            expected.push_back(i & 0xFF);
        }
    }
    EXPECT_EQ(BytesOf(c), expected);
    c.SetReadPos(0);
    EXPECT_EQ(static_cast<uint32_t>(c.ReadInt()), 0x9E3779B9u * 1664525u + 1013904223u);
}

// Records go through a cursor into room the array already holds, which taking the buffer cuts back to
// what was written. Whether and when the buffer is taken, and what room the array started with, must
// change neither the bytes nor the positions, also across the room's growth steps.
TEST(SerializeStream, BytesAndPositionsDoNotDependOnTheRoomOrWhenTheBufferIsTaken)
{
    const std::vector<unsigned char> block(100000, 0x5A);  // larger than one step of room
    // Writes the same records for each container; takeEvery changes only how often the buffer is
    // taken in between. A group of 5000 values starts with a placeholder, which is filled in at
    // the group's end with its length, the placeholder included.
    const auto writeAll = [&](SerializeContainer& c, int takeEvery) {
        int placeholder = -1;
        for (int i = 0; i < 30000; ++i) {
            if (i % 5000 == 0) {
                placeholder = c.GetAppendPos();
                c.WriteInt(0);
            }
            int value = i * 7919;
            c.SerializeInt(&value);
            float f = static_cast<float>(i) / 3.0f;
            c.SerializeFloat(&f);
            bool b = i % 3 == 0;
            c.SerializeBool(&b);
            // A block larger than one step of room, written at i = 1, 9001, 18001 and 27001, makes
            // the container find room for far more than one record at once.
            if (i % 9000 == 1) c.WriteBytes(block.data(), static_cast<int>(block.size()));
            if (i % 5000 == 4999) c.WriteIntAt(placeholder, c.GetAppendPos() - placeholder);
            // Taking the buffer cuts it to what was written, so its size must match the append
            // position each time, and writing must go on correctly afterwards.
            if (takeEvery > 0 && i % takeEvery == 0)
                EXPECT_EQ(static_cast<int>(c.GetBuffer().size()), c.GetAppendPos());
        }
    };
    SerializeContainer fresh;
    writeAll(fresh, 0);
    const Bytes expected = BytesOf(fresh);
    struct Case {
        size_t keptRoom;  // capacity of a cleared array the container starts with
        int takeEvery;    // GetBuffer after every n-th value; 0: only at the end
    };
    // The stream is 30000 * 11 + 6 * 4 + 4 * 100000 = 730024 bytes long. Room for 10 bytes is used
    // up within the first values, 65536 is less than one block, and 1 << 20 holds everything
    // without growing.
    for (const Case& c : std::vector<Case>{{0, 1}, {0, 997}, {10, 0}, {65536, 3}, {1 << 20, 0}, {8 << 20, 4999}}) {
        SCOPED_TRACE(testing::Message() << c.keptRoom << " " << c.takeEvery);
        SerializeContainer container;
        // The filler 0xEE would show up in the comparison if old contents of the kept room were
        // ever taken for written bytes.
        AvArray<unsigned char> kept(static_cast<int32_t>(c.keptRoom), 0xEE);
        kept.clear();
        container.GetBuffer().swap(kept);
        writeAll(container, c.takeEvery);
        // Asked before the buffer is taken at the end, so the position must be right while spare
        // room is still attached.
        EXPECT_EQ(container.GetAppendPos(), static_cast<int>(expected.size()));
        // Read back before the buffer is taken: the end of the bytes is the end of what was written.
        container.SetReadPos(0);
        // Counts up to the last written byte, not to the end of the room, which is much larger in
        // some of the cases.
        EXPECT_EQ(container.GetBytesLeft(), static_cast<int>(expected.size()));
        EXPECT_EQ(container.ReadInt(), 4 + 5000 * 11 + 100000);  // the first placeholder
        EXPECT_NE(ErrorOf([&] { container.SetReadPos(static_cast<int>(expected.size()) + 1); }), "");
        EXPECT_EQ(BytesOf(container), expected);
    }
}

// With both modes off the records still read (they test only the writing mode); the object wrapper
// does nothing.
TEST(SerializeStream, BothModesOffStillReadsRecords)
{
    SerializeContainer c;
    FillForReading(c, {3, 8, 0, 0, 0, 3, 9, 0, 0, 0});
    c.SetReading(false);
    int value = 0;
    c.SerializeInt(&value);
    EXPECT_EQ(value, 8);
    Node node;
    node.SerializeWrapper(&c);
    EXPECT_EQ(node.value, 0);
    // Still behind the first record: the wrapper consumed nothing of the second, whose 9 would
    // otherwise be in the node.
    EXPECT_EQ(c.GetReadPos(), 5);
}

TEST(SerializeStream, WrapperRunsTheLoadHooksAroundTheBodyOnlyWhenReading)
{
    std::vector<std::string> calls;
    Node node(3);
    node.calls = &calls;
    SerializeContainer c;
    node.SerializeWrapper(&c);
    EXPECT_EQ(calls, (std::vector<std::string>{"Serialize"}));

    calls.clear();
    // The bytes are copied out of the container before it is filled again with them, now for
    // reading from the start.
    FillForReading(c, BytesOf(c));
    node.SerializeWrapper(&c);
    EXPECT_EQ(calls, (std::vector<std::string>{"OnBeforeLoad", "Serialize", "OnAfterLoad"}));
}

TEST(SerializeStream, DefaultScriptValueIsNoneAndDropsTheReference)
{
    const int liveBefore = Node::sLive;
    yasper::ptr<Node> node(new Node(1));
    Node* raw = node.get();
    yasper::ptr<ISerializeItem> self = node;
    // Leaves self as the one remaining reference; the raw pointer is good only until that
    // reference is given up.
    node = yasper::ptr<Node>();
    const tinypy::tp_obj value = raw->ToScriptValue(std::move(self));
    EXPECT_EQ(value.type, tinypy::TP_NONE);
    EXPECT_EQ(Node::sLive, liveBefore);  // the last reference went with the call
}
