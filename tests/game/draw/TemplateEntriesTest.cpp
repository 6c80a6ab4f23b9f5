// The drawing layers by name, and the image and effect entries of template variants: their XML
// readings, defaults, merging and saved bodies.

#include "game/draw/LayerTables.h"
#include "game/draw/NEff.h"
#include "game/draw/NImg.h"

#include "../world/WorldSaveSupport.h"
#include "core/AvDictionary.h"
#include "serialize/SerializeContainers.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <thread>

using namespace Sexy;

namespace {

// Parses the text and lets the record type read its first element on top of the given start
// record. The start is taken by value, so the caller's record stays as it was and can serve
// several reads. The checks are EXPECT and not ASSERT, because a fatal assertion returns without a
// value and cannot be used in a function that returns one.
template <class Record>
Record Read(const char* xml, Record start = Record())
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    EXPECT_TRUE(Record::ReadXml(doc.first_child(), start));
    return start;
}

}  // namespace

TEST(LayerTables, NamesNumbersAndUnshadedNames)
{
    // The first lookups race on two threads: both see the complete table.
    int32_t fromThreads[2] = {0, 0};
    // Each thread writes its own array element and both are joined before the results are read, so
    // the lookups are the only thing the threads share.
    std::thread first([&] { fromThreads[0] = LayerFromName("tips"); });
    std::thread second([&] { fromThreads[1] = LayerFromName("earth"); });
    first.join();
    second.join();
    EXPECT_EQ(fromThreads[0], 13);
    EXPECT_EQ(fromThreads[1], 0);

    const char* const names[] = {"earth",       "road",     "under_bottom", "bottom",  "fog_of_war",
                                 "bottom_over", "normal",   "normal_over",  "effects", "overimages",
                                 "flying",      "items_ui", "over_effects", "tips"};
    // A name's place in the list is its layer number, from 0 for "earth" to 13 for "tips", so
    // changing the order changes what the tests below expect.
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(LayerFromName(names[i]), i) << names[i];
    EXPECT_EQ(GetLayerTable().size(), 14u);
    // Names match exactly: another case, a trailing space or an empty name gives -1.
    for (const char* unknown : {"", "Normal", "normal ", "sky"}) EXPECT_EQ(LayerFromName(unknown), -1) << unknown;

    // The test for unshaded names takes the hash of a name, not its text, so each name goes
    // through NameHash first.
    for (const char* name : {"shadow", "button", "zone", "click_only", "sign_e", "select_under"})
        EXPECT_TRUE(IsUnshadedNameHash(NameHash(name))) << name;
    for (const char* name : {"body", "holo", "bonus", ""}) EXPECT_FALSE(IsUnshadedNameHash(NameHash(name))) << name;
}

