// Game actions read from level XML, their comparison codes and item targets, and their saved bodies.

#include "game/items/NGameAction.h"

#include "WorldSaveSupport.h"
#include "serialize/SerializePointers.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <climits>
#include <string>

using namespace Sexy;

namespace {

// The returned node is a handle into doc, so the document must outlive its use. EXPECT_TRUE does
// not stop the test: gtest's fatal assertions need a void function.
pugi::xml_node Parse(pugi::xml_document& doc, const char* xml)
{
    EXPECT_TRUE(doc.load_string(xml));
    return doc.first_child();
}

// The raw string starts with a line break, which pugixml drops by default as blank text, so
// first_child() is still the gaction element.
const char* kFullAction = R"(
<gaction name="open_gate" other="x">
  <events><ev id="_another_event" t1="gate_built" i1="4"/><ev id="tick"/></events>
  <conditions>
    <cond id="resource_count" op="&gt;=" t1="gold" i1="20"/>
    <cond id="in_variant" op="=!" t1="tower7:2" t2="built" i2="-3"/>
  </conditions>
  <actions><act id="script" t1="a" t2="b" t3="c" i1="1" i2="0x10" oa="1" ts="3"/></actions>
  <events><ev id="ignored"/></events>
</gaction>)";

}  // namespace

TEST(NGameAction, ReadsEventsConditionsAndActionsInOrder)
{
    pugi::xml_document doc;
    NGameAction action;
    ASSERT_TRUE(action.ReadXml(Parse(doc, kFullAction)));
    EXPECT_EQ(action.name, "open_gate");
    ASSERT_EQ(action.events.Count(), 2) << "only the first \"events\" group counts";
    EXPECT_EQ(action.events[0]->id, "_another_event");
    EXPECT_EQ(action.events[0]->t1, "gate_built");
    EXPECT_EQ(action.events[0]->i1, 4);
    EXPECT_EQ(action.events[1]->id, "tick");
    ASSERT_EQ(action.conditions.Count(), 2);
    const NGCondition& first = *action.conditions[0];
    // pugixml has already turned "&gt;=" into ">=" when the operator text is read.
    EXPECT_EQ(first.op, NGCondition::kGreaterOrEqual);
    EXPECT_EQ(first.i1, 20);
    EXPECT_EQ(first.targetUid, "gold");
    const NGCondition& second = *action.conditions[1];
    // "=!" is not a spelling of "!=". An unknown operator gets kNever, and the condition then
    // fails for any value.
    EXPECT_EQ(second.op, NGCondition::kNever);
    EXPECT_EQ(second.targetUid, "tower7");
    // t1 "tower7:2" is split at the colon into uid and location. "gold" above has no colon, so the
    // whole text is the uid.
    EXPECT_EQ(second.targetLocation, 2);
    EXPECT_EQ(second.i2, -3);
    ASSERT_EQ(action.actions.Count(), 1);
    const NGAction& act = *action.actions[0];
    EXPECT_EQ(act.t3, "c");
    EXPECT_EQ(act.i2, 16);
    EXPECT_EQ(act.oa, 1);
    // ts is multiplied by 1000 when read, so "3" becomes 3000.
    EXPECT_EQ(act.ts, 3000);

    // Reading the same element again gives the same lists, not doubled ones.
    action.ReadXml(doc.first_child());
    EXPECT_EQ(action.events.Count(), 2);
    EXPECT_EQ(action.conditions.Count(), 2);
    EXPECT_EQ(action.actions.Count(), 1);

    // A missing group is no error: its list stays empty and the others are still filled.
    pugi::xml_document bare;
    NGameAction empty;
    empty.ReadXml(Parse(bare, "<gaction name='n'><actions><act id='x'/></actions></gaction>"));
    EXPECT_EQ(empty.events.Count(), 0);
    EXPECT_EQ(empty.conditions.Count(), 0);
    EXPECT_EQ(empty.actions.Count(), 1);
}

TEST(NGameAction, ComparisonCodesAndTheirTests)
{
    const struct {
        const char* text;
        int32_t code;
        bool below, equal, above;  // value 4, 5, 6 against i1 = 5
    } cases[] = {
        {"=", 0, false, true, false},   {"==", 0, false, true, false},  {"!=", 1, true, false, true},
        {"<>", 1, true, false, true},   {">", 2, false, false, true},   {"<", 3, true, false, false},
        {">=", 4, false, true, true},   {"=>", 4, false, true, true},   {"<=", 5, true, true, false},
        {"=<", 5, true, true, false},   {"=!", 6, false, false, false}, {"", 6, false, false, false},
        {" =", 6, false, false, false},
    };
    // Compare(v) puts the tested value on the left: "<" with i1 = 5 holds for 4 and fails for 5
    // and 6. Operator text is not trimmed, so " =" gets code 6, like unknown text.
    for (const auto& c : cases) {
        NGCondition condition;
        condition.op = NGCondition::OpFromText(c.text);
        condition.i1 = 5;
        EXPECT_EQ(condition.op, c.code) << "'" << c.text << "'";
        EXPECT_EQ(condition.Compare(4), c.below) << c.text;
        EXPECT_EQ(condition.Compare(5), c.equal) << c.text;
        EXPECT_EQ(condition.Compare(6), c.above) << c.text;
    }
    // With signed numbers 0 > -1 holds; compared as unsigned, -1 would turn into 4294967295 and
    // the test would fail.
    NGCondition signedTest;
    signedTest.op = NGCondition::kGreater;
    signedTest.i1 = -1;
    EXPECT_TRUE(signedTest.Compare(0));
}

