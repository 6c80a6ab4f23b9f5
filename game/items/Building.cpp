/*
 * Keeps a building's script object, map cells and drawing in step. Update turns the progress of a
 * timed signal into the round bar's value and, on slower beats, restores energy and reports the
 * work boost through the script object. StartRoundBar and StopRoundBar set the flag, signal and
 * value that Update and DrawRoundBar read. A level switch adopts a new variant first, then
 * rebuilds what depends on it, then tells the script.
 */
#include "game/items/Building.h"

#include "engine/EngineLog.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "game/items/ILevelBoard.h"
#include "game/items/UnitSpeeds.h"
#include "game/map/PassMap.h"
#include "script/bridge/NVmItem.h"
#include "script/services/EventsManager.h"
#include "script/services/NGlobals.h"
#include "serialize/SerializeContainer.h"

#include <cmath>

namespace Sexy {

namespace {

const char* const kRoundBarSignal = "round_bar_complete";
const char* const kEnergy = "energy";
constexpr int32_t kRoundBarStyle = 3;

// Without application globals the time is 0, which RestoreEnergy takes as a restore in one step.
int32_t ReadEnergyRestoreTime()
{
    const NGlobals* globals = NGlobals::GetApplicationGlobals();
    return globals ? globals->GetInt("RESTORE_BUILDING_ENERGY_TIME") : 0;
}

SexyImage* RoundBarSectorImage()
{
    try {
        return GetGlobalImage("IMG_I_BUILDING_REMOVE_RBAR", true);
    } catch (const ResourceManagerException&) {
        return nullptr;  // the bar then draws no sector
    }
}

}  // namespace

Building::Building() : energyRestoreTime(ReadEnergyRestoreTime())
{
    className = "Building";
    itemKind = 1;
    roundBar.mSectorImage = RoundBarSectorImage();
}

Building::~Building() = default;

void Building::Update(int dt)
{
    CoreItem::Update(dt);
    if (roundBarShown) {
        const float elapsed = signals.GetProgress(kRoundBarSignal);
        // The bar shows the share left, so a progress of 0.25 gives 0.75. A negative progress
        // leaves the value as it was.
        if (elapsed >= 0.0f) roundBar.mValue = std::fmin(std::fmax(1.0f - elapsed, 0.0f), 1.0f);
    }
    if (tickCounter % 4 == 0) RestoreEnergy(dt);
    if (tickCounter % 16 == 0) CheckWorkBoost();
}

void Building::RestoreEnergy(int dt)
{
    const yasper::ptr<NVmItem> script = GetVmItem();
    if (!script.IsValid() || script->GetBool("is_under_attack")) return;
    float energy = script->GetFloat(kEnergy);
    // Energy at 0 or below is not restored here, and a full building needs no write.
    if (energy <= 0.0f || energy >= 100.0f) return;
    if (energyRestoreTime == 0) {
        energy = 100.0f;  // no time to spread the restore over
    } else {
        // The restore runs on every 4th update but gets the dt of one, so 400 is 100 percent times
        // 4 updates. With dt 10 and a time of 20000 each call adds 10 * 400 / 20000 = 0.2.
        energy = static_cast<float>(energy + static_cast<double>(dt * 400) / energyRestoreTime);
        if (energy > 100.0f) energy = 100.0f;
    }
    script->SetFloat(kEnergy, energy);
}

void Building::CheckWorkBoost()
{
    const yasper::ptr<NVmItem> script = GetVmItem();
    if (!script.IsValid()) return;
    const float workCoeff = board ? board->GetUnitSpeeds().workCoeff : 1.0f;
    float factor = 1.0f;
    // A boost_work_percent of 80 with a coefficient of 2 gives 1.6, and a restore_eff_k of 1.5
    // makes that 2.4. The floors keep the factor at 1 or more, also when the percentage is 0.
    if (workCoeff > 1.0f) {
        const float percent = variant.IsValid() ? static_cast<float>(variant->GetAttrInt("boost_work_percent")) : 0.0f;
        factor = percent * 0.01f;
        factor = factor * workCoeff;
        if (factor < 1.0f) factor = 1.0f;
    }
    factor = script->GetFloat("restore_eff_k") * factor;
    if (factor < 1.0f) factor = 1.0f;
    if (factor == lastBoost) return;
    // The script ends the old bonus before it gets the new one, so the two do not add up.
    script->Call("on_restore_eff_bonus_stop", ">");
    script->Call("on_restore_eff_bonus_start", "f>", factor);
    lastBoost = factor;
}

void Building::Draw(Graphics* graphics, TPoint<float> offset, Transform* transform, int32_t layer)
{
    if (!inFog && !invisible) drawer.DrawLayer(graphics, offset, transform, layer);
    // Outside the fog test, so the bar of a hidden building still shows.
    DrawRoundBar(graphics, offset, layer);
}

void Building::DrawRoundBar(Graphics* graphics, TPoint<float> offset, int32_t layer)
{
    if (layer != kRoundBarLayer || !roundBarShown) return;
    const float barX = x + offset.x + static_cast<float>(roundBarPos.x);
    const float barY = offset.y + y + static_cast<float>(roundBarPos.y);
    roundBar.Draw(graphics, static_cast<int32_t>(barX), static_cast<int32_t>(barY));
}

void Building::StartRoundBar(int32_t time)
{
    roundBarPos = variant.IsValid() ? variant->GetAttrPoint("rbar_pos") : TPoint<int32_t>();
    roundBarShown = true;
    signals.RestartSignal(kRoundBarSignal, time);
    // Set here because Update changes the value only on its next run; a restarted bar would be
    // drawn until then with what the last run left.
    roundBar.mValue = 1.0f;
    roundBar.mStyle = kRoundBarStyle;
}

void Building::StopRoundBar()
{
    roundBarShown = false;
    signals.RemoveSignal(kRoundBarSignal);
}

bool Building::SwitchLevel(const AvString& variantName, const yasper::ptr<CoreItem>& self)
{
    // Looked up first, so that a missing variant leaves the map and the building as they were.
    const yasper::ptr<NVariant> next = GetTemplateVariant(variantName);
    if (!next.IsValid()) {
        EngineLog("In building template '%s' variant '%s' was not found",
                  itemTemplate.IsValid() ? itemTemplate->name.c_str() : "", variantName.c_str());
        return false;
    }
    const yasper::ptr<PassMap> map = GetPassMap();
    const ItemTiles& oldTiles = GetTiles();
    // The old cells are cleared before AdoptVariant changes the footprint. An empty footprint has
    // no cells to clear.
    if (map.IsValid() && oldTiles.rect.width != 0 && oldTiles.rect.height != 0) map->ClearItemCells(oldTiles, row, col);

    // A watchtower takes the radius of its new level; every other building keeps the one it had.
    const bool watchtower = subtype == "watchtower";
    AdoptVariant(next, variantName, watchtower ? -1 : CurrentFogRadius());

    if (map.IsValid()) map->AddItem(self, true);
    BuildSortOutline();
    BuildClickAreas();
    // Built from variant, not next, as the adopted one can be a clone with the old fog radius.
    drawer.Build(variant->images.get(), variant->effects.get());
    drawer.SetOwner(this);
    if (board) board->AddItemToCluster(self);

    const yasper::ptr<NVmItem> script = GetVmItem();
    // Called after the rebuild, so the script's handler finds the map, drawer and cluster at the
    // new level.
    if (script.IsValid()) script->Call("on_building_upgrade", ">");
    yasper::ptr<EventsManager>& events = EventsManager::Instance();
    if (events.IsValid()) events->AddEvent("variant_changed", AvString(), AvString(), nullptr);
    return true;
}

bool Building::HasUnits()
{
    if (!isHome) return false;
    const yasper::ptr<NVmItem> script = GetVmItem();
    if (!script.IsValid()) return false;
    bool result = false;
    script->Call("Get_units_count", ">b", &result);
    return result;
}

bool Building::HasVacantPlaces()
{
    if (!isHome) return false;
    const yasper::ptr<NVmItem> script = GetVmItem();
    if (!script.IsValid()) return false;
    int32_t result = 0;
    script->Call("Get_vacant_places_count", ">i", &result);
    return result != 0;
}

void Building::Serialize(SerializeContainer* container)
{
    serializeLevel = 2;
    CoreItem::Serialize(container);
    // The fields carry no names, so their order and types are the saved format. The sector image
    // is left out, as the constructor looks it up again.
    container->SerializePoint(&roundBarPos);
    container->SerializeBool(&roundBarShown);
    container->SerializeBool(&isHome);
    container->SerializeInt(&energyRestoreTime);
    container->SerializeFloat(&lastBoost);
    container->SerializeFloat(&roundBar.mValue);
    container->SerializeInt(&roundBar.mStyle);
}

}  // namespace Sexy
