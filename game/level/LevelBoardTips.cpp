#include "engine/EngineLog.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "game/draw/ClearPlace.h"
#include "game/items/CoreItem.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/NCamera.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/RichText.h"
#include "script/bridge/TpShapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Sexy {

namespace {

// The part of the screen the map shows between the interface's panels, where tips are placed.
const TRect<int> kTipArea(83, 43, 860, 606);
// Between a tip and a panel of the interface it keeps clear of.
constexpr int32_t kPanelClearance = 4;
// How far below the cursor cell's centre the placement tip begins at least: clear of the mouse pointer.
constexpr int32_t kPointerClearance = 28;
// Between the preview's pictures and the tip.
constexpr int32_t kPreviewClearance = 4;

// The script object of an item, null when it has none or it is not initialised.
NVmItem* ScriptOf(const yasper::ptr<CoreItem>& item)
{
    if (!item.IsValid() || !item->vmItem.IsValid() || !item->vmItem->IsInitialized()) return nullptr;
    return item->vmItem.get();
}

// Reads a number field of a script dict into *number; false (and *number unchanged) when the value is
// no dict, lacks the field or the field is no number.
bool NumberFieldIfPresent(tinypy::tp_machine* tp, const tinypy::tp_obj& dict, const char* key, double* number)
{
    if (dict.type != tinypy::TP_DICT) return false;
    const tinypy::tp_obj name = tinypy::tp_make_string(key);
    const tinypy::tp_obj has = tinypy::tp_has(tp, dict, name);
    if (has.type != tinypy::TP_NUMBER || has.num == 0.0) return false;
    const tinypy::tp_obj value = tinypy::tp_get(tp, dict, name);
    if (value.type != tinypy::TP_NUMBER) return false;
    *number = value.num;
    return true;
}

// A number field of a script dict; 0 when the value is no dict or the field no number.
double NumberField(tinypy::tp_machine* tp, const tinypy::tp_obj& dict, const char* key)
{
    double number = 0.0;
    NumberFieldIfPresent(tp, dict, key, &number);
    return number;
}

// The application's image of that name; null (no background) when it names none.
SexyImage* TipImage(const std::string& name)
{
    // The scripts' default answer: no background, and nothing to look up.
    if (name.empty()) return nullptr;
    try {
        return GetGlobalImage(name, true);
    } catch (const ResourceManagerException&) {
        return nullptr;
    }
}

}  // namespace

bool LevelBoard::IsTipUnwanted() const
{
    if (!hoveredItem.IsValid() || hoveredItem->removed) return true;
    ILevelHud* hud = CurrentLevelHud();
    return hud && hud->IsPopupMenuVisible();
}

bool LevelBoard::IsTipItem(const CoreItem& item) const
{
    return !tipItemUid.empty() && item.uid == tipItemUid;
}

void LevelBoard::ResetTip()
{
    tipItemUid = AvString();
    tipText.clear();
    tipPressed = false;
    tipPinned = false;
}

void LevelBoard::RefreshTipsAtMouse()
{
    ResetTip();
    syntheticMove = true;
    MouseMove(mousePosition.x, mousePosition.y);
    syntheticMove = false;
}

void LevelBoard::SetTipBackground(NVmItem* script)
{
    std::string imageName;
    script->Call("Get_tip_image", ">s", &imageName);
    tooltip.background = TipImage(imageName);
    tooltip.backgroundCel = 0;
}

std::u16string LevelBoard::TipTextOf(NVmItem* script, bool pressed)
{
    tinypy::tp_obj list = tinypy::tp_None;
    script->Call("Get_tip_text", "b>t", pressed, &list);
    return CreateStrFromTP(script->GetTP(), list);
}

