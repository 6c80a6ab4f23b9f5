/*
 * Turns key and mouse events on the level into camera moves, hovering, item presses and building
 * placement. A press starts one of two drag helpers, one for each button; moves drag the camera by
 * the helper's travel, and a release counts as a click only if the helper was not marked as moved.
 * The game state, "game_default" or "game_build", decides what an event means. Hit tests search
 * clickCandidates from its end, so BuildClickCandidates has to run before FindItemAt or
 * FindHoverItemAt.
 */
#include "engine/EngineLog.h"
#include "engine/KInput.h"
#include "engine/KKeyIndex.h"
#include "framework/widgets/WidgetManager.h"
#include "game/items/CoreItem.h"
#include "game/items/Unit.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/ScriptItemPtr.h"
#include "script/bridge/TpShapes.h"
#include "script/lib/NPlayer.h"

#include <cstring>

namespace Sexy {

namespace {

constexpr int32_t kLeftButton = 0;
constexpr int32_t kRightButton = 1;

// Item kinds never clicked: trees, no-fog items, geysers, granite and doctors, and the general unless
// it is sick.
constexpr int32_t kClickMask = 1054;
// The same bits plus one more, 1054 + 32 = 1086, which shuts out the general as well.
constexpr int32_t kClickMaskWithGeneral = 1086;

// Compares the whole value rather than testing a bit, so an item with further kind bits does not
// count as a worker.
bool IsWorker(const CoreItem& item)
{
    return item.kindFlags == Unit::kWorker;
}

ILevelApp* App()
{
    return ILevelApp::Get();
}

void ApplyCursor()
{
    if (ILevelApp* app = App()) app->ApplyCursorImage();
}

void ApplyMoveCursor()
{
    if (ILevelApp* app = App()) app->ApplyMoveCursorImage();
}

void HidePopupMenu()
{
    ILevelApp* app = App();
    if (ILevelHud* hud = app ? app->GetHud() : nullptr) hud->HidePopupMenu();
}

// The pointer travel: the distance through the fast inverse square root with one Newton step.
float MoveDistance(TPoint<int32_t> from, TPoint<int32_t> to)
{
    const float dx = static_cast<float>(to.x - from.x);
    const float dy = static_cast<float>(to.y - from.y);
    const float squared = dx * dx + dy * dy;
    int32_t bits = 0;
    // The float's bits are copied, not cast through a pointer, which keeps the reinterpretation
    // within the language's aliasing rules.
    std::memcpy(&bits, &squared, sizeof bits);
    bits = 0x5F3759DF - (bits >> 1);
    float inverse = 0.0f;
    std::memcpy(&inverse, &bits, sizeof inverse);
    inverse = inverse * (1.5f - 0.5f * squared * inverse * inverse);
    // Multiplying the square by the inverse root gives the root: a move of 3 by 4 has the square
    // 25 and comes out just about 5. With no travel the inverse is large but finite, so the result
    // is 0 and nothing is divided by zero.
    return squared * inverse;
}

// A script attribute that hides an item from clicks: "is_shown" the number 0, or "is_hidden" a non-zero
// number. Values of other types do not hide.
bool ScriptHidesItem(NVmItem& script)
{
    const tinypy::tp_obj shown = script.Get("is_shown");
    if (shown.type == tinypy::TP_NUMBER && shown.num == 0.0) return true;
    const tinypy::tp_obj hidden = script.Get("is_hidden");
    return hidden.type == tinypy::TP_NUMBER && hidden.num != 0.0;
}

void PlaySound(const char* name)
{
    if (NPlayer* player = NPlayer::Instance()) player->PlaySound(name);
}

}  // namespace

// Without a camera the offset is zero, so callers can add it without checking.
TPoint<float> LevelBoard::CameraPosition() const
{
    return camera.IsValid() ? camera->position : TPoint<float>(0.0f, 0.0f);
}

NCell LevelBoard::EventCell(int32_t x, int32_t y) const
{
    const TPoint<float> offset = CameraPosition();
    const float zoom = camera.IsValid() ? camera->zoom : 1.0f;
    const float mapX = static_cast<float>(x) + offset.x;
    const float mapY = static_cast<float>(y) + offset.y;
    // The camera's position is in zoomed pixels, so it is added before the zoom is divided out. At
    // zoom 2, with the camera at x 100 and the pointer at x 300, the map point is (300 + 100) / 2
    // = 200.
    NCell cell = PassMap::ScreenToCell(static_cast<int32_t>(mapX / zoom), static_cast<int32_t>(mapY / zoom));
    if (currentMap.IsValid() && currentMap->rows > 0 && currentMap->columns > 0) currentMap->ClampCell(&cell);
    return cell;
}

TPoint<int32_t> LevelBoard::PressValues() const
{
    // Reads the stored mousePosition rather than an event's own point, so MouseMove has to store
    // the new position before calling this. The camera's offset loses its fraction: pointer 300
    // and camera 100.7 give 400. The zoom is still in the result, unlike in EventCell, and
    // PlaceOnRelease divides it out itself.
    const TPoint<float> offset = CameraPosition();
    return TPoint<int32_t>(mousePosition.x + static_cast<int32_t>(offset.x),
                           mousePosition.y + static_cast<int32_t>(offset.y));
}

void LevelBoard::ResetHoverItem()
{
    SetHoveredItem(AvString(), false, yasper::ptr<CoreItem>());
}

// ---- keys ----

void LevelBoard::KeyDown(int32_t key)
{
    // Escape is handled before the camera check, so it works while the camera is locked or absent.
    // One press does one thing only, in the order of these branches.
    if (key == KKeyIndex::kEscape) {
        ILevelApp* app = App();
        ILevelHud* hud = app ? app->GetHud() : nullptr;
        if (GetGameState() == "game_build") {
            CancelBuildMode();
        } else if (hud && hud->IsPopupMenuVisible()) {
            // Escape closes what is open first: an item's menu left open behind the pause menu took the
            // next click meant for the pause menu. The next Escape pauses.
            hud->HidePopupMenu();
        } else if (hud && hud->IsHelpBubbleShown()) {
            // So does the level's hint: the pause menu would open over it, and a paused level leaves the
            // hint standing beneath the menu.
            hud->HideHelpBubble();
        } else if (hud) {
            hud->PostMessage("escape_pressed", AvString(), AvString(), Params());
        }
        return;
    }
    if (!camera.IsValid() || camera->IsLocked()) return;
    if (key == KKeyIndex::kLeft || key == KKeyIndex::kRight) {
        // Axis 0 is horizontal and axis 1 vertical; the negative direction is left or up.
        camera->PressDirection(0, key == KKeyIndex::kLeft ? -1.0f : 1.0f);
    } else if (key == KKeyIndex::kUp || key == KKeyIndex::kDown) {
        camera->PressDirection(1, key == KKeyIndex::kUp ? -1.0f : 1.0f);
    }
}

void LevelBoard::KeyUp(int32_t key)
{
    // The lock is not tested here as it is in KeyDown: an arrow pressed before the camera was
    // locked must still be released, or its direction would stay pressed.
    if (!camera.IsValid()) return;
    if (key == KKeyIndex::kUp || key == KKeyIndex::kDown) {
        camera->ReleaseDirection(1);
    } else if (key == KKeyIndex::kLeft || key == KKeyIndex::kRight) {
        camera->ReleaseDirection(0);
    }
}

void LevelBoard::KeyChar(char16_t character)
{
    ILevelApp* app = App();
    // This is the only check of the cheat mode on the way; DeveloperKey itself does not ask for
    // it.
    if (!app || !app->IsCheatMode()) return;
    DeveloperKey(character);
}

const std::u16string& LevelBoard::DeveloperKeys()
{
    // Has to list the same characters as the switch in DeveloperKey, because a key missing here is
    // dropped before the switch is reached. The match is by exact character, so lower-case letters
    // do nothing.
    static const std::u16string keys = u"FARZGMWBIQ!TKU";
    return keys;
}

void LevelBoard::DeveloperKey(char16_t character)
{
    if (DeveloperKeys().find(character) == std::u16string::npos) return;
    static const char* const kMainResources[] = {"food", "boards", "bricks", "coins", "gold"};
    static const char* const kGoods[] = {"_wood", "_stones",  "_granite", "_flour",  "_bread",
                                         "_ore",  "_berries", "_fish",    "_fish_sm"};
    static const char* const kGems[] = {"gem_red", "gem_green", "gem_blue"};
    const yasper::ptr<UserStat> stat = UserStat::Instance();
    switch (character) {
    case u'F': unitSpeeds.boostOn = !unitSpeeds.boostOn; break;
    case u'A':
        if (stat.IsValid())
            for (const char* name : kGoods) stat->AddResValue(name, 10);
        // Goes on into the next case, so this key adds 10 of each of the goods and then 10 of each
        // main resource too.
        [[fallthrough]];
    case u'R':
        if (stat.IsValid())
            for (const char* name : kMainResources) stat->AddResValue(name, 10);
        break;
    case u'Z':
        if (stat.IsValid()) stat->SubRes(stat->GetCurrentRes());
        break;
    case u'G':
        // Each gem below 8 gains one: a count of 7 becomes 8, and from then on the key leaves it
        // alone.
        if (stat.IsValid())
            for (const char* name : kGems)
                if (stat->GetResValue(name) < 8) stat->AddResValue(name, 1);
        break;
    case u'M': drawPassability = !drawPassability; break;
    case u'W': wavesOn = !wavesOn; break;
    case u'B':
        if (buildingsMgr.IsValid()) buildingsMgr->UnlockAllBuildings();
        break;
    case u'I': drawItems = !drawItems; break;
    case u'Q': drawStatus = !drawStatus; break;
    case u'!': drawScriptInfo = !drawScriptInfo; break;
    case u'T':
        if (stat.IsValid()) {
            // Both times are set together so that they still add up to levelTime: with a levelTime
            // of 60000, 10000 is left and 50000 has elapsed.
            stat->timeLeft = 10000;
            stat->timeElapsed = stat->levelTime - 10000;
        }
        break;
    case u'K':
        if (vm) vm->Call("level_board", "Cheat_level_complete", ">");
        break;
    case u'U': {
        // The map's own settings name the item to activate. Without that setting, the item or a
        // ready script, the key does nothing.
        const std::string uid = currentMap.IsValid() ? currentMap->GetSetting("debug_unfog") : std::string();
        if (uid.empty()) break;
        const yasper::ptr<CoreItem> item = FindItemByUID(currentLocation, AvString(uid));
        if (!item.IsValid()) break;
        const yasper::ptr<NVmItem> script = GetScriptItemPtr(*item);
        if (script.IsValid() && script->IsInitialized()) script->Call("activate", ">");
        break;
    }
    default: break;
    }
}

// ---- hit tests ----

void LevelBoard::BuildClickCandidates()
{
    clickCandidates.clear();
    // With nothing drawn there are no candidates at all, not even the extra units added at the
    // end.
    if (drawList.empty()) return;
    int32_t mask = kClickMask;
    // Without a general on the location the general's own kind stays clickable.
    const yasper::ptr<Unit> general = currentMap.IsValid() ? currentMap->general : yasper::ptr<Unit>();
    if (general.IsValid() && general->fsm.GetCurrentState() != "sick") mask = kClickMaskWithGeneral;
    // The draw list's order is kept, so of two items in the same layer the one drawn later, and
    // thus on top, stands later here. That is why the hit tests walk backwards.
    for (const yasper::ptr<CoreItem>& item : drawList) {
        if (!item.IsValid()) continue;
        const CoreItem& candidate = *item;
        // One kind bit shared with the mask is enough to drop an item.
        if ((candidate.kindFlags & mask) != 0 || candidate.invisible || candidate.noMessages || candidate.removed ||
            candidate.partlyInFog || candidate.inFog || candidate.drawer.IsHidden())
            continue;
        // Only an item with a running script can be a candidate, and the hiding test below reads
        // that script's attributes.
        if (!candidate.vmItem.IsValid() || !candidate.vmItem->IsInitialized()) continue;
        if (ScriptHidesItem(*candidate.vmItem)) continue;
        clickCandidates.push_back(item);
    }
    // These units skip the tests above and come last, so they are the first to be asked within a
    // pass. Their pointers are not checked here, which is why the finders test each candidate with
    // IsValid.
    if (currentCluster.IsValid())
        for (const yasper::ptr<Unit>& barbarian : currentCluster->extraUnits)
            clickCandidates.push_back(yasper::ptr<CoreItem>(barbarian));
}

yasper::ptr<CoreItem> LevelBoard::FindItemAt(int32_t x, int32_t y, AvString* part)
{
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    *part = AvString();
    // Buttons are tried on all candidates before any body, so a button wins even when another item
    // is drawn over it. The index is unsigned and is lowered within the test: a size of 3 visits
    // 2, 1, 0, and an empty list visits nothing.
    for (size_t i = clickCandidates.size(); i-- > 0;) {
        // The copied pointer keeps its own reference to the item while the click call runs.
        const yasper::ptr<CoreItem> item = clickCandidates[i];
        if (item.IsValid() && item->ClickButton(px, py)) {
            *part = "button";
            return item;
        }
    }
    // A worker has no menu of his own: a press on one standing over a building (at work at its foot)
    // reaches the building, and the workers are asked only where nothing else is hit.
    yasper::ptr<CoreItem> inactive;
    for (const bool workers : {false, true}) {
        for (size_t i = clickCandidates.size(); i-- > 0;) {
            const yasper::ptr<CoreItem> item = clickCandidates[i];
            if (!item.IsValid() || IsWorker(*item) != workers) continue;
            const AvString hit = item->Click(px, py);
            if (hit.empty()) continue;
            if (hit != "_inactive_") {
                *part = hit;
                return item;
            }
            // Only the first inactive hit is remembered and the search goes on, so an item further
            // down that answers with a real part is preferred.
            if (!inactive.IsValid()) inactive = item;
        }
    }
    // An inactive hit returns its item together with this part, so the caller has to look at the
    // part before acting on the item. A complete miss returns an invalid pointer and an empty
    // part.
    if (inactive.IsValid()) *part = "_inactive_";
    return inactive;
}

yasper::ptr<CoreItem> LevelBoard::FindHoverItemAt(int32_t x, int32_t y, AvString* part)
{
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    *part = AvString();
    // Searches in the same order as FindItemAt, buttons first and then bodies from the end of the
    // list, but asks with IsButtonAt and PartAt instead of the click calls. There is no special
    // case for "_inactive_": the first part that is not empty wins.
    for (size_t i = clickCandidates.size(); i-- > 0;) {
        const yasper::ptr<CoreItem>& item = clickCandidates[i];
        if (item.IsValid() && item->IsButtonAt(px, py)) {
            *part = "button";
            return item;
        }
    }
    // As for a press, the pointer over a worker before a building hovers the building.
    for (const bool workers : {false, true}) {
        for (size_t i = clickCandidates.size(); i-- > 0;) {
            const yasper::ptr<CoreItem>& item = clickCandidates[i];
            if (!item.IsValid() || IsWorker(*item) != workers) continue;
            const AvString hit = item->PartAt(px, py);
            if (!hit.empty()) {
                *part = hit;
                return item;
            }
        }
    }
    return yasper::ptr<CoreItem>();
}

// ---- mouse ----

void LevelBoard::MouseLeave()
{
    // An item keeps its ground mark only while the pointer is over it: over a panel the mark would stay
    // on, and a camera move would mark whatever came under the place the pointer left the map at.
    pointerAway = true;
    ResetHoverItem();
    dragHelper.Reset();
    secondDragHelper.Reset();
    if (mManager) {
        // The widget manager keeps its own record of held buttons and of the widget they went down
        // on. It is cleared along with the helpers so that the two agree.
        mManager->mPressedButtons = 0;
        mManager->mDownButtons = 0;
        mManager->mDownWidget = nullptr;
    }
    ApplyCursor();
}

void LevelBoard::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    // Reset before any of the early returns, so even a press that is otherwise ignored ends the
    // idle time.
    idleClock = 0;
    // The second press of a double click, of either sign, is dropped here and starts no drag.
    if (clickCount == 2 || clickCount == -2) return;
    EngineDebugLog("MouseDown 1");
    if (!clicksEnabled || !scriptClicksEnabled) return;
    if (button == kRightButton) ApplyMoveCursor();
    EngineDebugLog("MouseDown 2");
    if (!currentMap.IsValid()) return;
    const NCell cell = EventCell(x, y);
    const TPoint<int32_t> press = PressValues();
    const TPoint<float> cameraAt = CameraPosition();
    const AvString state = GetGameState();
    // Any other button gets no helper, so it can neither drag the map nor end as a click.
    MouseDragHelper* helper = button == kLeftButton    ? &dragHelper
                              : button == kRightButton ? &secondDragHelper
                                                       : nullptr;

