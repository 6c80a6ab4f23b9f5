/*
 * Checks two dictionaries that iterate in ascending key order and answer to the same operations.
 * Insert keeps the value of a key already present, Merge overwrites it, Assign replaces the whole
 * contents, and TryGet and Remove leave things alone when the key is absent. Key order is checked
 * by comparing the listed keys with a literal vector, for signed, unsigned and text keys.
 */
#include "core/AvDictionary.h"
#include "DictKeys.h"
#include "core/AvAssocVector.h"
#include "core/AvString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using coretest::Keys;
using Sexy::AvAssocVector;
using Sexy::AvDictionary;
using Sexy::AvString;

TEST(AvDictionary, IteratesInAscendingKeyOrderPerKeyType)
{
    AvDictionary<int, int> signedKeys;
    for (int k : {5, -1, 3}) signedKeys.Insert(k, 0);
    EXPECT_EQ(Keys(signedKeys), (std::vector<int>{-1, 3, 5}));

    AvDictionary<unsigned int, int> unsignedKeys;
    // Compared as signed numbers, 0xFFFFFFFF would be -1 and come first; here it must come last.
    for (unsigned k : {0xFFFFFFFFu, 2u, 0u}) unsignedKeys.Insert(k, 0);
    EXPECT_EQ(Keys(unsignedKeys), (std::vector<unsigned>{0u, 2u, 0xFFFFFFFFu}));

    AvDictionary<AvString, int> text;
    // The byte 0xE9 counts as 233 and sorts after "z"; as a signed char it would be -23 and sort
    // before "ab".
    for (const char* k : {"\xE9", "abc", "ab", "z"}) text.Insert(AvString(k), 0);
    EXPECT_EQ(Keys(text), (std::vector<AvString>{AvString("ab"), AvString("abc"), AvString("z"), AvString("\xE9")}));
}

TEST(AvDictionary, SharedVocabulary)
{
    AvDictionary<AvString, int> here;
    here.Insert("k", 1);
    here.Insert("k", 9);  // present: keeps 1
    here.Insert("mine", 4);
    EXPECT_EQ(here.size(), 2u);
    EXPECT_EQ(here["k"], 1);

    AvDictionary<AvString, int> other;
    other.Insert("k", 2);
    other.Insert("new", 3);
    here.Merge(other);
    EXPECT_EQ(here["k"], 2);
    EXPECT_EQ(here["new"], 3);
    EXPECT_EQ(here["mine"], 4);

    int out = 42;
    EXPECT_FALSE(here.TryGet("absent", &out));
    EXPECT_EQ(out, 42);
    EXPECT_TRUE(here.TryGet("mine", &out));
    EXPECT_EQ(out, 4);

    here.Remove("absent");
    EXPECT_EQ(here.size(), 3u);
    // Unlike Merge, this drops "mine", so the size falls from 3 to 2.
    here.Assign(other);
    EXPECT_EQ(Keys(here), Keys(other));
    // Clearing the target before reading the source would lose both entries here.
    here.Assign(here);
    EXPECT_EQ(here.size(), 2u);

    auto* pooled = new AvDictionary<AvString, int>(here);
    // The extra parentheses stop the macro from splitting its argument at the template's comma.
    EXPECT_TRUE((AvDictionary<AvString, int>::GetPool().OwnsBlock(pooled)));
    delete pooled;
}

TEST(AvAssocVector, KeepsPairsSortedWithTheSameVocabulary)
{
    AvAssocVector<unsigned int, bool> flags;
    flags.Insert(5u, true);
    flags.Insert(0xFFFFFFFFu, false);
    flags.Insert(1u, true);
    flags.Insert(5u, false);  // present: keeps true
    EXPECT_EQ(Keys(flags), (std::vector<unsigned>{1u, 5u, 0xFFFFFFFFu}));
    EXPECT_TRUE(flags[5u]);

    bool out = false;
    EXPECT_TRUE(flags.TryGet(1u, &out));
    EXPECT_TRUE(out);
    // Set to true first, so that a failed lookup writing a default false would show.
    out = true;
    EXPECT_FALSE(flags.TryGet(2u, &out));
    EXPECT_TRUE(out);

    const auto* second = &flags.begin()[1];
    // The key is copied before the removal, because afterwards the slot that second points to
    // holds the next pair.
    const unsigned secondKey = second->first;
    flags.Remove(1u);  // removing the first pair moves the others down by one
    EXPECT_EQ(flags.begin()->first, secondKey);
    flags.Remove(77u);
    EXPECT_EQ(flags.size(), 2u);

    AvAssocVector<unsigned int, bool> other;
    other.Insert(5u, false);
    other.Insert(3u, true);
    // Key 5 changes from true to false, and 3 is placed before it rather than appended.
    flags.Merge(other);
    EXPECT_EQ(Keys(flags), (std::vector<unsigned>{3u, 5u, 0xFFFFFFFFu}));
    EXPECT_FALSE(flags[5u]);

    AvAssocVector<unsigned int, bool> copy;
    copy.Assign(flags);
    EXPECT_EQ(Keys(copy), Keys(flags));
    copy.Assign(copy);
    EXPECT_EQ(copy.size(), 3u);
}

TEST(AvAssocVector, StringKeysSortAsUnsignedBytes)
{
    AvAssocVector<AvString, int> byName;
    // A prefix sorts before the longer text, so "b" precedes "ba"; "A" (65) comes before both.
    for (const char* k : {"\xE9t", "b", "ba", "A"}) byName.Insert(AvString(k), 1);
    EXPECT_EQ(Keys(byName), (std::vector<AvString>{AvString("A"), AvString("b"), AvString("ba"), AvString("\xE9t")}));
}
