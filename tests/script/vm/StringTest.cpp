// Strings: sharing, cutting, copying out, and the string methods scripts call.

#include "VmInternals.h"

using namespace tinypy;
using namespace tptest;

TP_VM_SUITE(StringTest);

namespace {

std::vector<std::string> Texts(const tp_obj& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.list->len; i++) out.push_back(Text(list.list->items[i]));
    return out;
}

}  // namespace

TEST_P(StringTest, SubstringClampsAndSharesStorage)
{
    struct Case {
        int32_t a, b;
        const char* expected;
    };
    const Case cases[] = {{-3, 100, "llo"}, {3, 1, ""}, {0, 5, "hello"}, {-100, 2, "he"}, {1, -1, "ell"}, {5, 9, ""}};
    tp_obj s = Keep(Copy("hello"));
    for (const Case& c : cases) {
        tp_obj sub = tp_substring(s, c.a, c.b);
        EXPECT_EQ(Text(sub), c.expected) << c.a << ", " << c.b;
        if (sub.len > 0) {
            EXPECT_EQ(sub.sblock, s.sblock);
        }
    }
}

TEST_P(StringTest, FindIsAPlainByteSearch)
{
    EXPECT_EQ(_tp_str_find("abcabc", 6, "ca", 2), 2);
    EXPECT_EQ(_tp_str_find("abc", 3, "", 0), 0);
    EXPECT_EQ(_tp_str_find("ab", 2, "abc", 3), -1);
    EXPECT_EQ(_tp_str_find("a\0b", 3, "\0b", 2), 1);
    // One-byte patterns, a first byte that recurs before the match, and a rest longer than the in-place
    // comparison covers.
    EXPECT_EQ(_tp_str_find("xyz", 3, "z", 1), 2);
    EXPECT_EQ(_tp_str_find("xyz", 3, "q", 1), -1);
    EXPECT_EQ(_tp_str_find("aab", 3, "ab", 2), 1);
    const std::string longPattern = "p0123456789abcdefghij";
    const std::string text = "p0123456789abcdefghiX" + longPattern;
    EXPECT_EQ(_tp_str_find(text.data(), int32_t(text.size()), longPattern.data(), int32_t(longPattern.size())),
              int32_t(longPattern.size()));
    EXPECT_EQ(_tp_str_find(text.data(), int32_t(text.size()) - 1, longPattern.data(), int32_t(longPattern.size())), -1);
}

TEST_P(StringTest, SplitGivesSharedParts)
{
    struct Case {
        const char* text;
        const char* sep;
        std::vector<std::string> parts;
    };
    const Case cases[] = {{"a,b,", ",", {"a", "b", ""}},
                          {"abc", "x", {"abc"}},
                          {"", ",", {""}},
                          {"a--b--", "--", {"a", "b", ""}},
                          {",", ",", {"", ""}}};
    for (const Case& c : cases) {
        tp_obj s = Keep(Copy(c.text));
        tp_obj parts = CallMethod(s, "split", Str(c.sep));
        EXPECT_EQ(Texts(parts), c.parts) << c.text;
        for (int32_t i = 0; i < parts.list->len; i++) {
            if (parts.list->items[i].len > 0) {
                EXPECT_EQ(parts.list->items[i].sblock, s.sblock);
            }
        }
    }
}

TEST_P(StringTest, SplitAndReplaceCutAtEveryMatchOfALongText)
{
    // More matches than a split or replace keeps beside itself: the places past them are kept apart.
    std::string text;
    std::vector<std::string> parts;
    for (int i = 0; i < 100; i++) {
        text += std::to_string(i) + "--";
        parts.push_back(std::to_string(i));
    }
    parts.push_back("");
    tp_obj s = Keep(Copy(text.c_str()));
    EXPECT_EQ(Texts(CallMethod(s, "split", Str("--"))), parts);

    std::string replaced;
    for (int i = 0; i < 100; i++) replaced += std::to_string(i) + "+";
    EXPECT_EQ(Text(CallMethod(s, "replace", Str("--"), Str("+"))), replaced);
}

