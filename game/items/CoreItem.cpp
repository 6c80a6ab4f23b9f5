#include "game/items/CoreItem.h"

#include "game/items/CheckActions.h"
#include "game/items/ItemTemplate.h"

#include "game/map/ItemTilesIterator.h"
#include "game/map/MapCell.h"
#include "game/map/PassMap.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"

namespace Sexy {

namespace {

const ItemTiles& EmptyTiles()
{
    static const ItemTiles* empty = new ItemTiles();
    return *empty;
}

bool IsSingleCell(const ItemTiles& footprint)
{
    for (int code : footprint.codes)
        if (code != 0) return false;
    return true;
}

constexpr int32_t kFoggedFrom = 200;

}  // namespace

CoreItem::CoreItem() : checkActions(new CheckActions()) {}

CoreItem::~CoreItem() = default;

bool CoreItem::InitFromTemplate(const Attributes&, const Attributes&, const AvArray<yasper::ptr<NGameAction>>&)
{
    return false;
}

bool CoreItem::SwitchVariant(const yasper::ptr<CoreItem>&, const AvString&)
{
    return false;
}

yasper::ptr<NVariant> CoreItem::GetTemplateVariant(const AvString& variantName) const
{
    if (!itemTemplate.IsValid()) return yasper::ptr<NVariant>();
    return itemTemplate->GetVariantByName(variantName);
}

void CoreItem::SetOnScreen(bool value, bool quick)
{
    if (value == onScreen) return;
    const bool quiet = (kindFlags & (2 | 4 | 8 | 16)) != 0 || noMessages || inert;
    if (!quiet) {
        if (value) {
            if (subtype == "waterfall" || subtype == "lava")
                signals.RestartSignal("offscreen", 1);
            else
                signals.RemoveSignal("offscreen");
            signals.AddSignal("onscreen", 1);
        } else {
            signals.AddSignal("offscreen", quick ? 10 : 3000);
        }
    }
    onScreen = value;
}

const ItemTiles& CoreItem::GetTiles() const
{
    return tiles.IsValid() ? *tiles : EmptyTiles();
}

int32_t CoreItem::GetVariantInt(const std::string& key) const
{
    int32_t value = 0;
    variantInts.TryGet(key, &value);
    return value;
}

bool CoreItem::GetVariantBool(const std::string& key) const
{
    bool value = false;
    variantBools.TryGet(key, &value);
    return value;
}

NCell CoreItem::GetVariantCell(const std::string& key) const
{
    NCell value;
    variantCells.TryGet(key, &value);
    return value;
}

bool CoreItem::HasAccess()
{
    if (partlyInFog || inFog) return false;
    if (!IsSingleCell(GetTiles())) return accessible;
    const yasper::ptr<PassMap> map = GetPassMap();
    return map.IsValid() && map->IsCellAccessible(row, col);
}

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
    if (kindFlags == 4 || invisible) {
        inFog = false;
        partlyInFog = false;
    }
    if (!inFog && !partlyInFog) return true;
    int32_t examined = 0;
    int32_t fogged = 0;
    CountFogged(&examined, &fogged);
    const bool allFogged = fogged == examined;
    const bool wasInFog = inFog;
    const bool wasPartly = partlyInFog;
    inFog = allFogged;
    if (fogged == 0) partlyInFog = false;
    const yasper::ptr<NVmItem> handle = GetVmItem();
    if (handle.IsValid()) {
        if (!inFog && wasInFog)
            handle->Call("Invalidate", ">");
        else if (fogged == 0 && wasPartly)
            handle->Call("Invalidate", ">");
    }
    return !inFog;
}

void CoreItem::UpdateRevealed()
{
    if (revealed) return;
    int32_t examined = 0;
    int32_t fogged = 0;
    CountFogged(&examined, &fogged);
    if (fogged == 0) revealed = true;
}

void CoreItem::Serialize(SerializeContainer* container)
{
    if (serializeLevel < 2) ThrowSerializeError("Deserialization failure: creating partial object!");
    serializeLevel = 1;
    BaseElement::Serialize(container);
    serializeLevel = 0;
}

}  // namespace Sexy
