// Bags of resource amounts: the shared name tables, reading from XML, arithmetic, comparisons and the
// saved body.

#include "game/items/NRes.h"

#include "core/SuperFastHash.h"
#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <climits>
#include <map>
#include <string>

using namespace Sexy;
using Amounts = std::map<std::string, int>;

namespace {

NRes Bag(const Amounts& amounts)
{
    NRes bag;
    for (const auto& entry : amounts) bag.SetValue(entry.first, entry.second);
    return bag;
}

// The bag's entries by resource name (unknown hashes as "#hash").
Amounts Entries(const NRes& bag)
{
    Amounts out;
    for (const auto& entry : bag.amounts) {
        std::string name;
        if (!NRes::NameByHash().TryGet(entry.first, &name)) name = "#" + std::to_string(entry.first);
        out[name] = entry.second;
    }
    return out;
}

// Every known resource at 0, with the given amounts over them.
Amounts AllZeroBut(const Amounts& amounts)
{
    Amounts out;
    for (const AvString& name : NRes::AllNames()) out[name] = 0;
    for (const auto& entry : amounts) out[entry.first] = entry.second;
    return out;
}

// A failed ASSERT_TRUE leaves this helper but not the calling test, which would go on with an
// unread bag.
void ReadInto(NRes& bag, const char* xml)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml));
    EXPECT_TRUE(bag.ReadXml(doc.first_child()));
}

