/*
 * Builds a map item from its template and level attributes, then keeps the item's footprint, click
 * masks, drawing, access and fog in step with its current variant. InitFromTemplate sets the item
 * up once; SwitchVariant later swaps the variant and redoes everything derived from it. Clicks
 * turn a map point into an item-local one and test it against masks made from the variant's
 * images. Access and fog answers come from the pass map's cells, partly through flags stored on
 * the item. After a saved game is read, OnAfterLoad must run to rebuild the masks and set the
 * owner pointers again.
 */
#include "game/items/CoreItem.h"

#include "core/SuperFastHash.h"
#include "engine/EngineLog.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/NumberText.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyImage.h"
#include "game/items/CheckActions.h"
#include "game/items/GameKeys.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemTemplate.h"
#include "game/items/TemplatesReader.h"
#include "game/map/ItemTilesIterator.h"
#include "game/map/MapCell.h"
#include "game/map/PassMap.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"

#include <string>

namespace Sexy {

namespace {

// Stands in for a missing footprint so that GetTiles can return a reference. The object is made on
// first use and never deleted, so the reference stays valid even while statics are destroyed at
// exit.
const ItemTiles& EmptyTiles()
{
    static const ItemTiles* empty = new ItemTiles();
    return *empty;
}

// True when every tile code is 0, which includes a footprint with no codes at all. The access
// queries use it to choose between the item's own cell and its stored flags.
bool IsSingleCell(const ItemTiles& footprint)
{
    for (int code : footprint.codes)
        if (code != 0) return false;
    return true;
}

uint32_t HashOfName(const AvString& text)
{
    return SuperFastHash(text.data(), static_cast<int32_t>(text.size()));
}

// A cell counts as fogged from this value up: 200 is fogged, 199 is not.
constexpr int32_t kFoggedFrom = 200;

// The one attribute that SwitchVariant carries over from the old variant to the new one.
const char* const kFogRadiusKey = "fog_r";
const char* const kClickRectPart = "_click_rect_";
const char* const kInactive = "_inactive_";

}  // namespace

// Each item gets a checks object at once, but it stays disabled until InitFromTemplate receives
// game actions.
CoreItem::CoreItem() : checkActions(new CheckActions()) {}

CoreItem::~CoreItem() = default;

// Answers only the variant name key, and only while there is a variant; any other key gives the
// script None.
tinypy::tp_obj CoreItem::GetParam(tinypy::tp_machine* machine, const AvString& key)
{
    if (key != GameKeys::MapItem().variantName || !variant.IsValid()) return tinypy::tp_None;
    return tinypy::tp_make_string_copy(machine, variant->name.data(), static_cast<int32_t>(variant->name.size()));
}

void CoreItem::SetBoard(ILevelBoard* newBoard)
{
    // A uid already set, by the level attributes for example, is kept; only an item without one
    // draws the next number from the board. A null board draws none.
    board = newBoard;
    if (board && uid.empty()) uid = std::to_string(board->NextUid());
    BuildSortOutline();
    // An item with game actions joins the board's checks list when it gets its board.
    if (checkActions.IsValid()) checkActions->Register();
}

const ItemTiles& CoreItem::GetTiles() const
{
    // The reference points into the current variant, so don't hold it across a variant switch.
    return variant.IsValid() && variant->tiles.IsValid() ? *variant->tiles : EmptyTiles();
}

yasper::ptr<NVariant> CoreItem::GetTemplateVariant(const AvString& variantName) const
{
    if (!itemTemplate.IsValid()) return yasper::ptr<NVariant>();
    return itemTemplate->GetVariantByName(variantName);
}

// ---- initialisation ----

void CoreItem::Classify()
{
    // The chain gives at most one kind flag, and a subtype it doesn't list leaves kindFlags as it
    // was. Two cases look beyond the subtype: a barb gets 512 or 64 depending on its name, and a
    // soldier, woodcutter or worker gets 128 only when its type is unit.
    const GameKeys::SubtypeKeys& keys = GameKeys::Subtypes();
    const uint32_t hash = subtypeHash;
    if (hash == keys.noFog)
        kindFlags = 4;
    else if (hash == keys.tree)
        kindFlags = 2;
    else if (hash == keys.granite)
        kindFlags = 16;
    else if (hash == keys.general)
        kindFlags = 32;
    else if (hash == keys.unitDoctor)
        kindFlags = 1024;
    else if (hash == keys.boat)
        kindFlags = 256;
    else if (hash == keys.bridge)
        kindFlags = 1;
    else if (hash == keys.barb)
        kindFlags = name == keys.raptor1 ? 512 : 64;
    else if (hash == keys.soldier || hash == keys.woodcutter || hash == keys.worker) {
        if (type == keys.unit) kindFlags = 128;
    } else if (hash == keys.geyser)
        kindFlags = 8;

    // These switches are independent of the chain above and can add up: grass ends up both without
    // messages and inert, a cage only inert, a bonfire without messages and drawn by the drawer
    // only in a window.
    if (hash == keys.grass || hash == keys.waves || hash == keys.waterFlare || hash == keys.cover ||
        hash == keys.bonfire)
        noMessages = true;
    if (hash == keys.grass || hash == keys.cage || hash == keys.cover) inert = true;
    if (hash == keys.bonfire || hash == keys.inventory) drawerOnlyInWindow = true;
}

yasper::ptr<NVariant> CoreItem::ChooseVariant(const ItemTemplate& from, const Attributes& attributes) const
{
    // An explicit index wins over a name, and a name over the default. A failed index or name
    // lookup is logged and returns null; it doesn't fall back to the next choice.
    const GameKeys::MapItemKeys& keys = GameKeys::MapItem();
    AvString text;
    if (attributes.TryGet(keys.variant, &text)) {
        int32_t index = 0;
        ParseDecimal(text, index);
        yasper::ptr<NVariant> found;
        if (!from.variantsByIndex.TryGet(index, &found) || !found.IsValid()) {
            EngineLog("CoreItem: in template '%s' variant index '%d' not found", from.name.c_str(), index);
            return yasper::ptr<NVariant>();
        }
        return found;
    }
    // An empty variant name counts as none given and leads to the default variant.
    if (attributes.TryGet(keys.variantName, &text) && !text.empty()) {
        yasper::ptr<NVariant> found = from.GetVariantByName(text);
        if (!found.IsValid())
            EngineLog("CoreItem: in template '%s' variant name '%s' not found", from.name.c_str(), text.c_str());
        return found;
    }
    yasper::ptr<NVariant> found = from.GetDefaultVariant();
    if (!found.IsValid()) EngineLog("CoreItem: in template '%s' variant index '%d' not found", from.name.c_str(), 0);
    return found;
}

bool CoreItem::InitFromTemplate(const Attributes& attributes, const Attributes& overrides,
                                const AvArray<yasper::ptr<NGameAction>>& actions)
{
    const GameKeys::MapItemKeys& keys = GameKeys::MapItem();
    sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());

