/*
 * Runs a unit's tick and saves its walk. Update first handles fog and energy for barbarians and
 * raptors that have a script object, then runs the core item's update, sets the drawer's speed
 * and, in the "run" state, advances the walk. The cell and speed lookups go through CellAt and
 * Speeds, which cope with a missing map and a missing board.
 */
#include "game/items/Unit.h"

#include "game/items/ILevelBoard.h"
#include "game/items/SerializeCoreItemPtr.h"
#include "game/items/UnitSpeeds.h"
#include "game/map/MapCell.h"
#include "game/map/PassMap.h"
#include "script/services/NGlobals.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"

namespace Sexy {

namespace {

// Without globals the time is 0, which UpdateBarbarian takes as an immediate refill.
int32_t ReadEnergyRestoreTime()
{
    const NGlobals* globals = NGlobals::GetApplicationGlobals();
    return globals ? globals->GetInt("RESTORE_BARBARIAN_ENERGY_TIME") : 0;
}

}  // namespace

Unit::Unit() : path(new MapPath()), energyRestoreTime(ReadEnergyRestoreTime())
{
    className = "Unit";
    itemKind = 0;
}

Unit::~Unit()
{
    nextPath = yasper::ptr<MapPath>();
    targetItem = yasper::ptr<CoreItem>();
    startItem = yasper::ptr<CoreItem>();
    path = yasper::ptr<MapPath>();
}

const UnitSpeeds& Unit::Speeds() const
{
    // Made once and never freed, so the returned reference stays valid for units without a board.
    static const UnitSpeeds* const defaults = new UnitSpeeds();
    return board ? board->GetUnitSpeeds() : *defaults;
}

MapCell* Unit::CellAt(int32_t cellRow, int32_t cellCol) const
{
    const yasper::ptr<PassMap> map = GetPassMap();
    if (!map.IsValid() || !map->IsValidCell(cellRow, cellCol)) return nullptr;
    return map->GetCell(cellRow, cellCol);
}

void Unit::Update(int dt)
{
    if (IsBarbarianOrRaptor() && GetVmItem().IsValid()) UpdateBarbarian(dt);
    CoreItem::Update(dt);
    UpdateAnimationSpeed();
    if (moving && fsm.GetCurrentState() == "run") Step(dt);
}

void Unit::UpdateBarbarian(int dt)
{
    // A barbarian whose cell lies off the map keeps its fog state.
    if (const MapCell* cell = CellAt(row, col)) {
        const bool fogged = cell->fog > 0;
        inFog = fogged;
        partlyInFog = fogged;
        revealed = !fogged;
        accessible = cell->accessible;
    }
    if ((tickCounter & 1) != 0) return;
    const yasper::ptr<NVmItem> script = GetVmItem();
    float energy = script->GetFloat("energy");
    // Energy at or below zero is not restored here, so a drained unit stays drained until
    // something else raises it.
    if (energy <= 0.0f || energy >= 100.0f) return;
    if (energyRestoreTime == 0) {
        energy = 100.0f;  // no time to spread the restore over
    } else {
        // With a restore time of 10000 and a dt of 50, one even tick adds 50 * 200 / 10000 = 1
        // point. Filling 100 points takes 100 even ticks, or 200 ticks with the skipped odd ones,
        // which add up to 10000.
        energy = static_cast<float>(energy + static_cast<double>(dt * 200) / energyRestoreTime);
        if (energy > 100.0f) energy = 100.0f;
    }
    script->SetFloat("energy", energy);
}

void Unit::UpdateAnimationSpeed()
{
    const UnitSpeeds& speeds = Speeds();
    float speed = 1.0f;
    if (moving) {
        // On a slow cell the speed stays 1, even with the boost on.
        if (!toCell || toCell->type != CELL_FREE_SLOW) {
            const float coefficient = speeds.boostOn ? speeds.boostValue : speeds.GetKindCoefficient(kindFlags);
            // A higher cell cost slows the animation: a coefficient of 1.5 on a cell of cost 2
            // gives 0.75.
            const float factor = toCell ? toCell->baseCost : 1.0f;
            // A cell without a cost factor (its global missing) would divide by zero.
            speed = factor > 0.0f ? coefficient / factor : 1.0f;
        }
    } else if (speeds.boostOn) {
        speed = speeds.boostValue;
    } else if (kindFlags == kGeneral || kindFlags == kWorker) {
        speed = speeds.workCoeff;
    }
    drawer.SetSpeed(speed);
}

// Unlike the animation speed, this gives barbarians and raptors 1 whatever the boost says.
float Unit::GetRunFinalCoeff() const
{
    if (moving && toCell && toCell->type == CELL_FREE_SLOW) return 1.0f;
    if (IsBarbarianOrRaptor()) return 1.0f;
    const UnitSpeeds& speeds = Speeds();
    return speeds.boostOn ? speeds.boostValue : speeds.GetKindCoefficient(kindFlags);
}

// Reading and writing share this one sequence of calls, so its order is the record's layout;
// moving, adding or removing a call makes existing saves read wrongly.
void Unit::Serialize(SerializeContainer* container)
{
    serializeLevel = 2;
    CoreItem::Serialize(container);
    container->SerializeFloat(&segmentLeft);
    container->SerializeFloat(&segmentLength);
    container->SerializeBool(&waterStepSound);
    SerializeStaticPtr<MapCell>(container, &fromCell);
    SerializeStaticPtr<MapCell>(container, &toCell);
    SerializeSharedPtr<MapPath>(container, &path);
    container->SerializeInt(&direction);
    container->SerializeInt(&nodeIndex);
    container->SerializeBool(&moving);
    container->SerializeInt(&passType);
    container->SerializeBool(&needTeleport);
    container->SerializeBool(&onBoat);
    container->SerializeInt(&energyRestoreTime);
    // These two may point to items of different classes, so they are saved with their kind, unlike
    // the path, whose class is fixed.
    SerializeCoreItemPtr(container, &startItem);
    SerializeCoreItemPtr(container, &targetItem);
    if (container->IsReading() && nodeIndex < 0) ThrowSerializeError("Serialized unit has a negative path index");
}

}  // namespace Sexy
