#pragma once
// A map item built from a template: the common part of buildings, units and other items. It holds the
// item's template and current variant (a private clone made at initialisation, so attribute overrides
// stay with this item), the classification flags its template's subtype gives, the click areas built
// from the variant's clickable images, the sort outline the depth sorter compares, the variants it has
// been in, its game-action checks, its on-screen state and the access and fog rules that the territory
// floods and fog circles call.
//
// A missing template or variant is a failure of the call (InitFromTemplate, SwitchVariant) reported in
// the log, not the end of the program: level files and scripts name templates and variants.

#include "core/AvArray.h"
#include "core/AvAssocVector.h"
#include "core/AvHashDict.h"
#include "core/NCell.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "game/items/BaseElement.h"
#include "game/items/CheckActions.h"
#include "game/items/ItemTemplate.h"
#include "game/items/ItemTiles.h"
#include "game/items/NGameAction.h"
#include "game/items/NVariant.h"
#include "script/services/BitMatrix.h"

namespace Sexy {

class CoreItem : public BaseElement {
public:
    using Attributes = AvHashDict<std::string, AvString>;

    CoreItem();
    ~CoreItem() override;

    AvString GetTypeName() const override { return "core_item"; }
    // "variant_name" gives the current variant's name; every other key None.
    tinypy::tp_obj GetParam(tinypy::tp_machine* machine, const AvString& key) override;
    // Stores the board; an item without a uid takes the board's next one. Then the sort outline.
    void SetBoard(ILevelBoard* newBoard) override;

    // Click tests at map pixels, relative to the item's truncated position. Nothing is hit until the
    // item is revealed and out of fog. PartAt and IsButtonAt only answer; Click and ClickButton queue
    // "click" for an item that takes the mouse.
    AvString PartAt(float mapX, float mapY) override;
    AvString Click(float mapX, float mapY) override;
    bool IsButtonAt(float mapX, float mapY) override;
    bool ClickButton(float mapX, float mapY) override;

    // A single-cell item (no footprint codes) asks its map's cell; other items their own flags; any fog
    // flag denies access.
    bool HasAccess() override;
    bool HasGeneralAccess() override;
    // A change starts the signal "got_access" or "no_access" (time 1) once the script has had
    // "on_create", unless the item takes no messages or is a tree or geyser.
    void SetAccessible(bool value) override;
    void SetGeneralAccessible(bool value) override;

    // The drawer's placement zones of one layer, for an item whose variant is a "map_place" one, that has
    // its script object and is neither in fog nor invisible: green (state 1) while the item is
    // accessible and its script's "is_deactivated" is false, else red (state 0).
    void DrawZones(Graphics* graphics, TPoint<float> offset, Transform* transform, int32_t layer);

    // Fog rules over the cells the item covers (its own cell without a footprint); a cell is fogged at
    // 200 and above. UpdateFogState answers whether the item is not wholly in fog.
    bool UpdateFogState();
    void UpdateRevealed();

    // Opens the fog around the item ("fog_r", "fog_cell") or changes the water around it ("action_r",
    // "action_cell") on the map of its location; self is this item's own shared reference, which the map
    // keeps for the cells it opens.
    void AddFogCircle(const yasper::ptr<CoreItem>& self, bool flag);
    void AddWaterCircle(const yasper::ptr<CoreItem>& self, int32_t delta);

    // Only the kinds' bodies are read or written: a body at any other depth is refused.
    void Serialize(SerializeContainer* container) override;
    // Rebuilds what is not saved: click areas, pixel position, drawer and checks owner.
    void OnAfterLoad() override;

    // Fills a new item from its template: the attributes of its level-file element or manager call,
    // attribute overrides private to this item, and its game actions. False (with the reason in the log)
    // when the template or a variant is missing.
    bool InitFromTemplate(const Attributes& attributes, const Attributes& overrides,
                          const AvArray<yasper::ptr<NGameAction>>& actions);
    // Stores the board only (after a saved game is loaded).
    virtual void AttachBoard(ILevelBoard* newBoard) { board = newBoard; }
    // Switches to the template's variant of that name; self is this item's own shared reference. False,
    // with the template and variant named in the log, when the template has no such variant; nothing
    // changes then.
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

    // The current variant's footprint; an empty one before the item has a variant.
    const ItemTiles& GetTiles() const;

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

protected:
    // The current variant's "fog_r", or -1 when it has none.
    int32_t CurrentFogRadius() const;
    // Makes the template's variant `next` (named newVariantName) the current one: marks it visited and
    // takes its invisibility. A radius above 0 is carried onto a clone of its own, since the template's
    // variant is shared by every item in it.
    void AdoptVariant(const yasper::ptr<NVariant>& next, const AvString& newVariantName, int32_t carriedFogRadius);

private:
    // kindFlags and the noMessages, inert and drawerOnlyInWindow flags from the template's subtype.
    void Classify();
    // The variant the attributes choose ("variant" index, else "variant_name", else index 0); null after
    // logging which one is missing.
    yasper::ptr<NVariant> ChooseVariant(const ItemTemplate& from, const Attributes& attributes) const;
    // The drawer's members from the current variant, owned by this item.
    void RebuildDrawer();
    // The part of the click parts hit at the local point, the click rectangle's "_click_rect_", or empty.
    AvString HitPart(int32_t localX, int32_t localY, bool onlyVisible) const;
    // The first button matrix hit while the "button" part is shown.
    bool ButtonHit(int32_t localX, int32_t localY) const;
    bool Clickable() const { return revealed && !inFog && !partlyInFog; }
    // Map pixels relative to the item's truncated position.
    TPoint<int32_t> LocalPoint(float mapX, float mapY) const;
    void StartAccessSignal(bool value);
    // Counts the examined cells that are fogged.
    void CountFogged(int32_t* examined, int32_t* fogged) const;
};

}  // namespace Sexy
