// Value conversions: field access, strings and wide strings, string arrays, dictionaries, tagged values,
// shapes, and the wide replace-all. Each value read is type-checked.

#include "BridgeFixture.h"

#include "script/bridge/TpDicts.h"
#include "script/bridge/TpFields.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"
#include "script/bridge/TpVariant.h"

#include <list>
#include <string>

using namespace Sexy;
using namespace tinypy;
using bridgetest::Dump;

namespace {

// Needs no setup beyond the fixture's, so the plain macro is enough.
BRIDGE_SUITE(ConversionTest);

// Compared as a whole and not searched for, so any change to the wording of this error breaks the
// tests that use it.
const char* kTypeError = "(tp_type) TypeError: unexpected type";

// Covers reading and writing single entries, and the report that each of the four operations gives
// when the object is None.
TEST_P(ConversionTest, FieldsAndNoneObjects)
{
    tp_obj d = tp_make_dict(tp);
    // Values made by a test are stored as builtins so that the collector can reach them. Without
    // this, stress mode could free them at the next allocation.
    vm->SetBuiltin("__d", d);
    SetField(tp, d, "a", tp_number(1));
    SetInt(tp, d, "b", -3);
    std::string key = "copied";
    SetFieldC(tp, d, key, tp_number(2));
    key[0] = 'X';  // the entry keeps its own copy of the key
    EXPECT_EQ(Dump(GetField(tp, d, "copied")), "2");
    EXPECT_EQ(Dump(GetField(tp, d, "b")), "-3");

    // The name in each row must appear in the log, so a message under another operation's name
    // fails.
    const struct {
        const char* operation;
        std::function<void()> call;
    } rows[] = {
        {"GetField", [&] { GetField(tp, tp_None, "a"); }},
        {"SetField", [&] { SetField(tp, tp_None, "a", tp_None); }},
        {"SetInt", [&] { SetInt(tp, tp_None, "a", 1); }},
        {"SetFieldC", [&] { SetFieldC(tp, tp_None, "a", tp_None); }},
    };
    for (const auto& row : rows) {
        // A fresh mark for each row, so that the text logged by one operation cannot pass for that
        // of the next.
        const size_t mark = LogMark();
        EXPECT_NE(RaisedBy(row.call), "") << row.operation;
        EXPECT_NE(LogSince(mark).find(std::string(row.operation) + " parameter is None"), std::string::npos)
            << row.operation;
        EXPECT_NE(LogSince(mark).find("TPE: File"), std::string::npos) << "traceback of " << row.operation;
    }
    // A missing key is an error too, not a silent None.
    EXPECT_NE(RaisedBy([&] { GetField(tp, d, "missing"); }).find("KeyError"), std::string::npos);
}

// Goes through narrow strings, wide strings (lists of character codes on the script side) and
// string arrays. A value of the wrong type gives an empty narrow string, but raises a type error
// for wide strings and arrays.
TEST_P(ConversionTest, Strings)
{
    const tp_obj empty = StdStringToTp(tp, "");
    EXPECT_EQ(empty.type, TP_STRING);
    EXPECT_EQ(empty.len, 0);
    // An empty string owns no memory block.
    EXPECT_EQ(empty.sblock, nullptr);
    // The length is passed along with the characters, so a zero in the middle does not cut the
    // string short.
    EXPECT_EQ(TpStringToStd(StdStringToTp(tp, std::string("a\0b", 3))), std::string("a\0b", 3));
    EXPECT_EQ(TpStringToStd(tp_number(1)), "");
    EXPECT_EQ(TpToAvString(tp_None), "");

    // Codes are cut to whole numbers: 72 is H, and 105.9 becomes 105, which is i.
    const tp_obj hi = tp_make_list_n(tp, 2, std::vector<tp_obj>{tp_number(72), tp_number(105.9)}.data());
    EXPECT_EQ(TpToSexyString(tp, hi), u"Hi");
    EXPECT_EQ(TpToSexyString(tp, tp_make_list(tp)), u"");
    // The code of the last character is 0x416, which is 1046.
    EXPECT_EQ(Dump(WStringToTpList(tp, u"Hi\u0416")), "[72,105,1046]");
    // Codes wrap to 16 bits; a none item is reported and gives 0.
    const tp_obj odd = tp_make_list_n(tp, 2, std::vector<tp_obj>{tp_number(65536 + 65), tp_None}.data());
    vm->SetBuiltin("__odd", odd);
    const size_t mark = LogMark();
    // 65536 + 65 keeps its low 16 bits, 65, which is A. The None item still takes its place as a
    // zero, so the result has two characters.
    EXPECT_EQ(TpToSexyString(tp, odd), std::u16string(u"A\0", 2));
    EXPECT_NE(LogSince(mark).find("TpToSexyString parameter is None"), std::string::npos);
    // The wide reader wants a list, so even a script string is refused.
    EXPECT_EQ(RaisedBy([&] { TpToSexyString(tp, tp_make_string("Hi")); }), kTypeError);
    EXPECT_EQ(
        RaisedBy([&] { TpToSexyString(tp, tp_make_list_n(tp, 1, std::vector<tp_obj>{tp_make_string("H")}.data())); }),
        kTypeError);

    AvArray<AvString> array;
    array.Add("one");
    array.Add("");
    const tp_obj list = StrArrayToTp(tp, &array);
    vm->SetBuiltin("__list", list);
    EXPECT_EQ(Dump(list), "['one','']");
    AvArray<AvString> back;
    back.Add("kept");
    TpListToStrArray(tp, list, &back);
    // The array is appended to and not replaced: "kept" stays at index 0 and the two new strings
    // follow.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1], "one");
    EXPECT_EQ(RaisedBy([&] { TpListToStrArray(tp, tp_make_string("x"), &back); }), kTypeError);
    EXPECT_EQ(
        RaisedBy([&] { TpListToStrArray(tp, tp_make_list_n(tp, 1, std::vector<tp_obj>{tp_number(1)}.data()), &back); }),
        kTypeError);
}

TEST_P(ConversionTest, ListsBuiltFromNativeValuesSurviveACollectionAtEveryAllocation)
{
    // Every value is a new block the collector could free before it reaches the list (the stress
    // variant collects at every allocation).
    std::vector<std::u16string> names;
    // Lengths run from 1 to 4 and letters from a to z, so neighbours differ and a lost or reused
    // block shows up. For i = 27 the name is "bbbb".
    for (int i = 0; i < 200; ++i) names.push_back(std::u16string(size_t(1 + i % 4), char16_t(u'a' + i % 26)));
    const tp_obj wide = WStringsToTpList(tp, names);
    // Stored before the next list is built, because that build allocates and could otherwise free
    // this one.
    vm->SetBuiltin("__wide", wide);
    // MakeTpList calls the function once per index, so each string can be put into the list before
    // the next one is made.
    const tp_obj texts = MakeTpList(tp, 200, [&](int32_t i) { return StdStringToTp(tp, "t" + std::to_string(i)); });
    vm->SetBuiltin("__texts", texts);
    ASSERT_EQ(tp_len_raw(tp, wide), 200);
    ASSERT_EQ(tp_len_raw(tp, texts), 200);
    // The contents are compared item by item, since the right length alone would not reveal a
    // freed string.
    for (int32_t i = 0; i < 200; ++i) {
        EXPECT_EQ(TpToSexyString(tp, tp_list_get(tp, wide, i)), names[size_t(i)]) << i;
        EXPECT_EQ(TpStringToStd(tp_list_get(tp, texts, i)), "t" + std::to_string(i)) << i;
    }
    EXPECT_EQ(Dump(MakeTpList(tp, 0, [&](int32_t) { return tp_None; })), "[]");
    // A negative count gives an empty list, the same as zero.
    EXPECT_EQ(Dump(MakeTpList(tp, -5, [&](int32_t) { return tp_None; })), "[]");
    EXPECT_EQ(Dump(WStringsToTpList(tp, {u"", u"Hi"})), "[[],[72,105]]");
}

TEST_P(ConversionTest, ListsAndDictsOfNewKeysAndValuesSurviveACollectionAtEveryAllocation)
{
    // A fixed few values, a native list (no indexing) and a dict whose keys and values are all new strings.
    const std::list<std::string> names = {"alpha", "beta", "gamma"};
    // The braces hold functions and not finished values. If the values were all made first, each
    // would be loose while the next was allocated, and a collection could free it.
    const tp_obj nested = MakeTpList(tp, {[&] { return StdStringToTp(tp, "first"); },
                                          [&] {
                                              // For containers that can be walked but not indexed;
                                              // the function receives the item and not its
                                              // position.
                                              return ItemsToTpList(tp, names, [&](const std::string& name) {
                                                  return StdStringToTp(tp, name + "!");
                                              });
                                          },
                                          [&] {
                                              // The dict is made first and handed to the function
                                              // to fill. SetMadeEntry gets the value as a function
                                              // as well, so that the value is allocated inside it,
                                              // where the new key can be kept alive.
                                              return MakeTpDict(tp, [&](const tp_obj& dict) {
                                                  for (const std::string& name : names)
                                                      SetMadeEntry(tp, dict, StdStringToTp(tp, "k_" + name),
                                                                   [&] { return StdStringToTp(tp, "v_" + name); });
                                              });
                                          }});
    vm->SetBuiltin("__nested", nested);
    // Dump sorts dict entries by their text, so the check does not depend on the order of the
    // dict.
    EXPECT_EQ(Dump(nested),
              "['first',['alpha!','beta!','gamma!'],{'k_alpha':'v_alpha','k_beta':'v_beta','k_gamma':'v_gamma'}]");
}

// Replacement repeats until nothing is left to replace, except when `to` contains `from`, where it
// would never finish and a single pass is made.
TEST_P(ConversionTest, ReplaceAll)
{
    // In the removal row the text is two backslashes and two n. Taking out the inner backslash-n
    // joins the outer pair into a new one, which the next pass removes, leaving nothing.
    const struct {
        std::u16string text, from, to, expected;
    } rows[] = {
        {u"aaa", u"aa", u"b", u"ba"},
        {u"aaa", u"a", u"ab", u"ababab"},  // to holds from: one pass only
        {u"abc", u"b", u"b", u"abc"},      // from equal to to
        {u"abc", u"", u"x", u"abc"},       // empty from does nothing
        {u"A\\nB", u"\\n", u"\n", u"A\nB"},
        {u"\\\\nn", u"\\n", u"", u""},  // a removal that forms a new occurrence is removed again
        {u"xyz", u"q", u"r", u"xyz"},
    };
    for (const auto& row : rows) {
        std::u16string text = row.text;
        WStringReplaceAll(text, row.from, row.to);
        EXPECT_EQ(text, row.expected);
    }
    // Each pass of this one forms a new occurrence at a boundary, forever: the passes are bounded.
    std::u16string runaway = u"aab";
    // `to` does not contain `from` here, so the one-pass rule does not apply. Each replacement
    // adds two characters: aab, abbaa, bbaabaa and so on.
    WStringReplaceAll(runaway, u"ab", u"bbaa");
    // The two limits are loose on purpose: they show that many passes ran and that they ended,
    // without fixing their number.
    EXPECT_GT(runaway.size(), 100u);
    EXPECT_LT(runaway.size(), 1000u);
}

// Script dictionaries are merged into the native one, and an argument that is no dict at all is
// ignored without an error.
TEST_P(ConversionTest, StringDictionaries)
{
    StrDict native;
    native["k1"] = "v1";
    native["k2"] = "";
    const tp_obj d = StrDictToTp(tp, &native);
    vm->SetBuiltin("__d", d);
    EXPECT_EQ(TpStringToStd(GetField(tp, d, "k1")), "v1");

    StrDict target;
    target["k1"] = "old";  // an existing key keeps its value
    TpDictToStrDict(tp, d, &target);
    // k1 was already there, so only k2 is added: two entries and not three.
    EXPECT_EQ(target.size(), 2u);
    EXPECT_EQ(target["k1"], "old");
    EXPECT_EQ(target["k2"], "");
    StrDict untouched;
    untouched["x"] = "1";
    // A number is not a dict, so the target keeps its one entry.
    TpDictToStrDict(tp, tp_number(3), &untouched);
    EXPECT_EQ(untouched.size(), 1u);

    // The keys go in out of alphabetical order, and the dictionary must still come back equal
    // after the round trip.
    AvStrDict ordered;
    ordered.Insert("b", "2");
    ordered.Insert("a", "1");
    const tp_obj o = AvStrDictToTp(tp, &ordered);
    vm->SetBuiltin("__o", o);
    AvStrDict orderedBack;
    TpDictToAvStrDict(tp, o, &orderedBack);
    EXPECT_EQ(orderedBack, ordered);

    AvArray<StrDict> array;
    array.Add(native);
    array.Add(StrDict());
    const tp_obj list = ArrayStrDictToTp(tp, &array);
    vm->SetBuiltin("__l", list);
    AvArray<StrDict> arrayBack;
    // The number sits between two real dicts, which shows that a bad item keeps its place and does
    // not shift those after it.
    const tp_obj withNumber = tp_make_list_n(
        tp, 3, std::vector<tp_obj>{tp_list_get(tp, list, 0), tp_number(1), tp_list_get(tp, list, 1)}.data());
    vm->SetBuiltin("__w", withNumber);
    TPToArrayStrDict(tp, withNumber, &arrayBack);
    ASSERT_EQ(arrayBack.size(), 3u);
    EXPECT_EQ(arrayBack[0]["k1"], "v1");
    EXPECT_TRUE(arrayBack[1].empty());  // an item that is not a dict gives an empty one

    tp_obj bad = tp_make_dict(tp);
    vm->SetBuiltin("__bad", bad);
    tp_set(tp, bad, tp_make_string("n"), tp_number(1));
    // Unlike an argument that is not a dict, a dict holding a value that is not a string raises an
    // error.
    EXPECT_EQ(RaisedBy([&] { TpDictToStrDict(tp, bad, &target); }), kTypeError);
}

// Converts tagged values to script values and back. The way back loses detail: a number always
// arrives as an integer, whatever tag it had before.
TEST_P(ConversionTest, TaggedValues)
{
    VariantType boolean(true);
    EXPECT_EQ(Dump(VariantToTp(tp, &boolean)), "1");
    VariantType cell;
    // The tag decides which member is read, so the tag and the matching member are set together by
    // hand.
    cell.type = VariantType::Cell;
    cell.cell = NCell(3, 4);
    EXPECT_EQ(Dump(VariantToTp(tp, &cell)), "{'col':4,'row':3}");
    VariantType point;
    point.type = VariantType::Point;
    point.point = TPoint<float>(1.5f, -2);
    EXPECT_EQ(Dump(VariantToTp(tp, &point)), "{'x':1.5,'y':-2}");
    VariantType list;
    list.type = VariantType::List;
    VariantType text;
    text.type = VariantType::String;
    text.str = "s";
    list.list.push_back(text);
    list.list.push_back(VariantType(static_cast<int32_t>(5)));
    EXPECT_EQ(Dump(VariantToTp(tp, &list)), "['s',5]");

    // Fractions are cut towards zero, so -2.7 gives -2 and not -3.
    const struct {
        const char* name;
        tp_obj value;
        int32_t type;
        int32_t number;
    } rows[] = {
        {"2.7", tp_number(2.7), VariantType::Int, 2},
        {"-2.7", tp_number(-2.7), VariantType::Int, -2},
        {"none", tp_None, VariantType::None, 0},
    };
    for (const auto& row : rows) {
        // Starts as a boolean, so each row also shows that the old tag is replaced.
        VariantType v(true);
        TpToVariant(tp, row.value, &v);
        EXPECT_EQ(v.type, row.type) << row.name;
        // The number is compared just for integers; with the None tag it has no meaning.
        if (row.type == VariantType::Int) {
            EXPECT_EQ(v.scalar.intValue, row.number) << row.name;
        }
    }
    // A dict is not turned into a tagged value and raises nothing; the type stays None.
    VariantType untouched;
    TpToVariant(tp, tp_make_dict(tp), &untouched);
    EXPECT_EQ(untouched.type, VariantType::None);

    const tp_obj inner = tp_make_list_n(tp, 1, std::vector<tp_obj>{tp_number(1)}.data());
    vm->SetBuiltin("__inner", inner);
    const tp_obj nested = tp_make_list_n(tp, 2, std::vector<tp_obj>{tp_make_string("a"), inner}.data());
    VariantType tree;
    TpToVariant(tp, nested, &tree);
    ASSERT_EQ(tree.type, VariantType::List);
    ASSERT_EQ(tree.list.size(), 2u);
    EXPECT_EQ(tree.list.front().type, VariantType::String);
    EXPECT_EQ(tree.list.back().type, VariantType::List);
    EXPECT_EQ(tree.list.back().list.front().scalar.intValue, 1);

    // A list that holds itself is refused, not followed forever.
    tp_obj loop = tp_make_list(tp);
    vm->SetBuiltin("__loop", loop);
    // The list is now its own item, so a plain recursive walk would never reach an end. The
    // conversion stops with a script error that names the depth.
    tp_list_append(tp, loop, loop);
    VariantType endless;
    EXPECT_EQ(RaisedBy([&] { TpToVariant(tp, loop, &endless); }),
              "(TpToVariant) RuntimeError: lists nested too deeply");

    VariantDict dict;
    dict.Insert("flag", VariantType(true));
    dict.Insert("name", text);
    dict.Insert("list", list);
    const tp_obj d = VariantDictToTp(tp, &dict);
    vm->SetBuiltin("__vd", d);
    VariantDict back;
    TpDictToVariantDict(tp, d, &back);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back["flag"].type, VariantType::Int);  // numbers come back as integers
    EXPECT_EQ(back["name"].str, "s");
    // The nested list survives both directions with its two items.
    EXPECT_EQ(back["list"].list.size(), 2u);
}

