// The script class "Dialog_class", registered in table order. Every method's first argument is the
// script dialog (self). Controls are found by id among the dialog's controls; a control of another kind
// than the method needs counts as not found. Methods that need a level work on the handed-back level
// game and give their "no level" answer while none is open (the scripts never see an exception for it).

#include "app/DialogScriptClass.h"

#include "app/CheatDetector.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "app/LevelAccess.h"
#include "app/LevelStatBindings.h"
#include "app/ListRows.h"
#include "app/ScriptMessageArgs.h"
#include "app/TPDialog.h"
#include "engine/EngineLog.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/WidgetManager.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/level/Game.h"
#include "game/level/IGameHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NComics.h"
#include "game/level/NTemplateImage.h"
#include "game/level/PriorityCluster.h"
#include "game/map/PassMap.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/RichText.h"
#include "script/bridge/ScriptMethod.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpFields.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpMethodTable.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/services/SignalsScriptClass.h"
#include "ui/NButton.h"
#include "ui/NEdit.h"
#include "ui/NImage.h"
#include "ui/NList.h"
#include "ui/NProgressBar.h"
#include "ui/NText.h"

#include <cstdlib>
#include <functional>

namespace Sexy {

using namespace tinypy;
using namespace ItemScriptArgs;

namespace {

TPDialog* TakeDialog(tp_machine* tp)
{
    return GetNativeFromScript<TPDialog>(tp, tp_next_param(tp), kDialogMagic);
}

template <class T>
T* TakeControl(tp_machine* tp, TPDialog* dialog)
{
    const AvString id = TakeString(tp);
    return dynamic_cast<T*>(dialog->FindControl(id).get());
}

// The dialog (self), then its control of the class named by the next argument; null when it has none.
template <class T>
T* TakeDialogControl(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    return TakeControl<T>(tp, dialog);
}

// The methods that name a control of the class and then read one argument (by Take): a control that is
// found gets the value through Set (a setter of the control, or a function of the control and the value).
template <class Control, auto Set, auto Take>
tp_obj DlgSetControl(tp_machine* tp)
{
    Control* control = TakeDialogControl<Control>(tp);
    const auto value = Take(tp);
    if (control) std::invoke(Set, control, value);
    return tp_None;
}

// The methods that name a control and run one of its operations.
template <class Control, auto Do>
tp_obj DlgControlDo(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    if (Control* control = TakeControl<Control>(tp, dialog)) std::invoke(Do, control);
    return tp_None;
}

// The methods that answer a number (Missing without the control) or a flag (false without it) of a control.
template <class Control, auto Get, int32_t Missing>
tp_obj DlgControlNumber(tp_machine* tp)
{
    Control* control = TakeDialogControl<Control>(tp);
    return tp_number(control ? std::invoke(Get, control) : Missing);
}

template <class Control, auto Get>
tp_obj DlgControlFlag(tp_machine* tp)
{
    Control* control = TakeDialogControl<Control>(tp);
    return Flag(control && std::invoke(Get, control));
}

// The methods that set one flag of the dialog itself.
template <auto Set>
tp_obj DlgSetDialogFlag(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    std::invoke(Set, dialog, TakeFlag(tp));
    return tp_None;
}

void SetHiddenAtStart(TPDialog* dialog, bool hidden)
{
    dialog->hiddenAtStart = hidden;
}

void EnableMouseMoveEvents(TPDialog* dialog, bool enabled)
{
    dialog->mouseMoveEvents = enabled;
}

void SetMaxChars(NEdit* edit, int32_t count)
{
    edit->mMaxChars = count;
}

void AttachDialogObject(tp_machine* tp, tp_obj self)
{
    TPDialog* dialog = GetNativeFromScript<TPDialog>(tp, self, kDialogMagic);
    TpRootGuard keepSelf(tp, self);
    dialog->GetScriptItem()->Init(self);
    CreateTPInstanceField(tp, self, "Signals", "Signals_class");
    SetNativeInScript(tp, &dialog->GetSignals(), GetField(tp, self, "Signals"), &dialog->GetSignals().GetHolderLinks());
}

tp_obj DlgListAddUser(tp_machine* tp)
{
    NList* list = TakeDialogControl<NList>(tp);
    const AvString rowId = TakeString(tp);
    const std::u16string name = TpToSexyString(tp, tp_next_param(tp));
    if (list) list->AddLine(ListWidget::Row(new ListUserItem(rowId, name)), false);
    return tp_None;
}

tp_obj DlgSetListSelectedItem(tp_machine* tp)
{
    NList* list = TakeDialogControl<NList>(tp);
    const int32_t index = TakeInt(tp);
    // An index that names no row leaves the list without a selected row; a row out of view scrolls in.
    if (list) {
        list->SetSelect(index);
        list->ShowRow(index);
    }
    return tp_None;
}

tp_obj DlgListSetUserLine(tp_machine* tp)
{
    NList* list = TakeDialogControl<NList>(tp);
    const int32_t index = TakeInt(tp);
    const AvString rowId = TakeString(tp);
    const std::u16string name = TpToSexyString(tp, tp_next_param(tp));
    if (list && index >= 0 && index < list->GetLineCount()) {
        list->SetItem(index, ListWidget::Row(new ListUserItem(rowId, name)));
        list->MarkDirty();
    }
    return tp_None;
}

tp_obj DlgListGetSelectedLine(tp_machine* tp)
{
    NList* list = TakeDialogControl<NList>(tp);
    if (!list) return tp_None;
    const int32_t index = list->mSelectIndex;
    if (index < 0 || index >= list->GetLineCount()) return WStringToTpList(tp, std::u16string());
    return WStringToTpList(tp, list->GetItem(index)->GetText());
}

tp_obj DlgListRemoveLine(tp_machine* tp)
{
    NList* list = TakeDialogControl<NList>(tp);
    const int32_t index = TakeInt(tp);
    if (list && index >= 0 && index < list->GetLineCount()) list->RemoveLine(index);
    return tp_None;
}

tp_obj DlgListGetLineIndex(tp_machine* tp)
{
    NList* list = TakeDialogControl<NList>(tp);
    const std::u16string text = TpToSexyString(tp, tp_next_param(tp));
    if (!list) return tp_number(-1);
    for (int32_t i = 0; i < list->GetLineCount(); ++i)
        if (list->GetItem(i)->GetText() == text) return tp_number(i);
    return tp_number(-1);
}

tp_obj DlgEditSetText(tp_machine* tp)
{
    NEdit* edit = TakeDialogControl<NEdit>(tp);
    const std::u16string text = TpToSexyString(tp, tp_next_param(tp));
    if (edit) {
        edit->SetText(text, true);
        // The cursor after the text, nothing selected.
        edit->mCursorPos = int32_t(edit->mText.size());
        edit->mAnchorPos = -1;
    }
    return tp_None;
}

tp_obj DlgEditGetText(tp_machine* tp)
{
    NEdit* edit = TakeDialogControl<NEdit>(tp);
    return edit ? WStringToTpList(tp, edit->mText) : tp_None;
}

tp_obj DlgSetText(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const AvString id = TakeString(tp);
    const std::u16string text = CreateStrFromTP(tp, tp_next_param(tp));
    NControl* control = dialog->FindControl(id).get();
    if (auto* label = dynamic_cast<NText*>(control)) label->SetText(text);
    if (auto* bar = dynamic_cast<NProgressBar*>(control)) bar->SetText(text);
    // A button's label may name what it acts on now (the shop's repair, the bridge or the house); the
    // language's reload gives it its description's label again.
    if (auto* button = dynamic_cast<NButton*>(control)) button->mLabel = text;
    return tp_None;
}

tp_obj DlgSetTextRaw(tp_machine* tp)
{
    NText* label = TakeDialogControl<NText>(tp);
    const std::u16string text = TpToSexyString(tp, tp_next_param(tp));
    if (label) label->SetText(text);
    return tp_None;
}

// (id, x, y): the control moved to the place, or by the offset (Shift), keeping its size.
template <bool Shift>
tp_obj DlgPlaceControl(tp_machine* tp)
{
    Widget* widget = TakeDialogControl<Widget>(tp);
    const int32_t x = TakeInt(tp);
    const int32_t y = TakeInt(tp);
    if (widget)
        widget->Resize((Shift ? widget->mX : 0) + x, (Shift ? widget->mY : 0) + y, widget->mWidth, widget->mHeight);
    return tp_None;
}

tp_obj DlgGetWidgetRect(tp_machine* tp)
{
    Widget* widget = TakeDialogControl<Widget>(tp);
    if (!widget) return tp_None;
    tp_obj rect = tp_make_dict(tp);
    tp_set(tp, rect, tp_make_string("x"), tp_number(widget->mX));
    tp_set(tp, rect, tp_make_string("y"), tp_number(widget->mY));
    tp_set(tp, rect, tp_make_string("w"), tp_number(widget->mWidth));
    tp_set(tp, rect, tp_make_string("h"), tp_number(widget->mHeight));
    return rect;
}

tp_obj DlgSetFocusSelf(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    if (dialog->mManager) dialog->mManager->SetFocus(dialog);
    return tp_None;
}

tp_obj DlgSetFocus(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    Widget* widget = TakeControl<Widget>(tp, dialog);
    if (widget && dialog->mManager) dialog->mManager->SetFocus(widget);
    return tp_None;
}

// The default variant's attribute of the template; logged and empty when the template is missing.
std::string TemplateAttribute(const std::string& templateName, const std::string& attribute)
{
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    if (!reader.IsValid()) return std::string();
    const yasper::ptr<ItemTemplate> found = reader->GetTemplate(templateName);
    if (!found.IsValid()) {
        EngineLog("TPDialog: template '%s' doesn't exist", templateName.c_str());
        return std::string();
    }
    return found->GetAttrStr(attribute);
}

tp_obj DlgSetTextByTemplate(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const AvString id = TakeString(tp);
    const AvString templateName = TakeString(tp);
    const AvString attribute = TakeString(tp);
    const AvString prefixId = TakeOptionalString(tp);
    IBridgeHost* host = GetBridgeHost();
    const std::u16string prefix = !prefixId.empty() && host ? host->GetGlobalString(prefixId) : std::u16string();
    auto* label = dynamic_cast<NText*>(dialog->FindControl(id).get());
    if (!label) return tp_None;
    const std::string textId = TemplateAttribute(templateName, attribute);
    // A missing template leaves the text as it was.
    if (textId.empty()) return tp_None;
    label->SetText(prefix + (host ? host->GetGlobalString(textId) : std::u16string()));
    return tp_None;
}

tp_obj DlgSetImage(tp_machine* tp)
{
    NImage* picture = TakeDialogControl<NImage>(tp);
    const AvString spec = TakeString(tp);
    if (!picture) return tp_None;
    AvArray<AvString> parts;
    spec.Split(',', parts);
    if (spec.empty() || parts.size() == 0) {
        picture->image = nullptr;
        picture->cel = 0;
    } else {
        // Looked up without loading: an id that is missing or not loaded is logged and shows nothing.
        if (parts[0] != "__skip__") {
            picture->image = GetGlobalImage(parts[0], false);
            if (!picture->image) EngineLog("SetImage: no loaded image '%s'", parts[0].c_str());
        }
        if (parts.size() > 1) picture->cel = std::atoi(parts[1].c_str());
    }
    picture->MarkDirty();
    return tp_None;
}

tp_obj DlgGetTextIDFromTemplate(tp_machine* tp)
{
    TakeDialog(tp);
    const AvString templateName = TakeString(tp);
    const AvString attribute = TakeString(tp);
    const std::string value = TemplateAttribute(templateName, attribute);
    return tp_make_string_copy(tp, value.data(), int32_t(value.size()));
}

tp_obj DlgHasWidget(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    return Flag(dialog->FindControl(TakeString(tp)).IsValid());
}

tp_obj DlgShowWidget(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    Widget* widget = TakeControl<Widget>(tp, dialog);
    const bool shown = TakeFlag(tp);
    // The allowed-to-show flag, not only the visible one: a control the script hid stays hidden when its
    // dialog is shown again, until the script shows it.
    if (widget) widget->SetShowable(shown);
    return tp_None;
}

tp_obj DlgIsWidgetVisible(tp_machine* tp)
{
    Widget* widget = TakeDialogControl<Widget>(tp);
    return Flag(widget && widget->mVisible && widget->mShowable);
}

tp_obj DlgDisableWidget(tp_machine* tp)
{
    Widget* widget = TakeDialogControl<Widget>(tp);
    const bool disabled = tp_params_left(tp) > 0 ? TakeFlag(tp) : true;
    if (widget) widget->SetDisabled(disabled);
    return tp_None;
}

tp_obj DlgSetCheckboxValue(tp_machine* tp)
{
    Checkbox* checkbox = TakeDialogControl<Checkbox>(tp);
    const bool checked = TakeFlag(tp);
    const bool notify = tp_params_left(tp) > 0 ? TakeFlag(tp) : true;
    if (checkbox) checkbox->SetChecked(checked, notify);
    return tp_None;
}

// The price of the template's variant, reserved from the player's stock when the stock covers it (with a
// price set aside before given back: the new one replaces it). No price, no stock (outside a level) or not
// enough: 0 and nothing changes.
tp_obj DlgTryReserveRes(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const AvString templateName = TakeString(tp);
    const AvString variant = TakeString(tp);
    const AvString key = TakeString(tp);
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    const yasper::ptr<NRes> price =
        reader.IsValid() ? reader->GetVariantRes(templateName, variant, key) : yasper::ptr<NRes>();
    const yasper::ptr<UserStat> stat = StockOf(AppOf(dialog));
    const yasper::ptr<NRes> stock = stat.IsValid() ? stat->GetResWithoutReserve() : yasper::ptr<NRes>();
    if (!price.IsValid() || !stock.IsValid() || !stock->IsEnough(*price)) return Flag(false);
    stat->Reserve(price);
    return Flag(true);
}

// A flag of a row's info: a number, a true value or a numeric text other than 0.
bool InfoFlag(const VariantDict& info, const char* key)
{
    const auto found = info.find(AvString(key));
    if (found == info.end()) return false;
    const VariantType& value = found->second;
    switch (value.type) {
    case VariantType::Bool: return value.scalar.boolValue;
    case VariantType::Int: return value.scalar.intValue != 0;
    case VariantType::Float: return value.scalar.floatValue != 0.0f;
    case VariantType::String: return std::atof(value.str.c_str()) != 0.0;
    default: return false;
    }
}

tp_obj DlgListAddBuilding(tp_machine* tp)
{
    NList* list = TakeDialogControl<NList>(tp);
    VariantDict info;
    TpDictToVariantDict(tp, tp_next_param(tp), &info);
    if (!list) return tp_None;
    const auto name = info.find(AvString("name"));
    const std::string templateName =
        name != info.end() && name->second.type == VariantType::String ? std::string(name->second.str) : std::string();
    ListWidget::Row row(new ListTemplateItem(InfoFlag(info, "can_build"), InfoFlag(info, "is_flipped"),
                                             InfoFlag(info, "is_new"), templateName));
    // A template that does not exist was logged by the row: no row is added.
    if (static_cast<ListTemplateItem*>(row.GetRawPointer())->IsValid()) list->AddLine(row, false);
    return tp_None;
}

tp_obj DlgListAddLetter(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    NList* list = TakeControl<NList>(tp, dialog);
    const int32_t index = TakeInt(tp);
    const bool clickable = TakeFlag(tp);
    const bool greyed = TakeFlag(tp);
    const yasper::ptr<UserStat> stat = StockOf(AppOf(dialog));
    if (!list || !stat.IsValid() || index < 0 || index >= int32_t(stat->letters.size())) return tp_None;
    list->AddLine(ListWidget::Row(new ListLetterItem(index, clickable, greyed, stat->letters[size_t(index)])), false);
    return tp_None;
}

tp_obj DlgListAddLevel(tp_machine* tp)
{
    NList* list = TakeDialogControl<NList>(tp);
    const AvString rowId = TakeString(tp);
    const std::u16string title = CreateStrFromTP(tp, tp_next_param(tp));
    const std::u16string second = CreateStrFromTP(tp, tp_next_param(tp));
    const AvString imageId = TakeString(tp);
    const int32_t frame = TakeInt(tp);
    const bool clickable = TakeFlag(tp);
    const AvString kind = TakeString(tp);
    if (list)
        list->AddLine(ListWidget::Row(new ListLevelItem(frame, clickable, rowId, title, second, imageId, kind)), false);
    return tp_None;
}

tp_obj DlgSetTemplate(tp_machine* tp)
{
    NTemplateImage* image = TakeDialogControl<NTemplateImage>(tp);
    const AvString templateName = TakeString(tp);
    const AvString variant = TakeString(tp);
    AvArray<AvString> shown;
    AvArray<AvString> stopped;
    if (tp_params_left(tp) > 0) TpListToStrArray(tp, tp_next_param(tp), &shown);
    if (tp_params_left(tp) > 0) TpListToStrArray(tp, tp_next_param(tp), &stopped);
    const int32_t percent = tp_params_left(tp) > 0 ? TakeInt(tp) : 0;
    if (!image) return tp_None;
    image->SetTemplate(templateName, variant, std::vector<std::string>(shown.begin(), shown.end()),
                       std::vector<std::string>(stopped.begin(), stopped.end()), percent);
    return tp_None;
}

tp_obj DlgGetComicsTextID(tp_machine* tp)
{
    NComics* comics = TakeDialogControl<NComics>(tp);
    if (!comics) return tp_None;
    const std::string text = comics->GetTextID();
    return tp_make_string_copy(tp, text.data(), int32_t(text.size()));
}

// ShowEffect and ShowXmlEffect: the effect's name and a point; the effect's running id.
template <int32_t (TPDialog::*Show)(const AvString&, float, float)>
tp_obj DlgShowAnyEffect(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const AvString name = TakeString(tp);
    const TPoint<float> at = GetTPPointF(tp);
    return tp_number((dialog->*Show)(name, at.x, at.y));
}

// Whether the player's level data records the building as repaired; 0 outside a level.
tp_obj DlgWasBuilding(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const AvString name = TakeString(tp);
    const yasper::ptr<UserLevelInfo> info = LevelInfoOf(AppOf(dialog));
    return Flag(info.IsValid() && info->buildingRecords.find(name) != info->buildingRecords.end());
}

// The current location's settings; an empty dictionary outside a level.
tp_obj DlgGetLevelSettings(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    LevelBoard* board = BoardOf(AppOf(dialog));
    const yasper::ptr<PassMap> map = board ? board->GetCurrentPassMap() : yasper::ptr<PassMap>();
    if (!map.IsValid()) return tp_make_dict(tp);
    return StrDictToTp(tp, &map->settings);
}

// Posted to the level's tasks manager, which hands it to its script on its next update; nothing
// outside a level.
tp_obj DlgSendMsgTasks(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const ScriptMessageArgs message = ScriptMessageArgs::Take(tp);
    LevelBoard* board = BoardOf(AppOf(dialog));
    const yasper::ptr<TasksMgr> tasks = board ? board->GetTasksMgr() : yasper::ptr<TasksMgr>();
    if (tasks.IsValid()) message.SendTo(*tasks);
    return tp_None;
}

tp_obj DlgCanBuildPriority(tp_machine* tp)
{
    const yasper::ptr<BuildingsMgr> buildings = BuildingsOf(AppOf(TakeDialog(tp)));
    const AvString name = TakeString(tp);
    return Flag(buildings.IsValid() && buildings->GetLevelPriorityCluster()->CanBuildPriority(name));
}

tp_obj DlgHasEnoughBuilders(tp_machine* tp)
{
    const yasper::ptr<BuildingsMgr> buildings = BuildingsOf(AppOf(TakeDialog(tp)));
    const AvString name = TakeString(tp);
    return Flag(buildings.IsValid() && buildings->HasEnoughBuilders(name));
}

// [template name, subtype] of the build task; two empty texts while it is suspended or outside a level.
tp_obj DlgGetBuildTaskTemplate(tp_machine* tp)
{
    const yasper::ptr<BuildingsMgr> buildings = BuildingsOf(AppOf(TakeDialog(tp)));
    const std::string name = buildings.IsValid() ? std::string(buildings->GetBuildTaskTemplateName()) : std::string();
    const std::string subtype =
        buildings.IsValid() ? std::string(buildings->GetBuildTaskTemplateSubtype()) : std::string();
    return MakeTpList(tp, {[&] { return StdStringToTp(tp, name); }, [&] { return StdStringToTp(tp, subtype); }});
}

tp_obj DlgIsException(tp_machine* tp)
{
    const yasper::ptr<BuildingsMgr> buildings = BuildingsOf(AppOf(TakeDialog(tp)));
    const AvString name = TakeString(tp);
    return Flag(buildings.IsValid() && name == buildings->GetExceptionName());
}

// (first, second, [flag 0], [any location 1], [count -1]): the buildings manager's script answers, asked
// for every location or for the board's current one.
tp_obj DlgHasBuilding(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const AvString first = TakeString(tp);
    const AvString second = TakeString(tp);
    const bool flag = tp_params_left(tp) > 0 && TakeFlag(tp);
    const bool anyLocation = tp_params_left(tp) > 0 ? TakeFlag(tp) : true;
    const int32_t count = tp_params_left(tp) > 0 ? TakeInt(tp) : -1;
    LevelBoard* board = BoardOf(AppOf(dialog));
    const yasper::ptr<BuildingsMgr> buildings = board ? board->GetBuildingsMgr() : yasper::ptr<BuildingsMgr>();
    if (!buildings.IsValid()) return Flag(false);
    const int32_t location = anyLocation ? -1 : board->GetCurrentLocation();
    return Flag(buildings->HasBuilding(first, second, flag, location, count));
}

// The interface's dimming backdrop, shown under the food panel or hidden.
tp_obj DlgShowFakeBG(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const bool shown = TakeFlag(tp);
    Game* game = LevelGameOf(AppOf(dialog));
    if (IGameHud* hud = game ? game->GetGameHud() : nullptr) hud->ShowFakeBG(shown, "res_food");
    return tp_None;
}

tp_obj DlgNothing(tp_machine* tp)
{
    TakeDialog(tp);
    return tp_None;
}

tp_obj DlgZero(tp_machine* tp)
{
    TakeDialog(tp);
    return Flag(false);
}

tp_obj DlgIsCheatsEnabled(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    GameApp* app = AppOf(dialog);
    return Flag(app && app->IsCheatMode());
}

tp_obj DlgRereadTemplates(tp_machine* tp)
{
    TakeDialog(tp);
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    if (reader.IsValid()) reader->Load();
    return tp_None;
}

tp_obj DlgButtonStartBlink(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const tp_obj target = tp_next_param(tp);
    const int32_t count = tp_params_left(tp) > 0 ? TakeInt(tp) : 0;
    // Only buttons of this dialog: a native value from elsewhere is not trusted to be a button.
    ButtonWidget* button = nullptr;
    if (target.type == TP_STRING)
        button = dynamic_cast<ButtonWidget*>(dialog->FindControl(TpStringToStd(target)).get());
    if (!button) {
        EngineLog("ButtonStartBlink: not a button of this dialog");
        return tp_None;
    }
    if (count == 0) {
        button->blinkForever = true;
        button->StartBlink(0);
    } else {
        button->StartBlink(count);
    }
    return tp_None;
}

tp_obj DlgShowTips(tp_machine* tp)
{
    TPDialog* dialog = TakeDialog(tp);
    const std::u16string text = CreateStrFromTP(tp, tp_next_param(tp));
    const int32_t x = TakeInt(tp);
    const int32_t y = TakeInt(tp);
    const bool normal = tp_params_left(tp) > 0 ? TakeFlag(tp) : true;
    dialog->ShowTips(x, y, normal, text);
    return tp_None;
}

tp_obj DlgHideTips(tp_machine* tp)
{
    TakeDialog(tp)->HideTips();
    return tp_None;
}

// Table order.
const TpMethod kDialogMethods[] = {
    {"SendMsg", ScriptMessageArgs::SendMethod<TakeDialog>},
    {"TryReserveRes", DlgTryReserveRes},
    {"ListAddBuilding", DlgListAddBuilding},
    {"ListAddLetter", DlgListAddLetter},
    {"ListAddLevel", DlgListAddLevel},
    {"ListAddUser", DlgListAddUser},
    {"ListClear", DlgControlDo<NList, &NList::RemoveAll>},
    {"SetListSelectedItem", DlgSetListSelectedItem},
    {"SetVisible", DlgSetDialogFlag<&TPDialog::SetVisible>},
    {"SetHiddenAtStart", DlgSetDialogFlag<&SetHiddenAtStart>},
    {"List_SetUserLine", DlgListSetUserLine},
    {"List_GetSelectedLine", DlgListGetSelectedLine},
    {"List_GetSelectedIndex", DlgControlNumber<NList, &NList::mSelectIndex, -1>},
    {"List_RemoveLine", DlgListRemoveLine},
    {"List_GetLinesCount", DlgControlNumber<NList, &NList::GetLineCount, 0>},
    {"List_GetLineIndex", DlgListGetLineIndex},
    {"Edit_SetText", DlgEditSetText},
    {"Edit_GetText", DlgEditGetText},
    {"Edit_SetMaxChars", DlgSetControl<NEdit, &SetMaxChars, &TakeInt>},
    {"SetText", DlgSetText},
    {"SetTextRaw", DlgSetTextRaw},
    {"MoveControl", DlgPlaceControl<false>},
    {"MoveWidget", DlgPlaceControl<false>},
    {"GetWidgetRect", DlgGetWidgetRect},
    {"ShiftWidget", DlgPlaceControl<true>},
    {"SetFocusSelf", DlgSetFocusSelf},
    {"SetFocus", DlgSetFocus},
    {"SetImage", DlgSetImage},
    {"SetProgress", DlgSetControl<NProgressBar, &NProgressBar::SetProgress, &ScriptArgs::TakeFloat>},
    {"SendMsgTasks", DlgSendMsgTasks},
    {"SetTemplate", DlgSetTemplate},
    {"SetTextByTemplate", DlgSetTextByTemplate},
    {"GetTextIDFromTemplate", DlgGetTextIDFromTemplate},
    {"HasWidget", DlgHasWidget},
    {"ShowWidget", DlgShowWidget},
    {"IsWidgetVisible", DlgIsWidgetVisible},
    {"DisableWidget", DlgDisableWidget},
    {"SetComics", DlgSetControl<NComics, &NComics::SetComics, &TakeString>},
    {"SwitchToNextComics", DlgControlDo<NComics, &NComics::SwitchToNext>},
    {"HasNextComics", DlgControlFlag<NComics, &NComics::HasNext>},
    {"GetComicsTextID", DlgGetComicsTextID},
    {"GetComicsTime", DlgControlNumber<NComics, &NComics::GetTime, 0>},
    {"EnableMouseMoveEvents", DlgSetDialogFlag<&EnableMouseMoveEvents>},
    {"SetSliderValue", DlgSetControl<Slider, &Slider::SetValue, &TakeNumber>},
    {"SetCheckboxValue", DlgSetCheckboxValue},
    {"GetCheckboxValue", DlgControlFlag<Checkbox, &Checkbox::mChecked>},
    {"ReloadGameScripts", DlgNothing},
    {"ShowTips", DlgShowTips},
    {"HideTips", DlgHideTips},
    {"ShowEffect", DlgShowAnyEffect<&TPDialog::ShowEffect>},
    {"ShowXmlEffect", DlgShowAnyEffect<&TPDialog::ShowXmlEffect>},
    {"RemoveEffectByID", ScriptMethod<TakeDialog, &TPDialog::RemoveEffectById, TakeInt>},
    {"GetFullStats", DlgGetFullStats},
    {"ULI_CanBuildPriority", DlgCanBuildPriority},
    {"HasEnoughBuilders", DlgHasEnoughBuilders},
    {"GetBuildTaskTemplate", DlgGetBuildTaskTemplate},
    {"IsException", DlgIsException},
    {"HasGranite", ScriptHasGranite},
    {"HasActiveMapPlaces", ScriptHasActiveMapPlaces},
    {"HasOnlyDeactivatedMapPlaces", ScriptHasOnlyDeactivatedMapPlaces},
    {"HasActiveBuilding", ScriptHasActiveBuilding},
    {"WasBuilding", DlgWasBuilding},
    {"GetLevelSettings", DlgGetLevelSettings},
    {"IsDebug", DlgZero},
    {"IsCheated", DlgZero},
    {"IsCheatsEnabled", DlgIsCheatsEnabled},
    {"AppendGem", DlgAppendGem},
    {"ApplyLevelStat", DlgApplyLevelStat},
    {"GetTotalGems", DlgGetTotalGems},
    {"RereadTemplates", DlgRereadTemplates},
    {"HasBuilding", DlgHasBuilding},
    {"ShowFakeBG", DlgShowFakeBG},
    {"ButtonStartBlink", DlgButtonStartBlink},
};

}  // namespace

void RegisterDialogScriptClass(NVm* vm)
{
    tp_machine* tp = vm->GetMachine();
    const tp_obj cls = tp_make_object(tp);
    TpSetFunc(tp, cls, "__init__", &InitWithCDataThen<&AttachDialogObject>);
    TpSetFuncs(tp, cls, kDialogMethods);
    TpRegisterClass(tp, "Dialog_class", cls);
}

}  // namespace Sexy
