#pragma once
// The level board's walking speeds and speed coefficients, and the rule that picks a unit's walking speed
// from them by the unit's kind. The board owns one, reads the six speed globals ("UNIT_SPEED",
// "GENERAL_SPEED", "BARB_SPEED", "BARB_RUN_SPEED", "RAPTOR_SPEED", "RAPTOR_RUN_SPEED") and the boost
// value ("CHEAT_BOOST_VALUE") when it starts its script part, and keeps the coefficients up to date from
// the player's levels; units read it through ILevelBoard::GetUnitSpeeds. Speeds are in hundredths of a
// pixel per millisecond (100 walks a pixel per millisecond).

#include <cstdint>

namespace Sexy {

class Unit;

class UnitSpeeds {
public:
    // The speed globals and the boost value from the application's typed globals (0 when absent).
    void ReadGlobals();

    // A unit's walking speed: barbarians and raptors walk at their own speeds (their run speed while
    // their script member "is_going_home" is true) whatever the coefficients and the boost; another unit
    // entering a slow cell walks at the plain unit speed; otherwise the speed of its kind, times the boost
    // while the boost override is on.
    float GetUnitSpeed(const Unit& unit) const;
    // The coefficient of a unit's kind that is not a barbarian or raptor: the general's, the doctor's run
    // coefficient, the workers', 1 for the others.
    float GetKindCoefficient(int32_t kindFlags) const;

    float unitSpeed = 0.0f;
    float generalSpeed = 0.0f;
    float barbSpeed = 0.0f;
    float barbRunSpeed = 0.0f;
    float raptorSpeed = 0.0f;
    float raptorRunSpeed = 0.0f;
    // The player's work level / 100.
    float workCoeff = 1.0f;
    bool boostOn = false;
    float boostValue = 1.0f;
    // 1 + 0.125 times the general's and the workers' speed levels.
    float generalSpeedCoeff = 1.0f;
    float runCoeff = 2.0f;
    float workerSpeedCoeff = 1.0f;
};

}  // namespace Sexy
