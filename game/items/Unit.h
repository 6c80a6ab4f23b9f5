#pragma once
// A unit on the map (item kind 0): the workers, soldiers, the general, the doctor, barbarians, raptors
// and the other figures that walk. Besides the core item it holds its walk: the path it follows cell by
// cell, the segment between the cell it left (`fromCell`) and the next one (`toCell`), its facing, the
// item it walks to and the one it starts from. Every tick Unit::Update restores the energy of
// barbarians and raptors, hides them while fog lies on their cell, sets its drawer's animation speed and,
// while its state machine is in "run", advances the walk.
//
// A walk ends with the message "at_target" (first text "blocked" when the way was blocked and no new
// one was found) and every stop calls the script's "switch_animation". Units come from a pool of their
// own (192 per slab).

#include "core/Pooled.h"
#include "game/items/CoreItem.h"
#include "game/map/MapPath.h"

#include <cstdint>

namespace Sexy {

class MapCell;
class UnitSpeeds;

class Unit : public CoreItem, public Pooled<Unit, 192> {
public:
    using Pooled<Unit, 192>::operator new;
    using Pooled<Unit, 192>::operator delete;

    // The kindFlags values the unit rules read.
    static constexpr int32_t kGeneral = 32;
    static constexpr int32_t kBarbarian = 64;
    static constexpr int32_t kWorker = 128;
    static constexpr int32_t kRaptor = 512;
    static constexpr int32_t kDoctor = 1024;

    Unit();
    ~Unit() override;

    AvString GetTypeName() const override { return "unit"; }
    void Update(int dt) override;
    // A unit moves, so its outline is rebuilt whenever the sorter asks.
    void UpdateSortOutline() override { BuildSortOutline(); }
    void Serialize(SerializeContainer* container) override;

    // A new script class object for "Unit"; the level board registers it under that name.
    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);

    // Three operations the moving and other-item kinds add after the core item's, kept for later kinds to
    // override: two take a value and do nothing, one takes two names and accepts them. Nothing calls them.
    virtual void ReservedHook1(int32_t) {}
    virtual void ReservedHook2(int32_t) {}
    virtual bool ReservedAccepts(const AvString&, const AvString&) { return true; }

    // The speed coefficient of the unit's kind, without the cell factor.
    float GetRunFinalCoeff() const;
    bool IsBarbarianOrRaptor() const { return kindFlags == kBarbarian || kindFlags == kRaptor; }

    // ---- walking ----
    // Starts a walk to the cell of the unit's location. False when the unit's cell or the target cell
    // lies off the grid (reported in the log and the fatal-error box; the program goes on) or when no
    // path exists. True also when the unit already stands there: it then gets "at_target" at once.
    bool TryRunToCell(int32_t newPassType, int32_t targetRow, int32_t targetCol);
    // Walks to the cell (dr, dc) from the target item's cell, with the staggered-row correction; the item
    // becomes the target. False (and no target) when the walk cannot start.
    bool TryRunToElement(int32_t newPassType, const yasper::ptr<CoreItem>& target, int32_t dr, int32_t dc);
    // Walks along a copy of a path found elsewhere; an empty path ends at once with "at_target".
    void RunByPath(const yasper::ptr<MapPath>& source);
    // Ends any walk: the path is emptied and `toCell` becomes `fromCell`.
    void StopMove();
    // Puts the unit on the cell as if it had arrived there; false (nothing changes) off the grid.
    bool PlaceAt(int32_t targetRow, int32_t targetCol);
    // The advance of one tick; nothing while `toCell` is unset.
    void Step(int dt);
    void ArriveAt(MapCell* cell);
    // Decides what follows the current node; true when the unit walks on a new segment.
    bool NextSegment();
    // The facing (0 S, 1 SE, 2 E, 3 NE, 4 N, 5 NW, 6 W, 7 SW) from one cell towards another; for cells
    // that are not neighbours a rough heading.
    static int32_t GetDirectionTo(int32_t r1, int32_t c1, int32_t r2, int32_t c2);
    // Moves the unit at once along the part of its path the camera does not show.
    void SkipHiddenNodes();

    float segmentLeft = 0.0f;
    float segmentLength = 0.0f;
    MapCell* fromCell = nullptr;
    MapCell* toCell = nullptr;
    int32_t direction = 0;
    int32_t nodeIndex = 0;
    yasper::ptr<MapPath> path;
    int32_t passType = 0;
    bool moving = false;
    bool needTeleport = false;
    bool onBoat = false;
    bool waterStepSound = false;
    int32_t energyRestoreTime = 0;
    yasper::ptr<CoreItem> startItem;
    yasper::ptr<CoreItem> targetItem;
    yasper::ptr<MapPath> nextPath;
    // A re-planned walk found no way; the "at_target" that ends it says "blocked". Not saved.
    bool blocked = false;

private:
    // Barbarians and raptors: hidden while fog lies on their cell; energy restored on even ticks.
    void UpdateBarbarian(int dt);
    void UpdateAnimationSpeed();
    // The board's speeds, or the defaults without a board.
    const UnitSpeeds& Speeds() const;
    // Ends the walk at the current node: faces the target, stops and queues "at_target".
    void EndWalk();
    void FaceTarget(bool setSequence);
    void SendAtTarget(bool wayBlocked);
    void SwitchAnimation();
    // Starts a segment towards `toCell` facing `direction`.
    void StartSegment();
    // Searches again from the current cell to the path's last node after an item blocked a node.
    bool Replan();
    void ReportRunError(const char* logLine, const char* boxFormat, int32_t newPassType, int32_t targetRow,
                        int32_t targetCol);
    // The cell at (row, col) of the unit's map when both coordinates lie inside the grid, else null.
    MapCell* CellAt(int32_t cellRow, int32_t cellCol) const;
    void JumpAlongPath(MapCell* landing, int32_t removed, int32_t before, const char* format);
};

}  // namespace Sexy