    if (state == "game_default") {
        EngineDebugLog("MouseDown 3 default");
        // The drag starts before the hit test, so a press in fog or on empty ground can still move
        // the map. A press on an item that can be used takes it back below.
        if (helper) helper->Begin(TPoint<int32_t>(x, y), press, &cameraAt);
        MapCell* mapCell =
            currentMap->IsValidCell(cell.row, cell.col) ? currentMap->GetCell(cell.row, cell.col) : nullptr;
        if (mapCell && mapCell->fog == 0) {
            EngineDebugLog("MouseDown 4 not in fog");
            if (button == kLeftButton) {
                EngineDebugLog("MouseDown 5 left");
                lastClickPoint = TPoint<float>(static_cast<float>(press.x), static_cast<float>(press.y));
                // Built afresh for each press, because the items drawn and their state may have
                // changed since the last move.
                BuildClickCandidates();
                AvString part;
                const yasper::ptr<CoreItem> item = FindItemAt(press.x, press.y, &part);
                if (item.IsValid())
                    EngineDebugLog("\t\tMouseDown uid=%s, name=%s, group=%s", item->uid.c_str(), item->name.c_str(),
                                   part.c_str());
                // Ends the press with the hovered item as it was. The drag begun above is kept, so
                // the map can be pulled from here too.
                if (part == "_inactive_") {
                    EngineDebugLog("MouseDown group: _inactive_");
                    return;
                }
                if (item.IsValid()) {
                    if (item->HasAccess() || item->HasGeneralAccess()) {
                        EngineDebugLog("MouseDown 6 on item");
                        SetHoveredItem(part, true, item);
                        // A press on an item that can be used never drags the map.
                        dragHelper.Reset();
                    } else {
                        // An item without access is handed over with an empty part, and its press
                        // may still drag the map.
                        SetHoveredItem(AvString(), true, item);
                    }
                    RefreshTip(true);
                    return;
                }
            }
        }
        SetHoveredItem(AvString(), false, yasper::ptr<CoreItem>());
    } else if (state == "game_build") {
        EngineDebugLog("MouseDown 7 build");
        if (helper) helper->Begin(TPoint<int32_t>(x, y), press, &cameraAt);
    }
}

