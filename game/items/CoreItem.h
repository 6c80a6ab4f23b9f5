#pragma once
// A map item built from a template: the common part of buildings, units and other items. This holds what
// the map reads of an item: its footprint, a few variant attributes, and the access and fog rules that
// the territory floods and the fog circles call.
//
// Until the item templates join, the current variant is represented by its name, footprint and the
// typed attribute values the map reads ("fog_r", "fog_cell", "action_r", "action_cell", "need_water",
// "is_removable", "is_indians", "is_deactivated"); a missing attribute reads as 0, false or (0, 0).

#include "core/AvHashDict.h"
#include "core/NCell.h"
#include "game/items/BaseElement.h"
#include "game/items/ItemTiles.h"

namespace Sexy {

class CoreItem : public BaseElement {
public:
    CoreItem() = default;

    AvString GetTypeName() const override { return "core_item"; }

    // A single-cell item (no footprint codes) asks its map's cell; other items their own flags; any fog
    // flag denies access.
    bool HasAccess() override;
    bool HasGeneralAccess() override;
    // A change starts the signal "got_access" or "no_access" (time 1) once the script has had
    // "on_create", unless the item takes no messages or is a tree or geyser.
    void SetAccessible(bool value) override;
    void SetGeneralAccessible(bool value) override;

    // Fog rules over the cells the item covers (its own cell without a footprint); a cell is fogged at
    // 200 and above. UpdateFogState answers whether the item is not wholly in fog.
    bool UpdateFogState();
    void UpdateRevealed();

    void Serialize(SerializeContainer* container) override;

    // The current variant as the map reads it.
    const ItemTiles& GetTiles() const;
    int32_t GetVariantInt(const std::string& key) const;
    bool GetVariantBool(const std::string& key) const;
    NCell GetVariantCell(const std::string& key) const;

    AvString variantName;
    yasper::ptr<ItemTiles> tiles;
    AvHashDict<std::string, int32_t> variantInts;
    AvHashDict<std::string, bool> variantBools;
    AvHashDict<std::string, NCell> variantCells;

private:
    void StartAccessSignal(bool value);
    // Counts the examined cells that are fogged.
    void CountFogged(int32_t* examined, int32_t* fogged) const;
};

}  // namespace Sexy
