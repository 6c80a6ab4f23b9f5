#pragma once
// The in-level interface: one full-screen container over the level board that owns every panel (resources,
// tasks, units, bonuses, gold, timers, faces, letters, chest, inventory, the general's and the rival's
// panels), the speech clouds, the help bubble, the tip box, the map popup menu, a dimming background, the
// move zones and an effects layer drawn over the panels. It draws nothing itself and holds no rules: the
// level script's "UI_class" object drives it and hears back through "on_msg" and "on_update".
//
// Input that reaches the interface without hitting a panel goes on to the board, so the interface lies
// over the map without blocking it; before a board is bound, input changes nothing. The interface's own
// update (messages, signals, zones, "on_update" every 3rd update, the shop colour every 50th) stands still
// while the level game is absent or paused; its panels update as children.
//
// Built on the level-loading thread (the level game's factory, or the saved-game reader for a restored
// level); everything else runs on the main thread.

#include "core/AvDictionary.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/Widget.h"
#include "game/draw/EffectsLayer.h"
#include "game/hud/CloudWidgets.h"
#include "game/hud/GeneralBar.h"
#include "game/hud/InventoryPanels.h"
#include "game/hud/PopupMenu.h"
#include "game/hud/ResPanels.h"
#include "game/hud/TaskSlide.h"
#include "game/hud/UnitPanels.h"
#include "game/level/IGameHud.h"
#include "game/level/ILevelHud.h"
#include "game/map/ZonesWatcher.h"
#include "platform/yasper.h"
#include "script/services/IMsgListener.h"
#include "script/services/IStatesReceiverStr.h"
#include "script/services/InfoLoader.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"
#include "script/vm/Tinypy.h"

#include <string>
#include <vector>

namespace Sexy {

class BlackWidget;
class LevelBoard;
class NVmItem;
class TipsWidget;

class MainWidget : public Widget,
                   public ListListener,
                   public IMsgListener,
                   public IStatesReceiverStr,
                   public IGameHud,
                   public IEffectInfoSource {
public:
    using Params = AvHashDict<std::string, std::string>;

    // Magic of the widget handles "GetWidget" gives the scripts.
    static constexpr int32_t kWidgetMagic = 115;
    static constexpr int32_t kTaskSlides = 3;
    static constexpr int32_t kUnitSlides = 8;
    static constexpr int32_t kBonusSlides = 3;
    static constexpr int32_t kResSlides = 4;
    static constexpr int32_t kSubResSlides = 3;

    MainWidget();
    ~MainWidget() override;
    MainWidget(const MainWidget&) = delete;
    MainWidget& operator=(const MainWidget&) = delete;

    // Installs the interface's maker in the level game's factory slot and "UI_class" among the classes
    // a new level board registers.
    static void Install();
    // A font the interface certainly uses on a level's first frame, by global name: drawn, or only
    // measured (a text that is still empty).
    struct FirstFrameFont {
        std::string name;
        bool drawn;
        bool operator==(const FirstFrameFont& other) const { return name == other.name && drawn == other.drawn; }
    };
    // Those fonts, each once (drawn where any use draws): the task panels' texts (a level starts with its
    // tasks shown) and the raw materials' counts are drawn, the inventory's title is measured. Without a
    // dialog description file the panels' looks name none.
    static std::vector<FirstFrameFont> FirstFrameFonts();

    // ---- Binding -----------------------------------------------------------------------------------
    void LoadEffects(bool fromSave, const yasper::ptr<LevelBoard>& board) override;
    void ReleaseBoard() override;
    // Lets go of the script object before the board's machine goes.
    void ReleaseScriptObject() override { mScriptHandle->Forget(); }
    yasper::ptr<LevelBoard> GetBoard() const { return mBoard; }
    Widget* GetHudWidget() override { return this; }
    // The script data value (magic 1000) over the interface, bound to the machine.
    tinypy::tp_obj MakeScriptData(NVm* vm);
    // The data value a saved game's script part rebuilds the interface's script object with
    // ("GetCDataByUIID"): bound to the current game board's machine, None without one.
    tinypy::tp_obj ToScriptValue(yasper::ptr<ISerializeItem> self) override;
    // The second half of "UI_class"'s "__init__": pairs the script object and gives it self.Signals.
    static void AttachSignals(tinypy::tp_machine* tp, tinypy::tp_obj self);
    // The class dictionary of "UI_class".
    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);

