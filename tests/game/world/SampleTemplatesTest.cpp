// The sample game's templates file, read once through the templates reader with the sample's pictures:
// it loads without a log error and holds what the sample's items and screens rely on; the level reader
// tells the kind of an item element by its template.

#include "game/items/TemplatesReader.h"

#include "game/items/BaseElement.h"

#include "../draw/DrawTestSupport.h"
#include "SampleImages.h"
#include "engine/TestFiles.h"
#include "game/draw/LayerTables.h"
#include "game/draw/LayeredDrawer.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

using namespace Sexy;
using worldtest::AddSampleImages;

namespace {

const std::string kData = std::string(HARROWIND_SOURCE_DIR) + "/data/";

// The sample's templates in a scratch folder, with the sample's pictures known: Load reads them.
struct SampleTemplateFiles {
    SampleTemplateFiles() : folder("res/xml/campaign")
    {
        AddSampleImages(host);
        folder.write("templates.xml", enginetest::readText(kData + "res/xml/campaign/templates.xml"));
    }
    bool Load(TemplatesReader& reader) { return reader.LoadFolder(folder.path().substr(8)); }

    drawtest::FakeImageHost host;
    enginetest::ScratchFolder folder;
};

}  // namespace

TEST(SampleTemplates, LoadWithoutLogErrorsAndHoldWhatTheSampleNeeds)
{
    SampleTemplateFiles files;
    enginetest::LogCapture log;
    TemplatesReader reader;
    ASSERT_TRUE(files.Load(reader));
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();

    const struct {
        const char* name;
        const char* type;
        const char* subtype;
        const char* variants;
    } templates[] = {
        {"hq1", "building", "hq", "level_1"},
        {"main_no_fog", "different", "no_fog", "level_1"},
        {"fog_stone", "different", "no_fog", "level_1"},
        {"cave_light", "different", "no_fog", "level_1"},
        {"farm1", "building", "farm", "level_1 level_2"},
        {"farm_field1", "different", "field", "level_1"},
        {"forester_field1", "different", "field", "level_1"},
        {"forester1", "building", "forester", "level_1"},
        {"sawmill1", "building", "woodcutter", "level_1"},
        {"quarry1", "building", "quarry", "level_1"},
        {"well", "building", "well", "level_1"},
        {"bridge1", "building", "bridge", "map_place level_1"},
        {"house1", "building", "house", "map_place level_1"},
        {"general1", "unit", "general", "level_1"},
        {"worker1", "unit", "worker", "level_1"},
        {"raider1", "unit", "barb", "level_1"},
        {"tree", "tree", "tree", "level_1 cut"},
        {"granite", "different", "granite", "level_1"},
        {"bush1", "different", "grass", "level_1"},
        {"bush2", "different", "bush", "level_1"},
        {"waves1", "different", "waves", "level_1"},
        {"chest1", "different", "inventory", "level_1 open emptied"},
        {"cave_door1", "different", "door", "level_1"},
        {"lantern_post1", "different", "lantern", "dark lit"},
    };
    EXPECT_EQ(reader.GetTemplateCount(), sizeof(templates) / sizeof(templates[0]));

    std::set<int32_t> layers;
    bool animated = false;
    bool random = false;
    for (const auto& t : templates) {
        const auto item = reader.GetTemplate(t.name);
        ASSERT_TRUE(item.IsValid()) << t.name;
        EXPECT_EQ(item->type, t.type) << t.name;
        EXPECT_EQ(item->subtype, t.subtype) << t.name;
        std::string names;
        for (const auto& entry : item->variantsByIndex) names += (names.empty() ? "" : " ") + entry.second->name;
        EXPECT_EQ(names, t.variants) << t.name;
        ASSERT_TRUE(item->GetDefaultVariant().IsValid()) << t.name;

        for (const auto& entry : item->variantsByIndex) {
            const NVariant& variant = *entry.second;
            EXPECT_TRUE(variant.attributes->find("pass_map") != variant.attributes->end()) << t.name;
            for (const auto& image : *variant.images) {
                EXPECT_NE(image.second->layer, -1) << t.name << " image " << image.first;
                layers.insert(image.second->layer);
                animated = animated || image.second->animated;
                random = random || (image.second->is_random && image.second->max_time > image.second->min_time);
            }
            for (const auto& effect : *variant.effects) {
                EXPECT_NE(effect.second->layer, -1) << t.name << " effect " << effect.first;
                struct stat info;
                EXPECT_EQ(stat((kData + "res/fx/" + effect.second->eff_name + ".pyro").c_str(), &info), 0)
                    << effect.second->eff_name;
            }
            // Every variant's entries build into a drawer with none dropped.
            LayeredDrawer drawer;
            drawer.Build(variant.images.GetRawPointer(), nullptr);
            int32_t pictured = 0;
            for (const auto& image : *variant.images) pictured += image.second->image.empty() ? 0 : 1;
            EXPECT_EQ(drawer.GetMembers().Count(), pictured) << t.name;
        }

        if (std::string(t.type) == "building" && item->GetDefaultVariant()->GetAttrStr("status") == "ready") {
            EXPECT_TRUE(item->GetRes("normal_needs_1").IsValid()) << t.name;
            for (const char* image : {"shadow", "select_under", "floor", "default", "build_mode", "zone", "icon"}) {
                AvArray<yasper::ptr<NImg>> found;
                item->GetImagesByName(image, found);
                EXPECT_EQ(found.size(), 1u) << t.name << " " << image;
            }
            AvArray<yasper::ptr<NImg>> clickable;
            item->GetDefaultVariant()->GetClickableImages(clickable);
            ASSERT_EQ(clickable.size(), 1u) << t.name;
            EXPECT_EQ(clickable[0]->name, "default") << t.name;
        }
    }
    for (const char* layer : {"bottom", "normal", "effects", "flying", "items_ui", "tips"})
        EXPECT_EQ(layers.count(LayerFromName(layer)), 1u) << layer;
    EXPECT_TRUE(animated);
    EXPECT_TRUE(random);

    // Effects: a perpetual smoke on the headquarters; on the farm a random one, its chimney and the dust its
    // work raises, of which the farm's second level disables the chimney while it keeps the other two.
    const auto hq = reader.GetTemplate("hq1")->GetDefaultVariant();
    ASSERT_EQ(hq->effects->size(), 1u);
    EXPECT_EQ(hq->effects->begin()->second->eff_name, "smoke");
    EXPECT_TRUE(hq->effects->begin()->second->is_perpetual);
    const auto farm = reader.GetTemplate("farm1");
    EXPECT_EQ(farm->GetDefaultVariant()->effects->size(), 3u);
    const auto farm2 = farm->GetVariantByName("level_2");
    ASSERT_EQ(farm2->effects->size(), 2u);
    EXPECT_TRUE(farm2->effects->begin()->second->is_random);
    EXPECT_EQ(farm2->disabledEffects.size(), 1u);
    EXPECT_EQ(farm2->GetAttrInt("contains_percent"), 80);
    EXPECT_TRUE(farm2->GetAttrBool("need_water"));
    EXPECT_EQ(farm2->GetAttrStr("depends_from"), "well");
    EXPECT_EQ(farm2->GetRes("upgrade_needs")->GetValue("boards"), 60);
    EXPECT_TRUE(reader.GetTemplate("bridge1")->GetDefaultVariant()->mapPlace);
    EXPECT_TRUE(reader.GetTemplate("bridge1")->GetAttrBool("fixed_place"));
    EXPECT_EQ(reader.GetTemplate("hq1")->GetAttrCell("start_cell").col, 1);
}