TEST(NImg, ReadsKeysAndKeepsWhatTheElementLacks)
{
    const NImg defaults = Read<NImg>("<img/>");
    // Layer 6 is "normal" in the table of names.
    EXPECT_EQ(defaults.layer, 6);
    EXPECT_EQ(defaults.sequence, -1);
    EXPECT_TRUE(defaults.visible);
    EXPECT_FALSE(defaults.clickable);
    EXPECT_EQ(defaults.scale_x, 1.0f);

    // An unknown layer name overwrites the field with -1, while an empty one keeps 6. Whole
    // numbers take a prefix for their base, so '0x10' is 16 and '010' is octal 8, and they stop at
    // the first character that does not fit, so '12px' is 12. Decimals are stricter: '1,5' gives 0
    // and not 1.
    const struct {
        const char* xml;
        int32_t layer;
        int32_t frame;
        float scaleX;
    } cases[] = {
        {"<img layer='flying'/>", 10, 0, 1.0f},   {"<img layer='sky'/>", -1, 0, 1.0f},
        {"<img layer=''/>", 6, 0, 1.0f},          {"<img frame='0x10'/>", 6, 16, 1.0f},
        {"<img frame='010'/>", 6, 8, 1.0f},       {"<img frame='12px'/>", 6, 12, 1.0f},
        {"<img frame='px'/>", 6, 0, 1.0f},        {"<img scale_x='1.5'/>", 6, 0, 1.5f},
        {"<img scale_x='1,5'/>", 6, 0, 0.0f},     {"<img scale_x=''/>", 6, 0, 1.0f},
        {"<img scale_x='-0.25'/>", 6, 0, -0.25f},
    };
    for (const auto& c : cases) {
        const NImg img = Read<NImg>(c.xml);
        EXPECT_EQ(img.layer, c.layer) << c.xml;
        EXPECT_EQ(img.frame, c.frame) << c.xml;
        EXPECT_EQ(img.scale_x, c.scaleX) << c.xml;
    }

    // The flags are spelled in different ways on purpose: 'yes', 'True', '1' and 't' count as
    // true, '0' and 'False' as false.
    const NImg full =
        Read<NImg>("<img uid='2' name='body' subtype='wall' image='IMAGE_HUT' sequence='3' z='-4' pos='-10;25' "
                   "animated='yes' disabled='0' visible='False' clickable='True' is_random='1' is_rnd_first='t' "
                   "min_time='100' max_time='0x200' scale_y='2'/>");
    EXPECT_EQ(full.uid, "2");
    EXPECT_EQ(full.name, "body");
    EXPECT_EQ(full.subtype, "wall");
    EXPECT_EQ(full.image, "IMAGE_HUT");
    EXPECT_EQ(full.sequence, 3);
    EXPECT_EQ(full.z, -4);
    EXPECT_EQ(full.pos, TPoint<int>(-10, 25));
    EXPECT_TRUE(full.animated && full.clickable && full.is_random && full.is_rnd_first);
    EXPECT_FALSE(full.disabled || full.visible);
    EXPECT_EQ(full.min_time, 100);
    // The hexadecimal 0x200 is 512.
    EXPECT_EQ(full.max_time, 512);
    EXPECT_EQ(full.scale_y, 2.0f);

    // Reading into an existing record merges: empty texts and absent keys keep the old values.
    const NImg merged = Read<NImg>("<img uid='' image='IMAGE_HUT_2' visible='1'/>", full);
    EXPECT_EQ(merged.uid, "2");
    EXPECT_EQ(merged.name, "body");
    EXPECT_EQ(merged.image, "IMAGE_HUT_2");
    // The start record had visible false, so true here shows that a key which is present does
    // replace the old value.
    EXPECT_TRUE(merged.visible);
    EXPECT_EQ(merged.pos, TPoint<int>(-10, 25));
    EXPECT_EQ(merged.max_time, 512);
}

TEST(NEff, ReadsKeysAndCategory)
{
    NEff start;
    // The default category is 1, the same as 'pyro' gives. Starting from 7 tells a category that
    // was set from one that was left alone: 'Pyro' and 'smoke' are not recognised and keep the 7.
    start.category = 7;
    const struct {
        const char* xml;
        int32_t category;
        int32_t layer;
    } cases[] = {
        {"<eff category='pyro'/>", 1, 6},
        {"<eff category='Pyro'/>", 7, 6},
        {"<eff category='smoke' layer='over_effects'/>", 7, 12},
        {"<eff layer='clouds'/>", 7, -1},
    };
    for (const auto& c : cases) {
        const NEff eff = Read<NEff>(c.xml, start);
        EXPECT_EQ(eff.category, c.category) << c.xml;
        EXPECT_EQ(eff.layer, c.layer) << c.xml;
    }
    // From a fresh record the unrecognised name leaves the default of 1.
    EXPECT_EQ(Read<NEff>("<eff category='smoke'/>").category, 1);

    const NEff full =
        Read<NEff>("<eff uid='e1' name='smoke' eff_name='chimney_smoke' z='3' pos='4;-8' disabled='yes' visible='n' "
                   "is_random='1' is_perpetual='0' min_time='010' max_time='20'/>");
    EXPECT_EQ(full.uid, "e1");
    EXPECT_EQ(full.name, "smoke");
    EXPECT_EQ(full.eff_name, "chimney_smoke");
    EXPECT_EQ(full.z, 3);
    EXPECT_EQ(full.pos, TPoint<int>(4, -8));
    EXPECT_TRUE(full.disabled && full.is_random);
    EXPECT_FALSE(full.visible || full.is_perpetual);
    // The leading zero makes '010' octal, hence 8, while max_time='20' is plain decimal.
    EXPECT_EQ(full.min_time, 8);
    EXPECT_EQ(full.max_time, 20);
    // Perpetual is the default, so the false above really came from is_perpetual='0'.
    EXPECT_TRUE(Read<NEff>("<eff/>").is_perpetual);
}

