// "UI_class": the level script's handle on the in-level interface. Each method reads its arguments, finds
// the interface in self's "cdata" and usually one of its panels, and calls one operation on it.
//
// Level scripts are data, so their arguments are checked: a widget is given only as a registered id or as
// a handle from "GetWidget" (a data value of magic 115 holding a widget of this interface); a panel of
// the wrong kind, an id that names no panel where one is required, or a task-slot index outside the
// player's slots raises a script error. Texts that carry numbers are parsed as checked decimals (not a
// number: 0).

#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/NumberText.h"
#include "game/draw/TipsWidget.h"
#include "game/hud/MainWidget.h"
#include "game/level/LevelBoard.h"
#include "game/profile/UserLevelInfo.h"
#include "script/bridge/NativeHolder.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/RichText.h"
#include "script/bridge/ScriptArgs.h"
#include "script/bridge/ScriptMethod.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpFields.h"
#include "script/bridge/TpMethodTable.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "ui/NButton.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace Sexy {

using namespace tinypy;
using ScriptArgs::TakeFlag;
using ScriptArgs::TakeInt;
using ScriptArgs::TakeNumber;
using ScriptArgs::TakeString;

namespace {

MainWidget* TakeHud(tp_machine* tp)
{
    return GetNativeFromScript<MainWidget>(tp, tp_next_param(tp), kItemMagic);
}

// A widget of this interface named by the next argument: an id, or a handle from "GetWidget". Null for an
// id that is not registered; any other value raises.
Widget* WidgetOf(tp_machine* tp, MainWidget* hud, const tp_obj& value)
{
    if (value.type == TP_STRING) return hud->GetWidget(AvString(value.chars, static_cast<size_t>(value.len)));
    const NativeHolder* holder = HolderOf(value);
    if (holder && value.magic == MainWidget::kWidgetMagic && holder->kind == NativeHolder::kRaw && holder->type &&
        *holder->type == typeid(Widget)) {
        Widget* widget = static_cast<Widget*>(holder->object);
        if (hud->IsRegisteredWidget(widget)) return widget;
    }
    tp_raise(tp, "(UI_class) TypeError: a widget is given by its id or by a handle of this interface");
}

Widget* TakeWidgetOrNull(tp_machine* tp, MainWidget* hud)
{
    return WidgetOf(tp, hud, tp_next_param(tp));
}

Widget* TakeWidget(tp_machine* tp, MainWidget* hud)
{
    Widget* widget = TakeWidgetOrNull(tp, hud);
    if (!widget) tp_raise(tp, "(UI_class) KeyError: no widget of this interface has that id");
    return widget;
}

// The error a widget of another kind raises where a method asks for a panel of the kind.
template <class Panel>
const char* const kKindError = nullptr;
template <>
const char* const kKindError<SlideWidget> = "(UI_class) TypeError: the widget is not a sliding panel";
template <>
const char* const kKindError<TaskSlide> = "(UI_class) TypeError: the widget is not a task panel";
template <>
const char* const kKindError<UnitSlide> = "(UI_class) TypeError: the widget is not a unit panel";
template <>
const char* const kKindError<ResSlide> = "(UI_class) TypeError: the widget is not a resource panel";
template <>
const char* const kKindError<ResSubSlide> = "(UI_class) TypeError: the widget is not a sub-resource panel";
template <>
const char* const kKindError<BonusSlide> = "(UI_class) TypeError: the widget is not a bonus panel";
template <>
const char* const kKindError<FaceBar> = "(UI_class) TypeError: the widget is not a face bar";

// The next argument as a panel of the class; any other widget raises the kind's error.
template <class Panel>
Panel* TakePanel(tp_machine* tp, MainWidget* hud)
{
    auto* panel = dynamic_cast<Panel*>(TakeWidget(tp, hud));
    if (!panel) tp_raise(tp, kKindError<Panel>);
    return panel;
}

// The interface (self), then its panel of the class given by the next argument.
template <class Panel>
Panel* TakeHudPanel(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    return TakePanel<Panel>(tp, hud);
}

SlideWidget* TakeSlide(tp_machine* tp, MainWidget* hud)
{
    return TakePanel<SlideWidget>(tp, hud);
}

// The task slot of the player's level info at the index of the next argument; raises outside the slots.
TaskSlot* TakeTaskSlot(tp_machine* tp)
{
    const int32_t index = TakeInt(tp);
    const yasper::ptr<UserLevelInfo> info = UserLevelInfo::Instance();
    if (!info.IsValid() || index < 0 || index >= static_cast<int32_t>(info->taskSlots.size()) ||
        !info->taskSlots[static_cast<size_t>(index)].IsValid())
        tp_raise(tp, "(UI_class) IndexError: no task slot has that index");
    return info->taskSlots[static_cast<size_t>(index)].get();
}

tp_obj Number(double value)
{
    return tp_number(value);
}

tp_obj StringOf(tp_machine* tp, const AvString& text)
{
    return tp_make_string_copy(tp, text.c_str(), static_cast<int32_t>(text.size()));
}

void AttachUi(tp_machine* tp, tp_obj self)
{
    MainWidget::AttachSignals(tp, self);
}

// A flag given as any number other than 0 (0.5 counts as set).
bool TakeNonZero(tp_machine* tp)
{
    return TakeNumber(tp) != 0.0;
}

// The methods that name a panel of the class and hand one argument, read by Take, to Set (a setter of
// the panel, or a function of the panel and the value).
template <class Panel, auto Set, auto Take>
tp_obj UiSetPanel(tp_machine* tp)
{
    Panel* panel = TakeHudPanel<Panel>(tp);
    std::invoke(Set, panel, Take(tp));
    return tp_None;
}

// The same for a panel the interface owns by itself (Get reads it from the interface).
template <auto Get, auto Set, auto Take>
tp_obj UiSetOwnPanel(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    std::invoke(Set, std::invoke(Get, hud), Take(tp));
    return tp_None;
}

void ShowPanel(SlideWidget* panel, bool show)
{
    panel->SetHasContentQuietly(show);
    panel->SendEvent(show ? "show_event" : "hide_event");
}

// ---- The methods, in the order of the class table ----------------------------------------------------

tp_obj UiSendMsg(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    const AvString name = TakeString(tp);
    const AvString param1 = ScriptArgs::TakeOptionalString(tp);
    const AvString param2 = ScriptArgs::TakeOptionalString(tp);
    MainWidget::Params params;
    if (ScriptArgs::HasMore(tp)) TpDictToStrDict(tp, tp_next_param(tp), &params);
    hud->PostMessage(name, param1, param2, params);
    return tp_None;
}

tp_obj UiGetWidget(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    Widget* widget = hud->GetWidget(TakeString(tp));
    if (!widget) return tp_None;
    return WrapRawAsTpData<Widget>(tp, widget, MainWidget::kWidgetMagic);
}

tp_obj UiInitSlide(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    SlideWidget* slide = TakeSlide(tp, hud);
    const int32_t x = TakeInt(tp);
    const int32_t y = TakeInt(tp);
    const AvString direction = TakeString(tp);
    const int32_t duration = TakeInt(tp);
    const AvString equation = TakeString(tp);
    const AvString type = TakeString(tp);
    slide->InitSlide(x, y, ParseSlideDirection(direction), duration, equation, type);
    return tp_None;
}

tp_obj UiSetSlideHidden(tp_machine* tp)
{
    // Checks its arguments; the panels keep no hidden flag of their own.
    MainWidget* hud = TakeHud(tp);
    TakeWidget(tp, hud);
    TakeNumber(tp);
    return tp_None;
}

template <const char* const* Event>
tp_obj UiSlideEvent(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    TakeSlide(tp, hud)->SendEvent(*Event);
    return tp_None;
}

const char* const kShowEvent = "show_event";
const char* const kHideEvent = "hide_event";
const char* const kHideFastEvent = "hide_fast_event";
const char* const kShowBackEvent = "show_back_event";
const char* const kHideForceEvent = "hide_force_event";

tp_obj UiIsTotalHidden(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    return ScriptArgs::Flag(TakeSlide(tp, hud)->IsTotalHidden());
}

int32_t ContentSize(Widget* widget, bool width)
{
    if (auto* slide = dynamic_cast<SlideWidget*>(widget))
        return width ? slide->GetContentWidth() : slide->GetContentHeight();
    if (auto* fade = dynamic_cast<FadeWidget*>(widget))
        return width ? fade->GetContentWidth() : fade->GetContentHeight();
    if (auto* tips = dynamic_cast<TipsWidget*>(widget))
        return width ? tips->GetContentWidth() : tips->GetContentHeight();
    return 0;
}

tp_obj UiSize(tp_machine* tp, bool width)
{
    MainWidget* hud = TakeHud(tp);
    Widget* widget = TakeWidgetOrNull(tp, hud);
    if (!widget) return tp_None;
    const int32_t own = width ? widget->mWidth : widget->mHeight;
    return Number(own != 0 ? own : ContentSize(widget, width));
}

tp_obj UiGetWidth(tp_machine* tp)
{
    return UiSize(tp, true);
}

tp_obj UiGetHeight(tp_machine* tp)
{
    return UiSize(tp, false);
}

tp_obj UiEnableResUpdates(tp_machine* tp)
{
    auto* panel = TakeHudPanel<ResSlide>(tp);
    // The value is not type-checked: anything but a positive number switches counting off.
    const tp_obj value = tp_next_param(tp);
    panel->countingEnabled = value.type == TP_NUMBER && value.num > 0;
    return tp_None;
}

// x, y, textId, displayTime, then (uid, kind) or (kind, [uid]).
template <void (MainWidget::*Show)(int32_t, int32_t, const AvString&, int32_t, const AvString&, int32_t),
          bool KindFirst>
tp_obj UiShowCloudText(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    const int32_t x = TakeInt(tp);
    const int32_t y = TakeInt(tp);
    // A text built of parts (a reason with the amounts it names) comes as a rich list; it travels as its
    // code, which the cloud tells from a text id by its leading '#'.
    const tp_obj text = tp_next_param(tp);
    if (text.type != TP_LIST) tp_type(tp, TP_STRING, text);
    const AvString textId = text.type == TP_LIST ? AvString(RichListToCodeText(tp, text)) : TpToAvString(text);
    const int32_t displayTime = TakeInt(tp);
    int32_t kind = 0;
    AvString uid;
    if (KindFirst) {
        kind = TakeInt(tp);
        uid = ScriptArgs::TakeOptionalString(tp);
    } else {
        uid = TakeString(tp);
        kind = TakeInt(tp);
    }
    (hud->*Show)(x, y, textId, displayTime, uid, kind);
    return tp_None;
}

// A cloud goes quickly (a tenth of a second) when the script hides it.
template <CloudWidget* (MainWidget::*Cloud)() const>
tp_obj UiHideCloudText(tp_machine* tp)
{
    CloudWidget* cloud = (TakeHud(tp)->*Cloud)();
    if (cloud->IsShown()) cloud->ShowFade(false, 100);
    return tp_None;
}

// x, y, the text id or a list of them (the advice of each task still to do), displayTime, cel.
tp_obj UiShowHelpText(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    const int32_t x = TakeInt(tp);
    const int32_t y = TakeInt(tp);
    const tp_obj text = tp_next_param(tp);
    AvArray<AvString> ids;
    if (text.type == TP_LIST)
        TpListToStrArray(tp, text, &ids);
    else
        ids.push_back(TpToAvString(tp_type(tp, TP_STRING, text)));
    const int32_t displayTime = TakeInt(tp);
    const int32_t cel = TakeInt(tp);
    std::vector<std::string> textIds;
    for (const AvString& id : ids) textIds.emplace_back(id.c_str());
    hud->ShowHelpText(x, y, textIds, displayTime, cel);
    return tp_None;
}

// The help bubble goes at once, if it is up (the pause menu opens over the level).
tp_obj UiHideHelpText(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    if (hud->IsHelpBubbleShown()) hud->HideHelpBubble();
    return tp_None;
}

tp_obj UiStartBlinkingHelp(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    NButton* help = hud->GetGeneralBar()->GetHelpButton();
    help->blinkForever = true;
    help->StartBlink(0);
    return tp_None;
}

tp_obj UiSetTaskImage(tp_machine* tp)
{
    TaskSlide* panel = TakeHudPanel<TaskSlide>(tp);
    const AvString image = TakeString(tp);
    const int32_t cel = TakeInt(tp);
    panel->SetTaskImage(image, image.empty() ? 0 : cel);
    return tp_None;
}

tp_obj UiSetTaskInfo(tp_machine* tp)
{
    TaskSlide* panel = TakeHudPanel<TaskSlide>(tp);
    const AvString key = TakeString(tp);
    if (key == "text") {
        panel->SetActionText(TakeString(tp));
    } else if (key == "count" || key == "count_ne") {
        panel->SetCount(TakeInt(tp), key == "count");
    } else if (key == "template") {
        const AvString name = TakeString(tp);
        const AvString selector = TakeString(tp);
        panel->SetTaskTemplate(name, name.empty() ? AvString() : selector);
    } else if (key == "uid") {
        panel->SetTaskUid(TakeString(tp));
    } else if (key == "npc_uid") {
        panel->SetNpcUid(TakeString(tp));
    } else if (key == "location_index") {
        panel->SetLocationIndex(TakeInt(tp));
    } else if (key == "click_uids") {
        panel->SetClickUids(TakeString(tp));
    }
    return tp_None;
}

tp_obj UiSetUnitInfo(tp_machine* tp)
{
    auto* panel = TakeHudPanel<UnitSlide>(tp);
    const AvString avatar = TakeString(tp);
    const int32_t cel = TakeInt(tp);
    const AvString uid = TakeString(tp);
    const bool selected = TakeFlag(tp);
    const std::u16string text = CreateStrFromTP(tp, tp_next_param(tp));
    if (avatar.empty())
        panel->SetUnitInfo("", 0, false, "", std::u16string());
    else
        panel->SetUnitInfo(avatar, cel, selected, uid, text);
    return tp_None;
}

tp_obj UiSetBonusInfo(tp_machine* tp)
{
    auto* panel = TakeHudPanel<BonusSlide>(tp);
    const int32_t icon = TakeInt(tp);
    const std::u16string text = CreateStrFromTP(tp, tp_next_param(tp));
    const AvString signalName = TakeString(tp);
    panel->SetBonusInfo(icon, text, signalName);
    return tp_None;
}

tp_obj UiEnableWidget(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    Widget* widget = TakeWidgetOrNull(tp, hud);
    const double enable = TakeNumber(tp);
    if (widget) widget->SetDisabled(enable == 0.0);
    return tp_None;
}

tp_obj UiShowWidget(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    const AvString id = TakeString(tp);
    const bool visible = TakeFlag(tp);
    if (Widget* widget = hud->FindWidget(id, true)) widget->SetVisible(visible);
    return tp_None;
}

tp_obj UiIsWidgetVisible(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    Widget* widget = hud->FindWidget(TakeString(tp), true);
    return ScriptArgs::Flag(widget && widget->mVisible && widget->mShowable);
}

tp_obj UiFreeTaskSlot(tp_machine* tp)
{
    TakeHud(tp);
    TakeTaskSlot(tp)->Clear();
    return tp_None;
}

tp_obj UiGetTaskSlotDefaultInfo(tp_machine* tp)
{
    TakeHud(tp);
    const TaskSlot* slot = TakeTaskSlot(tp);
    const tp_obj dict = tp_make_dict(tp);
    TpRootGuard keep(tp, dict);
    const auto set = [&](const char* key, const tp_obj& value) { tp_set(tp, dict, tp_make_string(key), value); };
    set("is_empty", ScriptArgs::Flag(slot->is_empty));
    set("is_complete", ScriptArgs::Flag(slot->is_complete));
    set("is_hiding", ScriptArgs::Flag(slot->is_hiding));
    set("count", Number(slot->count));
    set("index", Number(slot->index));
    set("text_id", StringOf(tp, slot->text_id));
    set("template_name", StringOf(tp, slot->template_name));
    set("image_name", StringOf(tp, slot->image_name));
    set("image_frame", Number(slot->image_frame));
    set("location_index", Number(slot->location_index));
    return dict;
}

tp_obj UiGetTaskSlotExtraInfo(tp_machine* tp)
{
    TakeHud(tp);
    return AvStrDictToTp(tp, &TakeTaskSlot(tp)->extraInfo);
}

tp_obj UiGetLocationInfo(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    const yasper::ptr<LevelBoard> board = hud->GetBoard();
    const tp_obj values[2] = {Number(board.IsValid() ? board->episode : 0), Number(board.IsValid() ? board->level : 0)};
    return tp_make_list_n(tp, 2, values);
}

// The interface's watcher of the map's move zones, for the zone methods (name, x, y, width, height).
ZonesWatcher* TakeZonesWatcher(tp_machine* tp)
{
    return &TakeHud(tp)->GetZonesWatcher();
}

tp_obj UiShowTips(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    const std::u16string text = CreateStrFromTP(tp, tp_next_param(tp));
    const int32_t x = TakeInt(tp);
    const int32_t y = TakeInt(tp);
    const bool normal = ScriptArgs::HasMore(tp) ? TakeFlag(tp) : true;
    hud->ShowTips(x, y, normal, text);
    return tp_None;
}

tp_obj UiHideTips(tp_machine* tp)
{
    TakeHud(tp)->GetTips()->tooltip.Hide();
    return tp_None;
}

// The item's script closes its menu when one of its rows is clicked: the player's own doing, so a click
// where the menu stood goes on to the map.
tp_obj UiHidePopup(tp_machine* tp)
{
    TakeHud(tp)->GetPopupMenu()->Hide();
    return tp_None;
}

tp_obj UiIsGeneralCloudShown(tp_machine* tp)
{
    return ScriptArgs::Flag(TakeHud(tp)->GetTutorialCloud()->IsShown());
}

tp_obj UiIsWorkersCloudShown(tp_machine* tp)
{
    return ScriptArgs::Flag(TakeHud(tp)->GetTopCloud()->IsShown());
}

tp_obj UiBlinkFace(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    Widget* widget = TakeWidgetOrNull(tp, hud);
    const int32_t count = TakeInt(tp);
    if (!widget) return tp_None;
    auto* panel = dynamic_cast<UnitSlide*>(widget);
    if (!panel) tp_raise(tp, kKindError<UnitSlide>);
    panel->Blink(count);
    return tp_None;
}

tp_obj UiBlinkGem(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    const int32_t count = TakeInt(tp);
    const AvString name = TakeString(tp);
    hud->GetGeneralBar()->BlinkBar(name, count);
    return tp_None;
}

tp_obj UiButtonStartBlink(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    const tp_obj value = tp_next_param(tp);
    Widget* widget = value.type == TP_STRING
                         ? hud->FindWidget(std::string(value.chars, static_cast<size_t>(value.len)), true)
                         : WidgetOf(tp, hud, value);
    const int32_t count = ScriptArgs::HasMore(tp) ? TakeInt(tp) : 0;
    auto* button = dynamic_cast<ButtonWidget*>(widget);
    if (!button) return tp_None;
    // Without a count the button blinks until the player clicks it.
    if (count == 0) button->blinkForever = true;
    button->StartBlink(count);
    return tp_None;
}

tp_obj UiShowInventoryExtra(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    if (TakeFlag(tp))
        hud->GetInventory()->ShowFull();
    else
        hud->GetInventory()->HideFull();
    return tp_None;
}

tp_obj UiIsInventoryExtraShown(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    return ScriptArgs::Flag(hud->GetInventory()->IsFullShown());
}

tp_obj UiSetFaceBarInfo(tp_machine* tp)
{
    auto* panel = TakeHudPanel<FaceBar>(tp);
    const std::string spec = TakeString(tp).c_str();
    const AvString uid = TakeString(tp);
    const bool flag = ScriptArgs::HasMore(tp) ? TakeFlag(tp) : false;
    // "IMAGE_ID,cel": a cel that is not a decimal number counts as 0.
    const size_t comma = spec.find(',');
    int32_t cel = 0;
    if (comma != std::string::npos) ParseDecimal(spec.substr(comma + 1, spec.find(',', comma + 1) - comma - 1), cel);
    panel->SetFaceBarInfo(spec.substr(0, comma), cel, uid, flag);
    return tp_None;
}

tp_obj UiAddSelfToGlobal(tp_machine* tp)
{
    const tp_obj self = tp_next_param(tp);
    GetNativeFromScript<MainWidget>(tp, self, kItemMagic);
    const AvString name = TakeString(tp);
    tp_set(tp, tp_get_builtins(tp), StringOf(tp, name), self);
    return tp_None;
}

tp_obj UiSetCompetitorHalf(tp_machine* tp)
{
    MainWidget* hud = TakeHud(tp);
    CompetitorSlide* panel = hud->GetCompetitorSlide();
    panel->SetHalf(TakeFlag(tp));
    panel->Resize(panel->mX, panel->mY, panel->mWidth, panel->GetContentHeight());
    return tp_None;
}

}  // namespace