    AvString templateName;
    if (!attributes.TryGet(keys.name, &templateName)) {
        EngineLog("CoreItem: template name not defined");
        return false;
    }
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    const yasper::ptr<ItemTemplate> found =
        reader.IsValid() ? reader->GetTemplate(templateName) : yasper::ptr<ItemTemplate>();
    if (!found.IsValid()) {
        EngineLog("CoreItem: template '%s' not found", templateName.c_str());
        return false;
    }
    // The variant is chosen before the item changes, so a failed call leaves it as it was made.
    const yasper::ptr<NVariant> chosen = ChooseVariant(*found, attributes);
    if (!chosen.IsValid()) return false;

    AvString text;
    // Without a position attribute the item keeps the column and row it already has.
    if (attributes.TryGet(keys.pos, &text)) {
        const TPoint<int32_t> cell = StringToPoint(text);
        col = cell.x;
        row = cell.y;
    }
    if (attributes.TryGet(keys.uid, &text)) uid = text;

    itemTemplate = found;
    name = found->name;
    type = found->type;
    subtype = found->subtype;
    subtypeHash = HashOfName(subtype);
    Classify();

    // The item works on its own clone, because the overrides below would otherwise change the
    // template's variant for every item that uses it.
    variant = chosen->Clone();
    visitedVariants[HashOfName(variant->name)] = true;
    // An override takes effect only for an attribute the variant already declares; others are
    // ignored without a log entry.
    for (const auto& entry : overrides) {
        yasper::ptr<NAttr> declared;
        if (variant->attributes->TryGet(entry.first, &declared)) variant->SetAttrFromText(entry.first, entry.second);
    }

