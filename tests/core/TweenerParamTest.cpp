/*
 * Covers the record that describes one tween, and the parsing of ease names into numbers. A record
 * takes its settings at construction and then gathers properties, whose starting values are read
 * from their targets. Two comparisons are told apart here: operator== includes the starting
 * values, while IsSameTween leaves them out. The last tests cover the pool behind new and the ease
 * name tables.
 */
#include "core/TweenerParam.h"
#include "core/EaseNames.h"

#include <gtest/gtest.h>

#include <limits>

using tween::TweenerParam;

TEST(TweenerParam, DelayFinishedOnlyWithoutAPositiveDelay)
{
    EXPECT_TRUE(TweenerParam(100.0f, 0, 0, 0.0f).delayFinished);
    EXPECT_TRUE(TweenerParam(100.0f, 0, 0, -1.0f).delayFinished);
    EXPECT_FALSE(TweenerParam(100.0f, 0, 0, 0.5f).delayFinished);
    TweenerParam p("slide", 500.0f, 3, 1, 0.0f);
    EXPECT_EQ(p.name, "slide");
    EXPECT_EQ(p.elapsed, 0.0f);
    EXPECT_TRUE(p.timeBased);
    EXPECT_FALSE(p.started);
}

TEST(TweenerParam, AddTweenedValueReadsTheTargetNow)
{
    float value = 3.0f;
    TweenerParam p(100.0f, 0, 0, 0.0f);
    p.AddTweenedValue(&value, 10.0f);
    // Changing the target between the two calls shows that the start is read at the time of the
    // call: the first property keeps 3, the second gets 7.
    value = 7.0f;
    p.addProperty(&value, 1.0f);
    ASSERT_EQ(p.propertyCount, 2);
    EXPECT_EQ(p.properties[0].initialValue, 3.0f);
    EXPECT_EQ(p.properties[0].finalValue, 10.0f);
    EXPECT_EQ(p.properties[1].initialValue, 7.0f);
}

TEST(TweenerParam, EqualityComparesValuesAndNamesButNotDelaysOrTargets)
{
    float a = 0.0f;
    float b = 0.0f;
    TweenerParam first("x", 100.0f, 1, 1, 0.0f);
    first.AddTweenedValue(&a, 5.0f);
    TweenerParam second("x", 100.0f, 1, 1, 250.0f);
    second.AddTweenedValue(&b, 5.0f);
    // The delays (0 and 250) and the targets (a and b) differ, yet the records are equal, because
    // both properties run from 0 to 5.
    EXPECT_TRUE(first == second);

    TweenerParam renamed(second);
    renamed.name = "y";
    EXPECT_FALSE(first == renamed);

    TweenerParam longer(second);
    longer.AddTweenedValue(&b, 1.0f);
    EXPECT_FALSE(first == longer);  // more properties: different, without reading past the shorter list
    EXPECT_FALSE(longer == first);

    TweenerParam otherEnd(second);
    otherEnd.properties[0].finalValue = 6.0f;
    EXPECT_FALSE(first == otherEnd);

    TweenerParam nan(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0.0f);
    // NaN never equals itself, so a record with a NaN duration is not even equal to itself.
    EXPECT_FALSE(nan == nan);

    EXPECT_FALSE(first == TweenerParam("x", 100.0f, 2, 1, 0.0f));
}

TEST(TweenerParam, TheSameTweenWhateverItStartedFrom)
{
    float a = 255.0f;
    TweenerParam kept("fade", 250.0f, 0, 1, 0.0f);
    kept.AddTweenedValue(&a, 0.0f);
    TweenerParam running(kept);
    running.properties[0].initialValue = 100.0f;  // the tweener's copy, added when the fade stood at 100
    EXPECT_FALSE(running == kept);
    EXPECT_TRUE(running.IsSameTween(kept));

    TweenerParam renamed(running);
    renamed.name = "other";
    TweenerParam otherEnd(running);
    otherEnd.properties[0].finalValue = 255.0f;
    TweenerParam longer(running);
    longer.AddTweenedValue(&a, 1.0f);
    // The comparison must refuse in both directions, whichever record has the longer property
    // list.
    for (const TweenerParam* different : {&renamed, &otherEnd, &longer}) {
        EXPECT_FALSE(different->IsSameTween(kept));
        EXPECT_FALSE(kept.IsSameTween(*different));
    }
    EXPECT_FALSE(TweenerParam("fade", 500.0f, 0, 1, 0.0f).IsSameTween(TweenerParam("fade", 250.0f, 0, 1, 0.0f)));
}

TEST(TweenerParam, RecordsMadeWithNewComeFromTheirPool)
{
    auto* p = new TweenerParam(1.0f, 0, 0, 0.0f);
    // The class supplies its own operator new, so a plain new expression already draws from the
    // pool.
    EXPECT_TRUE(TweenerParam::GetPool().OwnsBlock(p));
    EXPECT_EQ(TweenerParam::GetPool().BlocksPerSlab(), 1024);
    delete p;
}

TEST(EaseNames, ParseExactNamesOnly)
{
    struct Case {
        const char* name;
        int number;
    };
    const Case equations[] = {{"linear", 0}, {"sine", 1},    {"quint", 2}, {"quart", 3}, {"quad", 4},
                              {"expo", 5},   {"elastic", 6}, {"cubic", 7}, {"circ", 8},  {"bounce", 9},
                              {"back", 10},  {"Quart", 0},   {"", 0},      {" back", 0}};
    // Unknown names give 0, which is also the number of "linear" below and of "in" for the types,
    // so a misspelt name passes silently as the default.
    for (const Case& c : equations) EXPECT_EQ(Sexy::ParseEaseEquation(c.name), c.number) << c.name;

    const Case types[] = {{"in", 0}, {"out", 1}, {"inout", 2}, {"in-out", 0}, {"OUT", 0}, {"", 0}};
    for (const Case& c : types) EXPECT_EQ(Sexy::ParseEaseType(c.name), c.number) << c.name;
}
