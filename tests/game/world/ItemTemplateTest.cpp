// Item templates and their variants: inheritance from variant 0, disabled entries, duplicate indices
// and names, typed caches, clones, image order and box, the getters of a template without a default
// variant, and saved bodies.

#include "game/items/ItemTemplate.h"

#include "../draw/DrawTestSupport.h"
#include "WorldSaveSupport.h"
#include "engine/TestFiles.h"
#include "serialize/SerializePointers.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <climits>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

// Builds a template from its XML text. The root element has to be the template, because the
// document's first child is handed to ReadXml. The checks here are non-fatal, so a bad text marks
// the test as failed but still returns whatever was read. The document dies on return, so callers
// see only what the template has taken over from it.
yasper::ptr<ItemTemplate> ReadTemplate(const char* xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    yasper::ptr<ItemTemplate> item(new ItemTemplate());
    EXPECT_TRUE(item->ReadXml(doc.first_child()));
    return item;
}

// Lists the uids in the dictionary's own iteration order, so comparing the result with a vector
// checks the order as well as the membership.
std::vector<std::string> Keys(const NVariant::ImageDict& images)
{
    std::vector<std::string> keys;
    for (const auto& entry : images) keys.push_back(entry.first);
    return keys;
}

// Three variants for the inheritance tests. In level_2 uid 2 is disabled and then defined again,
// uid 4 is disabled with 'yes' before it is ever defined plainly, and uid 1 gives only a new
// image. level_3 is empty, so everything it shows must come from level_1.
const char* const kMill = R"(
<template type='building' subtype='production' name='mill' variants_count='3'>
  <variant index='0' name='level_1'>
    <attributes><a hp='100' t='int'/><a label='Mill' t='str'/><a pass_map='0;0;2;1;2x11'/></attributes>
    <images>
      <i uid='1' name='body' image='IMAGE_MILL' z='1'/>
      <i uid='2' name='sails' image='IMAGE_SAILS' animated='1' layer='normal_over'/>
      <i uid='3' name='shadow' image='IMAGE_MILL' layer='earth'/>
    </images>
    <res_values><r name='price' gold='10' food='5'/></res_values>
    <effects><e uid='1' name='dust' eff_name='mill_dust'/><e uid='2' name='sparks' eff_name='sparks'/></effects>
  </variant>
  <variant index='1' name='level_2'>
    <attributes><a hp='200'/><a speed='3' t='int'/></attributes>
    <images>
      <i uid='2' disabled='1'/>
      <i uid='2' name='sails_again' image='IMAGE_SAILS'/>
      <i uid='4' name='flag' image='IMAGE_FLAG' disabled='yes'/>
      <i uid='4' name='flag' image='IMAGE_FLAG'/>
      <i uid='1' image='IMAGE_MILL_2'/>
    </images>
    <res_values><r name='price' gold='20'/><r name='reward' food='1'/></res_values>
    <effects><e uid='2' disabled='1'/></effects>
  </variant>
  <variant index='2' name='level_3'/>
</template>)";

}  // namespace

