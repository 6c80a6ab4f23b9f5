/*
 * Turns widget, list, edit field, effect and queue events into calls on a script object, and keeps
 * an effects layer and a tip box in the same widget manager as the dialog. Events take one of two
 * routes: handlers such as ButtonDepress call the script at once, while SendMsg hands a message to
 * mMsgs, which reports to OnMsg, and OnMsg passes it to the script. Update drives the states,
 * messages, signals and effects before it calls "on_update". The states and signals post through
 * mMsgs, so the constructor connects them and the destructor disconnects them.
 */
#include "app/TPDialog.h"

#include "app/CheatDetector.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "engine/EngineLog.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "game/draw/TipsWidget.h"
#include "game/level/NComics.h"
#include "game/level/NTemplateImage.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/TpDicts.h"
#include "ui/NEdit.h"
#include "ui/NList.h"
#include "ui/XmlControl.h"

namespace Sexy {

using namespace tinypy;

namespace {

// Null when there is no manager or the manager has no application, so callers need no check of
// their own.
KSysLock* AppLock(DialogsMgr* manager)
{
    return manager && manager->GetApp() ? manager->GetApp()->GetAppLock() : nullptr;
}

// Empty when the widget is no NControl or has no XML description. DisabledPressHook drops such a
// widget, while the button, checkbox and slider handlers still report it with an empty id.
std::string ControlId(void* widget)
{
    auto* control = dynamic_cast<NControl*>(static_cast<Widget*>(widget));
    return control && control->GetXmlControl().IsValid() ? control->GetXmlControl()->GetId() : std::string();
}

// Only capitals are listed, Latin and Cyrillic, so the text has to be upper-cased before it is
// counted.
bool IsWideLetter(char16_t c)
{
    switch (c) {
    case u'W':
    case u'M':
    case 0x0416:
    case 0x041C:
    case 0x0424:
    case 0x0426:
    case 0x0428:
    case 0x0429:
    case 0x042B:
    case 0x042E: return true;
    default: return false;
    }
}

// The ranges cover the space and the ASCII punctuation around the digits and letters, plus the
// numero sign. The gap at 0x21 lets "!" through, and control characters lie outside the ranges.
bool IsRefusedCharacter(char16_t c)
{
    return c == 0x0020 || (c >= 0x0022 && c <= 0x002F) || (c >= 0x003A && c <= 0x0040) ||
           (c >= 0x005B && c <= 0x0060) || (c >= 0x007B && c <= 0x007E) || c == 0x2116;
}

}  // namespace

TPDialog::TPDialog(DialogsMgr* manager, const std::string& dialogId, const std::string& className)
    : NDialog(dialogId), mDialogsMgr(manager), mClassName(className)
{
    mouseMoveEvents = false;
    mLastMouseX = -1;
    mLastMouseY = -1;
    mDrawCount = 0;
    // Runs in this constructor's body, where virtual calls already reach this class's overrides,
    // so a description that needs CreateCustomControl gets the version below. The outcome is only
    // stored: the owner has to ask IsLoaded.
    mLoaded = LoadFromXml();
    mEffects.SetCompletionListener(this);
    mTips = new TipsWidget("tips");
    vmItem = yasper::ptr<NVmItem>(new NVmItem());
    mStates.SetReceiver(this);
    mMsgs.AddListener(this);
    mSignals.SetMsgSystem(&mMsgs);
    mStates.msgSystem = &mMsgs;
}

TPDialog::~TPDialog()
{
    // mEffects is a member and mTips is owned through a raw pointer, so a manager that still lists
    // them would be left with dangling pointers. They leave it first, and mTips is deleted last.
    if (mEffects.mManager) mEffects.mManager->RemoveWidget(&mEffects);
    if (mTips->mManager) mTips->mManager->RemoveWidget(mTips);
    mMsgs.RemoveAllListeners();
    mSignals.SetMsgSystem(nullptr);
    mStates.msgSystem = nullptr;
    vmItem = yasper::ptr<NVmItem>();
    delete mTips;
}

void TPDialog::AddedToManager(WidgetManager* manager)
{
    NDialog::AddedToManager(manager);
    manager->AddWidget(&mEffects);
    manager->AddWidget(mTips);
    // The order decides the stacking: the effects rise above the dialog, then the tip box rises
    // above the effects.
    manager->BringToFront(&mEffects);
    manager->BringToFront(mTips);
}

void TPDialog::RemovedFromManager(WidgetManager* manager)
{
    NDialog::RemovedFromManager(manager);
    // Each of the two is removed only while it has a manager, which is also what the destructor
    // tests, so neither is removed twice.
    if (mEffects.mManager) manager->RemoveWidget(&mEffects);
    if (mTips->mManager) manager->RemoveWidget(mTips);
}

int32_t TPDialog::ShowEffect(const AvString& name, float x, float y)
{
    int32_t id = -1;
    if (!mEffects.AddPyroEffect(name, x, y, &id)) return -1;
    return id;
}

int32_t TPDialog::ShowXmlEffect(const AvString& name, float x, float y)
{
    int32_t id = -1;
    if (!mEffects.AddXmlEffect(name, x, y, &id)) return -1;
    return id;
}

void TPDialog::RemoveEffectById(int32_t id)
{
    if (id >= 0) mEffects.RemoveEffectById(id);
}

void TPDialog::ShowTips(int32_t x, int32_t y, bool normalBackground, const std::u16string& text)
{
    if (text.empty()) {
        mTips->tooltip.Hide();
        return;
    }
    // The text has to be set before the size is read, because the width and height below are sent
    // to the script and then used for the final rectangle.
    mTips->SetNormalBackground(normalBackground, text);
    const int32_t width = mTips->GetContentWidth();
    const int32_t height = mTips->GetContentHeight();
    const yasper::ptr<NVmItem> script = GetScriptItemPtr(*this);
    if (!script.IsValid() || !script->GetNVm()) return;
    tp_machine* tp = script->GetNVm()->GetMachine();
    // Each new dictionary is kept from the collector while the next one is made and during the call.
    const tp_obj point = tp_make_dict(tp);
    TpRootGuard keepPoint(tp, point);
    tp_set(tp, point, tp_make_string("x"), tp_number(x));
    tp_set(tp, point, tp_make_string("y"), tp_number(y));
    const tp_obj size = tp_make_dict(tp);
    TpRootGuard keepSize(tp, size);
    tp_set(tp, size, tp_make_string("w"), tp_number(width));
    tp_set(tp, size, tp_make_string("h"), tp_number(height));
    tp_obj place = tp_None;
    script->Call("Get_tip_position", "tt>t", point, size, &place);
    TpRootGuard keepPlace(tp, place);
    tp_obj value = tp_None;
    // The requested point is the fallback for each coordinate separately. With x = 10 and y = 20,
    // an answer holding only "x" = 40 puts the box at (40, 20); an answer that is no dictionary
    // leaves it at (10, 20).
    int32_t left = x;
    int32_t top = y;
    if (place.type == TP_DICT) {
        if (tp_get_if_present(tp, &value, place, tp_make_string("x")) && value.type == TP_NUMBER)
            left = tp_int32(value.num);
        if (tp_get_if_present(tp, &value, place, tp_make_string("y")) && value.type == TP_NUMBER)
            top = tp_int32(value.num);
    }
    mTips->Resize(left, top, width, height);
}

void TPDialog::HideTips()
{
    mTips->tooltip.Hide();
    mTips->MarkDirty();
}

// Both controls are given the dialog itself, not the parent widget passed in. Any other type
// yields a null pointer.
NControlPtr TPDialog::CreateCustomControl(const yasper::ptr<XmlControl>& description, Widget* parentWidget)
{
    (void)parentWidget;
    const std::string& type = description->GetType();
    // The two custom controls of the dialog descriptions are wired here, and only here:
    //   "template_image" -> NTemplateImage (item drawing), "comics_control" -> NComics (level).
    if (type == "comics_control") return CreateLevelControl(description, this);
    if (type == "template_image") return NTemplateImage::Create(description, this);
    return NControlPtr();
}

void TPDialog::SendMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params* params)
{
    // Update holds the same lock while it runs the queue, so a message posted from another thread
    // can't land in the middle of an update.
    AutoCrit lock(AppLock(mDialogsMgr));
    mMsgs.SendMsg(name, param1, param2, params);
}

