#pragma once
// A building on the map (item kind 1): houses, workshops, towers and the other structures the player
// builds, repairs and upgrades. Most of its rules live in its script object; the native part restores
// the building's energy slowly, reports a change of its work-boost factor to the script, runs the round
// countdown bar drawn over it and switches it to the next level (a variant of its template) together
// with its footprint, drawer and cluster. Buildings come from a pool of their own (128 per slab).
//
// A switch to a variant the template lacks fails before anything changes: the map keeps the old
// footprint and the call answers false with the template and variant named in the log.

#include "core/Pooled.h"
#include "core/TPoint.h"
#include "game/draw/RoundBar.h"
#include "game/items/CoreItem.h"

#include <cstdint>

namespace Sexy {

class Graphics;
class Transform;

class Building : public CoreItem, public Pooled<Building, 128> {
public:
    using Pooled<Building, 128>::operator new;
    using Pooled<Building, 128>::operator delete;

    // The layer of the layered drawer the round bar is drawn in ("items_ui").
    static constexpr int32_t kRoundBarLayer = 11;

    Building();
    ~Building() override;

    AvString GetTypeName() const override { return "building"; }
    // The base update, then the round bar's progress, the energy restore (every 4th update) and the
    // work-boost check (every 16th update).
    void Update(int dt) override;
    void Serialize(SerializeContainer* container) override;

    // The drawer's layer unless the building is in fog or invisible (a partly fogged building shows),
    // then, in the round bar's layer, the bar.
    void Draw(Graphics* graphics, TPoint<float> offset, Transform* transform, int32_t layer) override;
    // Draws the round bar over the building in its layer while it runs, at the building's position
    // offset by `offset` and the bar's position.
    void DrawRoundBar(Graphics* graphics, TPoint<float> offset, int32_t layer);

    // Starts the bar for time milliseconds (the signal "round_bar_complete"), full at first; the bar's
    // position is the current variant's "rbar_pos". StopRoundBar hides it and drops the signal.
    void StartRoundBar(int32_t time);
    void StopRoundBar();

    // Switches to the template's variant of that name; self is this building's own shared reference.
    // Every building but a watchtower carries its old "fog_r" over, on a clone of the new variant.
    // False, with nothing changed, when the template has no such variant.
    bool SwitchLevel(const AvString& variantName, const yasper::ptr<CoreItem>& self);

    // Only homes have units or vacant places; the script counts them.
    bool HasUnits();
    bool HasVacantPlaces();

    // A new script class object for "Building": the map items' "__init__", the base element's and the
    // core item's methods, then the building's own (see BuildingScriptClass.h); the level board
    // registers it under that name.
    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);

    TPoint<int32_t> roundBarPos;
    RoundBar roundBar;
    bool roundBarShown = false;
    bool isHome = false;
    int32_t energyRestoreTime = 0;
    float lastBoost = 1.0f;

private:
    void RestoreEnergy(int dt);
    void CheckWorkBoost();
};

}  // namespace Sexy
