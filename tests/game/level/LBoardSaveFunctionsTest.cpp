// The script serializer's stream functions driven by scripts in a real script machine, with the
// collector running at every allocation: the bytes they write, what they read back, and damaged
// streams failing with a script error.

#include "game/level/LBoardSaveFunctions.h"

#include "game/items/NRes.h"
#include "game/profile/ScriptMachine.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "serialize/ISerializeItem.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeRegistries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace tinypy;
using Sexy::LBoardSaveFunctions;
using Sexy::SerializeContainer;

namespace {

using Bytes = std::vector<int>;
using Strings = std::vector<std::string>;

// The board's side: the stream and serializer context installed for the save or load in progress.
SerializeContainer* gStream = nullptr;
// HasContext answers with this flag. While it is false a lookup by id gives None even for a
// registered object; SetUp resets it, so a test that needs lookups must raise it itself.
bool gContext = false;
// One entry for each call of show. It is cleared only in SetUp, so what a script shows during Save
// stays ahead of what a later Run shows in the same test.
Strings gShown;

// Register takes this function as a template argument, so it reads a global rather than fixture
// state. Null means that no save or load is in progress.
SerializeContainer* CurrentStream(tp_machine*)
{
    return gStream;
}

bool HasContext(tp_machine*)
{
    return gContext;
}

// Appends to out and never clears it, which lets Show build one line from several values. Strings
// are quoted, so an empty string reads as '' and cannot be mistaken for None or for a missing
// value.
void Describe(tp_machine* tp, const tp_obj& value, std::string& out)
{
    char number[32];
    switch (value.type) {
    case TP_NONE: out += "None"; break;
    case TP_NUMBER:
        // Nine significant digits print 16777216 in full, without an exponent, and would keep it
        // apart from 16777217, which the single precision test depends on.
        std::snprintf(number, sizeof number, "%.9g", value.num);
        out += number;
        break;
    case TP_STRING: out += "'" + std::string(value.chars, static_cast<size_t>(value.len)) + "'"; break;
    case TP_DICT: {
        // Keys in sorted order, so the text does not depend on the dict's slot order.
        std::vector<std::pair<std::string, std::string>> entries;
        int32_t cursor = 0;
        tp_obj key;
        tp_obj entry;
        while (tp_dict_next(value, &cursor, &key, &entry)) {
            std::string k;
            std::string v;
            Describe(tp, key, k);
            Describe(tp, entry, v);
            entries.emplace_back(k, v);
        }
        // The order is that of the rendered keys, not of the values: a quote sorts before a digit,
        // so the string keys 'a' and 'in' come before the number 2.
        std::sort(entries.begin(), entries.end());
        out += "{";
        for (size_t i = 0; i < entries.size(); ++i)
            out += (i ? ", " : "") + entries[i].first + ": " + entries[i].second;
        out += "}";
        break;
    }
    default: out += "<" + std::to_string(value.type) + ">";
    }
}

// Native function behind the script's show: it renders its arguments in order with one space
// between them. Describe always appends something, so an empty line can only mean that no argument
// has been rendered yet.
tp_obj Show(tp_machine* tp)
{
    std::string line;
    while (tp_params_left(tp) > 0) {
        if (!line.empty()) line += " ";
        Describe(tp, tp_next_param(tp), line);
    }
    gShown.push_back(line);
    return tp_None;
}

// Answers the loading script with a number standing for its object.
class Registered : public Sexy::ISerializeItem {
public:
    void Serialize(SerializeContainer*) override {}
    // 77 differs from the id 5 it is registered under, so seeing 77 proves that the object was
    // asked and the id was not simply handed back.
    tp_obj ToScriptValue(yasper::ptr<ISerializeItem>) override { return tp_number(77); }
};

// Runs scripts on one machine per test, with the LBoard functions bound to the globals above. Save
// installs its own stream and removes it again, while Loading leaves the caller's stream installed
// for the Run calls that follow.
class LBoardSaveFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gShown.clear();
        gStream = nullptr;
        gContext = false;
        tp_set_gc_stress(tp, true);
        const tp_obj module = tp_make_dict(tp);
        // The dict hangs on the builtins before Register fills it, so it is already reachable from
        // there while the functions are being allocated under the stressed collector.
        tp_set(tp, tp_get_builtins(tp), tp_make_string("LBoard"), module);
        LBoardSaveFunctions::Register<&CurrentStream, &HasContext>(tp, module);
        tp_set(tp, tp_get_builtins(tp), tp_make_string("show"), tp_make_native_function(tp, Show));
        // The resource bag test wraps its bag under this same class name, so the two must stay
        // equal.
        Sexy::TpRegisterClass(tp, "NRes_class", Sexy::NRes::RegisterScriptClass(tp));
    }
    void TearDown() override
    {
        gStream = nullptr;
        // The registry is reached through a global accessor and would otherwise carry the object
        // registered under id 5 into the next test.
        Sexy::ClearSerializeRegistries();
    }

    bool Run(const std::string& source) { return mMachine.Run(source); }
    std::string ExceptionText() const { return mMachine.ExceptionText(); }
    // Runs the script over a new writing stream; the bytes it appended.
    Bytes Save(const std::string& source)
    {
        SerializeContainer stream;
        gStream = &stream;
        // A failed script is recorded without leaving the function, so the line below still runs
        // and takes the local stream out of gStream before it is destroyed.
        EXPECT_TRUE(Run(source)) << source << ": " << ExceptionText();
        gStream = nullptr;
        return Bytes(stream.GetBuffer().begin(), stream.GetBuffer().end());
    }
    // Makes a reading stream over the bytes and installs it.
    void Loading(SerializeContainer& stream, const Bytes& bytes)
    {
        for (int b : bytes) stream.GetBuffer().push_back(static_cast<unsigned char>(b));
        stream.SetWriting(false);
        stream.SetReading(true);
        // The pointer stays installed after the return, so the stream must outlive each Run that
        // uses it.
        gStream = &stream;
    }

    profiletest::ScriptMachine mMachine;
    // Initialized from mMachine, so it has to be declared after it.
    tp_machine* tp = mMachine.tp;
};