    if (!actions.empty()) {
        checkActions->enabled = true;
        checkActions->actions = actions;
        // The owner must be set before Register, which looks for the board through it. If there is
        // no board yet, SetBoard registers the checks later.
        checkActions->owner = this;
        checkActions->Register();
    }

    const GameKeys::SubtypeKeys& subtypeKeys = GameKeys::Subtypes();
    roadThrough = variant->GetAttrBool(subtypeKeys.isRoadThrough);
    SetCell(col, row);
    invisible = variant->GetAttrBool(subtypeKeys.isInvisible);
    // Only the general kind (32) starts out accessible.
    accessible = kindFlags == 32;
    BuildClickAreas();
    RebuildDrawer();
    return true;
}

void CoreItem::RebuildDrawer()
{
    drawer.Build(variant->images.get(), variant->effects.get());
    // The qualified call runs the base version directly, whatever overrides of SetCell exist.
    BaseElement::SetCell(col, row);
    drawer.SetOwner(this);
}

// ---- variant switch ----

bool CoreItem::SwitchVariant(const yasper::ptr<CoreItem>& self, const AvString& newVariantName)
{
    // The new variant is looked up before anything changes, so an unknown name returns false and
    // leaves the item and the map as they were.
    const yasper::ptr<NVariant> next = GetTemplateVariant(newVariantName);
    if (!next.IsValid()) {
        EngineLog("In template '%s' variant '%s' was not found",
                  itemTemplate.IsValid() ? itemTemplate->name.c_str() : "", newVariantName.c_str());
        return false;
    }
    const yasper::ptr<PassMap> map = GetPassMap();
    // The comparison and the removal must come before AdoptVariant: afterwards GetTiles returns
    // the new footprint and the old one can't be reached through the item.
    const bool tilesChanged = GetTiles() != (next->tiles.IsValid() ? *next->tiles : EmptyTiles());
    if (tilesChanged && map.IsValid()) map->RemoveItem(self);
    // The fog radius is read from the old variant here, as an argument, before the call replaces
    // that variant.
    AdoptVariant(next, newVariantName, CurrentFogRadius());

    BuildClickAreas();
    drawer.Build(variant->images.get(), variant->effects.get());
    drawer.SetOwner(this);
    if (map.IsValid()) map->PlaceItemTiles(self, tilesChanged && itemKind == 2, tilesChanged, tilesChanged);
    BuildSortOutline();
    if (board) board->AddItemToCluster(self);

    // Sent last, so that whoever handles the message finds the new variant, click areas and map
    // tiles in place.
    SendMsg("variant_change", newVariantName, AvString(), Params());
    yasper::ptr<EventsManager>& events = EventsManager::Instance();
    if (events.IsValid()) events->AddEvent("variant_changed", AvString(), AvString(), nullptr);
    EngineLog("Variant (%s, %d) switched to: %s", uid.c_str(), locationIndex, newVariantName.c_str());
    return true;
}

// Gives -1 when the variant has no fog radius. AdoptVariant carries only values above 0, so -1 and
// 0 both leave the new variant's own radius alone.
int32_t CoreItem::CurrentFogRadius() const
{
    return variant.IsValid() && variant->HasAttr(kFogRadiusKey) ? variant->GetAttrInt(kFogRadiusKey) : -1;
}

void CoreItem::AdoptVariant(const yasper::ptr<NVariant>& next, const AvString& newVariantName, int32_t carriedFogRadius)
{
    visitedVariants[HashOfName(newVariantName)] = true;
    // The template's variant is shared by every item in it: a carried radius goes on a clone of its own.
    variant = carriedFogRadius > 0 ? next->Clone() : next;
    ++ClickableChanges;
    invisible = variant->GetAttrBool(GameKeys::Subtypes().isInvisible);
    // For example, with 5 on the old variant and 3 on the new one, the item's clone gets 5 while
    // the template's variant keeps 3.
    if (carriedFogRadius > 0) variant->SetAttrInt(kFogRadiusKey, carriedFogRadius);
}

