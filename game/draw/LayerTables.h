#pragma once
// The process-wide tables of the layered drawer: the fourteen drawing layers by name, the member names
// that are never shaded, and the name hashes the drawer compares members with. They are filled once, by
// whichever thread asks first (std::call_once), so no start-up order matters; the game's initialisation
// hook fills them before any template is read.

#include "core/AvHashDict.h"
#include "core/AvString.h"

#include <cstdint>
#include <string>

namespace Sexy {

enum enLayer : int32_t {
    kLayerEarth = 0,
    kLayerRoad = 1,
    kLayerUnderBottom = 2,
    kLayerBottom = 3,
    kLayerFogOfWar = 4,
    kLayerBottomOver = 5,
    kLayerNormal = 6,
    kLayerNormalOver = 7,
    kLayerEffects = 8,
    kLayerOverimages = 9,
    kLayerFlying = 10,
    kLayerItemsUi = 11,
    kLayerOverEffects = 12,
    kLayerTips = 13,
    kLayerCount = 14,
    kLayerUnknown = -1,
};

// Fills the layer table and the unshaded set; later calls do nothing.
void InitLayerTables();

// Layer name -> number, the fourteen names.
const AvHashDict<std::string, enLayer>& GetLayerTable();
// The layer of a name; -1 for a name that is not in the table.
int32_t LayerFromName(const std::string& name);
// True when the member name's SuperFastHash is in the unshaded set ("shadow", "button", "zone", ...).
bool IsUnshadedNameHash(uint32_t nameHash);

// SuperFastHash of a text (its bytes, no terminator).
uint32_t NameHash(const std::string& name);

namespace GameKeys {

// The member names the layered drawer and its members treat specially, hashed once on first use.
struct ItemDrawingKeys {
    const uint32_t arrow = NameHash("arrow"), bonus = NameHash("bonus");
    const AvString clickOnly{"click_only"};
    const uint32_t clickOnlyHash = NameHash(clickOnly);
    const uint32_t holo = NameHash("holo"), arrowTut = NameHash("arrow_tut"), select = NameHash("select");
};
const ItemDrawingKeys& ItemDrawing();

// XML attribute names of an image entry of a template variant.
struct ImageEntryKeys {
    const std::string uid{"uid"}, name{"name"}, subtype{"subtype"}, image{"image"}, frame{"frame"},
        sequence{"sequence"}, animated{"animated"}, layer{"layer"}, z{"z"}, pos{"pos"}, disabled{"disabled"},
        visible{"visible"}, clickable{"clickable"}, scaleX{"scale_x"}, scaleY{"scale_y"}, isRandom{"is_random"},
        isRndFirst{"is_rnd_first"}, minTime{"min_time"}, maxTime{"max_time"};
};
const ImageEntryKeys& ImageEntry();

// XML attribute names of an effect entry, and the one "category" value the reader recognises.
struct EffectEntryKeys {
    const std::string uid{"uid"}, name{"name"}, effName{"eff_name"}, category{"category"}, layer{"layer"}, z{"z"},
        pos{"pos"}, disabled{"disabled"}, visible{"visible"}, isRandom{"is_random"}, isPerpetual{"is_perpetual"},
        minTime{"min_time"}, maxTime{"max_time"};
    const AvString pyro{"pyro"};
};
const EffectEntryKeys& EffectEntry();

}  // namespace GameKeys

}  // namespace Sexy