// Reads the mill once and compares each variant with what its own XML and variant 0 should give.
// Variant 0 is checked after all three are read, so a merge that wrote into the shared entries
// instead of copies would show up there.
TEST(ItemTemplate, LaterVariantsInheritFromVariantZeroWithoutChangingIt)
{
    const auto mill = ReadTemplate(kMill);
    EXPECT_EQ(mill->type, "building");
    EXPECT_EQ(mill->subtype, "production");
    EXPECT_EQ(mill->name, "mill");
    EXPECT_EQ(mill->variantsCount, 3);
    // Fatal, since the lookup of index 2 below dereferences its iterator without a check.
    ASSERT_EQ(mill->variantsByIndex.size(), 3u);
    const auto zero = mill->GetDefaultVariant();
    const auto one = mill->GetVariantByName("level_2");
    const auto two = mill->variantsByIndex.find(2)->second;
    ASSERT_TRUE(one.IsValid() && two.IsValid());

    // Variant 0 as it was read.
    EXPECT_EQ(zero->GetAttrInt("hp"), 100);
    EXPECT_FALSE(zero->HasAttr("speed"));
    EXPECT_EQ(Keys(*zero->images), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ((*zero->images)["1"]->image, "IMAGE_MILL");
    EXPECT_EQ(zero->GetRes("price")->GetValue("gold"), 10);
    EXPECT_FALSE(zero->GetRes("reward").IsValid());
    EXPECT_EQ(zero->effects->size(), 2u);
    // The first four numbers of pass_map, 0;0;2;1, become the footprint's rectangle.
    EXPECT_EQ(zero->tiles->rect, TRect<int>(0, 0, 2, 1));

    // Variant 1: redefinitions merge, new entries add, a disabled uid stays out for the variant.
    EXPECT_EQ(one->GetAttrInt("hp"), 200);
    EXPECT_EQ(one->GetAttrStr("label"), "Mill");
    EXPECT_EQ((*one->attributes)["hp"]->type, NAttr::kInt);  // the type stays without "t"
    EXPECT_EQ(one->GetAttrInt("speed"), 3);
    // Uid 2 is inherited but disabled, and its second definition doesn't bring it back. Uid 4 is
    // new but disabled first, so its later plain entry is dropped too. That leaves 1 and the
    // inherited 3.
    EXPECT_EQ(Keys(*one->images), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ((*one->images)["1"]->image, "IMAGE_MILL_2");
    // The redefinition of uid 1 gives only an image, so the name comes from variant 0.
    EXPECT_EQ((*one->images)["1"]->name, "body");
    // Uids 2 and 4, whose later entries without the flag don't take them off the list.
    EXPECT_EQ(one->disabledImages.size(), 2u);
    // A resource of the same name merges value by value: gold goes from 10 to 20, while food,
    // absent from level_2's entry, stays 5.
    EXPECT_EQ(one->GetRes("price")->GetValue("gold"), 20);
    EXPECT_EQ(one->GetRes("price")->GetValue("food"), 5);
    EXPECT_EQ(one->GetRes("reward")->GetValue("food"), 1);
    EXPECT_EQ(one->effects->size(), 1u);
    EXPECT_EQ(one->tiles->rect, TRect<int>(0, 0, 2, 1));
    // level_2 never mentions the label, yet it holds its own copy of the entry, so a change to one
    // variant's attribute can't reach the other.
    EXPECT_NE((*one->attributes)["label"].GetRawPointer(), (*zero->attributes)["label"].GetRawPointer());

    // Variant 2 copies variant 0, not variant 1.
    EXPECT_EQ(two->GetAttrInt("hp"), 100);
    EXPECT_EQ(Keys(*two->images), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(two->effects->size(), 2u);
}

// Covers what the position and numbering of variants decide: which ones inherit, and which one a
// lookup finds when an index or a name occurs twice.
TEST(ItemTemplate, IndicesNamesAndOrderOfReading)
{
    // A variant without "index" counts as 0, and '0x2' is read as hexadecimal, so the last variant
    // repeats index 2. The name 'zero' is used twice as well, by indices 0 and 2.
    const auto item = ReadTemplate(R"(
<template name='tower'>
  <variant index='1' name='first'><attributes><a hp='5'/></attributes></variant>
  <variant name='zero'><attributes><a armour='2'/></attributes></variant>
  <variant index='2' name='zero'><attributes><a hp='7'/></attributes></variant>
  <variant index='0x2' name='late'/>
</template>)");
    // The first variant is read from nothing; only those after the variant without "index" inherit.
    const auto first = item->variantsByIndex.find(1)->second;
    EXPECT_FALSE(first->HasAttr("armour"));
    EXPECT_EQ(item->GetDefaultVariant()->name, "zero");
    EXPECT_FALSE(item->GetDefaultVariant()->HasAttr("hp"));
    const auto two = item->variantsByIndex.find(2)->second;
    // Inherited from the variant without an index, which stands before this one in the text.
    EXPECT_EQ(two->GetAttrInt("armour"), 2);
    EXPECT_EQ(two->GetAttrInt("hp"), 7);
    // A name met twice keeps its first variant; an index met twice too, the later one by name only.
    EXPECT_EQ(item->GetVariantByName("zero").GetRawPointer(), item->GetDefaultVariant().GetRawPointer());
    // Four variants are read but only the indices 1, 0 and 2 are filled; 'late' doesn't replace
    // the earlier holder of 2.
    EXPECT_EQ(item->variantsByIndex.size(), 3u);
    EXPECT_EQ(item->GetVariantByName("late")->index, 2);
    EXPECT_NE(item->GetVariantByName("late").GetRawPointer(), two.GetRawPointer());
    // An empty or unknown name gives an invalid pointer rather than falling back to the default
    // variant.
    EXPECT_FALSE(item->GetVariantByName("").IsValid());
    EXPECT_FALSE(item->GetVariantByName("missing").IsValid());
    // The attribute has no "t", yet its text is returned as written; an unknown variant name gives
    // an empty string.
    EXPECT_EQ(item->GetVariantAttrStr("first", "hp"), "5");
    EXPECT_EQ(item->GetVariantAttrStr("missing", "hp"), "");

    // A variant without footprint or click rectangle has neither; "status" marks placement variants.
    const auto plain =
        ReadTemplate("<template><variant><attributes><a status='map_place'/></attributes></variant></template>");
    const auto variant = plain->GetDefaultVariant();
    EXPECT_EQ(variant->tiles->rect, TRect<int>());
    EXPECT_TRUE(variant->tiles->codes.empty());
    EXPECT_EQ(variant->clickRect, TRect<int>());
    EXPECT_TRUE(variant->mapPlace);
    EXPECT_EQ(plain->name, "");
    const auto clickable = ReadTemplate(
        "<template><variant><attributes><a click_rect='-10;-20;30;40' t='rect'/><a status='ready'/></attributes>"
        "</variant></template>");
    EXPECT_EQ(clickable->GetDefaultVariant()->clickRect, TRect<int>(-10, -20, 30, 40));
    EXPECT_FALSE(clickable->GetDefaultVariant()->mapPlace);
}

// Each typed getter keeps its result in a cache of its own type, and that cache, not the
// attribute's text, answers later calls. The steps depend on each other: which values have been
// read so far decides what SetAttrFromText can still change.
TEST(NVariant, TypedGettersCacheTheirValues)
{
    const auto item = ReadTemplate(R"(
<template name='hut'><variant><attributes>
  <a hp='0x20' t='int'/><a open='yes' t='bool'/><a spot='3;4' t='cell'/><a at='5;6' t='pnt'/>
  <a box='1;2;3;4' t='rect'/><a label='Hut' t='str'/><a note='plain'/><a bad='12a' t='int'/>
</attributes></variant></template>)");
    // The reference stays valid because the template, held by item, keeps its variant alive.
    NVariant& v = *item->GetDefaultVariant();
    // Hexadecimal text is accepted: 0x20 is 32.
    EXPECT_EQ(v.GetAttrInt("hp"), 32);
    // Trailing characters spoil the whole number: '12a' reads as 0, not 12.
    EXPECT_EQ(v.GetAttrInt("bad"), 0);
    EXPECT_TRUE(v.GetAttrBool("open"));
    // Text that isn't a boolean reads as false. This fills only the boolean cache, so the label's
    // string is still unread when new text is set for it below.
    EXPECT_FALSE(v.GetAttrBool("label"));
    // Cell text is written column first: in '3;4' the column is 3 and the row is 4.
    EXPECT_EQ(v.GetAttrCell("spot").col, 3);
    EXPECT_EQ(v.GetAttrCell("spot").row, 4);
    EXPECT_EQ(v.GetAttrCell("label").col, 0);
    EXPECT_EQ(v.GetAttrPoint("at"), TPoint<int>(5, 6));
    EXPECT_EQ(v.GetAttrRect("box"), TRect<int>(1, 2, 3, 4));
    EXPECT_EQ(v.GetAttrStr("note"), "plain");

    // A missing attribute reads 0 and is cached; setting it replaces the value and makes it known.
    EXPECT_FALSE(v.HasAttr("gold"));
    EXPECT_EQ(v.GetAttrInt("gold"), 0);
    // The read alone made the attribute known, so code that needs to tell missing from zero has to
    // ask HasAttr before it calls a getter.
    EXPECT_TRUE(v.HasAttr("gold"));
    v.SetAttrInt("gold", 9);
    EXPECT_EQ(v.GetAttrInt("gold"), 9);

    // Text from the level file goes into the cache of the attribute's type, unless a value is there.
    v.SetAttrFromText("hp", "77");  // hp is cached already
    EXPECT_EQ(v.GetAttrInt("hp"), 32);
    // Takes effect because no string getter has run for the label yet; the boolean and cell reads
    // above went to other caches.
    v.SetAttrFromText("label", "Big hut");
    EXPECT_EQ(v.GetAttrStr("label"), "Big hut");
    v.SetAttrFromText("at", "-1;-2");  // cached already
    EXPECT_EQ(v.GetAttrPoint("at"), TPoint<int>(5, 6));
    v.SetAttrFromText("note", "ignored");  // untyped: nothing changes
    EXPECT_EQ(v.GetAttrStr("note"), "plain");

    // A clone shares the entries and starts with empty caches.
    v.index = 3;
    v.name = "big";
    v.clickRect = TRect<int>(1, 2, 3, 4);
    v.imagesRect = TRect<int>(-5, -6, 7, 8);
    v.mapPlace = true;
    // Gives the original a disabled uid, so that the clone's empty list below proves the list
    // isn't carried over.
    v.disabledImages.Insert("gone", 0);
    const auto clone = v.Clone();
    EXPECT_EQ(clone->attributes.GetRawPointer(), v.attributes.GetRawPointer());
    EXPECT_EQ(clone->images.GetRawPointer(), v.images.GetRawPointer());
    EXPECT_EQ(clone->resValues.GetRawPointer(), v.resValues.GetRawPointer());
    EXPECT_EQ(clone->effects.GetRawPointer(), v.effects.GetRawPointer());
    EXPECT_EQ(clone->tiles.GetRawPointer(), v.tiles.GetRawPointer());
    EXPECT_EQ(clone->index, 3);
    EXPECT_EQ(clone->name, "big");
    EXPECT_EQ(clone->clickRect, TRect<int>(1, 2, 3, 4));
    EXPECT_EQ(clone->imagesRect, TRect<int>(-5, -6, 7, 8));
    EXPECT_TRUE(clone->mapPlace);
    EXPECT_EQ(clone->disabledImages.size(), 0u);
    // The shared entry still says 'Hut'; 'Big hut' lives only in the original's string cache. In
    // the same way the gold of 9 is gone and reads 0 again.
    EXPECT_EQ(clone->GetAttrStr("label"), "Hut");
    EXPECT_EQ(clone->GetAttrInt("gold"), 0);
    clone->SetAttrInt("hp", 1);
    // Setting a value on the clone writes to the clone's own cache, so sharing the attribute
    // entries doesn't leak it back to the original.
    EXPECT_EQ(v.GetAttrInt("hp"), 32);
}

// The call must end the process, so EXPECT_DEATH runs it in a child process and matches the
// message against its error output. The suite's DeathTest suffix makes GoogleTest run it ahead of
// the ordinary suites.
TEST(NVariantDeathTest, TextForAnUndeclaredAttributeEndsTheProgram)
{
    const auto item = ReadTemplate("<template><variant/></template>");
    EXPECT_DEATH(item->GetDefaultVariant()->SetAttrFromText("hp", "1"), "Wrong attribute");
}

// Checks two different orders, draw order for images found by name and uid order for clickable
// ones, and then the box around the images.
TEST(NVariant, ImagesByNameClickableImagesAndTheirBox)
{
    drawtest::FakeImageHost host;
    host.AddImage("IMAGE_A", 40, 20);
    SexyImage* strip = host.AddImage("IMAGE_STRIP", 64, 10);
    // Four columns make one frame 64 / 4 = 16 wide, which is the width the box uses.
    strip->SetColumns(4);
    const auto item = ReadTemplate(R"(
<template><variant><images>
  <i uid='a' name='part' image='IMAGE_A' layer='normal' z='2' clickable='1'/>
  <i uid='b' name='part' image='IMAGE_A' layer='bottom' z='9' pos='100;50'/>
  <i uid='c' name='part' image='IMAGE_STRIP' layer='normal' z='1' scale_x='0.5' clickable='1' pos='-30;0'/>
  <i uid='d' name='label'/>
  <i uid='e' name='lost' image='IMAGE_UNKNOWN'/>
</images></variant></template>)");
    NVariant& v = *item->GetDefaultVariant();
    AvArray<yasper::ptr<NImg>> parts;
    v.GetImagesByName("part", parts);
    // Fatal, because the elements are indexed next. The layer is compared before z: b comes first
    // on 'bottom' despite its z of 9, then c with z 1 and a with z 2, both on 'normal'.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->uid, "b");
    EXPECT_EQ(parts[1]->uid, "c");
    EXPECT_EQ(parts[2]->uid, "a");
    AvArray<yasper::ptr<NImg>> clickable;
    v.GetClickableImages(clickable);
    ASSERT_EQ(clickable.size(), 2u);
    // Not the draw order, which would put c (z 1) ahead of a (z 2).
    EXPECT_EQ(clickable[0]->uid, "a");
    EXPECT_EQ(clickable[1]->uid, "c");
    // a: 40 x 20 about (0, 0); b: 40 x 20 about (100, 50); c: 16 x 10 at half width, 8 x 10 about (-30, 0).
    EXPECT_EQ(v.imagesRect, TRect<int>(-34, -10, 154, 70));

    // A box always holds the origin.
    const auto far = ReadTemplate(
        "<template><variant><images><i uid='1' image='IMAGE_A' pos='100;100'/></images></variant></template>");
    // The image itself covers 80 to 120 by 90 to 110; stretching the box to the origin gives 120
    // by 110.
    EXPECT_EQ(far->GetDefaultVariant()->imagesRect, TRect<int>(0, 0, 120, 110));

    // Positions at the ends of the range: the box is held to the int range instead of wrapping.
    const struct {
        // The position attribute as XML text, pasted into the image element below.
        const char* image;
        // In the first case the right edge would pass INT_MAX by 20 and stops there. In the second
        // the box runs from INT_MIN to the origin, a size of 2147483648 that doesn't fit an int,
        // so width and height are held to INT_MAX.
        TRect<int> box;
    } ends[] = {
        {"pos='2147483647;0'", TRect<int>(0, -10, INT_MAX, 20)},
        {"pos='-2147483648;-2147483648'", TRect<int>(INT_MIN, INT_MIN, INT_MAX, INT_MAX)},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.image);
        const std::string xml = std::string("<template><variant><images><i uid='1' image='IMAGE_A' ") + end.image +
                                "/></images></variant></template>";
        const auto edge = ReadTemplate(xml.c_str());
        EXPECT_EQ(edge->GetDefaultVariant()->imagesRect, end.box);
    }
}

// With no variant 0, getters that rely on the default variant must return empty values instead of
// dereferencing an invalid pointer. The capture is set up before the template is read, so it
// covers the reading and every getter call.
TEST(ItemTemplate, WithoutVariantZeroTheGettersAnswerEmptyAndLogOnce)
{
    enginetest::LogCapture log;
    const auto item =
        ReadTemplate("<template name='raptor'><variant index='1' name='adult'><attributes><a hp='5'/></attributes>"
                     "<res_values><r name='price' gold='1'/></res_values></variant></template>");
    EXPECT_FALSE(item->GetDefaultVariant().IsValid());
    EXPECT_EQ(item->GetAttrStr("hp"), "");
    EXPECT_EQ(item->GetAttrInt("hp"), 0);
    EXPECT_FALSE(item->GetAttrBool("hp"));
    EXPECT_EQ(item->GetAttrCell("hp").col, 0);
    AvArray<yasper::ptr<NImg>> images;
    item->GetImagesByName("body", images);
    EXPECT_TRUE(images.empty());
    EXPECT_FALSE(item->GetRes("price").IsValid());
    // A lookup by variant name doesn't go through the default variant, so it still works.
    EXPECT_EQ(item->GetVariantAttrStr("adult", "hp"), "5");
    const std::string text = log.text();
    const std::string line = "ItemTemplate: template 'raptor' has no variant 0";
    // Fatal, because the next check searches from one past the first match. With no match, npos +
    // 1 wraps to 0 and that check would pass for the wrong reason.
    ASSERT_NE(text.find(line), std::string::npos);
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
}

// Saves a template whose variant 0 has entries in several caches and checks that the loaded copy
// has the same contents and the same sharing between its two indexes.
TEST(ItemTemplate, SavedBodyRoundTripsWithSharedVariants)
{
    yasper::ptr<ItemTemplate> mill = ReadTemplate(kMill);
    const auto zero = mill->GetDefaultVariant();
    // These calls matter for their side effect: each leaves an entry in the cache of its type, so
    // the save has something to write there. The label isn't a boolean, cell or point, but its
    // fallback value is cached all the same.
    zero->GetAttrInt("hp");
    zero->SetAttrInt("gold", 4);
    zero->GetAttrBool("label");
    zero->GetAttrCell("label");
    zero->GetAttrPoint("label");
    zero->SetAttrFromText("label", "Old mill");
    const auto bytes = worldtest::SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &mill); });
    yasper::ptr<ItemTemplate> read;
    worldtest::LoadGame(bytes, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &read); });

    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(read->name, "mill");
    EXPECT_EQ(read->type, "building");
    EXPECT_EQ(read->subtype, "production");
    EXPECT_EQ(read->variantsCount, 3);
    ASSERT_EQ(read->variantsByIndex.size(), 3u);
    EXPECT_EQ(read->variantsByName.size(), 3u);
    const auto readZero = read->GetDefaultVariant();
    // Both indexes must lead to one object after loading; two equal copies would drift apart at
    // the first change.
    EXPECT_EQ(read->GetVariantByName("level_1").GetRawPointer(), readZero.GetRawPointer());
    EXPECT_EQ(readZero->GetAttrInt("hp"), 100);
    EXPECT_EQ(readZero->GetAttrInt("gold"), 4);
    // The attribute's own text is 'Mill', so this value can only come from the saved string cache.
    EXPECT_EQ(readZero->GetAttrStr("label"), "Old mill");
    EXPECT_EQ(readZero->rectCache.size(), 1u);  // click_rect
    EXPECT_EQ(readZero->cellCache.size(), 1u);
    EXPECT_EQ(readZero->pointCache.size(), 1u);
    EXPECT_EQ(readZero->boolCache.size(), 1u);
    EXPECT_EQ(Keys(*readZero->images), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(readZero->GetRes("price")->GetValue("gold"), 10);
    EXPECT_EQ(readZero->effects->size(), 2u);
    EXPECT_EQ(*readZero->tiles, *zero->tiles);
    const auto readOne = read->GetVariantByName("level_2");
    EXPECT_EQ(readOne->disabledImages.size(), 2u);
    EXPECT_EQ(readOne->disabledEffects.size(), 1u);
    EXPECT_EQ(readOne->index, 1);
    EXPECT_EQ(readOne->imagesRect, mill->GetVariantByName("level_2")->imagesRect);
}