// Shapes are plain dicts with short keys. Reading one from a value differs from reading one as a
// parameter, and the last part covers bad input for both.
TEST_P(ConversionTest, Shapes)
{
    const tp_obj c = CreateTPCell(tp, 7, 12);
    vm->SetBuiltin("__c", c);
    EXPECT_EQ(Dump(c), "{'col':12,'row':7}");
    EXPECT_EQ(TpGetCell(tp, c), NCell(7, 12));
    // A value that is not a dict gives the zero cell without an error, whereas a dict that lacks
    // the keys raises KeyError further down.
    EXPECT_EQ(TpGetCell(tp, tp_make_list(tp)), NCell(0, 0));
    EXPECT_EQ(Dump(CreateTPPoint(tp, 1, -2)), "{'x':1,'y':-2}");
    // The four numbers are x, y, width and height, in that order.
    EXPECT_EQ(Dump(CreateTPRect(tp, TRect<int>(1, 2, 3, 4))), "{'h':4,'w':3,'x':1,'y':2}");
    EXPECT_EQ(Dump(CreateTPSize(tp, 5, 6)), "{'h':6,'w':5}");

    TPoint<int> point;
    TPoint<float> pointF;
    NCell cell;
    // Each reader takes the next parameter of the running script call, so the three must be called
    // in the order of the arguments.
    CallFromScript("{'x': -1.5, 'y': 2.9}, {'x': -1.5, 'y': 2.9}, {'row': 3.5, 'col': -4}", [&] {
        point = GetTPPoint(tp);
        pointF = GetTPPointF(tp);
        cell = GetTPCell(tp);
    });
    // The integer readers cut towards zero: -1.5 gives -1 and 2.9 gives 2, while the float reader
    // keeps the fractions.
    EXPECT_EQ(point, TPoint<int>(-1, 2));
    EXPECT_EQ(pointF, TPoint<float>(-1.5f, 2.9f));
    EXPECT_EQ(cell, NCell(3, -4));

    const size_t mark = LogMark();
    CallFromScript("None", [&] { cell = GetTPCell(tp); });
    // The cell still held (3, -4) from the call before, so the zeros come from this one. None is
    // logged and does not stop the script.
    EXPECT_EQ(cell, NCell(0, 0));
    EXPECT_NE(LogSince(mark).find("GetTPCell parameter is None"), std::string::npos);
    // Both keys must be there, and be numbers.
    EXPECT_NE(RaisedBy([&] { TpGetCell(tp, CreateTPPoint(tp, 0, 0)); }).find("KeyError"), std::string::npos);
    tp_obj text = tp_make_dict(tp);
    vm->SetBuiltin("__text", text);
    // Both keys are present this time, so the lookup succeeds and it is the text value of `row`
    // that gets refused.
    tp_set(tp, text, tp_make_string("row"), tp_make_string("1"));
    tp_set(tp, text, tp_make_string("col"), tp_number(1));
    EXPECT_EQ(RaisedBy([&] { TpGetCell(tp, text); }), kTypeError);
}

}  // namespace