    // ---- ILevelHud ---------------------------------------------------------------------------------
    yasper::ptr<NVmItem> GetVmItem() override { return mScriptHandle; }
    tinypy::tp_obj GetScriptHandle(NVm* vm) override { return MakeScriptData(vm); }
    void PostMessage(const AvString& name, const AvString& param1, const AvString& param2,
                     const Params& params) override;
    void RestartSignal(const AvString& name, int time) override { mSignals.RestartSignal(name, time); }
    void ShowPopupMenu(const yasper::ptr<CoreItem>& item, TPoint<float> point) override;
    // The menu closes other than by a click on it or on the map (the game sends the view elsewhere or to
    // another location, Escape): for a second after, a click where it stood does not reach the map, as after
    // a change of its rows.
    void HidePopupMenu() override;
    // Shows the popup menu afresh for its item when the item's rows changed while it was open (a building
    // finished under it), its top where it stood. It stays, with the rows that keep their places: a row
    // that would come where another stood (a farm's Upgrade where its Cancel was) waits for the menu's next
    // opening, and so do the rows after it. It closes when no row keeps its place, or when it would reach
    // off the screen or under a panel. True when it did either. For a second after, a click where the menu
    // stood before does not reach the map.
    bool RenewPopupMenu();
    bool IsPopupMenuVisible() override { return mPopupMenu->IsShown(); }
    // The help bubble counts as shown while it fades in or stands; one fading out is already going.
    bool IsHelpBubbleShown() override;
    void HideHelpBubble() override;
    bool AreTipsSuppressed() override;
    bool IsOver() override { return mIsOver; }
    std::vector<TRect<int32_t>> GetPanelsInView() override;
    // Before a save: the particles die, the script prepares, queued zone messages are dropped.
    void PrepareToSerialize() override;
    // The general panel's build button: shown (with the tutorial arrow when asked; three blinks when
    // asked), blinking count times, hidden.
    void ShowBuildButton(bool blink, bool showArrow) override;
    void BlinkBuildButton(int32_t count) override;
    void HideBuildButton() override;
    // The tip box's text stays but is not drawn until the next ShowTips.
    void SuppressTipsBox() override;
    void HideTipsBox() override;

    // ---- Widgets -----------------------------------------------------------------------------------
    // The widget registered under the id, or null.
    Widget* GetWidget(const AvString& id) const;
    // Registers the widget under its name (an id already present keeps its first widget) and adds it as a
    // child (once).
    void AddNamedWidget(Widget* widget);
    // The effects table entry of that name, or null.
    const Info* GetEffectInfo(const AvString& key) override;

    // ---- Effects and texts ---------------------------------------------------------------------------
    // A particle of the effects-table entry from start to target (or to the entry's "TargetPos" without
    // useTarget); on arrival the signal starts in the item's timed signals. A comet whose item is gone
    // by then signals nothing.
    void StartComet(const yasper::ptr<CoreItem>& item, const AvString& effectKey, const AvString& signalName,
                    bool useTarget, TPoint<float> start, TPoint<float> target) override;
    int32_t AddOverEffect(const AvString& name, TPoint<float> point) override;
    int32_t AddXmlOverEffect(const AvString& name, TPoint<float> point) override;
    void ShowTutorialText(int32_t x, int32_t y, const AvString& textId, int32_t displayTime, const AvString& uid,
                          int32_t kind);
    void ShowTopText(int32_t x, int32_t y, const AvString& textId, int32_t displayTime, const AvString& uid,
                     int32_t kind);
    void ShowChestText(int32_t x, int32_t y, const AvString& textId, int32_t displayTime, const AvString& uid,
                       int32_t kind);
    void ShowHelpText(int32_t x, int32_t y, const AvString& textId, int32_t displayTime, int32_t cel);
    // The level's advice in the help bubble: the texts of the ids one after the other.
    void ShowHelpText(int32_t x, int32_t y, const std::vector<std::string>& textIds, int32_t displayTime, int32_t cel);
    // An empty text only hides the tip box; otherwise the box takes the text on the normal or red
    // background and stands where the script's "Get_tip_position" puts it (at the point when it answers
    // nothing). A tip asked for while the pointer's zone is a panel belongs to that panel: none shows while
    // the panel is away or sliding out, and the tip goes when the panel starts to leave.
    void ShowTips(int32_t x, int32_t y, bool normalBackground, const std::u16string& text);
    // Shows or hides the dimming background, directly behind the direct child of that id (last, over every
    // panel, when there is none).
    void ShowFakeBG(bool show, const AvString& id) override;
    // The general's (tutorial) cloud is shown; the tip box is disabled or enabled.
    bool IsGeneralCloudShown() override;
    void DisableTipsBox(bool disabled) override;