TEST_F(LBoardSaveFunctionsTest, EachWritingFunctionAppendsItsBytes)
{
    // Numbers are stored low byte first: 5 is the float 0x40A00000, hence 00 00 A0 40. A number or
    // string value carries its tag twice, a dict key only once. AppendByte keeps the low byte, so
    // 300 gives 0x2C and -1 gives 0xFF, and AppendInt cuts 7.9 to 7. LoadClassname on a writing
    // stream still appends an empty string, whereas LoadSimple appends nothing.
    struct Case {
        const char* script;
        Bytes bytes;
    } cases[] = {
        {"LBoard.SaveSimple(None)", {0x12}},
        {"LBoard.SaveSimple(5)", {0x06, 0x06, 0x00, 0x00, 0xA0, 0x40}},
        {"LBoard.SaveSimple({})", {0x0C, 0, 0, 0, 0}},
        {"LBoard.SaveSimple('ab')", {0x05, 0x05, 2, 0, 0, 0, 'a', 'b'}},
        {"LBoard.SaveSimple({'k': None})", {0x0C, 1, 0, 0, 0, 0x05, 1, 0, 0, 0, 'k', 0x12}},
        {"LBoard.SaveSimple({1: 'v'})", {0x0C, 1, 0, 0, 0, 0x06, 0, 0, 0x80, 0x3F, 0x05, 0x05, 1, 0, 0, 0, 'v'}},
        {"show(LBoard.LoadClassname())", {0x05, 0, 0, 0, 0}},
        {"LBoard.SaveClassname('Hut')", {0x05, 3, 0, 0, 0, 'H', 'u', 't'}},
        {"LBoard.AppendByte(300)\nLBoard.AppendByte(-1)", {0x2C, 0xFF}},
        {"LBoard.AppendSTINT()\nLBoard.AppendSTSPECIAL()", {0x03, 0x0F}},
        {"LBoard.SaveCount(-2)\nLBoard.AppendInt(7.9)", {0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}},
        {"show(LBoard.LoadSimple())", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Save(c.script), c.bytes) << c.script;
    EXPECT_EQ(gShown, (Strings{"''", "None"})) << "LoadClassname gives '' and LoadSimple None while saving";
}

TEST_F(LBoardSaveFunctionsTest, WriteIntAtPatchesThePlaceholderItWasGiven)
{
    // The placeholder starts at 1, after the first byte. The integer takes 4 bytes and the string
    // 1 + 4 + 2, so the append position is 12 and 12 - 1 = 11 is patched in. Patching does not
    // move the append position, which is still 12 at the end.
    const Bytes bytes = Save("LBoard.AppendByte(1)\n"
                             "at = LBoard.GetAppendPos()\n"
                             "LBoard.AppendInt(0)\n"
                             "LBoard.WriteStr('xy')\n"
                             "LBoard.WriteIntAt(at, LBoard.GetAppendPos() - at)\n"
                             "show(at, LBoard.GetAppendPos())\n");
    EXPECT_EQ(bytes, (Bytes{1, 11, 0, 0, 0, 0x05, 2, 0, 0, 0, 'x', 'y'}));
    EXPECT_EQ(gShown, (Strings{"1 12"}));
}

TEST_F(LBoardSaveFunctionsTest, SimpleValuesComeBackAsTheyWereSavedInSinglePrecision)
{
    // 16777217 is 2^24 + 1, which a single precision float cannot hold, so it comes back as
    // 16777216.
    const Bytes bytes = Save("LBoard.SaveSimple({'a': 1.5, 2: 'two', 'in': {'x': None, 'deep': {'e': {}}}})\n"
                             "LBoard.SaveSimple(16777217)\n"
                             "LBoard.SaveSimple('')\n"
                             "LBoard.SaveCount(3)\n"
                             "LBoard.SaveClassname('Mill')\n");
    SerializeContainer stream;
    Loading(stream, bytes);
    // The loads must follow the order of the saves, since they share one cursor. The last line
    // shows 1 only if they consumed exactly the bytes that were saved.
    ASSERT_TRUE(Run("show(LBoard.LoadSimple())\n"
                    "show(LBoard.LoadSimple(), LBoard.LoadSimple(), LBoard.LoadCount(), LBoard.LoadClassname())\n"
                    "LBoard.SaveSimple(1)\n"
                    "show(LBoard.GetReadPos() == LBoard.GetAppendPos())\n"))
        << ExceptionText();
    EXPECT_EQ(gShown,
              (Strings{"{'a': 1.5, 'in': {'deep': {'e': {}}, 'x': None}, 2: 'two'}", "16777216 '' 3 'Mill'", "1"}));
    EXPECT_EQ(stream.GetBuffer().size(), bytes.size()) << "SaveSimple writes nothing while loading";
}

TEST_F(LBoardSaveFunctionsTest, TheCursorMovesOnlyWhereTheScriptSendsIt)
{
    SerializeContainer stream;
    // None is at 0, the number 10 at 1 to 6, the unknown kind 0x07 at 7 and the string 'abc' from
    // 8. The first load leaves the cursor at 1 and MovePos(6) takes it to 7. ReadStr from 8 passes
    // a tag, a length and three letters, ending at 16; read piecemeal, the same string gives its
    // tag 5 and length 3.
    Loading(stream, {0x12, 0x06, 0x06, 0, 0, 0x20, 0x41, 0x07, 0x05, 0x03, 0, 0, 0, 'a', 'b', 'c'});
    ASSERT_TRUE(Run("show(LBoard.LoadSimple(), LBoard.GetReadPos())\n"
                    "LBoard.MovePos(6)\n"
                    "show(LBoard.LoadSimple(), LBoard.GetReadPos())\n"  // an unknown kind gives None
                    "LBoard.SetOffset(1)\n"
                    "show(LBoard.LoadSimple())\n"
                    "LBoard.SetOffset(8)\n"
                    "LBoard.ReadStr()\n"
                    "show(LBoard.GetReadPos())\n"
                    "LBoard.SetOffset(8)\n"
                    "show(LBoard.ReadByte(), LBoard.ReadInt())\n"))
        << ExceptionText();
    EXPECT_EQ(gShown, (Strings{"None 1", "None 8", "10", "16", "5 3"}));
}

TEST_F(LBoardSaveFunctionsTest, ResourceBagsTravelThroughTheStream)
{
    yasper::ptr<Sexy::NRes> bag(new Sexy::NRes());
    bag->SetValue("food", 4);
    bag->SetValue("wood", -2);
    tp_set(tp, tp_get_builtins(tp), tp_make_string("B"),
           Sexy::CallTPMethodWithPtr(tp, Sexy::kResMagic, bag, "NRes_class"));
    // On a writing stream DoRes stores the bag it is given and answers None; on the reading stream
    // below it is called without one and answers the bag it read.
    const Bytes bytes = Save("show(LBoard.DoRes(B))");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 0x10);

    SerializeContainer stream;
    Loading(stream, bytes);
    ASSERT_TRUE(Run("r = LBoard.DoRes()\nshow(r.Get('food'), r.Get('wood'), LBoard.GetReadPos())\n"))
        << ExceptionText();
    EXPECT_EQ(gShown, (Strings{"None", "4 -2 " + std::to_string(bytes.size())}));
}