void LevelBoard::RefreshTip(bool pressed)
{
    NVmItem* script = IsTipUnwanted() ? nullptr : ScriptOf(hoveredItem);
    if (!script) {
        ResetTip();
        tooltip.shown = false;
        return;
    }
    const bool sameItem = IsTipItem(*hoveredItem);
    if (sameItem && !pressed && tipPressed) return;
    SetTipBackground(script);
    const std::u16string text = TipTextOf(script, pressed);
    if (!sameItem || (!tipPressed && pressed && !text.empty())) tooltip.SetText(text);
    tipPressed = pressed;
    tipText = text;
    tipItemUid = hoveredItem->uid;
    PositionTip(hoveredItem);
    if (ILevelHud* hud = CurrentLevelHud()) hud->SuppressTipsBox();
}

void LevelBoard::PositionTip(const yasper::ptr<CoreItem>& item)
{
    // A tip placed by the board replaces whatever the interface's "ShowTips" showed.
    tipShown = false;
    NVmItem* script = ScriptOf(item);
    if (!script) return;
    tinypy::tp_machine* tp = script->GetTP();
    const TPoint<float> offset = camera.IsValid() ? camera->position : TPoint<float>(0.0f, 0.0f);
    const float scale = camera.IsValid() ? camera->zoom : 1.0f;
    // Each new value is kept from the collector while the next one is made and during the call.
    const tinypy::tp_obj size = CreateTPSize(tp, tooltip.boxWidth, tooltip.boxHeight);
    const tinypy::TpRootGuard keepSize(tp, size);
    const tinypy::tp_obj cameraPoint =
        CreateTPPoint(tp, static_cast<int32_t>(offset.x), static_cast<int32_t>(offset.y));
    const tinypy::TpRootGuard keepCamera(tp, cameraPoint);
    const tinypy::tp_obj area = CreateTPRect(tp, kTipArea);
    const tinypy::TpRootGuard keepArea(tp, area);
    tinypy::tp_obj result = tinypy::tp_None;
    script->Call("Get_tip_position", "tttf>t", size, cameraPoint, area, scale, &result);
    if (result.type != tinypy::TP_LIST || tinypy::tp_len_raw(tp, result) < 2) return;
    const tinypy::tp_obj point = tinypy::tp_list_get(tp, result, 0);
    const tinypy::tp_obj pin = tinypy::tp_list_get(tp, result, 1);
    tooltip.suppressed = false;
    tooltip.x = static_cast<float>(NumberField(tp, point, "x"));
    tooltip.y = static_cast<float>(NumberField(tp, point, "y"));
    KeepTipClear(TRect<int32_t>(0, 0, mWidth, mHeight));
    tipPinned = pin.type == tinypy::TP_NUMBER ? pin.num != 0.0 : pin.type != tinypy::TP_NONE;
}

void LevelBoard::UpdateTip()
{
    if (IsTipUnwanted()) {
        ResetTip();
        tooltip.Hide();
        return;
    }
    NVmItem* script = ScriptOf(hoveredItem);
    if (!script) return;
    SetTipBackground(script);
    const std::u16string text = TipTextOf(script, tipPressed);
    tooltip.SetText(text);
    if (text != tipText) {
        if (!tipPinned) PositionTip(hoveredItem);
        tipText = text;
    }
}

void LevelBoard::SetRedTipText(const char* textId)
{
    tooltip.background = TipImage("IMG_I_TIP_BG_RED");
    tooltip.backgroundCel = 0;
    // A long reason wraps to the map's part of the screen: on one line it ran off the screen's right edge.
    tooltip.wrapWidth = kTipArea.width - 2 * tooltip.horizontalPadding;
    IBridgeHost* host = GetBridgeHost();
    const std::u16string text = host ? host->GetGlobalString("COLOR_RED") + host->GetGlobalString(textId) : u"";
    tooltip.SetText(text);
}

void LevelBoard::ShowRedTip(const yasper::ptr<CoreItem>& item, const char* textId)
{
    ResetTip();
    // This text replaces a placement tip's.
    placementTipId = AvString();
    placementTipDrawn = AvString();
    tooltip.shown = false;
    SetRedTipText(textId);
    PositionTip(item);
}