TEST_P(StringTest, SplitAndReplaceFindWhatASearchFromLeftToRightFinds)
{
    // The places are found sixteen bytes at a time, the rest byte by byte: matches on both sides of a
    // sixteen-byte step and across it, at the very start and end, overlapping candidates (a match ends
    // before the next may start), and a first byte recurring without a match.
    struct Case {
        std::string text;
        std::string pattern;
    };
    const std::string sixteen(16, '.');
    const Case cases[] = {
        {std::string(40, 'a'), "aa"},
        {std::string(41, 'a'), "aaa"},
        {sixteen.substr(1) + ",x" + sixteen.substr(2) + ",y,", ","},
        {sixteen.substr(3) + "item" + sixteen.substr(4) + "itemite" + "mitem", "item"},
        {"iiiiiiiiiiiiiiiiiiiiitemiiiiiiiiiiiiiiiiiiiitem", "item"},
        {",ab" + sixteen + sixteen + "ab,", ","},
        {"short,text", ","},
        {sixteen + sixteen, "................................."},
        {sixteen + "x", "x"},
        {"x" + sixteen + sixteen, "x"},
        {"abcabcab" + sixteen + "cabcabc", "abcab"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        std::string replaced;
        size_t start = 0;
        for (size_t at = c.text.find(c.pattern); at != std::string::npos; at = c.text.find(c.pattern, start)) {
            parts.push_back(c.text.substr(start, at - start));
            replaced += c.text.substr(start, at - start) + "<>";
            start = at + c.pattern.size();
        }
        parts.push_back(c.text.substr(start));
        replaced += c.text.substr(start);
        tp_obj s = Keep(Copy(c.text));
        tp_obj pattern = Keep(Copy(c.pattern));
        EXPECT_EQ(Texts(CallMethod(s, "split", pattern)), parts) << c.text << " split by " << c.pattern;
        EXPECT_EQ(Text(CallMethod(s, "replace", pattern, Str("<>"))), replaced) << c.text << " / " << c.pattern;
    }
}

TEST_P(StringTest, SplitPartsKeepTheirTextAliveWithoutTheWhole)
{
    // The list holds the only references to the text's block once the whole is dropped.
    std::string text;
    for (int i = 0; i < 50; i++) text += "part" + std::to_string(i) + ";";
    tp_obj parts = Keep(CallMethod(Copy(text), "split", Str(";")));
    for (int i = 0; i < 3; i++) {
        tp_obj garbage = Copy(std::string(text.size(), 'g'));  // takes the text's block if it was freed
        (void)garbage;
        tp_gc_full(tp);
    }
    ASSERT_EQ(parts.list->len, 51);
    for (int i = 0; i < 50; i++) EXPECT_EQ(Text(parts.list->items[i]), "part" + std::to_string(i));
    EXPECT_EQ(Text(parts.list->items[50]), "");
}

TEST_P(StringTest, ShortConcatenationsInReusedBlocksShowOnlyTheirOwnBytes)
{
    // Short results are written into blocks that are not cleared first: blocks freed by the collector (their
    // first bytes link the free ones, the rest is old text) must show nothing of what they held.
    for (int round = 0; round < 2; round++) {
        for (int n = 1; n < 64; n++) tp_add(tp, Copy(std::string(size_t(n), '#')), Str("~"));
        tp_gc_full(tp);
        tp_gc_full(tp);
        for (int n = 0; n < 64; n++) {
            const std::string a(size_t(n / 3), 'a'), b(size_t(n - n / 3), 'b');
            tp_obj r = Keep(tp_add(tp, Copy(a), Copy(b)));
            ASSERT_EQ(Text(r), a + b) << n;
            ASSERT_NE(r.sblock, nullptr) << n;
            EXPECT_EQ(r.sblock->len, n) << n;
            EXPECT_EQ(r.chars[n], 0) << n;
            EXPECT_EQ(r.sblock->reach & ~TP_REACHED, 0) << "no room, no marks of code: " << n;
            // Added to again, it keeps its own text (a block without room is never written after its end).
            EXPECT_EQ(Text(tp_add(tp, r, Str("!"))), a + b + "!") << n;
            EXPECT_EQ(Text(r), a + b) << n;
        }
    }
}

TEST_P(StringTest, JoinWritesTextFormsBetweenSeparators)
{
    tp_obj list = Keep(tp_make_list(tp));
    _tp_list_append_grey(tp, list.list, Num(1));
    _tp_list_append_grey(tp, list.list, Str("a"));
    _tp_list_append_grey(tp, list.list, tp_None);
    _tp_list_append_grey(tp, list.list, Num(2.5));
    EXPECT_EQ(Text(CallMethod(Str(", "), "join", list)), "1, a, None, 2.500000");

    tp_obj empty = Keep(tp_make_list(tp));
    tp_obj joined = CallMethod(Str(","), "join", empty);
    EXPECT_EQ(joined.len, 0);
    EXPECT_NE(joined.sblock, nullptr) << "an owned empty string";
}

TEST_P(StringTest, StripRemovesBlanksAtBothEnds)
{
    tp_obj stripped = CallMethod(Keep(Copy(" \t x y \r\n")), "strip");
    EXPECT_EQ(Text(stripped), "x y");
    tp_obj blanks = CallMethod(Keep(Copy("   ")), "strip");
    EXPECT_EQ(blanks.len, 0);
    EXPECT_EQ(blanks.sblock, nullptr) << "all blanks give the shared empty text";
    tp_obj empty = CallMethod(Keep(Copy("")), "strip");
    EXPECT_EQ(empty.len, 0);
    EXPECT_EQ(Text(CallMethod(Keep(Copy("abc")), "strip")), "abc");
}

TEST_P(StringTest, StartswithIndexReplaceAndReplaceSym)
{
    struct Case {
        const char* text;
        const char* method;
        std::vector<const char*> args;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", "startswith", {""}, "1"},
        {"ab", "startswith", {"abc"}, "0"},
        {"abc", "startswith", {"ab"}, "1"},
        {"abc", "startswith", {"b"}, "0"},
        {"hello", "index", {"ll"}, "2"},
        {"hello", "index", {""}, "0"},
        {"aaa", "replace", {"aa", "b"}, "ba"},
        {"a.b", "replace", {".", ""}, "ab"},
        {"xyz", "replace", {"q", "r"}, "xyz"},
        {"abc", "replace", {"", "-"}, "-a-b-c-"},
        {"a.b.c", "replace_sym", {".", "/"}, "a/b/c"},
        {"a.b", "replace_sym", {".", ""}, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        tp_obj s = Keep(Copy(c.text));
        tp_obj r = c.args.size() == 1 ? CallMethod(s, c.method, Str(c.args[0]))
                                      : CallMethod(s, c.method, Str(c.args[0]), Str(c.args[1]));
        EXPECT_EQ(Text(r), c.expected) << c.text << " " << c.method;
    }
}

TEST_P(StringTest, MethodErrors)
{
    tp_obj s = Keep(Copy("hello"));
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "index", Str("z")); }), "(tp_str_index) ValueError: substring not found");
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "split", Str("")); }), "(tp_split) ValueError: empty separator");
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "upper"); }), "(tp_get) TypeError: ?upper");
    // Arguments of the wrong kind raise the type error instead of being read as strings.
    const char* typeError = "(tp_type) TypeError: unexpected type";
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "split", Num(1)); }), typeError);
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "join", Str("x")); }), typeError);
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "index", tp_None); }), typeError);
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "startswith", Num(0)); }), typeError);
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "replace", Str("l"), Num(2)); }), typeError);
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "replace_sym", Num(2), Str("l")); }), typeError);
    EXPECT_EQ(Uncaught([&] { CallMethod(s, "replace", Str("l")); }), "(_tp_list_pop) KeyError: index out of bounds");
}

