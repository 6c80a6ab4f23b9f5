#pragma once
// A dialog whose behaviour lives in a user-interface script: its layout comes from the dialog
// description file (NDialog), and every input event, control notification, timed signal and state
// change becomes a call of its script object's "on_msg" (or "on_update", "on_mouse_move"). Messages that
// are not immediate input go through the dialog's own queue and reach the script on the next update.
// The script drives the dialog back through the class "Dialog_class".

#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "framework/widgets/IDialogResult.h"
#include "game/draw/EffectsLayer.h"
#include "platform/yasper.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/ScriptItemPtr.h"
#include "script/bridge/TpDicts.h"
#include "script/services/EventListener.h"
#include "script/services/IMsgListener.h"
#include "script/services/IStatesReceiverStr.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"
#include "script/services/NStateMachineStr.h"
#include "ui/IXmlEffectListener.h"
#include "ui/NDialog.h"

#include <string>

namespace Sexy {

class DialogsMgr;
class NList;
class TipsWidget;
class NVmItem;
class StrDictHolder;

class TPDialog : public NDialog,
                 public EventListener,
                 public IMsgListener,
                 public IStatesReceiverStr,
                 public IDialogResult,
                 public IXmlEffectListener {
public:
    using Params = AvHashDict<std::string, std::string>;

    TPDialog(DialogsMgr* manager, const std::string& dialogId, const std::string& className);
    ~TPDialog() override;

    bool IsLoaded() const { return mLoaded; }
    yasper::ptr<NVmItem> GetScriptItem() const { return GetScriptItemPtr(*this); }
    void SendMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params* params);

    // The custom controls of the dialog description, built by the lower libraries' controls.
    NControlPtr CreateCustomControl(const yasper::ptr<XmlControl>& description, Widget* parentWidget) override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void KeyChar(char16_t character) override;
    // The widget manager's report of every mouse move while this is its newest dialog, in screen
    // coordinates, wherever the mouse is: over the dialog, over one of its controls or outside it.
    void MouseMoveHook(int32_t x, int32_t y) override;
    // A press on one of its disabled controls: the script hears "on_disabled_click" with the control's id.
    void DisabledPressHook(Widget* widget) override;
    void LanguageReloaded() override;
    void OnCommand(NControl* sender, const std::string& command, const std::string& parameter) override;
    void ButtonDepress(ButtonWidget* button) override;
    void CheckboxChecked(Checkbox* checkbox, bool checked) override;
    void SliderVal(Slider* slider, double value) override;
    bool AllowChar(const std::string& editId, char16_t character) override;
    bool AllowText(const std::string& editId, const std::u16string& text) override;
    void ListClicked(const std::string& listId, int32_t index, int32_t clickCount) override;
    void ListHiliteChanged(const std::string& listId, int32_t oldIndex, int32_t newIndex) override;
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params& params) override;
    void OnDialogResult(int32_t source, const std::string& text1, const std::string& text2) override;
    void OnEffectComplete(std::string animation, std::string onComplete, std::string action) override;
    bool CanChangeState(NStateStr* current, NStateStr* requested) override;

    // Shows the tip box with the text (normal or red background) where the script's "Get_tip_position"
    // puts it; an empty text hides it and asks no script.
    void ShowTips(int32_t x, int32_t y, bool normalBackground, const std::u16string& text);
    void HideTips();
    // A particle effect or an XML effect over the dialog, at (x, y) in screen coordinates; its running
    // id (from 1), or -1 when the effect could not be made.
    int32_t ShowEffect(const AvString& name, float x, float y);
    int32_t ShowXmlEffect(const AvString& name, float x, float y);
    // Removes the live effect of that id; a negative or unknown id does nothing.
    void RemoveEffectById(int32_t id);
    EffectsLayer& GetEffectsLayer() { return mEffects; }
    TipsWidget* GetTips() const { return mTips; }

    // The edit filter over the field's upper-cased text: may this character be typed?
    static bool IsCharAllowed(const std::u16string& upperText, char16_t character);
    bool mouseMoveEvents = false;
    int32_t GetDrawCount() const { return mDrawCount; }
    NSignalsSystem& GetSignals() { return mSignals; }
    NStateMachineStr& GetStates() { return mStates; }
    NMsgSystem& GetMsgSystem() { return mMsgs; }
    DialogsMgr* GetManager() const { return mDialogsMgr; }
    const AvString& GetClassName() const { return mClassName; }
    // The list control of that id, or null (also for a control of another kind).
    NList* FindList(const std::string& id) const;
    // The name the widget manager's dialog registry knows this dialog by while it is shown (its own
    // name, or a variant of it while another shown dialog has that name); empty while not shown.
    std::string registryName;

private:
    // The counted copy of the script handle is taken before every script call, so that the handle
    // outlives a call in which the script lets the dialog go.
    template <class T>
    friend yasper::ptr<NVmItem> GetScriptItemPtr(const T& object);

    void CallOnMsg(const char* event, const std::string& a, const std::string& b, const Params* params);
    void CallOnMsg(const char* event, const std::string& a, const std::string& b, const VariantDict& values);
    // A list click, double click or highlight change: nothing without a highlighted row or for one that
    // may not be clicked; otherwise "selected_index" and the row's own values go with the event.
    void SendListEvent(const char* event, NList* list, int32_t index, VariantDict& values);

    DialogsMgr* mDialogsMgr;
    bool mLoaded = false;
    int32_t mDrawCount = 0;
    NStateMachineStr mStates;
    yasper::ptr<NVmItem> vmItem;
    EffectsLayer mEffects;
    TipsWidget* mTips = nullptr;
    int32_t mLastMouseX = -1;
    int32_t mLastMouseY = -1;
    NMsgSystem mMsgs;
    NSignalsSystem mSignals;
    AvString mClassName;
};

}  // namespace Sexy
