/*
 * Turns a unit's kind and state into one walking speed, using values read from the script globals
 * and coefficients set from outside. Until ReadGlobals has run, the base speeds are 0 and units do
 * not advance. Unit::Step asks for the speed on each call, so a changed coefficient or boost takes
 * effect in the middle of a walk.
 */
#include "game/items/UnitSpeeds.h"

#include "game/items/Unit.h"
#include "game/map/MapCell.h"
#include "script/services/NGlobals.h"

namespace Sexy {

void UnitSpeeds::ReadGlobals()
{
    const NGlobals* globals = NGlobals::GetApplicationGlobals();
    const auto read = [globals](const char* id) { return globals ? globals->GetFloat(id) : 0.0f; };
    unitSpeed = read("UNIT_SPEED");
    generalSpeed = read("GENERAL_SPEED");
    barbSpeed = read("BARB_SPEED");
    barbRunSpeed = read("BARB_RUN_SPEED");
    raptorSpeed = read("RAPTOR_SPEED");
    raptorRunSpeed = read("RAPTOR_RUN_SPEED");
    boostValue = read("CHEAT_BOOST_VALUE");
}

float UnitSpeeds::GetKindCoefficient(int32_t kindFlags) const
{
    switch (kindFlags) {
    case Unit::kGeneral: return generalSpeedCoeff;
    case Unit::kDoctor: return runCoeff;
    case Unit::kWorker: return workerSpeedCoeff;
    default: return 1.0f;
    }
}

float UnitSpeeds::GetUnitSpeed(const Unit& unit) const
{
    if (unit.IsBarbarianOrRaptor()) {
        const yasper::ptr<NVmItem> script = unit.GetVmItem();
        const bool goingHome = script.IsValid() && script->GetBool("is_going_home");
        if (unit.kindFlags == Unit::kBarbarian) return goingHome ? barbRunSpeed : barbSpeed;
        return goingHome ? raptorRunSpeed : raptorSpeed;
    }
    // toCell is the cell being entered. This return comes before the kind's coefficient and the
    // boost, so neither applies on slow ground.
    if (unit.moving && unit.toCell && unit.toCell->type == CELL_FREE_SLOW) return unitSpeed;
    float speed = unitSpeed;
    switch (unit.kindFlags) {
    // A speed of 8 with a coefficient of 1.25 gives 10, a tenth of a pixel per millisecond.
    case Unit::kGeneral: speed = generalSpeed * generalSpeedCoeff; break;
    case Unit::kDoctor: speed = unitSpeed * 2.0f; break;
    case Unit::kWorker: speed = unitSpeed * workerSpeedCoeff; break;
    default: break;
    }
    return boostOn ? speed * boostValue : speed;
}

}  // namespace Sexy