// ---- on screen ----

void CoreItem::SetOnScreen(bool value, bool quick)
{
    if (value == onScreen) return;
    // Quiet items still update onScreen below; they just queue no signals.
    const bool quiet = (kindFlags & (2 | 4 | 8 | 16)) != 0 || noMessages || inert;
    if (!quiet) {
        const GameKeys::ItemEventKeys& events = GameKeys::ItemEvents();
        if (value) {
            const GameKeys::SubtypeKeys& subtypes = GameKeys::Subtypes();
            // Coming back on screen cancels a pending offscreen signal, so a short absence goes
            // unreported. Waterfall and lava are the exception: their pending signal is restarted
            // with 1 instead of being removed.
            if (subtypeHash != subtypes.waterfall && subtypeHash != subtypes.lava)
                signals.RemoveSignal(events.offscreen);
            else if (signals.HasSignalHash(events.offscreenHash))
                signals.RestartSignal(events.offscreen, 1);
            signals.AddSignal(events.onscreen, 1);
        } else {
            signals.AddSignal(events.offscreen, quick ? 10 : 3000);
        }
    }
    onScreen = value;
}

// ---- click areas ----

void CoreItem::BuildClickAreas()
{
    // Starts from empty lists each time, so it can be called again after any variant change;
    // without a variant the item has no masks.
    AvArray<yasper::ptr<NImg>> entries;
    if (variant.IsValid()) variant->GetClickableImages(entries);
    ++ClickableChanges;
    clickParts.clear();
    buttonMatrices.clear();
    const AvString& button = GameKeys::ItemEvents().button;
    for (const yasper::ptr<NImg>& entry : entries) {
        if (entry->image.empty()) continue;
        try {
            if (SexyImage* picture = GetGlobalImage(entry->image, true)) picture->SetSequence(entry->sequence);
        } catch (const ResourceManagerException&) {
            // The resource manager has logged the unknown identifier; the mask may still exist.
        }
        yasper::ptr<BitMatrix> matrix = BitMatrix::Get(entry->image, entry->frame, true);
        if (!matrix.IsValid()) continue;
        matrix->offsetX = entry->pos.x;
        matrix->offsetY = entry->pos.y;
        // Images that share a name form one part with several masks. Button masks also go into a
        // list of their own, which ButtonHit searches without going through the other parts.
        clickParts[AvString(entry->name)].push_back(matrix);
        if (entry->name == button) buttonMatrices.push_back(matrix);
    }
}

// The first part with a set bit at the point wins. The variant's click rectangle is tried only
// after all masks miss, and only if its width and height are positive. An empty result means no
// hit.
AvString CoreItem::HitPart(int32_t localX, int32_t localY, bool onlyVisible) const
{
    for (const auto& part : clickParts) {
        if (onlyVisible && !drawer.IsImageVisible(part.first)) continue;
        for (const yasper::ptr<BitMatrix>& matrix : part.second)
            if (matrix->IsSet(localX, localY)) return part.first;
    }
    if (!variant.IsValid()) return AvString();
    const TRect<int>& rect = variant->clickRect;
    if (rect.width > 0 && rect.height > 0 && rect.Contains(localX, localY)) return kClickRectPart;
    return AvString();
}

bool CoreItem::ButtonHit(int32_t localX, int32_t localY) const
{
    const AvString& button = GameKeys::ItemEvents().button;
    for (const yasper::ptr<BitMatrix>& matrix : buttonMatrices)
        if (drawer.IsImageVisible(button) && matrix->IsSet(localX, localY)) return true;
    return false;
}

TPoint<int32_t> CoreItem::LocalPoint(float mapX, float mapY) const
{
    // Both numbers are truncated before the subtraction, so the result moves in whole pixels: a
    // map x of 10.7 and an item x of 3.9 give 10 - 3 = 7, not the 6 that truncating the difference
    // would give.
    return TPoint<int32_t>(static_cast<int32_t>(mapX) - static_cast<int32_t>(x),
                           static_cast<int32_t>(mapY) - static_cast<int32_t>(y));
}