TEST_F(LBoardSaveFunctionsTest, ObjectsAreFoundByIdOnlyWhileASerializerContextIsInstalled)
{
    Sexy::GetSerializeItemRegistry().Insert(5, yasper::ptr<Sexy::ISerializeItem>(new Registered()));
    // Id 5 is already registered here, so the None comes from the absent context alone.
    ASSERT_TRUE(Run("show(LBoard.GetCDataByUIID(5))"));
    gContext = true;
    ASSERT_TRUE(Run("show(LBoard.GetCDataByUIID(5), LBoard.GetCDataByUIID(0), LBoard.GetCDataByUIID(6))"));
    EXPECT_EQ(gShown, (Strings{"None", "77 None None"}));
}

TEST_F(LBoardSaveFunctionsTest, OutsideASaveOrLoadEveryFunctionAnswersNone)
{
    // SetUp left gStream null. LoadClassname therefore answers None here, unlike the '' it gives
    // while saving.
    ASSERT_TRUE(Run("show(LBoard.SaveSimple(1), LBoard.LoadSimple(), LBoard.SaveCount(1), LBoard.AppendInt(1),\n"
                    "     LBoard.LoadCount(), LBoard.ReadInt(), LBoard.SaveClassname('a'), LBoard.WriteStr('a'),\n"
                    "     LBoard.LoadClassname(), LBoard.ReadStr(), LBoard.AppendSTINT(), LBoard.AppendSTSPECIAL())\n"
                    "show(LBoard.AppendByte(1), LBoard.ReadByte(), LBoard.GetAppendPos(), LBoard.GetReadPos(),\n"
                    "     LBoard.SetOffset(0), LBoard.MovePos(1), LBoard.WriteIntAt(0, 1), LBoard.DoRes(None),\n"
                    "     LBoard.GetCDataByUIID(1))\n"))
        << ExceptionText();
    EXPECT_EQ(gShown, (Strings{"None None None None None None None None None None None None",
                               "None None None None None None None None None"}));
}