void TPDialog::CallOnMsg(const char* event, const std::string& a, const std::string& b, const Params* params)
{
    const yasper::ptr<NVmItem> script = GetScriptItemPtr(*this);
    if (!script.IsValid()) return;
    // Without parameters the script's "on_msg" gets three arguments; with them it gets a fourth, a
    // dictionary. A script function has to accept both forms.
    if (!params) {
        script->Call("on_msg", "sss>", std::string(event), a, b);
        return;
    }
    NVm* vm = script->GetNVm();
    const tp_obj dict = vm ? StrDictToTp(vm->GetMachine(), params) : tp_None;
    script->Call("on_msg", "ssst>", std::string(event), a, b, dict);
}

void TPDialog::CallOnMsg(const char* event, const std::string& a, const std::string& b, const VariantDict& values)
{
    const yasper::ptr<NVmItem> script = GetScriptItemPtr(*this);
    if (!script.IsValid()) return;
    NVm* vm = script->GetNVm();
    const tp_obj dict = vm ? VariantDictToTp(vm->GetMachine(), &values) : tp_None;
    script->Call("on_msg", "ssst>", std::string(event), a, b, dict);
}

void TPDialog::Update()
{
    AutoCrit lock(AppLock(mDialogsMgr));
    // Everything here advances by the same fixed step of 10, as does the script's "on_update", so
    // time in the dialog follows the number of updates and not a clock.
    mStates.Update(10);
    mMsgs.Update(10);
    mSignals.Update(10);
    mEffects.UpdateEffects(10);
    const yasper::ptr<NVmItem> script = GetScriptItemPtr(*this);
    if (script.IsValid()) script->Call("on_update", "i>", 10);
    // What the script changed is fitted before the frame is drawn.
    if (mVisible) FitToContents();
}