    // ---- Widget ------------------------------------------------------------------------------------
    void AddedToManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics*) override
    {
        // Nothing of its own to draw: the panels, clouds and effects layer are children and draw themselves.
    }
    void Reset() override;
    void GotFocus() override;
    void KeyChar(char16_t character) override;
    void KeyDown(int32_t key) override;
    void MouseLeave() override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseDrag(int32_t x, int32_t y) override { MouseMove(x, y); }
    using Widget::MouseDown;
    using Widget::MouseUp;

    // The buttons of the news bar, the chest bar and the general's panel: "on_msg" ("on_button", id).
    void ButtonDepress(ButtonWidget* button) override;
    void ListClicked(const std::string& listId, int32_t row, int32_t clickCount) override;
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params& params) override;
    bool CanChangeState(NStateStr*, NStateStr*) override { return true; }

    // ---- Saving --------------------------------------------------------------------------------------
    // Queues, signals, zones and every panel; a read leaves the unit panels without content, sliding out.
    void Serialize(SerializeContainer* container) override;
    // The script object, through the application's current board.
    void DoPythonPart(SerializeContainer* container) override;

    // ---- Parts, for the script bindings and tests ---------------------------------------------------
    NMsgSystem& GetMessages() { return mMessages; }
    NSignalsSystem& GetSignals() { return mSignals; }
    ZonesWatcher& GetZonesWatcher() { return mZonesWatcher; }
    EffectsLayer& GetEffectsLayer() { return mEffectsLayer; }
    int32_t GetTickCounter() const { return mTickCounter; }
    PopupMenu* GetPopupMenu() const { return mPopupMenu; }
    TipsWidget* GetTips() const { return mTips; }
    BlackWidget* GetFakeBackground() const { return mFakeBackground; }
    TaskSlide* GetTaskSlide(int32_t index) const { return mTaskSlides[index]; }
    UnitSlide* GetUnitSlide(int32_t index) const { return mUnitSlides[index]; }
    BonusSlide* GetBonusSlide(int32_t index) const { return mBonusSlides[index]; }
    CompetitorSlide* GetCompetitorSlide() const { return mCompetitorSlide; }
    FaceBar* GetFaceBar() const { return mFaceBar; }
    FaceBar* GetEnemyBar() const { return mEnemyBar; }
    RealTimeBar* GetTimeBar() const { return mTimeBar; }
    TimeBar* GetWorkersBar() const { return mWorkersBar; }
    GeneralBar* GetGeneralBar() const { return mGeneralBar; }
    InventorySlide* GetInventory() const { return mInventory; }
    NewsBar* GetNewsBar() const { return mNewsBar; }
    ChestBar* GetChestBar() const { return mChestBar; }
    ResSlide* GetResSlide(int32_t index) const { return mResSlides[index]; }
    ResSubSlide* GetSubResSlide(int32_t index) const { return mSubResSlides[index]; }
    ResFoodSubSlide* GetFoodSubSlide() const { return mFoodSubSlide; }
    GoldBar* GetGoldBar() const { return mGoldBar; }
    CloudWidget* GetTutorialCloud() const { return mTutorialCloud; }
    CloudWidget* GetTopCloud() const { return mTopCloud; }
    CloudWidget* GetChestCloud() const { return mChestCloud; }
    HelpWidget* GetHelpCloud() const { return mHelpCloud; }
    // Whether the build button is drawn normal (the shop is not red).
    bool IsBuildEnabled() const { return mGeneralBar->IsBuildEnabled(); }
    // Whether the handle is one of this interface's widgets.
    bool IsRegisteredWidget(const Widget* widget) const;

