/*
 * Holds the name tables of the drawer and answers lookups in them. The lookups go through
 * GetTables, which runs the one-time fill before handing the tables out, so callers need no set-up
 * call. RawTables gives the same object without that guarantee and serves the fill itself. The key
 * structs are separate function statics, built on their first use.
 */
#include "game/draw/LayerTables.h"

#include "core/SuperFastHash.h"

#include <mutex>

namespace Sexy {

namespace {

struct Tables {
    AvHashDict<std::string, enLayer> layers;
    AvHashDict<uint32_t, bool> unshaded;
};

std::once_flag gTablesOnce;

Tables& RawTables()
{
    // Never destroyed: items drawn during shutdown may still look names up.
    static Tables* tables = new Tables();
    return *tables;
}

void FillTables()
{
    // Has to be RawTables: GetTables would enter call_once again on the flag that is still running
    // this function, which can deadlock.
    Tables& tables = RawTables();
    const struct {
        const char* name;
        enLayer layer;
    } layers[] = {{"normal", kLayerNormal},
                  {"bottom", kLayerBottom},
                  {"bottom_over", kLayerBottomOver},
                  {"normal_over", kLayerNormalOver},
                  {"effects", kLayerEffects},
                  {"items_ui", kLayerItemsUi},
                  {"earth", kLayerEarth},
                  {"road", kLayerRoad},
                  {"overimages", kLayerOverimages},
                  {"flying", kLayerFlying},
                  {"fog_of_war", kLayerFogOfWar},
                  {"over_effects", kLayerOverEffects},
                  {"tips", kLayerTips},
                  {"under_bottom", kLayerUnderBottom}};
    for (const auto& entry : layers) tables.layers.Insert(entry.name, entry.layer);

    // Stored as hashes because a member carries the hash of its name, so the test needs no text.
    const char* const unshaded[] = {"shadow",   "arrow",        "clock_wait", "button",    "icon",      "icons",
                                    "select",   "select_under", "task",       "arrow_tut", "check",     "sign_talk",
                                    "sign_red", "sign_e",       "zone",       "secret",    "click_only"};
    for (const char* name : unshaded) tables.unshaded.Insert(NameHash(name), true);
}

const Tables& GetTables()
{
    InitLayerTables();
    return RawTables();
}

}  // namespace

void InitLayerTables()
{
    std::call_once(gTablesOnce, FillTables);
}

const AvHashDict<std::string, enLayer>& GetLayerTable()
{
    return GetTables().layers;
}

int32_t LayerFromName(const std::string& name)
{
    enLayer layer = kLayerUnknown;
    // A name that is not listed gives -1, which the drawer rejects before using a layer as an
    // index.
    return GetTables().layers.TryGet(name, &layer) ? layer : kLayerUnknown;
}

bool IsUnshadedNameHash(uint32_t nameHash)
{
    bool found = false;
    // Presence in the table is the answer; the stored bool carries no meaning of its own.
    return GetTables().unshaded.TryGet(nameHash, &found);
}

uint32_t NameHash(const std::string& name)
{
    return SuperFastHash(name.data(), static_cast<int32_t>(name.size()));
}

namespace GameKeys {

const ItemDrawingKeys& ItemDrawing()
{
    static const ItemDrawingKeys keys;
    return keys;
}

const ImageEntryKeys& ImageEntry()
{
    static const ImageEntryKeys keys;
    return keys;
}

const EffectEntryKeys& EffectEntry()
{
    static const EffectEntryKeys keys;
    return keys;
}

}  // namespace GameKeys

}  // namespace Sexy