void TPDialog::Draw(Graphics* g)
{
    // The count is tested before it is raised, so the message goes out on the eleventh call, when
    // ten draws are complete.
    if (mDrawCount == 10) {
        SendMsg("10th_draw", "", "", nullptr);
        EngineDebugLog("10th_draw");
    }
    // Keeps the counter bounded without repeating the message: 10001 drops to 1001 and is raised
    // to 1002, so it never passes 10 again.
    if (mDrawCount > 10000) mDrawCount -= 9000;
    ++mDrawCount;
    NDialog::Draw(g);
}

void TPDialog::LanguageReloaded()
{
    // The base class reloads first, so the script hears of the new language only after the
    // dialog's own part is done.
    NDialog::LanguageReloaded();
    SendMsg("on_language_reloaded", "", "", nullptr);
}

void TPDialog::KeyChar(char16_t character)
{
    yasper::ptr<CheatDetector> detector = CheatDetector::Instance();
    // The key is fed before the count is tested, so the key that completes a sequence is part of
    // the check. The key still goes on to the base class and the script, whatever the check says.
    detector->Feed(character);
    if (detector->GetCount() >= CheatDetector::kSequenceLength && detector->Check()) {
        if (GameApp* app = mDialogsMgr ? mDialogsMgr->GetApp() : nullptr) app->SetCheatMode();
    }
    NDialog::KeyChar(character);
    std::string text;
    AppendUtf8(text, character);
    const yasper::ptr<NVmItem> script = GetScriptItemPtr(*this);
    if (script.IsValid()) script->Call("on_msg", "ss>", std::string("on_key"), text);
}