AvString CoreItem::PartAt(float mapX, float mapY)
{
    if (!Clickable()) return AvString();
    const TPoint<int32_t> local = LocalPoint(mapX, mapY);
    return HitPart(local.x, local.y, true);
}

AvString CoreItem::Click(float mapX, float mapY)
{
    if (!Clickable()) return AvString();
    const TPoint<int32_t> local = LocalPoint(mapX, mapY);
    // Hidden parts count here, whereas PartAt asks only for visible ones.
    const AvString part = HitPart(local.x, local.y, false);
    if (part.empty()) return part;
    // A hit on an item with the mouse switched off returns a marker and sends no message, so the
    // caller can tell it from a miss, which returns an empty string.
    if (!mouseActive) return kInactive;
    SendMsg("click", part, AvString(), Params());
    return part;
}

bool CoreItem::IsButtonAt(float mapX, float mapY)
{
    if (!Clickable()) return false;
    const TPoint<int32_t> local = LocalPoint(mapX, mapY);
    return ButtonHit(local.x, local.y);
}

bool CoreItem::ClickButton(float mapX, float mapY)
{
    // Unlike Click, this gives the same false for a switched-off item as for a miss.
    if (!mouseActive || !Clickable()) return false;
    const TPoint<int32_t> local = LocalPoint(mapX, mapY);
    if (!ButtonHit(local.x, local.y)) return false;
    SendMsg("click", GameKeys::ItemEvents().button, AvString(), Params());
    return true;
}

// ---- access and fog ----

void CoreItem::DrawZones(Graphics* graphics, TPoint<float> offset, Transform* transform, int32_t layer)
{
    const yasper::ptr<NVmItem> script = GetVmItem();
    if (!script.IsValid() || inFog || invisible || !variant.IsValid() || !variant->mapPlace) return;
    const bool highlight = HasAccess() && !script->GetBool("is_deactivated");
    drawer.DrawZones(graphics, offset, transform, layer, highlight ? 1 : 0);
}

// Fog rules out access. A single-cell item then asks the map for its cell's present state and
// ignores the accessible flag; a larger one relies on that flag, which SetAccessible maintains.
bool CoreItem::HasAccess()
{
    if (partlyInFog || inFog) return false;
    if (!IsSingleCell(GetTiles())) return accessible;
    const yasper::ptr<PassMap> map = GetPassMap();
    return map.IsValid() && map->IsCellAccessible(row, col);
}

// General access excludes direct access: a cell with both makes HasAccess true and this false.
bool CoreItem::HasGeneralAccess()
{
    if (partlyInFog || inFog) return false;
    if (!IsSingleCell(GetTiles())) return !accessible && generalAccessible;
    const yasper::ptr<PassMap> map = GetPassMap();
    if (!map.IsValid() || map->IsCellAccessible(row, col)) return false;
    return map->IsCellGeneralAccessible(row, col);
}

void CoreItem::StartAccessSignal(bool value)
{
    if (!onCreateSent || noMessages || inert || kindFlags == 8 || kindFlags == 2) return;
    // Both signals are removed first, so when access flips twice in quick succession only the
    // latest state remains queued.
    signals.RemoveSignal("no_access");
    signals.RemoveSignal("got_access");
    signals.AddSignal(value ? "got_access" : "no_access", 1);
}

void CoreItem::SetAccessible(bool value)
{
    if (value == accessible) return;
    accessible = value;
    StartAccessSignal(value);
}

// Queues the same two signals as SetAccessible, so a receiver can't tell from the signal which
// flag changed.
void CoreItem::SetGeneralAccessible(bool value)
{
    if (value == generalAccessible) return;
    generalAccessible = value;
    StartAccessSignal(value);
}