TEST(NGameAction, ItemTargetsAndNumbers)
{
    // The location is the piece after the first colon, so "a:1:7" gives 1 and ignores the 7. With
    // no such piece it is -1, while a piece that is no number gives 0.
    const struct {
        const char* xml;
        const char* uid;
        int32_t location;
    } targets[] = {
        {"<cond t1='hut3:2'/>", "hut3", 2},
        {"<cond t1='hut3'/>", "hut3", -1},
        {"<cond t1='hut3:'/>", "hut3", -1},
        {"<cond t1=':2'/>", "", 2},
        {"<cond/>", "", -1},
        {"<cond t1='a:1:7'/>", "a", 1},
        {"<cond t1='a:xy'/>", "a", 0},
        {"<cond i1='3'/>", "", -1},
    };
    for (const auto& c : targets) {
        pugi::xml_document doc;
        NGCondition condition;
        condition.ReadXml(Parse(doc, c.xml));
        EXPECT_EQ(condition.targetUid, c.uid) << c.xml;
        EXPECT_EQ(condition.targetLocation, c.location) << c.xml;
    }

    // The product is held to the int range: 2147484 * 1000 = 2147484000 is above INT_MAX
    // (2147483647) and becomes INT_MAX, and its negative becomes INT_MIN.
    const struct {
        const char* ts;
        int32_t ms;
    } times[] = {{"3", 3000}, {"-2", -2000}, {"abc", 0}, {"2147484", INT_MAX}, {"-2147484", INT_MIN}, {"0x10", 16000}};
    for (const auto& c : times) {
        pugi::xml_document doc;
        doc.append_child("act").append_attribute("ts") = c.ts;
        NGAction act;
        act.ReadXml(doc.first_child());
        EXPECT_EQ(act.ts, c.ms) << c.ts;
    }
}

TEST(NGameAction, SavedBodiesRoundTripAndASharedActionIsStoredOnce)
{
    pugi::xml_document doc;
    yasper::ptr<NGameAction> action(new NGameAction());
    action->ReadXml(Parse(doc, kFullAction));
    action->done = true;
    yasper::ptr<NGameAction> first = action;
    yasper::ptr<NGameAction> second = action;

    const auto bytes = worldtest::SaveGame([&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &first);
        SerializeSharedPtr(&main, &second);
    });
    yasper::ptr<NGameAction> readFirst;
    yasper::ptr<NGameAction> readSecond;
    // Loading must make the same calls in the same order as saving; the second reference then
    // resolves to the object the first one created.
    worldtest::LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &readFirst);
        SerializeSharedPtr(&main, &readSecond);
    });
    ASSERT_TRUE(readFirst.IsValid());
    EXPECT_EQ(readFirst.get(), readSecond.get()) << "one game action for both references";
    EXPECT_TRUE(readFirst->done);
    EXPECT_EQ(readFirst->name, "open_gate");
    ASSERT_EQ(readFirst->events.Count(), 2);
    EXPECT_EQ(readFirst->events[0]->t1, "gate_built");
    ASSERT_EQ(readFirst->conditions.Count(), 2);
    const NGCondition& c = *readFirst->conditions[1];
    EXPECT_EQ(c.id, "in_variant");
    EXPECT_EQ(c.op, 6);
    EXPECT_EQ(c.t1, "tower7:2");
    EXPECT_EQ(c.t2, "built");
    EXPECT_EQ(c.i2, -3);
    EXPECT_EQ(c.targetUid, "tower7");
    EXPECT_EQ(c.targetLocation, 2);
    ASSERT_EQ(readFirst->actions.Count(), 1);
    const NGAction& a = *readFirst->actions[0];
    // One comparison covers four strings: swapping t1 and t2, say, would give "scriptbac".
    EXPECT_EQ(a.id + a.t1 + a.t2 + a.t3, "scriptabc");
    EXPECT_EQ(a.i1, 1);
    EXPECT_EQ(a.i2, 16);
    EXPECT_EQ(a.oa, 1);
    // Still 3000: the value was scaled when the XML was read, and loading must not multiply it
    // again.
    EXPECT_EQ(a.ts, 3000);
}