uint32_t Hash(const std::string& text)
{
    return SuperFastHash(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

TEST(NRes, SharedTablesHoldTheResourceNamesAndKeys)
{
    EXPECT_EQ(NRes::MainNames().Count(), 8);
    ASSERT_EQ(NRes::AllNames().Count(), 17);
    EXPECT_EQ(NRes::AllNames()[8], "_wood");
    EXPECT_EQ(NRes::AllNames()[16], "_fish_sm");
    ASSERT_EQ(NRes::AllHashes().Count(), 17);
    // AllNames and AllHashes are parallel: the same index gives a name and its hash, and
    // NameByHash leads back to the name.
    for (int32_t i = 0; i < 17; ++i) {
        const AvString& name = NRes::AllNames()[size_t(i)];
        EXPECT_EQ(NRes::AllHashes()[size_t(i)], Hash(name)) << name;
        EXPECT_EQ(NRes::NameByHash().at(Hash(name)), name);
    }
    EXPECT_EQ(NRes::NameByHash().size(), 17u) << "the 17 hashes are distinct";
    // Display keys cannot be had by upper-casing the name: "boards" gives WOOD and "coins" gives
    // SILVER.
    const std::map<std::string, std::string> display = {
        {"food", "FOOD"}, {"boards", "WOOD"},     {"bricks", "STONES"},       {"coins", "SILVER"},
        {"gold", "GOLD"}, {"gem_red", "GEM_RED"}, {"gem_green", "GEM_GREEN"}, {"gem_blue", "GEM_BLUE"}};
    for (const auto& entry : display) {
        AvString key;
        EXPECT_TRUE(NRes::DisplayKeyByHash().TryGet(Hash(entry.first), &key)) << entry.first;
        EXPECT_EQ(key, entry.second);
    }
    EXPECT_EQ(NRes::FoodKindNames().Count(), 3);
}

TEST(NRes, ReadXmlFillsEveryKnownResourceAndMerges)
{
    NRes price;
    ReadInto(price, "<r name='price' food='10' gold='2' wood='4' _fish='0x1F' gem_red='-3' coins='1x'/>");
    EXPECT_EQ(price.name, "price");
    EXPECT_EQ(Entries(price), AllZeroBut({{"food", 10}, {"gold", 2}, {"_fish", 31}, {"gem_red", -3}}))
        << "wood is not a resource name; a number that does not parse reads 0";

    // An absent attribute leaves an existing amount alone (food stays 3) and adds 0 where there
    // was none, but an absent name attribute clears the old name.
    NRes merged = Bag({{"food", 3}});
    merged.name = "old";
    ReadInto(merged, "<r coins='5'/>");
    EXPECT_EQ(merged.name, "");
    EXPECT_EQ(Entries(merged), AllZeroBut({{"food", 3}, {"coins", 5}}));

    NRes twice;
    ReadInto(twice, "<r name='a' food='7' name2='b'/>");
    EXPECT_EQ(twice.name, "a");
    // An attribute that is present replaces the amount: 8, not 7 + 8 = 15.
    ReadInto(twice, "<r food='8'/>");
    EXPECT_EQ(twice.GetValue("food"), 8);
    EXPECT_EQ(NRes::ReadName(pugi::xml_document().append_child("r")), "");
}

TEST(NRes, ArithmeticOnWholeBags)
{
    NRes a = Bag({{"food", 5}, {"gold", 1}});
    a += Bag({{"food", 2}, {"coins", 3}});
    EXPECT_EQ(Entries(a), (Amounts{{"food", 7}, {"gold", 1}, {"coins", 3}}));
    // A resource missing from the left bag counts as 0, so taking away 2 gem_blue creates an entry
    // of -2.
    a -= Bag({{"gold", 4}, {"gem_blue", 2}});
    EXPECT_EQ(Entries(a), (Amounts{{"food", 7}, {"gold", -3}, {"coins", 3}, {"gem_blue", -2}}));

    NRes s = Bag({{"food", 5}, {"gold", 0}, {"coins", 2}});
    // The bag's own amount decides: gold at 0 is left alone although 3 is to be taken. Food is
    // positive, so 5 - 7 goes to -2; the result is not held at 0.
    s.SubtractWherePositive(Bag({{"food", 7}, {"gold", 3}}));
    EXPECT_EQ(Entries(s), (Amounts{{"food", -2}, {"gold", 0}, {"coins", 2}}));

    // Amounts wrap at the ends of the int range: INT_MAX + 1 gives INT_MIN. Signed overflow is
    // undefined in C++, so plain int addition would not guarantee this.
    NRes wrap = Bag({{"food", INT_MAX}, {"gold", INT_MIN}});
    wrap += Bag({{"food", 1}});
    wrap -= Bag({{"gold", 1}});
    EXPECT_EQ(Entries(wrap), (Amounts{{"food", INT_MIN}, {"gold", INT_MAX}}));
    wrap.AddValue("coins", 4);
    wrap.AddValue("coins", -6);
    EXPECT_EQ(wrap.GetValue("coins"), -2);
    // INT_MIN has no positive counterpart in 32 bits, so times -1 it wraps back to itself.
    wrap.MultiplyValues(-1);
    EXPECT_EQ(Entries(wrap), (Amounts{{"food", INT_MIN}, {"gold", -INT_MAX}, {"coins", 2}}));

    NRes food = Bag({{"food", 1}, {"_berries", 2}, {"_bread", 3}});
    // 1 + 2 + 3 = 6 ends up in food. The food kinds go to 0, and _fish_sm gains an entry it did
    // not have.
    food.FixFood();
    EXPECT_EQ(Entries(food), (Amounts{{"food", 6}, {"_berries", 0}, {"_bread", 0}, {"_fish_sm", 0}}));
}

TEST(NRes, ComparisonsAndSingleName)
{
    // A missing amount counts as 0 on either side: owning gold -1 fails against an empty price,
    // and owning nothing satisfies a price of -2.
    const struct {
        Amounts own, other;
        bool enough;
    } cases[] = {
        {{{"food", 5}, {"_wood", 0}}, {{"food", 5}, {"_wood", 9}}, true},  // raw materials are not compared
        {{{"food", 5}}, {{"food", 6}}, false},
        {{}, {{"gem_blue", 1}}, false},
        {{{"gold", -1}}, {}, false},
        {{}, {{"food", -2}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(Bag(c.own).IsEnough(Bag(c.other)), c.enough);

    EXPECT_TRUE(Bag({{"food", 0}, {"_wood", 5}}).IsMainEmpty());
    // Amounts are looked at one by one, so 5 and -5 do not cancel here as they do in
    // SumOfValues().
    EXPECT_FALSE(Bag({{"food", 5}, {"gold", -5}}).IsMainEmpty());
    EXPECT_EQ(Bag({{"food", 5}, {"gold", -5}}).SumOfValues(), 0);

    // The first positive amount in ascending hash order, not in the order of setting.
    const NRes several = Bag({{"gem_green", 1}, {"boards", 2}, {"coins", 3}, {"food", -1}});
    std::string smallest;
    // The expected name is worked out from the hashes; food is left out of the loop because -1 is
    // not positive.
    uint32_t best = UINT32_MAX;
    for (const char* n : {"gem_green", "boards", "coins"})
        if (Hash(n) < best) best = Hash(n), smallest = n;
    EXPECT_EQ(several.GetSingleName(), smallest);
    EXPECT_EQ(Bag({{"food", 0}, {"gold", -2}}).GetSingleName(), "");
    // 4 is positive, but the name table does not know this hash, so there is no name to give.
    EXPECT_EQ(Bag({{"unknown_thing", 4}}).GetSingleName(), "");
}

TEST(NRes, CopiesAreIndependentAndTheSavedBodyHoldsHashes)
{
    NRes source = Bag({{"food", 3}, {"gold", 9}});
    source.name = "reward";
    const yasper::ptr<NRes> clone = source.Clone();
    clone->SetValue("food", 100);
    EXPECT_EQ(clone->name, "reward");
    EXPECT_EQ(source.GetValue("food"), 3);

    NRes assigned = Bag({{"coins", 1}});
    assigned.name = "keep";
    // This replaces and does not merge: coins is gone afterwards.
    assigned.AssignAmounts(source);
    EXPECT_EQ(assigned.name, "keep");
    EXPECT_EQ(Entries(assigned), Entries(source));

    SerializeContainer writer;
    source.Serialize(&writer);
    // Starts with an entry the saved bag lacks, so the comparison below fails unless loading drops
    // old amounts.
    NRes read = Bag({{"_ore", 2}});
    SerializeContainer reader;
    reader.SetWriting(false);
    reader.SetReading(true);
    reader.GetBuffer() = writer.GetBuffer();
    read.Serialize(&reader);
    EXPECT_EQ(read.name, "reward");
    EXPECT_EQ(Entries(read), Entries(source));
    EXPECT_EQ(reader.GetBytesLeft(), 0);

    // name record, then the dictionary: tag 12, count, (tag-4 hash, tag-3 amount) in ascending hash order.
    const auto& bytes = writer.GetBuffer();
    const size_t dict = 1 + 4 + 6;  // string record of "reward": tag, length, bytes
    ASSERT_GT(bytes.size(), dict + 5);
    EXPECT_EQ(bytes[dict], 12);
    // dict is 11, so byte 11 holds tag 12, bytes 12 to 15 the count, byte 16 the hash tag and
    // bytes 17 to 20 the first hash.
    EXPECT_EQ(bytes[dict + 5], 4);
    uint32_t firstHash = 0;
    // Lowest byte first: bytes 01 02 00 00 would give 0x201 = 513.
    for (int i = 0; i < 4; ++i) firstHash |= uint32_t(bytes[dict + 6 + size_t(i)]) << (8 * i);
    EXPECT_EQ(firstHash, std::min(Hash("food"), Hash("gold")));
}