void CoreItem::CountFogged(int32_t* examined, int32_t* fogged) const
{
    *examined = 0;
    *fogged = 0;
    const yasper::ptr<PassMap> map = GetPassMap();
    if (!map.IsValid()) return;
    const ItemTiles& footprint = GetTiles();
    // A footprint without area is counted as the item's own cell; if that cell is off the map,
    // both counts stay 0.
    if (footprint.rect.width == 0 || footprint.rect.height == 0) {
        if (!map->IsValidCell(row, col)) return;
        *examined = 1;
        *fogged = map->GetCell(row, col)->fog >= kFoggedFrom ? 1 : 0;
        return;
    }
    ItemTilesIterator it(map.GetRawPointer(), &footprint, row, col);
    int code = 0;
    MapCell* cell = nullptr;
    while (it.Next(&code, &cell)) {
        ++*examined;
        if (cell->fog >= kFoggedFrom) ++*fogged;
    }
}

bool CoreItem::UpdateFogState()
{
    // Items of the no-fog kind and invisible items drop both flags, so the next line returns true
    // for them.
    if (kindFlags == 4 || invisible) {
        inFog = false;
        partlyInFog = false;
    }
    // Once both flags are clear the cells are no longer counted, so this method never puts a clear
    // item back into fog.
    if (!inFog && !partlyInFog) return true;
    int32_t examined = 0;
    int32_t fogged = 0;
    CountFogged(&examined, &fogged);
    const bool allFogged = fogged == examined;
    const bool wasInFog = inFog;
    const bool wasPartly = partlyInFog;
    // Of four cells, four fogged keep the item in fog; one fogged clears inFog but leaves
    // partlyInFog as it was; none fogged clears both.
    inFog = allFogged;
    if (fogged == 0) partlyInFog = false;
    const yasper::ptr<NVmItem> handle = GetVmItem();
    if (handle.IsValid()) {
        // The script is told at most once per call, even when both flags clear together.
        if (!inFog && wasInFog)
            handle->Call("Invalidate", ">");
        else if (fogged == 0 && wasPartly)
            handle->Call("Invalidate", ">");
    }
    return !inFog;
}

void CoreItem::UpdateRevealed()
{
    // Once set, the flag stays set here, even if fog returns to the cells.
    if (revealed) return;
    int32_t examined = 0;
    int32_t fogged = 0;
    CountFogged(&examined, &fogged);
    if (fogged == 0) revealed = true;
}

void CoreItem::AddFogCircle(const yasper::ptr<CoreItem>& self, bool flag)
{
    const yasper::ptr<PassMap> map = GetPassMap();
    if (map.IsValid()) map->AddFogCircle(flag, self);
}

void CoreItem::AddWaterCircle(const yasper::ptr<CoreItem>& self, int32_t delta)
{
    const yasper::ptr<PassMap> map = GetPassMap();
    if (map.IsValid()) map->AddWaterCircle(delta, self);
}

// ---- saving ----

void CoreItem::Serialize(SerializeContainer* container)
{
    // The kinds set level 2 before they come here; a body read for a plain core item arrives at 0, which
    // is a damaged or foreign saved game.
    if (serializeLevel < 2) ThrowSerializeError("Deserialization failure: creating partial object!");
    // The base body gets level 1, and 0 afterwards makes a further call throw unless the level is
    // raised again.
    serializeLevel = 1;
    BaseElement::Serialize(container);
    serializeLevel = 0;
    // The same calls read and write, so their order is the saved layout; moving one breaks
    // existing saved games.
    container->SerializeInt(&sortLeft);
    container->SerializeInt(&sortRight);
    SerializeSharedPtr(container, &checkActions);
    // The next call dereferences sortOutline, so reading first gives it an empty array to fill.
    if (container->IsReading()) sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());
    SerializeCellArray(*container, *sortOutline);
    SerializeAssocVector(*container, visitedVariants);
    container->SerializeBool(&onScreen);
    SerializeSharedPtr(container, &itemTemplate);
    SerializeSharedPtr(container, &variant);
}

void CoreItem::OnAfterLoad()
{
    // Needs the variant already read, since the masks come from its images and are not saved.
    BuildClickAreas();
    BaseElement::SetCell(col, row);
    drawer.SetOwner(this);
    checkActions->owner = this;
}

}  // namespace Sexy