TEST(SampleTemplates, TheKindOfALevelItemElementComesFromItsTemplateType)
{
    SampleTemplateFiles files;
    ASSERT_TRUE(files.Load(*TemplatesReader::CreateInstance()));
    pugi::xml_document level;
    ASSERT_TRUE(level.load_string("<items><i name='hq1'/><i name='worker1'/><i name='tree'/>"
                                  "<i name='granite'/><i/><i name='no_such_template'/>"
                                  "<i name=' hq1 '/><i name='\tworker1'/><i name='tree  '/></items>"));
    std::vector<int> kinds;
    for (const pugi::xml_node& item : level.first_child().children())
        kinds.push_back(BaseElement::GetItemKindOfNode(item));
    EXPECT_EQ(kinds, (std::vector<int>{1, 0, 2, 2, -1, -1, 1, 0, 2}))
        << "names are trimmed as the templates' lookup trims them";
    TemplatesReader::ReleaseInstance();
    EXPECT_EQ(BaseElement::GetItemKindOfNode(level.first_child().first_child()), -1);  // no reader
}

namespace {

// A picture of the asset list: its cel's size and, for a building's picture, the side of its base diamond in
// cells (0 for others).
struct AssetPicture {
    int32_t celWidth = 0;
    int32_t celHeight = 0;
    float baseCells = 0.0f;
};

std::map<std::string, AssetPicture> ReadAssetPictures()
{
    std::map<std::string, AssetPicture> pictures;
    pugi::xml_document assets;
    EXPECT_TRUE(assets.load_file((kData + "assets.xml").c_str()));
    for (const pugi::xml_node& image : assets.first_child().children("image")) {
        int width = 0;
        int height = 0;
        if (std::sscanf(image.attribute("size").value(), "%dx%d", &width, &height) != 2) continue;
        AssetPicture& picture = pictures[image.attribute("id").value()];
        picture.celWidth = width / image.attribute("cols").as_int(1);
        picture.celHeight = height / image.attribute("rows").as_int(1);
        if (std::string(image.attribute("recipe").value()) == "iso_building")
            picture.baseCells = image.attribute("cells").as_float(3.0f);
    }
    return pictures;
}

// The cells a footprint holds with its anchor on a row of the given parity, as pixel offsets of their centres
// from the anchor's centre, walked as the map lays it.
std::set<std::pair<int32_t, int32_t>> FootprintOffsets(const ItemTiles& tiles, int32_t row)
{
    std::set<std::pair<int32_t, int32_t>> cells;
    for (int32_t i = 0; i < tiles.rect.height; ++i) {
        for (int32_t j = 0; j < tiles.rect.width; ++j) {
            if (tiles.codes[size_t(i * tiles.rect.width + j)] == 0) continue;
            const int32_t r = row + tiles.rect.y + i;
            const int32_t c = tiles.rect.x + j + ((tiles.rect.y + i) & row & 1);
            cells.insert({11 * (2 * c + (r & 1) - (row & 1)), 7 * (r - row)});
        }
    }
    return cells;
}

// The cells whose centres lie inside a diamond picture drawn at `pos`, as pixel offsets from the anchor.
std::set<std::pair<int32_t, int32_t>> DiamondOffsets(const TPoint<int>& pos, const AssetPicture& picture, int32_t row)
{
    std::set<std::pair<int32_t, int32_t>> cells;
    const float halfWidth = picture.celWidth / 2.0f;
    const float halfHeight = picture.celHeight / 2.0f;
    for (int32_t dr = -12; dr <= 12; ++dr) {
        for (int32_t dc = -6; dc <= 6; ++dc) {
            const int32_t x = 11 * (2 * dc + ((row + dr) & 1) - (row & 1));
            const int32_t y = 7 * dr;
            if (std::abs(x - pos.x) / halfWidth + std::abs(y - pos.y) / halfHeight < 1.0f) cells.insert({x, y});
        }
    }
    return cells;
}

}  // namespace

