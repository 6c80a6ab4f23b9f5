// The walking of a unit: starting a walk, the advance of each tick, the arrivals at nodes, re-planning
// around items that block the path, the end of a walk, and the skip over the part the camera cannot see.

#include "engine/EngineLog.h"
#include "game/items/ILevelBoard.h"
#include "game/items/Unit.h"
#include "game/items/UnitSpeeds.h"
#include "game/map/MapCell.h"
#include "game/map/PassMap.h"
#include "platform/yasper.h"
#include "script/bridge/IBridgeHost.h"
#include "script/lib/NPlayer.h"

#include <cstdio>
#include <exception>

namespace Sexy {

namespace {

// An edge link of the cell's diamond is 22 units long, a corner link 22 x 1.41 (31.02).
float SegmentLength(int32_t facing)
{
    return (facing & 1) ? 22.0f : static_cast<float>(22.0 * 1.41f);
}

// The index must lie within the path. NextSegment and SkipHiddenNodes compare it with the node
// count before they ask.
MapCell* NodeAt(const MapPath& path, int32_t index)
{
    return static_cast<MapCell*>(path.nodes[static_cast<size_t>(index)]);
}

// The path must have at least one node, because back() of an empty list is undefined.
MapCell* LastNode(const MapPath& path)
{
    return static_cast<MapCell*>(path.nodes.back());
}

}  // namespace

// Gives the facing from one cell to another, 0 to 7. Even values run along a column or a row (0
// towards higher rows, 2 towards higher columns, 4 and 6 the opposite ways) and odd values are the
// diagonals between them. The same cell twice gives 0. Rows are staggered, so a column difference
// of 0 is a straight line only when the row difference is even.
int32_t Unit::GetDirectionTo(int32_t r1, int32_t c1, int32_t r2, int32_t c2)
{
    const int32_t dr = r2 - r1;
    const int32_t dc = c2 - c1;
    const bool even = (dr & 1) == 0;
    if (even && dr >= 2 && dc == 0) return 0;
    if (dr == 0) return dc < 0 ? 6 : (dc > 0 ? 2 : 0);
    if (even && dr <= -2 && dc == 0) return 4;
    if (!even) {
        // On odd rows the neighbours of the next row sit half a cell to the right.
        const int32_t a = dc - (r1 & 1);
        // From row 3, column 5 to row 4, column 5 a is 0 - 1 = -1, so the facing is 7. To row 4,
        // column 6 a is 0 and the facing is 1.
        if (dr > 0) return a < 0 ? 7 : 1;
        return a < 0 ? 5 : 3;
    }
    if (dr > 0) return dc > 0 ? 1 : 7;
    return dc > 0 ? 3 : 5;
}

// Uses up the current segment and interpolates the position along it. At most one node is reached
// per call, and distance left over at an arrival is not carried into the next segment.
void Unit::Step(int dt)
{
    // A unit set moving before it ever walked has no segment to advance on.
    if (!toCell || !fromCell) return;
    // Speeds are in hundredths, so 100 gives 1 unit per millisecond. With dt 10 and a cell cost of
    // 2 a 22 unit segment drops to 17, and t below becomes 5 / 22, about 0.23.
    const float speed = Speeds().GetUnitSpeed(*this) / 100.0f;
    const float factor = toCell->baseCost;
    // A cell without a cost factor (its global missing) would divide by zero: count it as reached.
    if (factor > 0.0f)
        segmentLeft = static_cast<float>(segmentLeft - static_cast<double>(dt) * speed / factor);
    else
        segmentLeft = 0.0f;
    if (segmentLeft <= 0.0f) {
        // The order matters: ArriveAt moves fromCell, row and col to the reached node, and
        // NextSegment measures the next facing from them.
        ArriveAt(toCell);
        ++nodeIndex;
        NextSegment();
        return;
    }
    const float t = (segmentLength - segmentLeft) / segmentLength;
    x = fromCell->x + (toCell->x - fromCell->x) * t;
    y = fromCell->y + (toCell->y - fromCell->y) * t;
}

// Makes a cell the unit's current one and plays the effects of entering it. Both a finished
// segment and a teleport through PlaceAt come here.
void Unit::ArriveAt(MapCell* cell)
{
    // Kept before fromCell is overwritten: the splash needs to know whether the cell changed, and
    // the boat call needs the cell that was left.
    MapCell* const previous = fromCell;
    fromCell = cell;
    SetCell(cell->col, cell->row);
    const bool splash = cell->type == CELL_FREE_SLOW || cell->type == CELL_WATER;
    if (splash && cell != previous && board && locationIndex == board->GetCurrentLocation()) {
        board->AddPyroEffectOnMap("splash_circle", TPoint<float>(cell->x, cell->y));
        // The step sound goes with every second splash at most.
        if (waterStepSound) {
            waterStepSound = false;
        } else if (inWindow && cell->type == CELL_FREE_SLOW) {
            NPlayer::Instance()->PlaySound("SND_STEPS_WATER");
            waterStepSound = true;
        }
    }
    // Leaving the boat is reported once, on the step from water to another cell type, with the row
    // and column of the last water cell.
    if (kindFlags == kGeneral && GetVmItem().IsValid() && previous && previous->type == CELL_WATER &&
        cell->type != CELL_WATER)
        vmItem->Call("On_boat_off", "ii>", previous->row, previous->col);
}

// Searches a new way from the current cell to the same last node. False means NextSegment has
// already dealt with the new path and "run_event" was fired here if a segment began, so callers
// that fire it on true do not repeat it. True means that no way was found.
bool Unit::Replan()
{
    // Read before the clear, which takes the destination away with the other nodes.
    MapCell* const last = LastNode(*path);
    path->Clear();
    if (fromCell->type == CELL_BUSY) startItem = fromCell->owner;  // the unit may leave the item it stands in
    const yasper::ptr<PassMap> map = GetPassMap();
    if (!map.IsValid() || !map->FindPath(fromCell, last, passType, targetItem, path, startItem)) {
        // The empty path ends the walk at the next arrival.
        blocked = true;
        return true;
    }
    moving = true;
    nodeIndex = 0;
    if (NextSegment()) fsm.HandleEvent("run_event", false);
    return false;
}

// Picks the next node and starts the segment to it, ends the walk, or plans again when an item
// other than the target or the start item occupies the node. nodeIndex must already point at the
// node to enter.
bool Unit::NextSegment()
{
    const int32_t count = static_cast<int32_t>(path->nodes.size());
    if (nodeIndex >= count) {
        EndWalk();
        return false;
    }
    MapCell* node = NodeAt(*path, nodeIndex);
    if (node->owner.IsValid() && node->owner != targetItem && node->owner != startItem && node->type == CELL_BUSY)
        return Replan();
    // A path may begin with the cell the unit stands on. That node is skipped, and if it is also
    // the last one the walk is over.
    if (node == fromCell) {
        if (nodeIndex >= count - 1) {
            EndWalk();
            return false;
        }
        node = NodeAt(*path, ++nodeIndex);
    }
    toCell = node;
    const MapCell* last = LastNode(*path);
    // The unit stops on the cell before the footprint, since StopMove sets toCell back to
    // fromCell. The last node must be busy too, so a walk to a free cell beside the target does
    // not end early.
    if (last->type == CELL_BUSY && targetItem.IsValid() && toCell->owner == targetItem && toCell->type == CELL_BUSY) {
        // The unit has reached the target's footprint.
        FaceTarget(true);
        StopMove();
        SendAtTarget(false);
        segmentLeft = 0.0f;
        startItem = yasper::ptr<CoreItem>();
        return false;
    }
    direction = GetDirectionTo(row, col, toCell->row, toCell->col);
    StartSegment();
    return true;
}

// The direction must be set first, because it decides the length: facing 1 gives 22 units, facing
// 2 about 31.
void Unit::StartSegment()
{
    segmentLength = SegmentLength(direction);
    segmentLeft = segmentLength;
    drawer.SetSequence("", direction);
}

void Unit::FaceTarget(bool setSequence)
{
    if (!targetItem.IsValid()) return;
    direction = GetDirectionTo(row, col, targetItem->row, targetItem->col);
    if (setSequence) drawer.SetSequence("", direction);
}

void Unit::SendAtTarget(bool wayBlocked)
{
    // Scripts tell a walk that found no way around a blocked node by its first text.
    SendMsg("at_target", wayBlocked ? "blocked" : "", "", Params());
}

// Common end of a walk that has run out of nodes, whether it arrived or was blocked.
void Unit::EndWalk()
{
    // StopMove clears the flag, so it is copied for the message that follows.
    const bool wayBlocked = blocked;
    FaceTarget(true);
    nodeIndex = 0;
    StopMove();
    SendAtTarget(wayBlocked);
    startItem = yasper::ptr<CoreItem>();
}

void Unit::SwitchAnimation()
{
    if (GetVmItem().IsValid()) vmItem->Call("switch_animation", "");
}

// Drops the path and its progress but keeps targetItem and sends no "at_target". The flags are
// reset before the script's "switch_animation" runs, so a script asking IsMoving there gets false.
void Unit::StopMove()
{
    moving = false;
    blocked = false;
    path->Clear();
    nodeIndex = 0;
    toCell = fromCell;
    SwitchAnimation();
}

// The box format must take three integers in the order column, row, pass type.
void Unit::ReportRunError(const char* logLine, const char* boxFormat, int32_t newPassType, int32_t targetRow,
                          int32_t targetCol)
{
    EngineLog("%s", logLine);
    if (yasper::NullGuardDumpFn dump = yasper::GetNullGuardDumpHook()) dump();
    EngineLog("Cell(c=%d, r=%d), passUnitType=%d", targetCol, targetRow, newPassType);
    char text[256];
    std::snprintf(text, sizeof text, boxFormat, targetCol, targetRow, newPassType);
    GetBridgeHost()->ShowFatalError(text);
}

// Plans a way to a cell and starts walking it. The caller sets or clears targetItem beforehand,
// because both the search and NextSegment read it. False means an end off the grid, no way, or an
// exception, and the first and last are also reported.
bool Unit::TryRunToCell(int32_t newPassType, int32_t targetRow, int32_t targetCol)
{
    try {
        MapCell* start = CellAt(row, col);
        MapCell* const end = CellAt(targetRow, targetCol);
        if (!start || !end) {
            ReportRunError("TryRunToCell ERROR!", "TryRunToCell ERROR. Cell(c=%d, r=%d), passUnitType=%d", newPassType,
                           targetRow, targetCol);
            return false;
        }
        passType = newPassType;
        if (!GetPassMap()->FindPath(start, end, passType, targetItem, path, yasper::ptr<CoreItem>())) return false;
        // The jump may have cut nodes from the front, so the walk has to start at the first one
        // left.
        if (needTeleport) {
            SkipHiddenNodes();
            if (!path->nodes.empty()) start = NodeAt(*path, 0);
        }
        blocked = false;
        startItem = yasper::ptr<CoreItem>();
        moving = true;
        fromCell = start;
        nodeIndex = 0;
        if (NextSegment()) fsm.HandleEvent("run_event", false);
        return true;
    } catch (const std::exception&) {
        ReportRunError("TryRunToCell ERROR! (2)", "TryRunToCell ERROR (2). Cell(c=%d, r=%d), passUnitType=%d",
                       newPassType, targetRow, targetCol);
        return false;
    }
}

bool Unit::TryRunToElement(int32_t newPassType, const yasper::ptr<CoreItem>& target, int32_t dr, int32_t dc)
{
    if (!target.IsValid()) {
        EngineLog("TryRunToElement: no target specified");
        return false;
    }
    targetItem = target;
    const int32_t targetRow = target->row + dr;
    // Odd rows sit half a cell to the right, so an odd row offset from an odd row needs one more
    // column. A target at row 3, column 5 with offset 1, 0 gives row 4, column 6; from row 2 it
    // gives row 3, column 5.
    const int32_t targetCol = target->col + dc + (dr & target->row & 1);
    if (TryRunToCell(newPassType, targetRow, targetCol)) return true;
    // The target was set for the search only; a failed start must not leave it to steer a later
    // walk.
    targetItem = yasper::ptr<CoreItem>();
    return false;
}

// Walks a ready path without a search. The nodes go into the unit's own path because the walk
// clears and shortens that one. passType is not touched, so a re-plan uses the type of the last
// TryRunToCell.
void Unit::RunByPath(const yasper::ptr<MapPath>& source)
{
    path->CopyFrom(*source);
    blocked = false;
    moving = true;
    targetItem = path->target;
    nodeIndex = 0;
    if (!path->nodes.empty()) {
        if (needTeleport) SkipHiddenNodes();
        fromCell = NodeAt(*path, 0);
        if (NextSegment()) fsm.HandleEvent("run_event", false);
        return;
    }
    // An empty path counts as an immediate arrival: the unit turns to the target, if there is one,
    // and "at_target" is still sent.
    needTeleport = false;
    FaceTarget(false);
    StopMove();
    SendAtTarget(false);
    startItem = yasper::ptr<CoreItem>();
}

// Changes the current cell with the effects of an arrival, but leaves the path, toCell and the
// moving flag alone.
bool Unit::PlaceAt(int32_t targetRow, int32_t targetCol)
{
    MapCell* const cell = CellAt(targetRow, targetCol);
    if (!cell) return false;
    ArriveAt(cell);
    return true;
}

// Cuts the skipped nodes and puts the unit on the landing cell. It uses SetCell and not ArriveAt,
// so skipped water causes no splash and no boat call.
void Unit::JumpAlongPath(MapCell* landing, int32_t removed, int32_t before, const char* format)
{
    path->RemoveFirstNodes(removed);
    fromCell = landing;
    SetCell(landing->col, landing->row);
    nodeIndex = 0;
    EngineLog(format, removed, before, static_cast<int32_t>(path->nodes.size()));
}

void Unit::SkipHiddenNodes()
{
    // Cleared before the early returns, so one request serves one walk even if nothing can be
    // skipped.
    needTeleport = false;
    if (!board) return;
    const TRect<int> visible = board->GetVisibleCellRect();
    const int32_t count = static_cast<int32_t>(path->nodes.size());
    if (count <= 1) return;
    // The far edges are exclusive: x 10 with width 5 covers columns 10 to 14.
    const auto isVisible = [&visible](const MapCell* cell) {
        return visible.x <= cell->col && cell->col < visible.x + visible.width && visible.y <= cell->row &&
               cell->row < visible.y + visible.height;
    };
    MapCell* lastHidden = nullptr;
    int32_t lastIndex = 0;
    const MapCell* last = LastNode(*path);
    // Looks for the first visible node and lands on the hidden one before it, so the unit walks
    // into view. With six nodes and the fourth the first visible, two are removed and the log
    // shows 2/6/4. The last node is not tested: if no earlier one is visible and no target
    // footprint is met, nothing is skipped.
    for (int32_t i = 0; i < count - 1;) {
        MapCell* const node = NodeAt(*path, i);
        if (isVisible(node)) {
            JumpAlongPath(lastHidden ? lastHidden : node, lastIndex, count, "TELE_1 %d/%d/%d");
            return;
        }
        MapCell* current = node;
        // i is below count - 1 here, so the following node exists.
        if (current == fromCell) current = NodeAt(*path, ++i);
        toCell = current;
        if (last->type == CELL_BUSY && targetItem.IsValid() && toCell->owner == targetItem &&
            toCell->type == CELL_BUSY) {
            JumpAlongPath(lastHidden ? lastHidden : node, lastIndex, count, "TELE_2 %d/%d/%d");
            return;
        }
        lastHidden = node;
        lastIndex = i;
        ++i;
    }
}

}  // namespace Sexy