namespace {

// Drags the camera by the helper's travel since its press.
void DragCamera(NCamera* camera, const MouseDragHelper& helper)
{
    // The travel is measured from the press, not from the last move, so rounding does not add up
    // over a long drag. The map follows the pointer: with the camera at x 500 at the press, a
    // pointer 30 pixels to the right puts it at 470.
    const int32_t dx = helper.lastPoint.x - helper.pressPoint.x;
    const int32_t dy = helper.lastPoint.y - helper.pressPoint.y;
    if (camera && (dx != 0 || dy != 0))
        camera->SetPosition(helper.cameraAtPress.x - static_cast<float>(dx),
                            helper.cameraAtPress.y - static_cast<float>(dy));
}

void NoteMove(MouseDragHelper* helper, int32_t x, int32_t y)
{
    helper->lastPoint = TPoint<int32_t>(x, y);
    // There is no smallest distance: one noted move is enough for the release not to count as a
    // click.
    helper->moved = true;
}

}  // namespace

void LevelBoard::MouseMove(int32_t x, int32_t y)
{
    // After the pointer has left, a synthetic move must not bring the hover back; only a real move
    // clears pointerAway.
    if (syntheticMove && pointerAway) return;
    if (!syntheticMove) pointerAway = false;
    // A real move to the same point changes nothing. A synthetic one goes on, since the map may
    // have shifted under a resting pointer.
    if (x == mousePosition.x && y == mousePosition.y && !syntheticMove) return;
    // A helper that is still pressed while its button is up means the release never arrived. Both
    // are dropped, or the map would stay stuck to the pointer.
    if ((dragHelper.pressed && !inputIsLeftButtonDown()) || (secondDragHelper.pressed && !inputIsRightButtonDown())) {
        dragHelper.Reset();
        secondDragHelper.Reset();
        if (mManager) mManager->MouseExit();
        ApplyCursor();
    }
    // Has to be taken before mousePosition is overwritten on the next line, or it would always be
    // zero.
    const float distance = MoveDistance(mousePosition, TPoint<int32_t>(x, y));
    mousePosition = TPoint<int32_t>(x, y);
    moveDistance = distance;
    // While the screen's edge scrolls the map, small moves do not count as activity: a move of 3
    // by 4 pixels measures about 5 and leaves the clock running, one of 10 resets it.
    if (!edgeScrolling || distance > 8.0f) idleClock = 0;
    if (!currentMap.IsValid()) return;
    const NCell cell = EventCell(x, y);
    const TPoint<int32_t> press = PressValues();
    NCamera* view = camera.IsValid() ? camera.get() : nullptr;
    const AvString state = GetGameState();

    if (state == "game_default") {
        if (dragHelper.pressed) NoteMove(&dragHelper, x, y);
        if (secondDragHelper.pressed) NoteMove(&secondDragHelper, x, y);
        if (dragHelper.pressed) {
            ApplyMoveCursor();
            if (hoveredItem.IsValid()) {
                // The item may have been removed since it was hovered, so the pointer is let go
                // instead of placing a tip at it.
                if (hoveredItem->removed)
                    hoveredItem = yasper::ptr<CoreItem>();
                else
                    PositionTip(hoveredItem);
            }
        }
        // With both buttons dragging, the left one's travel is used and the right one's is left
        // out.
        if (dragHelper.armed && dragHelper.moved)
            DragCamera(view, dragHelper);
        else if (secondDragHelper.armed && secondDragHelper.moved)
            DragCamera(view, secondDragHelper);
        MapCell* mapCell =
            currentMap->IsValidCell(cell.row, cell.col) ? currentMap->GetCell(cell.row, cell.col) : nullptr;
        // Items are looked for only on a cell free of fog. A hit returns from within, so the
        // resets below run only for fog or when nothing is under the pointer.
        if (mapCell && mapCell->fog == 0) {
            BuildClickCandidates();
            AvString part;
            const yasper::ptr<CoreItem> item = FindHoverItemAt(press.x, press.y, &part);
            if (item.IsValid()) {
                SetHoveredItem(part, false, item);
                RefreshTip(false);
                return;
            }
        }
        ResetHoverItem();
        ResetTip();
        tooltip.Hide();
    } else if (state == "game_build") {
        ResetTip();
        tooltip.shown = false;
        HidePopupMenu();
        // Only the right button drags the map in this state. The left helper is not marked as
        // moved, so a left press that slides a little still places the building on release.
        if (secondDragHelper.pressed) {
            NoteMove(&secondDragHelper, x, y);
            ApplyMoveCursor();
            if (secondDragHelper.armed && secondDragHelper.moved) DragCamera(view, secondDragHelper);
        }
        // Runs after the drag, so the placement is worked out with the camera where it now stands.
        UpdateBuildPlacement();
        buildPreview.SetHidden(false);
    }
}