// What a building the player places holds on the map is the ground build mode shows under it (its floor
// diamond), and its picture stands on that ground, centred on its cell; a field holds the ground its picture
// covers. A footprint smaller than the picture let a well be built into a tree and a quarry onto a field.
TEST(SampleTemplates, PlacedBuildingsAndFieldsHoldTheGroundTheirPicturesCover)
{
    SampleTemplateFiles files;
    TemplatesReader reader;
    ASSERT_TRUE(files.Load(reader));
    const std::map<std::string, AssetPicture> pictures = ReadAssetPictures();

    const struct {
        const char* name;
        const char* ground;  // the picture that shows the ground it holds
    } placed[] = {{"farm1", "floor"}, {"forester1", "floor"},     {"sawmill1", "floor"},         {"quarry1", "floor"},
                  {"well", "floor"},  {"farm_field1", "default"}, {"forester_field1", "default"}};
    for (const auto& p : placed) {
        const auto item = reader.GetTemplate(p.name);
        ASSERT_TRUE(item.IsValid()) << p.name;
        for (const auto& entry : item->variantsByIndex) {
            const NVariant& variant = *entry.second;
            ASSERT_TRUE(variant.tiles.IsValid()) << p.name;
            AvArray<yasper::ptr<NImg>> ground;
            variant.GetImagesByName(p.ground, ground);
            ASSERT_EQ(ground.size(), 1u) << p.name;
            ASSERT_EQ(pictures.count(ground[0]->image), 1u) << ground[0]->image;
            for (int32_t row : {10, 11}) {
                EXPECT_EQ(FootprintOffsets(*variant.tiles, row),
                          DiamondOffsets(ground[0]->pos, pictures.at(ground[0]->image), row))
                    << p.name << " " << variant.name << " anchored on row " << row;
            }
            AvArray<yasper::ptr<NImg>> shown;
            variant.GetImagesByName("default", shown);
            ASSERT_EQ(shown.size(), 1u) << p.name;
            const AssetPicture& picture = pictures.at(shown[0]->image);
            if (picture.baseCells == 0.0f) continue;
            // The building's base diamond (its bottom corner 4 pixels above the cel's foot) centred on its cell.
            const float baseCentre = shown[0]->pos.y + picture.celHeight / 2.0f - 4.0f - picture.baseCells * 7.0f;
            EXPECT_EQ(shown[0]->pos.x, 0) << p.name;
            EXPECT_LE(std::abs(baseCentre), 1.0f) << p.name << " " << variant.name << ": its base stands " << baseCentre
                                                  << " pixels below its cell's centre";
        }
    }
}