// Wraps an empty dict in depth dicts of one entry each, so the result holds depth + 1 dicts. A
// depth of 2 gives {'k': {'k': {}}}: two levels of 11 bytes and the 5 bytes of the empty dict.
Bytes NestedDicts(int depth)
{
    Bytes bytes;
    for (int i = 0; i < depth; ++i) bytes.insert(bytes.end(), {0x0C, 1, 0, 0, 0, 0x05, 1, 0, 0, 0, 'k'});
    bytes.insert(bytes.end(), {0x0C, 0, 0, 0, 0});
    return bytes;
}

TEST_F(LBoardSaveFunctionsTest, ADamagedStreamFailsTheLoadWithAScriptError)
{
    // Covers data that ends early, a second tag that contradicts the first, counts and lengths
    // larger than what is left, and positions outside the buffer. WriteIntAt(1, 0) fails on four
    // bytes because it would need bytes 1 to 4. An unknown kind is an error as a dict key, though
    // at the top level it loads as None.
    struct Case {
        Bytes bytes;
        const char* script;
        const char* error;
    } cases[] = {
        {{}, "LBoard.LoadSimple()", "(LBoard.LoadSimple) RuntimeError: "},
        {{0x06, 0x06, 0, 0}, "LBoard.LoadSimple()", "(LBoard.LoadSimple) RuntimeError: "},
        {{0x06, 0x05, 0, 0, 0, 0}, "LBoard.LoadSimple()", "Serialized is not Float"},
        {{0x05, 0x06, 0, 0, 0, 0}, "LBoard.LoadSimple()", "Serialized is not String"},
        {{0x0C, 1, 0, 0, 0, 0x07, 0, 0, 0, 0, 0x12}, "LBoard.LoadSimple()", "Unknown load type..."},
        {{0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 0x12}, "LBoard.LoadSimple()", "(LBoard.LoadSimple) RuntimeError: "},
        {{0x05, 0xFF, 0xFF, 0xFF, 0x7F}, "LBoard.ReadStr()", "(LBoard.ReadStr) RuntimeError: "},
        {{0x05, 0x09, 0, 0, 0, 'a'}, "LBoard.WriteStr('')", "(LBoard.WriteStr) RuntimeError: "},
        {{0x11, 0, 0, 0, 0}, "LBoard.DoRes(None)", "(LBoard.DoRes) RuntimeError: Serialized is not NRes"},
        {{0x10}, "LBoard.DoRes(None)", "(LBoard.DoRes) RuntimeError: "},
        {{1, 2}, "LBoard.ReadInt()", "(LBoard.ReadInt) RuntimeError: "},
        {{}, "LBoard.ReadByte()", "(LBoard.ReadByte) RuntimeError: "},
        {{1, 2, 3, 4}, "LBoard.SetOffset(5)", "(LBoard.SetOffset) RuntimeError: "},
        {{1, 2, 3, 4}, "LBoard.SetOffset(-1)", "(LBoard.SetOffset) RuntimeError: "},
        {{1, 2, 3, 4}, "LBoard.MovePos(-1)", "(LBoard.MovePos) RuntimeError: "},
        {{1, 2, 3, 4}, "LBoard.WriteIntAt(1, 0)", "(LBoard.WriteIntAt) RuntimeError: "},
        {NestedDicts(LBoardSaveFunctions::kMaxDictDepth + 1), "LBoard.LoadSimple()", "nested too deeply"},
    };
    for (const Case& c : cases) {
        SerializeContainer stream;
        Loading(stream, c.bytes);
        EXPECT_FALSE(Run(c.script)) << c.script;
        EXPECT_NE(ExceptionText().find(c.error), std::string::npos) << c.script << ": " << ExceptionText();
        // The cases share one machine, so the error is cleared once its text has been checked and
        // before the next script runs.
        tp_clear_exception(tp);
    }

    // Nesting up to the limit reads back.
    SerializeContainer stream;
    // Together with the innermost empty dict this makes exactly kMaxDictDepth dicts.
    Loading(stream, NestedDicts(LBoardSaveFunctions::kMaxDictDepth - 1));
    EXPECT_TRUE(Run("LBoard.LoadSimple()")) << ExceptionText();
}

TEST_F(LBoardSaveFunctionsTest, AValueWithoutASimpleFormFailsTheSave)
{
    // None can be saved as a value but not as a key. The dict that contains itself has no end, so
    // only the depth limit stops the save.
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"LBoard.SaveSimple([1])", "(LBoard.SaveSimple) RuntimeError: Unknown save type..."},
        {"LBoard.SaveSimple({'f': show})", "Unknown save type..."},
        {"LBoard.SaveSimple({None: 1})", "Unknown save type..."},
        {"d = {}\nd['me'] = d\nLBoard.SaveSimple(d)", "nested too deeply"},
    };
    for (const Case& c : cases) {
        SerializeContainer stream;
        gStream = &stream;
        EXPECT_FALSE(Run(c.script)) << c.script;
        EXPECT_NE(ExceptionText().find(c.error), std::string::npos) << c.script << ": " << ExceptionText();
        tp_clear_exception(tp);
    }
}

}  // namespace