void TPDialog::MouseMoveHook(int32_t x, int32_t y)
{
    if (x == mLastMouseX && y == mLastMouseY) return;
    // The position is remembered even while the script wants no moves, so switching
    // mouseMoveEvents on causes no call until the mouse really changes place.
    mLastMouseX = x;
    mLastMouseY = y;
    if (!mouseMoveEvents) return;
    const yasper::ptr<NVmItem> script = GetScriptItemPtr(*this);
    if (script.IsValid()) script->Call("on_mouse_move", "ii>", x, y);
}

void TPDialog::DisabledPressHook(Widget* widget)
{
    // The widget must not be null, since its parent is read next. The climb through the parents
    // ends at this dialog or at null, and a null result means the press belongs elsewhere and is
    // dropped.
    const std::string id = ControlId(widget);
    const WidgetContainer* parent = widget->mParent;
    while (parent && parent != this) parent = parent->mParent;
    if (id.empty() || !parent) return;
    CallOnMsg("on_disabled_click", id, "", nullptr);
}

void TPDialog::OnCommand(NControl* sender, const std::string& command, const std::string& parameter)
{
    const std::string from = sender && sender->GetXmlControl().IsValid() ? sender->GetXmlControl()->GetId() : "";
    Params params;
    params["param"] = parameter;
    CallOnMsg("on_command", from, command, &params);
}

void TPDialog::ButtonDepress(ButtonWidget* button)
{
    NDialog::ButtonDepress(button);
    const yasper::ptr<NVmItem> script = GetScriptItemPtr(*this);
    if (script.IsValid()) script->Call("on_msg", "ss>", std::string("on_button"), ControlId(button));
}

void TPDialog::CheckboxChecked(Checkbox* checkbox, bool checked)
{
    CallOnMsg("on_checkbox_change", ControlId(checkbox), checked ? "1" : "0", nullptr);
}

void TPDialog::SliderVal(Slider* slider, double value)
{
    NDialog::SliderVal(slider, value);
    // The script gets whole hundredths as text, cut toward zero: 0.5 gives "50" and 0.758 gives
    // "75".
    CallOnMsg("on_slider_change", ControlId(slider), std::to_string(int32_t(value * 100.0)), nullptr);
}

bool TPDialog::IsCharAllowed(const std::u16string& upperText, char16_t character)
{
    int32_t wide = 0;
    for (char16_t c : upperText)
        if (IsWideLetter(c)) ++wide;
    // The text is the field's content before the new character, which is not counted. "WWWWWAB"
    // has five wide letters among seven and takes no more, while "WWWWWA", with six letters, still
    // accepts one.
    if (wide == 6 || (wide == 5 && upperText.size() >= 7)) return false;
    return !IsRefusedCharacter(character);
}

bool TPDialog::AllowChar(const std::string& editId, char16_t character)
{
    std::u16string text;
    bool full = false;
    // When the id names no edit field, the text stays empty and the field never counts as full, so
    // only the character itself is judged.
    if (auto* edit = dynamic_cast<NEdit*>(FindControl(editId).get())) {
        text = WStringToUpper(edit->mText);
        if (text != edit->mText) edit->mText = text;
        // A letter typed into a full field would only be cut off again: it is refused like any other.
        const bool selection = edit->mAnchorPos != -1 && edit->mAnchorPos != edit->mCursorPos;
        // A negative mMaxChars means no limit. A selection lifts the limit because typing replaces
        // the selected text: a field of 8 with 8 letters refuses a ninth, but accepts one that
        // overwrites a selection.
        full = edit->mMaxChars >= 0 && int32_t(text.size()) >= edit->mMaxChars && !selection;
    }
    // Control characters (Backspace, the clipboard's keys) are the field's own business.
    const bool printable = character >= 0x20 && character != 0x7F;
    if (IsCharAllowed(text, character) && !(printable && full)) return true;
    // The script hears of a refused key on its next update, so that it can say why nothing was typed.
    if (printable) {
        std::string typed;
        AppendUtf8(typed, character);
        SendMsg("on_edit_refused", editId, typed, nullptr);
    }
    return false;
}

