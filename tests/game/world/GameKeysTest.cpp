// The game's fixed keys: hash keys equal the SuperFastHash of their texts, are distinct and non-zero
// within each group, and the text groups hold exactly the texts the data files use.

#include "game/items/GameKeys.h"
#include "core/SuperFastHash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Sexy;
using Keyed = std::vector<std::pair<uint32_t, std::string>>;

namespace {

// Works from SuperFastHash directly, not through GameKeys::HashOfText, so the expected values do
// not depend on the class under test.
uint32_t Hash(const std::string& text)
{
    // The length is passed explicitly and leaves out the terminating null, so only the bytes of
    // the text itself are hashed.
    return SuperFastHash(text.data(), static_cast<int32_t>(text.size()));
}

// Every key is the hash of its text, and no two keys of the group are equal or 0.
void ExpectHashGroup(const Keyed& group)
{
    // The set lives for one call, so keys must differ only within the group passed in; two groups
    // may share a value without failing.
    std::set<uint32_t> seen;
    for (const auto& key : group) {
        EXPECT_EQ(key.first, Hash(key.second)) << key.second;
        // 0 is what HashOfText gives for an empty text, so a key of 0 would match an item whose
        // text is missing.
        EXPECT_NE(key.first, 0u) << key.second;
        // insert() reports false in .second when the value is already present, so a clash is
        // reported at the later of the two entries, with its text.
        EXPECT_TRUE(seen.insert(key.first).second) << "duplicate hash in group: " << key.second;
    }
}

}  // namespace

// The pairs are listed by hand: a key added to GameKeys is covered only once it is added here too,
// in the same call as the rest of its group.
TEST(GameKeys, HashGroupsAreTheHashesOfTheirTextsDistinctAndNonZero)
{
    const auto& g = GameKeys::GetParameters();
    // The right-hand texts are the exact spellings to be hashed. Near-synonyms such as "pos" and
    // "position", or "accessible" and "is_accessible", are separate keys and cannot stand in for
    // each other.
    ExpectHashGroup({{g.locind, "locind"},
                     {g.stype, "stype"},
                     {g.subtype, "subtype"},
                     {g.uid, "uid"},
                     {g.type, "type"},
                     {g.isLocActive, "is_loc_active"},
                     {g.name, "name"},
                     {g.templateName, "template_name"},
                     {g.cell, "cell"},
                     {g.pos, "pos"},
                     {g.position, "position"},
                     {g.accessible, "accessible"},
                     {g.isAccessible, "is_accessible"},
                     {g.isDead, "is_dead"}});
    const auto& s = GameKeys::Subtypes();
    ExpectHashGroup({{s.noFog, "no_fog"},
                     {s.tree, "tree"},
                     {s.granite, "granite"},
                     {s.general, "general"},
                     {s.unitDoctor, "unit_doctor"},
                     {s.boat, "boat"},
                     {s.bridge, "bridge"},
                     {s.barb, "barb"},
                     {s.soldier, "soldier"},
                     {s.woodcutter, "woodcutter"},
                     {s.worker, "worker"},
                     {s.geyser, "geyser"},
                     {s.grass, "grass"},
                     {s.waves, "waves"},
                     {s.waterFlare, "water_flare"},
                     {s.cover, "cover"},
                     {s.bonfire, "bonfire"},
                     {s.cage, "cage"},
                     {s.inventory, "inventory"},
                     {s.waterfall, "waterfall"},
                     {s.lava, "lava"}});
    const auto& d = GameKeys::ItemDrawing();
    ExpectHashGroup({{d.arrow, "arrow"},
                     {d.bonus, "bonus"},
                     {d.clickOnlyHash, "click_only"},
                     {d.holo, "holo"},
                     {d.arrowTut, "arrow_tut"},
                     {d.select, "select"}});
    // This text is kept both as a hash and as a plain string; checking the two against the same
    // literal keeps them in step.
    EXPECT_EQ(d.clickOnly, "click_only");
    ExpectHashGroup({{GameKeys::ItemEvents().offscreenHash, "offscreen"}});
}