// Saves, loads and saves again, expecting identical bytes. This also catches state that the field
// checks of the test above don't look at, provided the loaded objects are first brought back to
// the state that was saved.
TEST(NVariant, ReadVariantsSaveAgainToTheSameBytes)
{
    // Variant 0 fills every cache; level_2 keeps most of them empty and a clone shares its footprint;
    // level_3 is saved without a footprint.
    yasper::ptr<ItemTemplate> mill = ReadTemplate(kMill);
    const auto zero = mill->GetDefaultVariant();
    zero->SetAttrInt("gold", 4);
    zero->GetAttrBool("label");
    zero->GetAttrCell("label");
    zero->GetAttrPoint("label");
    zero->SetAttrFromText("label", "Old mill");
    const yasper::ptr<NVariant> clone = mill->GetVariantByName("level_2")->Clone();
    mill->GetVariantByName("level_3")->tiles = yasper::ptr<ItemTiles>();
    // Puts the template and the separate variant into one container, so a footprint held by both
    // can be restored as one object. Loading below has to read the two in the same order.
    const auto write = [&](yasper::ptr<ItemTemplate>& item, yasper::ptr<NVariant>& variant) {
        return worldtest::SaveGame([&](SerializeContainer& main) {
            SerializeSharedPtr(&main, &item);
            SerializeSharedPtr(&main, &variant);
        });
    };
    // A copy of the pointer, since the lambda takes a non-const reference and clone is const.
    yasper::ptr<NVariant> savedClone = clone;
    const auto bytes = write(mill, savedClone);

    yasper::ptr<ItemTemplate> read;
    yasper::ptr<NVariant> readClone;
    worldtest::LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &read);
        SerializeSharedPtr(&main, &readClone);
    });
    ASSERT_TRUE(read.IsValid());
    ASSERT_TRUE(readClone.IsValid());
    const auto readTwo = read->GetVariantByName("level_2");
    // Pointer equality shows that the footprint is still shared between the clone and level_2, not
    // duplicated by the save.
    EXPECT_EQ(readClone->tiles.GetRawPointer(), readTwo->tiles.GetRawPointer());
    EXPECT_EQ(*readTwo->tiles, *mill->GetVariantByName("level_2")->tiles);
    // A record without a footprint gives an empty one, as a blank variant has.
    const auto readThree = read->GetVariantByName("level_3");
    ASSERT_TRUE(readThree->tiles.IsValid());
    EXPECT_EQ(*readThree->tiles, ItemTiles());
    // The empty caches read back take entries again.
    readTwo->SetAttrInt("speed", 9);
    EXPECT_EQ(readTwo->GetAttrInt("speed"), 9);
    readTwo->SetAttrInt("speed", 3);
    // Takes the entry out so that the integer cache is as empty as at the first save; leaving it
    // in would change the bytes.
    readTwo->intCache.Remove("speed");

    // Saved again, with level_3's footprint dropped as before, the bytes are the same.
    readThree->tiles = yasper::ptr<ItemTiles>();
    EXPECT_EQ(write(read, readClone), bytes);
}