bool TPDialog::AllowText(const std::string& editId, const std::u16string& text)
{
    (void)text;
    // The field holds the changed text by now: it is kept in upper case.
    if (auto* edit = dynamic_cast<NEdit*>(FindControl(editId).get())) edit->mText = WStringToUpper(edit->mText);
    // A key the field took (a letter, a deletion, a move of the caret): the script sees the text on its next
    // update and may compare it with what it saw before.
    SendMsg("on_edit_text", editId, "", nullptr);
    return true;
}

NList* TPDialog::FindList(const std::string& id) const
{
    return dynamic_cast<NList*>(FindControl(id).get());
}

void TPDialog::SendListEvent(const char* event, NList* list, int32_t index, VariantDict& values)
{
    // The row comes from the list's highlight, not from the index, which is only passed on to the
    // script. The highlight must therefore already be on the clicked row.
    ListWidget::Row row = list->GetHighlightedRow();
    if (!row.IsValid() || !row->IsSelectable2()) return;
    values.insert_or_assign(AvString("selected_index"), VariantType(index));
    row->AddValues(values);
    CallOnMsg(event, list->GetXmlControl()->GetId(), row->mId, values);
}

void TPDialog::ListClicked(const std::string& listId, int32_t index, int32_t clickCount)
{
    NDialog::ListClicked(listId, index, clickCount);
    NList* list = FindList(listId);
    if (!list || index < 0) return;
    VariantDict values;
    // In single click mode every click is reported as "on_list_click", so a clickCount of 2 gives
    // "on_list_dbl_click" only in the other lists.
    if (clickCount == 1 || list->mSingleClickMode) {
        SendListEvent("on_list_click", list, index, values);
    } else if (clickCount >= 2) {
        SendListEvent("on_list_dbl_click", list, index, values);
    }
}

void TPDialog::ListHiliteChanged(const std::string& listId, int32_t oldIndex, int32_t newIndex)
{
    NList* list = FindList(listId);
    if (!list) return;
    // The highlight moves first, because GetHighlightedRow below has to return the new row. For a
    // row that can't be selected the highlight stays moved, but the script is not told.
    list->SetHilite(newIndex);
    std::string rowId;
    VariantDict values;
    if (newIndex >= 0) {
        ListWidget::Row row = list->GetHighlightedRow();
        if (row.IsValid()) {
            if (!row->IsSelectable2()) return;
            rowId = row->mId;
            row->AddValues(values);
        }
    }
    // Written after the row's values, so these two win over row values of the same name. A cleared
    // highlight is reported too, with an empty row id and the negative index.
    values.insert_or_assign(AvString("old_index"), VariantType(oldIndex));
    values.insert_or_assign(AvString("selected_index"), VariantType(newIndex));
    CallOnMsg("on_list_selection_change", listId, rowId, values);
}

void TPDialog::OnMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params& params)
{
    // When the queue delivers during Update, the lock is already held by this thread and is taken
    // a second time here, so it has to allow re-entry.
    AutoCrit lock(AppLock(mDialogsMgr));
    CallOnMsg(name.c_str(), param1, param2, &params);
}

void TPDialog::OnDialogResult(int32_t, const std::string& text1, const std::string& text2)
{
    // The source number is dropped: the script can tell results apart only by the two texts.
    CallOnMsg("dlg_command", text1, text2, nullptr);
}

void TPDialog::OnEffectComplete(std::string animation, std::string onComplete, std::string action)
{
    Params params;
    params["action_name"] = action;
    CallOnMsg("on_effect_complete", animation, onComplete, &params);
}

bool TPDialog::CanChangeState(NStateStr*, NStateStr*)
{
    // Every state change is permitted; the dialog never vetoes one.
    return true;
}

}  // namespace Sexy