TEST(TemplateEntries, SharedEntriesRoundTripOnce)
{
    using Images = AvDictionary<AvString, yasper::ptr<NImg>>;
    using Effects = AvDictionary<AvString, yasper::ptr<NEff>>;
    // This one record goes into two dictionaries below, to see whether saving keeps it shared.
    yasper::ptr<NImg> body(new NImg(
        Read<NImg>("<img uid='1' name='body' subtype='s' image='IMAGE_HUT' frame='2' sequence='1' layer='bottom' z='5' "
                   "pos='3;-4' animated='1' clickable='1' is_random='1' min_time='7' max_time='9' scale_x='0.5' "
                   "scale_y='1.25' visible='0'/>")));
    yasper::ptr<NEff> smoke(new NEff(
        Read<NEff>("<eff uid='2' name='smoke' eff_name='chimney' layer='effects' z='1' pos='1;2' is_random='1' "
                   "is_perpetual='0' min_time='3' max_time='4' disabled='1'/>")));
    Images images;
    Images moreImages;
    Effects effects;
    images.Insert("1", body);
    moreImages.Insert("1", body);
    effects.Insert("2", smoke);

    // The container has no names to look things up by here, so the load below passes its
    // dictionaries in the same order as this save: images, more images, effects.
    const auto bytes = worldtest::SaveGame([&](SerializeContainer& main) {
        SerializeOrderedDict(main, images);
        SerializeOrderedDict(main, moreImages);
        SerializeOrderedDict(main, effects);
    });
    Images readImages;
    Images readMore;
    Effects readEffects;
    worldtest::LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeOrderedDict(main, readImages);
        SerializeOrderedDict(main, readMore);
        SerializeOrderedDict(main, readEffects);
    });
    ASSERT_EQ(readImages.size(), 1u);
    const NImg& img = *readImages["1"];
    // Equal addresses show that both dictionaries got the same object back, not two copies with
    // equal contents.
    EXPECT_EQ(readImages["1"].GetRawPointer(), readMore["1"].GetRawPointer());
    EXPECT_EQ(img.uid, "1");
    EXPECT_EQ(img.name, "body");
    EXPECT_EQ(img.subtype, "s");
    EXPECT_EQ(img.image, "IMAGE_HUT");
    EXPECT_EQ(img.frame, 2);
    EXPECT_EQ(img.sequence, 1);
    // The name 'bottom' was turned into layer 3 when the XML was read, and the number survives the
    // round trip.
    EXPECT_EQ(img.layer, 3);
    EXPECT_EQ(img.z, 5);
    EXPECT_EQ(img.pos, TPoint<int>(3, -4));
    EXPECT_TRUE(img.animated && img.clickable && img.is_random);
    // Only visible was given as '0'; disabled and is_rnd_first were absent from the XML and come
    // back with their default of false.
    EXPECT_FALSE(img.visible || img.disabled || img.is_rnd_first);
    EXPECT_EQ(img.min_time, 7);
    EXPECT_EQ(img.max_time, 9);
    // 0.5 and 1.25 have exact binary forms, so plain equality is enough.
    EXPECT_EQ(img.scale_x, 0.5f);
    EXPECT_EQ(img.scale_y, 1.25f);

    const NEff& eff = *readEffects["2"];
    EXPECT_EQ(eff.uid, "2");
    EXPECT_EQ(eff.name, "smoke");
    EXPECT_EQ(eff.eff_name, "chimney");
    // The XML named no category, so this is the default of 1 carried through the save.
    EXPECT_EQ(eff.category, 1);
    EXPECT_EQ(eff.layer, 8);
    EXPECT_EQ(eff.z, 1);
    EXPECT_EQ(eff.pos, TPoint<int>(1, 2));
    // The element has no visible key, so true is the default, while disabled and is_random were
    // set by it.
    EXPECT_TRUE(eff.disabled && eff.visible && eff.is_random);
    EXPECT_FALSE(eff.is_perpetual);
    EXPECT_EQ(eff.min_time, 3);
    EXPECT_EQ(eff.max_time, 4);
}