TEST_P(StringTest, CstrCopiesAtMostSizeMinusOneBytes)
{
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    tp_cstr(tp, Str("1234567"), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_EQ(Uncaught([&] { tp_cstr(tp, Str("12345678"), buffer, sizeof buffer); }),
              "(tp_cstr) TypeError: value too long");
    EXPECT_EQ(Uncaught([&] { tp_cstr(tp, Num(1), buffer, sizeof buffer); }), "(tp_cstr) TypeError: value not a string");
}

TEST_P(StringTest, IndexingUsesTheOneCharacterTable)
{
    tp_obj s = Keep(Copy("abc"));
    tp_obj last = tp_get(tp, s, Num(-1));
    EXPECT_EQ(Text(last), "c");
    EXPECT_EQ(last.sblock, nullptr);
    EXPECT_EQ(last.chars, tp->chars[static_cast<unsigned char>('c')]);
    EXPECT_EQ(Uncaught([&] { tp_get(tp, s, Num(3)); }), "(tp_get) TypeError: ?3");
}

TEST_P(StringTest, ConcatenationNeverChangesAStringAlreadyMade)
{
    // A long string built by adding to it grows in its block's room; every string made on the way, and
    // every other string added to the same start, keeps its own text.
    const std::string start(70, 'a');
    tp_obj base = Keep(tp_add(tp, Copy(start), Str("b")));
    tp_obj first = Keep(tp_add(tp, base, Str("cd")));
    tp_obj second = Keep(tp_add(tp, base, Str("xy")));  // base no longer ends where its block's text ends
    tp_obj onFirst = Keep(tp_add(tp, first, Str("e")));
    tp_obj tail = Keep(tp_substring(onFirst, -4, 1000));
    tp_obj onTail = Keep(tp_add(tp, tail, Str("!")));
    tp_obj self = Keep(tp_add(tp, onTail, onTail));
    struct Case {
        tp_obj value;
        std::string expected;
    };
    const Case cases[] = {
        {base, start + "b"}, {first, start + "bcd"}, {second, start + "bxy"}, {onFirst, start + "bcde"},
        {tail, "bcde"},      {onTail, "bcde!"},      {self, "bcde!bcde!"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.expected);
    EXPECT_EQ(first.sblock, base.sblock) << "added in place";
    EXPECT_NE(second.sblock, base.sblock) << "a second string from the same start has its own block";

    // A loop that keeps adding to one string; then the collector frees all the blocks on the way.
    tp_obj line = tp_make_string("");
    TpRootGuard keep(tp, line);
    for (int i = 0; i < 3000; i++) {
        line = tp_add(tp, line, tp_to_string(tp, Num(i % 10)));
        keep.Set(line);
    }
    ASSERT_EQ(line.len, 3000);
    for (int i = 0; i < 3000; i += 499) EXPECT_EQ(line.chars[i], '0' + i % 10) << i;
    tp_gc_full(tp);
    tp_gc_full(tp);
    EXPECT_EQ(Text(first), start + "bcd");
}