void MainWidget::AttachSignals(tp_machine* tp, tp_obj self)
{
    MainWidget* hud = GetNativeFromScript<MainWidget>(tp, self, kItemMagic);
    hud->mScriptHandle->Init(self);
    CreateTPInstanceField(tp, self, "Signals", "Signals_class");
    SetNativeInScript(tp, &hud->mSignals, GetField(tp, self, "Signals"), &hud->mSignals.GetHolderLinks());
}

tp_obj MainWidget::RegisterScriptClass(tp_machine* tp)
{
    const tp_obj cls = tp_make_object(tp);
    TpRootGuard keep(tp, cls);
    const TpMethod methods[] = {
        {"__init__", &InitWithCDataThen<&AttachUi>},
        {"SendMsg", &UiSendMsg},
        {"GetWidget", &UiGetWidget},
        {"InitSlide", &UiInitSlide},
        {"SetSlideHidden", &UiSetSlideHidden},
        {"SetSlideHasContent", &UiSetPanel<SlideWidget, &SlideWidget::SetHasContent, &TakeNonZero>},
        {"Slide", &UiSlideEvent<&kShowEvent>},
        {"SlideBack", &UiSlideEvent<&kHideEvent>},
        {"SlideBackFast", &UiSlideEvent<&kHideFastEvent>},
        {"SlideH", &UiSlideEvent<&kShowBackEvent>},
        {"SlideBackH", &UiSlideEvent<&kHideForceEvent>},
        {"IsTotalHidden", &UiIsTotalHidden},
        {"GetWidth", &UiGetWidth},
        {"GetHeight", &UiGetHeight},
        {"BindResName", &UiSetPanel<ResSlide, &ResSlide::BindResName, &TakeString>},
        {"BindSubResName", &UiSetPanel<ResSubSlide, &ResSubSlide::BindResName, &TakeString>},
        {"EnableResUpdates", &UiEnableResUpdates},
        {"ShowTutorialText", &UiShowCloudText<&MainWidget::ShowTutorialText, true>},
        {"ShowTopText", &UiShowCloudText<&MainWidget::ShowTopText, false>},
        {"HideTopText", &UiHideCloudText<&MainWidget::GetTopCloud>},
        {"ShowChestText", &UiShowCloudText<&MainWidget::ShowChestText, false>},
        {"HideChestText", &UiHideCloudText<&MainWidget::GetChestCloud>},
        {"HideTutorialText", &UiHideCloudText<&MainWidget::GetTutorialCloud>},
        {"ShowHelpText", &UiShowHelpText},
        {"HideHelpText", &UiHideHelpText},
        {"StartBlinkingHelp", &UiStartBlinkingHelp},
        {"SetTaskImage", &UiSetTaskImage},
        {"SetTaskInfo", &UiSetTaskInfo},
        {"SetUnitInfo", &UiSetUnitInfo},
        {"SetUnitSlideColorInfo", &UiSetPanel<UnitSlide, &UnitSlide::SetSelected, &TakeFlag>},
        {"SetBonusInfo", &UiSetBonusInfo},
        {"EnableWidget", &UiEnableWidget},
        {"ShowWidget", &UiShowWidget},
        {"IsWidgetVisible", &UiIsWidgetVisible},
        {"FreeTaskSlot", &UiFreeTaskSlot},
        {"GetTaskSlotDefaultInfo", &UiGetTaskSlotDefaultInfo},
        {"GetTaskSlotExtraInfo", &UiGetTaskSlotExtraInfo},
        {"GetLocationInfo", &UiGetLocationInfo},
        {"GetLevelIndex", &UiGetLocationInfo},
        {"AddMoveZone",
         &ScriptMethod<TakeZonesWatcher, &ZonesWatcher::AddMoveZone, TakeString, TakeInt, TakeInt, TakeInt, TakeInt>},
        {"ReplaceMoveZone", &ScriptMethod<TakeZonesWatcher, &ZonesWatcher::ReplaceMoveZone, TakeString, TakeInt,
                                          TakeInt, TakeInt, TakeInt>},
        {"ShowTips", &UiShowTips},
        {"HideTips", &UiHideTips},
        {"HidePopup", &UiHidePopup},
        {"IsGeneralCloudShown", &UiIsGeneralCloudShown},
        {"IsWorkersCloudShown", &UiIsWorkersCloudShown},
        {"ShowCompetitorSlide", &UiSetOwnPanel<&MainWidget::GetCompetitorSlide, &ShowPanel, &TakeFlag>},
        {"SetOurProgress",
         &UiSetOwnPanel<&MainWidget::GetCompetitorSlide, &CompetitorSlide::SetOurProgress, &ScriptArgs::TakeFloat>},
        {"BlinkFace", &UiBlinkFace},
        {"BlinkGem", &UiBlinkGem},
        {"ButtonStartBlink", &UiButtonStartBlink},
        {"ShowInventoryExtra", &UiShowInventoryExtra},
        {"IsInventoryExtraShown", &UiIsInventoryExtraShown},
        {"ShowSlide", &UiSetPanel<SlideWidget, &ShowPanel, &TakeFlag>},
        {"SetFaceBarInfo", &UiSetFaceBarInfo},
        {"ForceGeneralView", &UiSetOwnPanel<&MainWidget::GetGeneralBar, &GeneralBar::SetScriptHighlight, &TakeFlag>},
        {"AddSelfToGlobal", &UiAddSelfToGlobal},
        {"SetGeneralSick", &UiSetOwnPanel<&MainWidget::GetGeneralBar, &GeneralBar::SetSick, &TakeFlag>},
        {"SetCompetitorHalf", &UiSetCompetitorHalf},
    };
    TpSetFuncs(tp, cls, methods);
    return cls;
}

}  // namespace Sexy