void LevelBoard::MouseUp(int32_t, int32_t, int32_t button, int32_t)
{
    EngineDebugLog("MouseUP 1");
    // Only the pressed flags go now. The armed and moved flags are still needed below to tell a
    // click from a drag, and the resets at the end clear the rest.
    if (button == kLeftButton) dragHelper.pressed = false;
    if (button == kRightButton) secondDragHelper.pressed = false;
    if (!dragHelper.pressed && !secondDragHelper.pressed) ApplyCursor();
    // This is a copy: PlaceOnRelease may switch the game state, and the build branch still runs to
    // its end.
    const AvString state = GetGameState();
    if (state == "game_default") {
        EngineDebugLog("MouseUP 2 default");
        if (dragHelper.armed && !dragHelper.moved) {
            EngineDebugLog("MouseUP 3 click");
            // A left click moves the camera only from a place with no hovered item; the right
            // click below does so whatever is hovered.
            if (button == kLeftButton && !hoveredItem.IsValid()) {
                EngineDebugLog("MouseUP 4 move 1");
                HidePopupMenu();
                if (camera.IsValid()) camera->MoveTo(dragHelper.pressMapPoint.x, dragHelper.pressMapPoint.y, false);
            }
        }
        if (secondDragHelper.armed && !secondDragHelper.moved && button == kRightButton) {
            EngineDebugLog("MouseUP 4 move 2");
            HidePopupMenu();
            if (camera.IsValid())
                camera->MoveTo(secondDragHelper.pressMapPoint.x, secondDragHelper.pressMapPoint.y, false);
        }
    } else if (state == "game_build") {
        EngineDebugLog("MouseUP 5 build");
        if (dragHelper.armed) {
            EngineDebugLog("MouseUP 6 has down");
            // The button is passed on because the release may belong to the other one;
            // PlaceOnRelease builds for the left button only.
            if (!dragHelper.moved) PlaceOnRelease(button);
            EngineDebugLog("MouseUP XX");
            dragHelper.Reset();
        }
        if (secondDragHelper.armed) {
            EngineDebugLog("MouseRUP 6 has down");
            // A right drag only shifts the map and keeps the build mode; a right click without
            // movement leaves it.
            if (!secondDragHelper.moved) {
                EngineDebugLog("MouseRUP 7 click");
                if (button == kRightButton) {
                    EngineDebugLog("MouseRUP 12 right click");
                    CancelBuildMode();
                }
            }
            EngineDebugLog("MouseRUP XX");
            secondDragHelper.Reset();
        } else if (button == kRightButton) {
            // The press of this release started no drag, for example because clicks were switched
            // off then, and the release still cancels.
            EngineDebugLog("MouseRUP Cancel right click");
            CancelBuildMode();
        }
    }
    if (!dragHelper.pressed && !secondDragHelper.pressed) ApplyCursor();
    // Both helpers are reset whichever button came up, so letting go of one button also ends a
    // drag held by the other.
    dragHelper.Reset();
    secondDragHelper.Reset();
}