void LevelBoard::ShowPlacementTip(const char* textId)
{
    const AvString reason = textId ? AvString(textId) : AvString();
    if (reason.empty()) {
        if (!placementTipId.empty()) tooltip.Hide();
        placementTipId = AvString();
        placementTipDrawn = AvString();
        return;
    }
    // Once per reason, not on every move of the mouse.
    if (reason != placementTipId) EngineLog("Build place refused: %s", textId);
    placementTipId = reason;
    SetRedTipText(textId);
    // Centred under the cursor cell, below the building the preview shows; near the foot of the map's part
    // of the screen (the area the items' tips are placed in), above the building instead, so that the tip
    // never covers the preview.
    const float left = static_cast<float>(kTipArea.x);
    const float right = static_cast<float>(kTipArea.x + kTipArea.width - tooltip.boxWidth);
    tooltip.x = std::max(left, std::min(right, static_cast<float>(placementPoint.x - tooltip.boxWidth / 2)));
    // The preview's own pictures say how far it reaches above and below the cell's centre.
    const bool bridge = placingTemplate.IsValid() && placingTemplate->subtype == "bridge";
    const TRect<int> pictures = (bridge ? secondPreview : buildPreview).GetImagesRect(true);
    const float zoom = camera.IsValid() ? camera->zoom : 1.0f;
    const int32_t above = static_cast<int32_t>(std::ceil(static_cast<float>(-pictures.y) * zoom));
    const int32_t below = static_cast<int32_t>(std::ceil(static_cast<float>(pictures.y + pictures.height) * zoom));
    int32_t top = placementPoint.y + std::max(kPointerClearance, below + kPreviewClearance);
    if (top + tooltip.boxHeight > kTipArea.y + kTipArea.height)
        top = placementPoint.y - above - kPreviewClearance - tooltip.boxHeight;
    tooltip.y = static_cast<float>(std::max(kTipArea.y, top));
    KeepTipClear(kTipArea);
    tooltip.suppressed = false;
}

void LevelBoard::KeepTipClear(const TRect<int32_t>& area)
{
    ILevelHud* hud = CurrentLevelHud();
    if (!hud || area.width <= 0 || area.height <= 0) return;
    const TRect<int32_t> tip(static_cast<int32_t>(tooltip.x), static_cast<int32_t>(tooltip.y), tooltip.boxWidth,
                             tooltip.boxHeight);
    const TRect<int32_t> placed = PlaceClearOf(tip, hud->GetPanelsInView(), area, kPanelClearance);
    if (placed.x == tip.x && placed.y == tip.y) return;
    tooltip.x = static_cast<float>(placed.x);
    tooltip.y = static_cast<float>(placed.y);
}

void LevelBoard::GetPopupPosition(const yasper::ptr<CoreItem>& item, TRect<int>* rect)
{
    NVmItem* script = ScriptOf(item);
    if (!script || !rect) return;
    tinypy::tp_machine* tp = script->GetTP();
    const tinypy::tp_obj point = CreateTPPoint(tp, rect->x, rect->y);
    const tinypy::TpRootGuard keepPoint(tp, point);
    const tinypy::tp_obj size = CreateTPSize(tp, rect->width, rect->height);
    const tinypy::TpRootGuard keepSize(tp, size);
    tinypy::tp_obj result = tinypy::tp_None;
    script->Call("get_popup_position", "tt>t", point, size, &result);
    // A coordinate the script does not give as a number keeps the proposed one, so an answer without a
    // position does not move the menu to the screen's corner.
    double x = 0.0;
    double y = 0.0;
    if (NumberFieldIfPresent(tp, result, "x", &x)) rect->x = static_cast<int32_t>(static_cast<float>(x));
    if (NumberFieldIfPresent(tp, result, "y", &y)) rect->y = static_cast<int32_t>(static_cast<float>(y));
}

void LevelBoard::SetTipsDisabled(bool disabled)
{
    tipsDisabled = disabled;
    tooltip.disabled = disabled;
}

}  // namespace Sexy
