#pragma once
// The fixed texts the game compares: XML attribute names, item names and subtypes, condition
// identifiers, event names and script parameter names, each kept once. Where a text is compared very
// often its SuperFastHash is kept instead, and the text in hand is hashed with the same function.
//
// Each group is one constant object made on its first use (a function-local static), so the groups are
// complete before any thread reads them and no start-up order between files matters. Equal texts in
// different groups are separate constants. Within each group the hash keys are distinct and none is 0;
// the empty text hashes to 0 and so matches no key.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "game/draw/LayerTables.h"

#include <cstdint>
#include <string>

namespace Sexy {
namespace GameKeys {

// SuperFastHash of the text's bytes, without a terminator.
uint32_t HashOfText(const std::string& text);

// The image and effect entry groups (ImageEntry, EffectEntry) are declared with the drawer's tables,
// game/draw/LayerTables.h, whose readers use them.

// Variant attributes with a meaning to the variant itself.
struct VariantKeys {
    const AvString passMap{"pass_map"}, clickRect{"click_rect"}, status{"status"}, mapPlace{"map_place"};
    const AvString noFootprint{"0;0;0;0"};  // the footprint of a variant without "pass_map"
};
const VariantKeys& Variant();

// XML attribute names of a template element.
struct TemplateKeys {
    const std::string type{"type"}, subtype{"subtype"}, name{"name"}, variantsCount{"variants_count"};
};
const TemplateKeys& Template();

// The level map reader's order of making items: items of these names first, then subtype "bridge", then
// the items of neither subtype, and subtype "no_fog" last.
struct LevelMapItemKeys {
    const std::string hq1{"hq1"}, hqSmall1{"hq_small1"}, mainNoFog{"main_no_fog"};
    const std::string bridge{"bridge"}, noFog{"no_fog"};
};
const LevelMapItemKeys& LevelMapItems();

// Unit subtypes sent to the nearest free cell when a placed footprint covers their cell.
struct MovedOffFootprintKeys {
    MovedOffFootprintKeys();
    bool Contains(const std::string& subtype) const;
    AvArray<std::string> subtypes;
};
const MovedOffFootprintKeys& MovedOffFootprint();

// Identifiers of the condition tests of game actions.
struct ConditionKeys {
    const AvString resourceCount{"resource_count"}, effectivenessValue{"effectiveness_value"},
        questStarted{"quest_started"}, questCompleted{"quest_completed"}, onscreen{"onscreen"}, activated{"activated"},
        active{"active"}, hasAccess{"has_access"}, isGlobalVariable{"is_global_variable"}, isSublevel{"is_sublevel"},
        hasInventory{"has_inventory"}, wasInVariant{"was_in_variant"}, inVariant{"in_variant"}, hasItem{"has_item"},
        noItemOrActionComplete{"no_item_or_action_complete"}, buildingHasWorkers{"building_has_workers"},
        hasStartedQuests{"has_started_quests"}, unitsCount{"units_count"};
};
const ConditionKeys& Conditions();

// Hashes of the parameter names of the base elements' script method "get".
struct GetParameterKeys {
    const uint32_t locind = HashOfText("locind"), stype = HashOfText("stype"), subtype = HashOfText("subtype"),
                   uid = HashOfText("uid"), type = HashOfText("type"), isLocActive = HashOfText("is_loc_active"),
                   name = HashOfText("name"), templateName = HashOfText("template_name"), cell = HashOfText("cell"),
                   pos = HashOfText("pos"), position = HashOfText("position"), accessible = HashOfText("accessible"),
                   isAccessible = HashOfText("is_accessible"), isDead = HashOfText("is_dead");
};
const GetParameterKeys& GetParameters();

// Hashes of the item subtypes that an item's initialisation tests, and the texts it compares with.
struct SubtypeKeys {
    const uint32_t noFog = HashOfText("no_fog"), tree = HashOfText("tree"), granite = HashOfText("granite"),
                   general = HashOfText("general"), unitDoctor = HashOfText("unit_doctor"), boat = HashOfText("boat"),
                   bridge = HashOfText("bridge"), barb = HashOfText("barb"), soldier = HashOfText("soldier"),
                   woodcutter = HashOfText("woodcutter"), worker = HashOfText("worker"), geyser = HashOfText("geyser"),
                   grass = HashOfText("grass"), waves = HashOfText("waves"), waterFlare = HashOfText("water_flare"),
                   cover = HashOfText("cover"), bonfire = HashOfText("bonfire"), cage = HashOfText("cage"),
                   inventory = HashOfText("inventory"), waterfall = HashOfText("waterfall"), lava = HashOfText("lava");
    const AvString raptor1{"raptor1"}, unit{"unit"}, isRoadThrough{"is_road_through"}, isInvisible{"is_invisible"};
};
const SubtypeKeys& Subtypes();

// Attributes of an item element in the level map file.
struct MapItemKeys {
    const std::string name{"name"}, pos{"pos"}, uid{"uid"}, variant{"variant"}, variantName{"variant_name"};
};
const MapItemKeys& MapItem();

// The drawer member kind that click tests look at, and the item's timed on/off-screen and access signals.
struct ItemEventKeys {
    const AvString button{"button"};
    const uint32_t offscreenHash = HashOfText("offscreen");
    const AvString offscreen{"offscreen"}, onscreen{"onscreen"}, gotAccess{"got_access"}, noAccess{"no_access"};
};
const ItemEventKeys& ItemEvents();

// Variant attributes and resource names of the buildings' needed resources.
struct BuildingKeys {
    const AvString needResName{"need_res_name"}, extinguishResname{"extinguish_resname"},
        normalNeeds1{"normal_needs_1"}, extinguishRes{"extinguish_res"};
};
const BuildingKeys& Building();

// The item-drawing group (ItemDrawing) is declared with the drawer's tables, game/draw/LayerTables.h.
}  // namespace GameKeys
}  // namespace Sexy