private:
    void AddPanel(Widget* panel);
    // The panel named as the zone the pointer is in; null for a zone of no panel or none.
    SlideWidget* PanelOfPointerZone() const;
    // The tip of a panel that leaves its place goes with it.
    void HideTipOfLeavingPanel();
    // A cloud that speaks of a map item (the workers' and the chest's, given the item's uid) points its
    // tail at it, and moves with it on the screen; one of no item stands where the script put it, whole on
    // the screen and clear of the panels, and then moves with the map, as does one whose item is gone.
    void PlaceBesideItem(CloudWidget* cloud, const AvString& textId, const AvString& uid);
    // Moves the cloud in from a screen's edge it crosses, a margin inside it, and off the panels that show.
    void KeepWholeOnScreen(CloudWidget* cloud);
    // Moves a cloud the least distance that brings it whole onto the screen, a margin from its edges.
    void ClampOnScreen(CloudWidget* cloud);
    // Where the map's origin stands on the screen now; false without a board or camera.
    bool GetMapOriginOnScreen(TPoint<float>& point) const;
    // Points the cloud's tail at the screen point, the cloud kept a margin inside the screen's edges and
    // beside, not under, the panels that show.
    void PointCloudAt(CloudWidget* cloud, TPoint<float> point);
    void KeepCloudBesideItsItem(CloudWidget* cloud);
    // The tutorial's step speaks of an item (or of a panel's button, the shop's): while it is in view the
    // cloud stands above it, its tail pointing at it; out of view the cloud waits at the script's place (a
    // click on it shows the item).
    void KeepTutorialBesideItsItem();
    // The help bubble stands where the script put it unless a cloud that shows is there: then it moves to
    // the nearest place clear of the clouds and the panels, so both can be read.
    void KeepHelpClearOfClouds();
    // Where a cloud that speaks of a shown panel's part (a button) with this id points: the part's span along
    // the panel's top edge. False when no panel shows such a part.
    bool GetPanelPartRect(const AvString& id, TRect<float>& rect);
    void ShowCloudText(CloudWidget* cloud, bool above, int32_t x, int32_t y, const AvString& textId,
                       int32_t displayTime, const AvString& uid, int32_t kind);
    bool IsGameRunning() const;

    NMsgSystem mMessages;
    NSignalsSystem mSignals;
    yasper::ptr<LevelBoard> mBoard;
    yasper::ptr<NVmItem> mScriptHandle;
    EffectsLayer mEffectsLayer;
    InfoLoader mEffectsInfo;
    AvDictionary<AvString, Widget*> mWidgetsById;
    int32_t mTickCounter = 0;
    // The open menu's rows before their last renewal, and the tick it came (-1: none yet): a click on a
    // row that came in the last half second is not taken (see ListClicked).
    static constexpr int32_t kPopupSettleTicks = 50;
    AvArray<AvString> mPopupRowsBefore;
    int32_t mPopupRenewedTick = -1;
    // Where the menu stood before its rows last changed (renewed or closed) or the game closed it, and the
    // tick it did (-1: never): a click on the map there within kPopupGoneTicks was aimed at a row that went
    // away under it, and the map does not take it (its press nor its release), see MouseDown. A second: the
    // player sees the change and holds back a click already on its way.
    static constexpr int32_t kPopupGoneMargin = 8;
    static constexpr int32_t kPopupGoneTicks = 100;
    TRect<int32_t> mPopupGoneRect;
    int32_t mPopupGoneTick = -1;
    void NotePopupMenuGone();
    void ShowPopupMenuRows(const yasper::ptr<CoreItem>& item, TPoint<float> point, size_t rowLimit);
    int32_t mSwallowedButton = -1;
    BlackWidget* mFakeBackground = nullptr;
    GeneralBar* mGeneralBar = nullptr;
    FaceBar* mEnemyBar = nullptr;
    ResFoodSubSlide* mFoodSubSlide = nullptr;
    ResSubSlide* mSubResSlides[kSubResSlides] = {};
    ResSlide* mResSlides[kResSlides] = {};
    TaskSlide* mTaskSlides[kTaskSlides] = {};
    UnitSlide* mUnitSlides[kUnitSlides] = {};
    BonusSlide* mBonusSlides[kBonusSlides] = {};
    GoldBar* mGoldBar = nullptr;
    TimeBar* mWorkersBar = nullptr;
    RealTimeBar* mTimeBar = nullptr;
    FaceBar* mFaceBar = nullptr;
    NewsBar* mNewsBar = nullptr;
    ChestBar* mChestBar = nullptr;
    InventorySlide* mInventory = nullptr;
    CompetitorSlide* mCompetitorSlide = nullptr;
    CloudWidget* mTutorialCloud = nullptr;
    // Where the script placed the tutorial cloud: its place while the item of its step is out of view.
    TPoint<int32_t> mTutorialPlace;
    CloudWidget* mTopCloud = nullptr;
    CloudWidget* mChestCloud = nullptr;
    HelpWidget* mHelpCloud = nullptr;
    TipsWidget* mTips = nullptr;
    // The panel the shown tip speaks of (the panel named as the pointer's zone when it was asked for); null
    // for a tip of no panel.
    SlideWidget* mTipOwner = nullptr;
    PopupMenu* mPopupMenu = nullptr;
    ZonesWatcher mZonesWatcher;
    // Every owned panel, in construction order (deleted in the destructor).
    AvArray<Widget*> mOwned;
};

}  // namespace Sexy