TEST(GameKeys, EmptyAndWrongCaseTextsMatchNoKey)
{
    EXPECT_EQ(GameKeys::HashOfText(""), 0u);
    // Hashing does not fold case, so a text must match its key's spelling exactly, capitals
    // included.
    EXPECT_NE(GameKeys::HashOfText("Bridge"), GameKeys::Subtypes().bridge);
    EXPECT_NE(GameKeys::HashOfText("UID"), GameKeys::GetParameters().uid);
    // The positive case gives the two inequalities above their meaning: they would also hold if
    // HashOfText returned 0 for everything.
    EXPECT_EQ(GameKeys::HashOfText("bridge"), GameKeys::Subtypes().bridge);
}

TEST(GameKeys, TextGroupsHoldTheFileTexts)
{
    const auto& i = GameKeys::ImageEntry();
    // The vectors are compared position by position, so this order must follow the expected list;
    // swapping the texts of minTime and maxTime, for example, fails.
    const std::vector<std::string> image = {
        i.uid,      i.name,    i.subtype,   i.image,  i.frame,  i.sequence, i.animated,   i.layer,   i.z,      i.pos,
        i.disabled, i.visible, i.clickable, i.scaleX, i.scaleY, i.isRandom, i.isRndFirst, i.minTime, i.maxTime};
    EXPECT_EQ(image, (std::vector<std::string>{"uid", "name", "subtype", "image", "frame", "sequence", "animated",
                                               "layer", "z", "pos", "disabled", "visible", "clickable", "scale_x",
                                               "scale_y", "is_random", "is_rnd_first", "min_time", "max_time"}));
    const auto& e = GameKeys::EffectEntry();
    const std::vector<std::string> effect = {e.uid,         e.name,    e.effName,  e.category, e.layer,
                                             e.z,           e.pos,     e.disabled, e.visible,  e.isRandom,
                                             e.isPerpetual, e.minTime, e.maxTime,  e.pyro};
    EXPECT_EQ(effect,
              (std::vector<std::string>{"uid", "name", "eff_name", "category", "layer", "z", "pos", "disabled",
                                        "visible", "is_random", "is_perpetual", "min_time", "max_time", "pyro"}));
    const auto& c = GameKeys::Conditions();
    // A set drops duplicates, so its size reaches 18 only if all 18 texts differ; two equal texts
    // would leave 17. The spellings themselves are not compared here.
    const std::set<std::string> conditions = {c.resourceCount,
                                              c.effectivenessValue,
                                              c.questStarted,
                                              c.questCompleted,
                                              c.onscreen,
                                              c.activated,
                                              c.active,
                                              c.hasAccess,
                                              c.isGlobalVariable,
                                              c.isSublevel,
                                              c.hasInventory,
                                              c.wasInVariant,
                                              c.inVariant,
                                              c.hasItem,
                                              c.noItemOrActionComplete,
                                              c.buildingHasWorkers,
                                              c.hasStartedQuests,
                                              c.unitsCount};
    EXPECT_EQ(conditions.size(), 18u);
    // The form is that of a pass_map's four leading numbers, as in "0;0;2;2;71;40", with no tile
    // rows after them.
    EXPECT_EQ(GameKeys::Variant().noFootprint, "0;0;0;0");

    const auto& moved = GameKeys::MovedOffFootprint();
    // The count and the lookups below work together: four distinct texts found among four entries
    // leave no room for a fifth.
    EXPECT_EQ(moved.subtypes.Count(), 4);
    for (const char* subtype : {"general", "indian_2", "indianwarr", "questman_boat"})
        EXPECT_TRUE(moved.Contains(subtype)) << subtype;
    // Lookup is case-sensitive, and an empty subtype is not a member. Workers are left out, which
    // agrees with the footprint test where a worker under a new building gets no path.
    for (const char* subtype : {"General", "worker", ""}) EXPECT_FALSE(moved.Contains(subtype)) << subtype;
}