void LevelBoard::PlaceOnRelease(int32_t button)
{
    EngineDebugLog("MouseUP 7 click");
    if (!currentMap.IsValid()) return;
    const float zoom = camera.IsValid() ? camera->zoom : 1.0f;
    // The place comes from the press, not from the release. The stored point still has the zoom in
    // it: 400 at zoom 2 is map pixel 200.
    NCell cell = PassMap::ScreenToCell(static_cast<int32_t>(dragHelper.pressMapPoint.x / zoom),
                                       static_cast<int32_t>(dragHelper.pressMapPoint.y / zoom));
    currentMap->ClampCell(&cell);
    // A repair goes where the preview showed it: on the ruin under the pointer.
    if (fixedPlace && placeAllowed) cell = fixedPlaceCell;
    if (button != kLeftButton) return;
    EngineDebugLog("MouseUP 8 left click");
    MapCell* mapCell = currentMap->IsValidCell(cell.row, cell.col) ? currentMap->GetCell(cell.row, cell.col) : nullptr;
    const yasper::ptr<NVmItem> buildings = buildingsMgr.IsValid() ? buildingsMgr->GetVmItem() : yasper::ptr<NVmItem>();
    const bool buildingsReady = buildings.IsValid() && buildings->IsInitialized();
    // A successful placement leaves the build mode. A refused one keeps it, so another place can
    // be tried, and shows the tip only over an item that has no access.
    if (placeAllowed) {
        EngineDebugLog("MouseUP 9 build possible");
        if (!fixedPlace) {
            EngineDebugLog("MouseUP 10 non fixed");
            // Copied first, because the effect below needs the point after the helper has been
            // reset.
            const TPoint<float> at = dragHelper.pressMapPoint;
            dragHelper.Reset();
            if (buildingsReady && vm)
                buildings->Call("Add_build_item", "ist>", currentLocation, buildTemplateName.c_str(),
                                CreateTPCell(vm->GetMachine(), cell.row, cell.col));
            AddPyroEffectOnMap("building_install_01", at);
            PlaySound("SND_BUILDING_SET");
        } else {
            EngineDebugLog("MouseUP 11 fixed");
            if (mapCell && mapCell->owner.IsValid()) {
                // The local pointer holds the item through the script call, so its position can
                // still be read for the effect afterwards.
                const yasper::ptr<CoreItem> owner = mapCell->owner;
                dragHelper.Reset();
                const yasper::ptr<NVmItem> ownerScript = GetScriptItemPtr(*owner);
                if (buildingsReady && ownerScript.IsValid() && ownerScript->IsInitialized())
                    buildings->Call("Build_fixed_item", "t>", ownerScript->GetObject());
                AddPyroEffectOnMap("building_install_01", TPoint<float>(owner->x, owner->y));
                PlaySound("SND_BUILDING_SET");
            }
        }
        // Both kinds of placement end here, even if the scripts were not ready or the cell had no
        // owner.
        SetGameState("game_default");
        if (camera.IsValid()) camera->requestedDirection = TPoint<float>(0.0f, 0.0f);
        fixedPlace = false;
        fixedName = AvString();
        // MouseDown ignores presses from now on until clicks are enabled again elsewhere.
        clicksEnabled = false;
        if (vm) vm->Call("level_board", "show_ui", ">");
    } else if (mapCell && mapCell->fog == 0 &&
               currentMap->IsPlaceFreeFor("level_1", fixedPlace, false, cell.row, cell.col, placingTemplate) &&
               mapCell->owner.IsValid() && !mapCell->owner->HasAccess()) {
        // The red tip is placed by the item's script, so it needs the item standing there.
        ShowRedTip(mapCell->owner, "NO_PATH");
    }
}

}  // namespace Sexy
