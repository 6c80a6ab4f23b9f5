#pragma once
// A map item built from a template: the common part of buildings, units and other items. This holds what
// the map reads of an item: its footprint, a few variant attributes, and the access and fog rules that
// the territory floods and the fog circles call.
//
// Until the item templates join, the current variant is represented by its name, footprint and the
// typed attribute values the map reads ("fog_r", "fog_cell", "action_r", "action_cell", "need_water",
// "is_removable", "is_indians", "is_deactivated"); a missing attribute reads as 0, false or (0, 0).

#include "core/AvArray.h"
#include "core/AvAssocVector.h"
#include "core/AvHashDict.h"
#include "core/NCell.h"
#include "core/TRect.h"
#include "game/items/BaseElement.h"
#include "game/items/ItemTiles.h"
#include "game/items/NVariant.h"
#include "script/services/BitMatrix.h"

namespace Sexy {

class CheckActions;
class ItemTemplate;
class NGameAction;

class CoreItem : public BaseElement {
public:
    using Attributes = AvHashDict<std::string, AvString>;

    CoreItem();
    ~CoreItem() override;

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

    // Fills a new item from its template: the attributes of its level-file element or manager call,
    // attribute overrides private to this item, and its game actions. False (with the reason in the log)
    // when the template or a variant is missing.
    bool InitFromTemplate(const Attributes& attributes, const Attributes& overrides,
                          const AvArray<yasper::ptr<NGameAction>>& actions);
    // Stores the board only (after a saved game is loaded).
    virtual void AttachBoard(ILevelBoard* newBoard) { board = newBoard; }
    // Switches to the template's variant of that name; false when the template has none.
    virtual bool SwitchVariant(const yasper::ptr<CoreItem>& self, const AvString& newVariantName);
    yasper::ptr<NVariant> GetVariant() const { return variant; }
    yasper::ptr<NVariant> GetTemplateVariant(const AvString& variantName) const;

    // The on-screen signals "onscreen" and "offscreen"; nothing when the state does not change.
    void SetOnScreen(bool value, bool quick);

    // The sort outline: the lower edge of the blocking footprint, one point {row, half-column} per
    // half-column, widened by one half-column each side; rebuilt from the current variant's tiles.
    void BuildSortOutline();
    // Refreshes the outline before the depth sorter reads it; nothing for items that do not move.
    virtual void UpdateSortOutline() {}
    // The item's position (truncated) offset by its variant's images rectangle.
    TRect<int> GetBoundsRect() const;
    // Rebuilds the click parts and button matrices from the variant's clickable images.
    void BuildClickAreas();

    // Adds the core item's script methods to the script class of a map item kind, after the base
    // element's (see CoreItemScriptClass.h).
    static void RegisterScriptMethods(tinypy::tp_machine* tp, tinypy::tp_obj cls);
    // The script value of a building, unit or other item: the item gets the current game's board, and
    // the value (magic kItemMagic) holds a count of it as a CoreItem, the type every map item's script
    // methods read it as. None when no game is open.
    tinypy::tp_obj ToScriptValue(yasper::ptr<ISerializeItem> self) override;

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

    int32_t sortLeft = -1000;
    int32_t sortRight = -1000;
    yasper::ptr<CheckActions> checkActions;
    yasper::ptr<AvArray<NCell>> sortOutline;
    AvAssocVector<unsigned int, bool> visitedVariants;
    bool onScreen = false;
    yasper::ptr<ItemTemplate> itemTemplate;
    yasper::ptr<NVariant> variant;
    AvAssocVector<AvString, AvArray<yasper::ptr<BitMatrix>>> clickParts;
    AvArray<yasper::ptr<BitMatrix>> buttonMatrices;

private:
    void StartAccessSignal(bool value);
    // Counts the examined cells that are fogged.
    void CountFogged(int32_t* examined, int32_t* fogged) const;
};

}  // namespace Sexy
