#include "game/hud/MainWidget.h"

#include "engine/EngineLog.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetMotion.h"
#include "game/draw/ClearPlace.h"
#include "game/draw/TipsWidget.h"
#include "game/hud/HudStyles.h"
#include "game/hud/HudView.h"
#include "game/hud/SlideWidget.h"
#include "game/items/CoreItem.h"
#include "game/level/Game.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelGame.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/RichText.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpShapes.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeFactories.h"
#include "serialize/SerializePointers.h"
#include "ui/NButton.h"
#include "ui/NDialog.h"
#include "ui/NImage.h"

#include <algorithm>
#include <cmath>

namespace Sexy {

using namespace tinypy;

namespace {

MainWidget* MakeMainWidget()
{
    return new MainWidget();
}

// The blinks of the build button when it is shown with a blink.
constexpr int32_t kBuildButtonBlinks = 3;

const char* const kResIds[MainWidget::kResSlides] = {"res_food", "res_boards", "res_bricks", "res_coins"};
const char* const kResImages[MainWidget::kResSlides][2] = {
    {"IMG_I_RES_SLIDE_FOOD", "IMG_I_RES_SLIDE_FOOD_2"},
    {"IMG_I_RES_SLIDE_BOARDS", "IMG_I_RES_SLIDE_BOARDS_2"},
    {"IMG_I_RES_SLIDE_BRICKS", "IMG_I_RES_SLIDE_BRICKS_2"},
    {"IMG_I_RES_SLIDE_COINS", "IMG_I_RES_SLIDE_COINS_2"},
};
const char* const kSubResIds[MainWidget::kSubResSlides] = {"res_wood", "res_stones", "res_ore"};
const char* const kSubResImages[MainWidget::kSubResSlides] = {"IMG_I_RES_SLIDE_WOOD", "IMG_I_RES_SLIDE_STONES",
                                                              "IMG_I_RES_SLIDE_ORE"};

std::string Numbered(const char* prefix, int32_t number)
{
    return std::string(prefix) + std::to_string(number);
}

// The number under the key, truncated; the fallback when the dictionary has no number there.
int32_t DictInt(tp_machine* tp, const tp_obj& dict, const char* key, int32_t fallback)
{
    tp_obj value = tp_None;
    if (!tp_get_if_present(tp, &value, dict, tp_make_string(key))) return fallback;
    return value.type == TP_NUMBER ? static_cast<int32_t>(std::trunc(value.num)) : fallback;
}

// The interface's record in a saved game's main stream: a plain pointer into the interfaces' own table.
// A read that fails after the interface was made deletes it: nothing else owns it yet.
void SerializeHudRecord(SerializeContainer* container, IGameHud** hud)
{
    MainWidget* widget = *hud ? dynamic_cast<MainWidget*>(*hud) : nullptr;
    if (*hud && !widget) ThrowSerializeError("the level's interface is not the in-level interface");
    if (!container->IsReading()) {
        SerializeStaticPtr<MainWidget>(container, &widget);
        return;
    }
    try {
        SerializeStaticPtr<MainWidget>(container, &widget);
    } catch (...) {
        auto& made = SerializeStaticTable<MainWidget>::Get();
        for (auto& entry : made) delete entry.second;
        made.Clear();
        throw;
    }
    *hud = widget;
}

}  // namespace

void MainWidget::Install()
{
    Game::HudFactory() = []() -> IGameHud* { return MakeMainWidget(); };
    Game::HudRecordSerializer() = &SerializeHudRecord;
    LevelBoard::ScriptClassHook("UI_class") = [](NVm* vm) {
        TpRegisterClass(vm->GetMachine(), "UI_class", RegisterScriptClass(vm->GetMachine()));
    };
}

std::vector<MainWidget::FirstFrameFont> MainWidget::FirstFrameFonts()
{
    std::vector<FirstFrameFont> fonts;
    const auto add = [&fonts](const std::string& name, bool drawn) {
        if (name.empty()) return;
        const auto same = [&name](const FirstFrameFont& font) { return font.name == name; };
        const auto found = std::find_if(fonts.begin(), fonts.end(), same);
        if (found == fonts.end())
            fonts.push_back({name, drawn});
        else
            found->drawn = found->drawn || drawn;
    };
    const auto fontOf = [](const char* style) { return GetHudStyle(style)->GetFontAttributeString("name"); };
    add(fontOf(TaskSlide::kActionTextStyle), true);
    add(fontOf(TaskSlide::kCountTextStyle), true);
    add(ResSubSlide::kCountFont, true);
    add(fontOf(InventorySlide::kTitleStyle), false);
    return fonts;
}

MainWidget::MainWidget() : mScriptHandle(new NVmItem())
{
    if (EventsManager::Instance().IsValid()) EventsManager::Instance()->AddMsgSystem(&mMessages);

    for (int32_t i = 0; i < kTaskSlides; ++i) {
        mTaskSlides[i] = new TaskSlide(Numbered("task_", i + 1));
        mTaskSlides[i]->SetHud(this);
        AddPanel(mTaskSlides[i]);
    }
    for (int32_t i = 0; i < kUnitSlides; ++i) {
        mUnitSlides[i] = new UnitSlide(Numbered("unit_", i + 1));
        mUnitSlides[i]->SetHud(this);
        AddPanel(mUnitSlides[i]);
    }
    for (int32_t i = 0; i < kResSlides; ++i) {
        mResSlides[i] = new ResSlide(kResIds[i]);
        mResSlides[i]->SetImages(kResImages[i][0], kResImages[i][1]);
        AddPanel(mResSlides[i]);
    }
    for (int32_t i = 0; i < kSubResSlides; ++i) {
        mSubResSlides[i] = new ResSubSlide(kSubResIds[i]);
        mSubResSlides[i]->SetImage(kSubResImages[i]);
        AddPanel(mSubResSlides[i]);
    }
    AddPanel(mFoodSubSlide = new ResFoodSubSlide());

    // These become children (and findable) only when the interface joins the widget tree.
    mOwned.Add(mGoldBar = new GoldBar());
    mOwned.Add(mTimeBar = new RealTimeBar());
    mOwned.Add(mWorkersBar = new TimeBar());
    mOwned.Add(mFaceBar = new FaceBar("face_bar"));
    mOwned.Add(mNewsBar = new NewsBar("news_bar", this));
    mOwned.Add(mChestBar = new ChestBar("chest_bar", this));
    mOwned.Add(mInventory = new InventorySlide("inventory"));
    mOwned.Add(mGeneralBar = new GeneralBar("general_bar", this));
    mGeneralBar->Move(0, 1024);
    mOwned.Add(mEnemyBar = new FaceBar("enemy_bar"));
    mOwned.Add(mCompetitorSlide = new CompetitorSlide());
    mOwned.Add(mTutorialCloud = new CloudWidget("tutorial_cloud"));
    // The clouds' texts stand centred on the body of their pictures (raised above the top edge, -8, the
    // first line stood above the cloud): no offset. The important picture holds its mark in a margin at
    // its left end: the wide margin moves the text onto the rest of its body.
    mTutorialCloud->wideMargin = true;
    mTutorialCloud->SetSpeaksForGeneral(mGeneralBar);
    mTutorialCloud->SetImages(GetGlobalImage("IMG_I_CLOUD", false), GetGlobalImage("IMG_I_CLOUD_IMPORTANT", false));
    mTutorialCloud->SetShapes(CloudShapeOf("IMG_I_CLOUD"), CloudShapeOf("IMG_I_CLOUD_IMPORTANT"));
    mTutorialCloud->SetOwner("general_cloud", &mMessages);
    mOwned.Add(mTopCloud = new CloudWidget("top_cloud"));
    mTopCloud->tailUp = true;
    mTopCloud->SetImages(GetGlobalImage("IMG_I_CLOUD_UP", false), GetGlobalImage("IMG_I_CLOUD_UP_R", false));
    mTopCloud->SetShapes(CloudShapeOf("IMG_I_CLOUD_UP"), CloudShapeOf("IMG_I_CLOUD_UP_R"));
    mTopCloud->SetOwner("workers_cloud", &mMessages);

    for (int32_t i = 0; i < kBonusSlides; ++i) {
        mBonusSlides[i] = new BonusSlide(Numbered("bonus_", i + 1));
        mBonusSlides[i]->SetHud(this);
        AddPanel(mBonusSlides[i]);
    }

    mOwned.Add(mChestCloud = new CloudWidget("chest_cloud"));
    mChestCloud->tailUp = true;
    SexyImage* chestImage = GetGlobalImage("IMG_I_CLOUD_UP_CHEST", false);
    mChestCloud->SetImages(chestImage, chestImage);
    const CloudShape chestShape = CloudShapeOf("IMG_I_CLOUD_UP_CHEST");
    mChestCloud->SetShapes(chestShape, chestShape);
    mChestCloud->SetOwner("chest_cloud", &mMessages);
    mOwned.Add(mHelpCloud = new HelpWidget("help_cloud"));
    mHelpCloud->SetImage(GetGlobalImage("IMG_I_HELP_CLOUD", false));
    mHelpCloud->SetShape(CloudShapeOf("IMG_I_HELP_CLOUD"));
    mOwned.Add(mTips = new TipsWidget("tips"));
    mOwned.Add(mPopupMenu = new PopupMenu(this));
    mPopupMenu->SetSignals(&mSignals);
    mFakeBackground = new BlackWidget();
    mFakeBackground->mName = "idFakeBackground";

    mWidgetsById["idOverLayer"] = &mEffectsLayer;
    mEffectsLayer.mName = "idOverLayer";
    mEffectsLayer.SetEffectInfoSource(this);
    mZonesWatcher.listener = &mMessages;
    mMessages.AddListener(this);
    mSignals.SetMsgSystem(&mMessages);
    Resize(0, 0, 1024, 768);
}

MainWidget::~MainWidget()
{
    if (EventsManager::Instance().IsValid()) EventsManager::Instance()->RemoveMsgSystem(&mMessages);
    for (Widget* widget : mOwned) {
        RemoveWidget(widget);
        delete widget;
    }
    RemoveWidget(mFakeBackground);
    delete mFakeBackground;
    RemoveWidget(&mEffectsLayer);
}

void MainWidget::AddPanel(Widget* panel)
{
    mOwned.Add(panel);
    AddNamedWidget(panel);
}

void MainWidget::LoadEffects(bool fromSave, const yasper::ptr<LevelBoard>& board)
{
    mBoard = board;
    mWorkersBar->SetBoard(board);
    mFaceBar->SetBoard(board);
    mGeneralBar->SetLevelBoard(board);
    mEnemyBar->SetBoard(board);
    mEffectsInfo.Load("res/xml/effects.xml", "effects");
    if (!fromSave) Reset();
}

tp_obj MainWidget::MakeScriptData(NVm* vm)
{
    if (!vm) return tp_None;
    return WrapItemAsTpData<MainWidget>(vm, mScriptHandle.GetRawPointer(), this, kItemMagic);
}

tp_obj MainWidget::ToScriptValue(yasper::ptr<ISerializeItem>)
{
    ILevelBoard* board = ILevelBoard::GetCurrentGameBoard();
    return MakeScriptData(board ? board->GetNVm() : nullptr);
}

void MainWidget::ReleaseBoard()
{
    mBoard = yasper::ptr<LevelBoard>();
}

void MainWidget::PostMessage(const AvString& name, const AvString& param1, const AvString& param2, const Params& params)
{
    mMessages.SendMsg(name, param1, param2, &params);
}

void MainWidget::ShowPopupMenu(const yasper::ptr<CoreItem>& item, TPoint<float> point)
{
    ShowPopupMenuRows(item, point, SIZE_MAX);
}

void MainWidget::HidePopupMenu()
{
    if (mPopupMenu->IsShown()) {
        NotePopupMenuGone();
        EngineDebugLog("Popup menu closed: %s",
                       mPopupMenu->GetItem().IsValid() ? mPopupMenu->GetItem()->name.c_str() : "");
    }
    mPopupMenu->Hide();
}

void MainWidget::NotePopupMenuGone()
{
    mPopupGoneRect =
        TRect<int32_t>(mPopupMenu->mX - kPopupGoneMargin, mPopupMenu->mY - kPopupGoneMargin,
                       mPopupMenu->mWidth + 2 * kPopupGoneMargin, mPopupMenu->mHeight + 2 * kPopupGoneMargin);
    mPopupGoneTick = mTickCounter;
}

void MainWidget::ShowPopupMenuRows(const yasper::ptr<CoreItem>& item, TPoint<float> point, size_t rowLimit)
{
    mPopupMenu->Show(item, point.x, point.y, rowLimit);
    if (!mPopupMenu->IsShown() || mWidth <= 0 || mHeight <= 0) return;
    // Where the item's script put it, the menu may still reach under a panel (its title under the rival's
    // panel) or past the screen's edge: it moves the least that shows it whole. It also stands beside the
    // item rather than over it: the player keeps seeing what the menu is for (and the tutorial's arrow on it).
    const TRect<int32_t> menu(mPopupMenu->mX, mPopupMenu->mY, mPopupMenu->mWidth, mPopupMenu->mHeight);
    std::vector<TRect<int32_t>> covers = PanelsInView(*this);
    TRect<float> pictures;
    const bool itemShown = item.IsValid() && mBoard.IsValid() && mBoard->GetItemScreenRect(item->uid, pictures);
    const TRect<int32_t> itemRect(static_cast<int32_t>(pictures.x), static_cast<int32_t>(pictures.y),
                                  static_cast<int32_t>(pictures.width), static_cast<int32_t>(pictures.height));
    if (itemShown) covers.push_back(itemRect);
    // Nor over a cloud that speaks: the headquarters' menu stood over the foreman's cloud above it and hid
    // its words.
    for (const CloudWidget* cloud : {mTutorialCloud, mTopCloud, mChestCloud})
        if (cloud->IsShown() && cloud->mWidth > 0 && cloud->mHeight > 0)
            covers.push_back(TRect<int32_t>(cloud->mX, cloud->mY, cloud->mWidth, cloud->mHeight));
    const TRect<int32_t> placed = PlaceClearOf(menu, covers, TRect<int32_t>(0, 0, mWidth, mHeight), 2);
    if (placed != menu) mPopupMenu->Move(placed.x, placed.y);
    // The played runs read from it that the menu left its item in sight.
    if (itemShown)
        EngineDebugLog("Popup menu at %d,%d (asked for %d,%d) %s its item: %s", placed.x, placed.y, menu.x, menu.y,
                       itemRect.Intersects(placed) ? "over" : "beside", item->name.c_str());
}

std::vector<TRect<int32_t>> MainWidget::GetPanelsInView()
{
    return PanelsInView(*this);
}

bool MainWidget::AreTipsSuppressed()
{
    return mTips->tooltip.suppressed;
}

bool MainWidget::IsHelpBubbleShown()
{
    return mHelpCloud->IsUp();
}

void MainWidget::HideHelpBubble()
{
    mHelpCloud->HideAtOnce();
}

void MainWidget::PrepareToSerialize()
{
    mEffectsLayer.KillAllParticles();
    if (mScriptHandle->IsInitialized()) mScriptHandle->Call("Prepare_to_serialize", ">");
    mMessages.RemoveMsgByName("on_zone");
}

Widget* MainWidget::GetWidget(const AvString& id) const
{
    const auto found = mWidgetsById.find(id);
    return found == mWidgetsById.end() ? nullptr : found->second;
}

bool MainWidget::IsRegisteredWidget(const Widget* widget) const
{
    if (!widget) return false;
    for (const auto& entry : mWidgetsById)
        if (entry.second == widget) return true;
    return false;
}

void MainWidget::AddNamedWidget(Widget* widget)
{
    if (mWidgetsById.find(widget->mName) == mWidgetsById.end()) mWidgetsById[widget->mName] = widget;
    if (!HasWidget(widget)) AddWidget(widget);
}

const MainWidget::Info* MainWidget::GetEffectInfo(const AvString& key)
{
    return mEffectsInfo.GetGroup(key);
}

void MainWidget::StartComet(const yasper::ptr<CoreItem>& item, const AvString& effectKey, const AvString& signalName,
                            bool useTarget, TPoint<float> start, TPoint<float> target)
{
    // The particle holds the signals through their holder links: an item removed while its comet flies
    // takes the address with it, and the comet then arrives without a signal.
    NSignalsSystem* signals = item.IsValid() ? &item->signals : nullptr;
    mEffectsLayer.AddParticleEffect(effectKey, true, useTarget, signals, signalName, start, target);
}

int32_t MainWidget::AddOverEffect(const AvString& name, TPoint<float> point)
{
    int32_t id = 0;
    mEffectsLayer.AddPyroEffect(name, point.x, point.y, &id);
    return id;
}

int32_t MainWidget::AddXmlOverEffect(const AvString& name, TPoint<float> point)
{
    int32_t id = 0;
    mEffectsLayer.AddXmlEffect(name, point.x, point.y, &id);
    return id;
}

void MainWidget::ShowCloudText(CloudWidget* cloud, bool above, int32_t x, int32_t y, const AvString& textId,
                               int32_t displayTime, const AvString& uid, int32_t kind)
{
    cloud->ShowText(kind, x, y, displayTime, above, textId);
    cloud->ShowFade(true, 1000);
    cloud->targetUid = uid;
}

void MainWidget::ShowTutorialText(int32_t x, int32_t y, const AvString& textId, int32_t displayTime,
                                  const AvString& uid, int32_t kind)
{
    ShowCloudText(mTutorialCloud, true, x, y, textId, displayTime, uid, kind);
    KeepWholeOnScreen(mTutorialCloud);
    mTutorialPlace = TPoint<int32_t>(mTutorialCloud->mX, mTutorialCloud->mY);
    KeepTutorialBesideItsItem();
}

void MainWidget::KeepTutorialBesideItsItem()
{
    CloudWidget* cloud = mTutorialCloud;
    if (!mBoard.IsValid() || cloud->targetUid.empty()) return;
    if (!cloud->IsShown() && cloud->GetAlpha() <= 0.0f) return;
    TRect<float> item;
    if ((!mBoard->GetItemScreenRect(cloud->targetUid, item) && !GetPanelPartRect(cloud->targetUid, item)) ||
        mWidth <= 0 || mHeight <= 0) {
        if (cloud->mX != mTutorialPlace.x || cloud->mY != mTutorialPlace.y)
            cloud->Move(mTutorialPlace.x, mTutorialPlace.y);
        return;
    }
    // The tail points at the middle of the item's top edge, so the cloud covers none of the item (a click on
    // it stays the item's); the cloud needs the room above it. An item scrolled off the screen: the cloud
    // stands at the screen's edge toward it, its tail at the edge's point nearest the item, and goes with
    // the item back into view.
    constexpr float kEdge = 8.0f;
    const float x = std::max(kEdge, std::min(item.x + item.width / 2.0f, float(mWidth) - kEdge));
    // The room above the item ends at the panels over it (the top row's counters): with too little, the
    // tail points lower, into the item's upper part, rather than the cloud stepping aside from the panel
    // with its tail at the ground beside the item.
    float roomTop = kEdge;
    for (const TRect<int32_t>& panel : PanelsInView(*this)) {
        const bool over =
            float(panel.x) < x + float(cloud->mWidth) && x - float(cloud->mWidth) < float(panel.x + panel.width);
        if (over && float(panel.y + panel.height) <= item.y)
            roomTop = std::max(roomTop, float(panel.y + panel.height) + kEdge);
    }
    const float lowest = std::max(item.y, std::min(item.y + item.height / 2.0f, float(cloud->mHeight) + roomTop));
    const float y = std::max(float(cloud->mHeight) + kEdge, std::min(lowest, float(mHeight) - kEdge));
    PointCloudAt(cloud, TPoint<float>(x, y));
}

bool MainWidget::GetPanelPartRect(const AvString& id, TRect<float>& rect)
{
    // A step done at the interface (a building bought in the shop) has its cloud speak of the button the
    // player presses, a part of one of the panels. The cloud stands above the panel, over the part: below
    // its tail the panel's own arrow points on at the button.
    for (Widget* child : mChildren) {
        auto* panel = dynamic_cast<SlideWidget*>(child);
        if (!panel || !panel->mVisible || WidgetMotion::IsAway(panel)) continue;
        const Widget* part = panel->FindWidget(id, false);
        if (!part || !part->mVisible) continue;
        rect = TRect<float>(float(panel->mX + part->mX), float(panel->mY), float(part->mWidth), 0.0f);
        return true;
    }
    return false;
}

void MainWidget::ShowTopText(int32_t x, int32_t y, const AvString& textId, int32_t displayTime, const AvString& uid,
                             int32_t kind)
{
    ShowCloudText(mTopCloud, false, x, y, textId, displayTime, uid, kind);
    PlaceBesideItem(mTopCloud, textId, uid);
}

void MainWidget::ShowChestText(int32_t x, int32_t y, const AvString& textId, int32_t displayTime, const AvString& uid,
                               int32_t kind)
{
    ShowCloudText(mChestCloud, false, x, y, textId, displayTime, uid, kind);
    PlaceBesideItem(mChestCloud, textId, uid);
}

void MainWidget::PlaceBesideItem(CloudWidget* cloud, const AvString& textId, const AvString& uid)
{
    TPoint<float> itemPoint;
    if (!mBoard.IsValid() || uid.empty() || !mBoard->GetItemScreenPoint(uid, itemPoint)) {
        KeepWholeOnScreen(cloud);
        // Its tail points at the ground below it: the cloud stays over that ground as the view scrolls.
        TPoint<float> origin;
        if (GetMapOriginOnScreen(origin)) cloud->FollowMap(origin);
        return;
    }
    // A cloud that speaks of an item points its tail at it, wherever the script's place was.
    PointCloudAt(cloud, itemPoint);
    cloud->FollowItem(itemPoint);
    // The played runs read from it that a cloud speaking of an item has its tail on it (a uid the script
    // named but the board does not find leaves the cloud at the script's corner, and no line).
    EngineDebugLog("Cloud %s points at its item: %s", textId.c_str(), uid.c_str());
}

namespace {
constexpr int32_t kCloudMargin = 8;
}

void MainWidget::ClampOnScreen(CloudWidget* cloud)
{
    if (mWidth <= cloud->mWidth + 2 * kCloudMargin || mHeight <= cloud->mHeight + 2 * kCloudMargin) return;
    const int32_t x = std::clamp(cloud->mX, kCloudMargin, mWidth - kCloudMargin - cloud->mWidth);
    const int32_t y = std::clamp(cloud->mY, kCloudMargin, mHeight - kCloudMargin - cloud->mHeight);
    if (x != cloud->mX || y != cloud->mY) cloud->Move(x, y);
}

void MainWidget::KeepWholeOnScreen(CloudWidget* cloud)
{
    // The script's places are corners for the clouds' usual width: a wider cloud (a long word) would run off
    // the screen's edge there.
    constexpr int32_t kMargin = kCloudMargin;
    ClampOnScreen(cloud);
    // Nor does it cover a panel (the log's at the right edge, the top row, a task card): it stands in the
    // nearest place of the map clear of them.
    if (mWidth <= 2 * kMargin || mHeight <= 2 * kMargin) return;
    const TRect<int32_t> box(cloud->mX, cloud->mY, cloud->mWidth, cloud->mHeight);
    const TRect<int32_t> screen(kMargin, kMargin, mWidth - 2 * kMargin, mHeight - 2 * kMargin);
    const TRect<int32_t> placed = PlaceClearOf(box, PanelsInView(*this), screen, kMargin);
    if (placed != box) cloud->Move(placed.x, placed.y);
}

bool MainWidget::GetMapOriginOnScreen(TPoint<float>& point) const
{
    if (!mBoard.IsValid() || !mBoard->camera.IsValid()) return false;
    const float zoom = mBoard->camera->zoom;
    point = TPoint<float>(-mBoard->camera->position.x * zoom, -mBoard->camera->position.y * zoom);
    return true;
}

void MainWidget::PointCloudAt(CloudWidget* cloud, TPoint<float> point)
{
    // A cloud against the screen's edge, or run under a panel (the rival's, at the right), is cut: its
    // text touches the edge or goes under the panel.
    constexpr int32_t kMargin = 8;
    int32_t left = kMargin;
    int32_t right = mWidth - kMargin;
    cloud->PointTailAt(point, TRect<int32_t>(left, kMargin, right - left, mHeight - 2 * kMargin));
    // Each panel it runs under narrows the room to the side of the panel the cloud is on; a cloud with no
    // room left beside a panel stays where it stood last.
    for (size_t tries = 0; tries < mChildren.size(); ++tries) {
        const Widget* under = nullptr;
        for (const Widget* child : mChildren) {
            if (!dynamic_cast<const SlideWidget*>(child) || !child->mVisible || WidgetMotion::IsAway(child)) continue;
            if (child->mX < cloud->mX + cloud->mWidth && cloud->mX < child->mX + child->mWidth &&
                child->mY < cloud->mY + cloud->mHeight && cloud->mY < child->mY + child->mHeight) {
                under = child;
                break;
            }
        }
        if (!under) return;
        if (2 * under->mX + under->mWidth >= 2 * cloud->mX + cloud->mWidth)
            right = std::min(right, under->mX - kMargin);
        else
            left = std::max(left, under->mX + under->mWidth + kMargin);
        if (right - left < cloud->mWidth) break;
        cloud->PointTailAt(point, TRect<int32_t>(left, kMargin, right - left, mHeight - 2 * kMargin));
    }
    // No room beside the panels (a point in the corner between the top row and the left column): the cloud
    // is no use half under a panel, so it stands whole in the nearest clear place, its tail as near the
    // point as that leaves it.
    const TRect<int32_t> box(cloud->mX, cloud->mY, cloud->mWidth, cloud->mHeight);
    const TRect<int32_t> screen(kMargin, kMargin, mWidth - 2 * kMargin, mHeight - 2 * kMargin);
    const TRect<int32_t> placed = PlaceClearOf(box, PanelsInView(*this), screen, kMargin);
    if (placed != box) cloud->Move(placed.x, placed.y);
}

void MainWidget::ShowHelpText(int32_t x, int32_t y, const AvString& textId, int32_t displayTime, int32_t cel)
{
    ShowHelpText(x, y, std::vector<std::string>{textId.c_str()}, displayTime, cel);
}

void MainWidget::ShowHelpText(int32_t x, int32_t y, const std::vector<std::string>& textIds, int32_t displayTime,
                              int32_t cel)
{
    // The level's hint is read whole before it fades: it stays at least as long as its text takes to read,
    // in any language.
    constexpr int32_t kReadingStartMs = 2000;
    constexpr int32_t kReadingMsPerLetter = 70;
    int32_t letters = 0;
    for (const std::string& id : textIds) letters += static_cast<int32_t>(GetLanguageString(id).size());
    const int32_t readingMs = kReadingStartMs + kReadingMsPerLetter * letters;
    mHelpCloud->SetHelpText(x, y, textIds, std::max(displayTime, readingMs), cel);
    KeepHelpClearOfClouds();
    mHelpCloud->ShowFade(true, 1000);
}

void MainWidget::KeepHelpClearOfClouds()
{
    constexpr int32_t kMargin = 8;
    HelpWidget* help = mHelpCloud;
    const TRect<int32_t> box(help->mX, help->mY, help->mWidth, help->mHeight);
    std::vector<TRect<int32_t>> covers = PanelsInView(*this);
    bool meetsCloud = false;
    for (const CloudWidget* cloud : {mTutorialCloud, mTopCloud, mChestCloud}) {
        if (!cloud->IsShown()) continue;
        const TRect<int32_t> rect(cloud->mX, cloud->mY, cloud->mWidth, cloud->mHeight);
        meetsCloud = meetsCloud || rect.Intersects(box);
        covers.push_back(rect);
    }
    if (!meetsCloud || mWidth <= 2 * kMargin || mHeight <= 2 * kMargin) return;
    const TRect<int32_t> screen(kMargin, kMargin, mWidth - 2 * kMargin, mHeight - 2 * kMargin);
    const TRect<int32_t> placed = PlaceClearOf(box, covers, screen, kMargin);
    if (placed != box) help->Move(placed.x, placed.y);
}

namespace {

// A panel out of its place, going or gone: a tip of it would speak of an empty place of the map.
bool IsPanelLeaving(SlideWidget& panel)
{
    if (!panel.mVisible) return true;
    const AvString state = panel.GetState();
    return state == "hiding" || state == "hiding_force" || state == "hidden" || state == "hidden_force";
}

}  // namespace

SlideWidget* MainWidget::PanelOfPointerZone() const
{
    if (!mZonesWatcher.currentZone) return nullptr;
    return dynamic_cast<SlideWidget*>(GetWidget(mZonesWatcher.currentZone->name));
}

void MainWidget::HideTipOfLeavingPanel()
{
    if (!mTipOwner || !mTips->tooltip.shown || !IsPanelLeaving(*mTipOwner)) return;
    mTips->tooltip.Hide();
    mTipOwner = nullptr;
}

void MainWidget::ShowTips(int32_t x, int32_t y, bool normalBackground, const std::u16string& text)
{
    mTipOwner = nullptr;
    if (text.empty()) {
        mTips->tooltip.Hide();
        return;
    }
    SlideWidget* owner = PanelOfPointerZone();
    if (owner && IsPanelLeaving(*owner)) {
        mTips->tooltip.Hide();
        return;
    }
    mTipOwner = owner;
    ILevelApp* app = ILevelApp::Get();
    if (LevelBoard* current = app ? app->GetLevelBoard() : nullptr)
        current->SetHoveredItem("", true, yasper::ptr<CoreItem>());
    mTips->SetNormalBackground(normalBackground, text);
    int32_t placedX = x;
    int32_t placedY = y;
    if (mScriptHandle->IsInitialized()) {
        tp_machine* tp = mScriptHandle->GetTP();
        // Each new value is kept from the collector while the next one is made and during the call.
        const tp_obj point = CreateTPPoint(tp, x, y);
        const TpRootGuard keepPoint(tp, point);
        const tp_obj size = CreateTPSize(tp, mTips->GetContentWidth(), mTips->GetContentHeight());
        const TpRootGuard keepSize(tp, size);
        // A script that answers nothing leaves the tip at the given point.
        tp_obj answer = tp_None;
        mScriptHandle->Call("Get_tip_position", "tt>t", point, size, &answer);
        if (answer.type == TP_DICT) {
            placedX = DictInt(tp, answer, "x", x);
            placedY = DictInt(tp, answer, "y", y);
        }
    }
    // Wherever it was asked for, near an edge too, the tip stands wholly on the screen.
    IWidgetsHost* host = GetWidgetsHost();
    const int32_t width = mTips->GetContentWidth(), height = mTips->GetContentHeight();
    placedX = std::clamp(placedX, 0, std::max(0, host->GetAppWidth() - width));
    placedY = std::clamp(placedY, 0, std::max(0, host->GetAppHeight() - height));
    mTips->Resize(placedX, placedY, width, height);
    if (mBoard.IsValid()) mBoard->tipShown = true;
}

void MainWidget::ShowFakeBG(bool show, const AvString& id)
{
    mFakeBackground->SetVisible(show);
    Widget* reference = FindWidget(id, false);
    RemoveWidget(mFakeBackground);
    if (!show) return;
    AddWidget(mFakeBackground);
    if (reference && reference != mFakeBackground) PutBehind(mFakeBackground, reference);
}

bool MainWidget::IsGeneralCloudShown()
{
    return mTutorialCloud->IsShown();
}

void MainWidget::DisableTipsBox(bool disabled)
{
    mTips->SetDisabled(disabled);
}

void MainWidget::ShowBuildButton(bool blink, bool showArrow)
{
    mGeneralBar->GetBuildButton()->SetVisible(true);
    if (showArrow) mGeneralBar->GetTutorialArrow()->SetVisible(true);
    if (blink) BlinkBuildButton(kBuildButtonBlinks);
}

void MainWidget::BlinkBuildButton(int32_t count)
{
    mGeneralBar->GetBuildButton()->StartBlink(count);
}

void MainWidget::HideBuildButton()
{
    mGeneralBar->GetBuildButton()->SetVisible(false);
}

void MainWidget::HideTipsBox()
{
    mTips->tooltip.Hide();
}

void MainWidget::SuppressTipsBox()
{
    mTips->tooltip.suppressed = true;
}

void MainWidget::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    mZonesWatcher.widgetManager = manager;
    for (Widget* widget : std::initializer_list<Widget*>{
             mGoldBar, mTimeBar, mWorkersBar, mFaceBar, mNewsBar, mChestBar, mInventory, mGeneralBar, mEnemyBar,
             mCompetitorSlide, mTutorialCloud, mTopCloud, mChestCloud, mHelpCloud, mTips, mPopupMenu})
        AddNamedWidget(widget);
    AddWidget(&mEffectsLayer);
    for (Widget* widget : std::initializer_list<Widget*>{mCompetitorSlide, mHelpCloud, mResSlides[3], mResSlides[2],
                                                         mResSlides[1], mResSlides[0]})
        PutInFront(widget, &mEffectsLayer);
    // A tip is read over an item's open menu: under it, most of a panel's tip beside the menu was hidden.
    PutInFront(mTips, mPopupMenu);
}

bool MainWidget::IsGameRunning() const
{
    ILevelApp* app = ILevelApp::Get();
    ILevelGame* game = app ? app->GetLevelGame() : nullptr;
    return game && !game->IsPaused();
}

void MainWidget::Update()
{
    if (!IsGameRunning()) return;
    Widget::Update();
    mMessages.Update(10);
    mSignals.Update(10);
    mEffectsLayer.UpdateEffects(10);
    mHelpCloud->StepFade(10);
    KeepCloudBesideItsItem(mTopCloud);
    KeepCloudBesideItsItem(mChestCloud);
    KeepTutorialBesideItsItem();
    mZonesWatcher.Update(10);
    HideTipOfLeavingPanel();
    ++mTickCounter;
    // The open menu follows its item: a building that finishes while its menu is open gets its finished
    // rows at once, not a row that would vanish with the menu when clicked.
    if (mTickCounter % 10 == 0 && mPopupMenu->IsShown()) RenewPopupMenu();
    if (mTickCounter % 3 == 0 && mScriptHandle->IsInitialized()) mScriptHandle->Call("on_update", "i>", 30);
    if (mTickCounter % 50 == 0 && mBoard.IsValid()) {
        const yasper::ptr<BuildingsMgr> buildings = mBoard->GetBuildingsMgr();
        const yasper::ptr<NVmItem> script = buildings.IsValid() ? buildings->GetVmItem() : yasper::ptr<NVmItem>();
        if (script.IsValid() && script->IsInitialized()) {
            bool red = false;
            script->Call("is_shop_red", ">b", &red);
            mGeneralBar->SetBuildEnabled(!red);
        }
    }
    MarkDirty();
}

void MainWidget::KeepCloudBesideItsItem(CloudWidget* cloud)
{
    if (!mBoard.IsValid() || !cloud->IsFollowingItem()) return;
    // A cloud fading out still shows, and still stands beside its item.
    if (!cloud->IsShown() && cloud->GetAlpha() <= 0.0f) return;
    TPoint<float> point;
    if (!cloud->IsOnMap() && mBoard->GetItemScreenPoint(cloud->targetUid, point)) {
        cloud->KeepBesideItem(point);
    } else {
        // Its item gone (a chest opened and taken away): the cloud stays over the ground its tail points at.
        if (!GetMapOriginOnScreen(point)) return;
        if (cloud->IsOnMap())
            cloud->KeepBesideItem(point);
        else
            cloud->FollowMap(point);
    }
    // Its item or ground scrolled toward an edge: the cloud stops at the edge, whole, rather than leave
    // its text half off the screen.
    ClampOnScreen(cloud);
}

void MainWidget::Reset()
{
    for (const auto& entry : mWidgetsById) entry.second->Reset();
}

void MainWidget::GotFocus()
{
    if (!mBoard.IsValid()) return;
    Widget::GotFocus();
    if (mManager) mManager->SetFocus(mBoard.get());
}

void MainWidget::KeyChar(char16_t character)
{
    if (mBoard.IsValid() && !mPopupMenu->IsShown()) mBoard->KeyChar(character);
}

void MainWidget::KeyDown(int32_t key)
{
    if (mBoard.IsValid() && !mPopupMenu->IsShown()) mBoard->KeyDown(key);
}

void MainWidget::MouseLeave()
{
    if (mBoard.IsValid()) mBoard->MouseLeave();
}

void MainWidget::MouseMove(int32_t x, int32_t y)
{
    if (mBoard.IsValid()) mBoard->MouseMove(x, y);
}

void MainWidget::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    if (!mBoard.IsValid() || clickCount == 2 || clickCount == -2) return;
    // A click that closes an open menu does only that: on the map it would also move the view or open what
    // stands behind. So does a click where a menu stood until its rows changed a moment ago (its building
    // finished, and the menu closed or lost the row the pointer went for): it was aimed at that row. Neither
    // the press nor its release reaches the map.
    const bool menuGone =
        mPopupGoneTick >= 0 && mTickCounter - mPopupGoneTick < kPopupGoneTicks && mPopupGoneRect.Contains(x, y);
    if (mPopupMenu->IsShown() || menuGone) {
        EngineDebugLog("Popup menu %s by the click at %d,%d: the map does not take it",
                       mPopupMenu->IsShown() ? "closed" : "just changed", x, y);
        mPopupMenu->Hide();
        mSwallowedButton = button;
        return;
    }
    mSwallowedButton = -1;
    mBoard->MouseDown(x, y, button, clickCount);
}

void MainWidget::MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    if (button == mSwallowedButton) {
        mSwallowedButton = -1;
        return;
    }
    if (mBoard.IsValid()) mBoard->MouseUp(x, y, button, clickCount);
}

void MainWidget::ButtonDepress(ButtonWidget* button)
{
    if (!button) return;
    if (mScriptHandle->IsInitialized()) mScriptHandle->Call("on_msg", "ss>", "on_button", button->mName.c_str());
    if (button->mName == "idBuildings") mGeneralBar->GetTutorialArrow()->SetVisible(false);
}

void MainWidget::ListClicked(const std::string& listId, int32_t row, int32_t)
{
    if (listId != "idPopupList" || mSignals.HasSignal("menu_dbl_block")) return;
    // A row of a building's rows from before it finished would do nothing now (its Cancel, a repair begun)
    // and the menu would close under the click: the click shows the building's present rows instead.
    if (RenewPopupMenu()) return;
    // Just after the rows changed, a click on a row that was not there a moment before was aimed at the
    // row that stood there: it does nothing, and the player sees the present rows first.
    const AvArray<AvString>& ids = mPopupMenu->GetIds();
    if (mPopupRenewedTick >= 0 && mTickCounter - mPopupRenewedTick < kPopupSettleTicks && row >= 0 &&
        row < static_cast<int32_t>(ids.size()) &&
        (row >= static_cast<int32_t>(mPopupRowsBefore.size()) ||
         mPopupRowsBefore[static_cast<size_t>(row)] != ids[static_cast<size_t>(row)])) {
        EngineDebugLog("Popup menu click on a row that just came: %s", ids[static_cast<size_t>(row)].c_str());
        return;
    }
    mPopupMenu->ItemClicked(row);
}

bool MainWidget::RenewPopupMenu()
{
    if (!mPopupMenu->RowsOutOfDate()) return false;
    const yasper::ptr<CoreItem> item = mPopupMenu->GetItem();
    const AvArray<AvString> before = mPopupMenu->GetIds();
    const AvArray<AvString> after = mPopupMenu->OfferedIds();
    const int32_t left = mPopupMenu->mX;
    const int32_t top = mPopupMenu->mY;
    NotePopupMenuGone();
    // The menu keeps its top where it stood, so its first row stays under the pointer, and each row it shows
    // stands where the same row stood or where none did: another row where one stood would take a click
    // meant for that one (a farm's Upgrade that came where its Cancel stood spent the stock on a click meant
    // for Cancel). The first row that cannot so stand, and those after it, wait for the next opening.
    size_t keep = 0;
    while (keep < after.size() && (keep >= before.size() || after[keep] == before[keep])) ++keep;
    if (keep == 0) {
        EngineDebugLog("Popup menu closed: its rows changed and none keeps its place: %s", item->name.c_str());
        mPopupMenu->Hide();
        return true;
    }
    ShowPopupMenuRows(item, mPopupMenu->GetShowPoint(), keep);
    if (!mPopupMenu->IsShown()) return true;
    // A menu that would now reach off the screen or under a panel from where its top stood closes.
    const TRect<int32_t> anchored(left, top, mPopupMenu->mWidth, mPopupMenu->mHeight);
    bool fits = !(mWidth > 0 && mHeight > 0 &&
                  (anchored.x < 0 || anchored.y < 0 || anchored.x + anchored.width > mWidth ||
                   anchored.y + anchored.height > mHeight));
    for (const TRect<int32_t>& panel : PanelsInView(*this))
        if (panel.Intersects(anchored)) fits = false;
    if (!fits) {
        EngineDebugLog("Popup menu closed: its rows changed and cannot stand where it stood: %s", item->name.c_str());
        mPopupMenu->Hide();
        return true;
    }
    mPopupMenu->Move(left, top);
    mPopupRowsBefore = before;
    mPopupRenewedTick = mTickCounter;
    EngineDebugLog("Popup menu renewed in place at %d,%d: %s (%d of its %d rows)", left, top, item->name.c_str(),
                   static_cast<int32_t>(keep), static_cast<int32_t>(after.size()));
    return true;
}

void MainWidget::OnMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params& params)
{
    if (!mScriptHandle->IsInitialized()) return;
    tp_machine* tp = mScriptHandle->GetTP();
    if (!tp) return;
    const tp_obj dict = StrDictToTp(tp, &params);
    mScriptHandle->Call("on_msg", "ssst>", name.c_str(), param1.c_str(), param2.c_str(), dict);
}

void MainWidget::Serialize(SerializeContainer* container)
{
    mMessages.SerializeWrapper(container);
    mSignals.SerializeWrapper(container);
    mZonesWatcher.SerializeWrapper(container);
    mEnemyBar->SerializeWrapper(container);
    mFaceBar->SerializeWrapper(container);
    for (TaskSlide* panel : mTaskSlides) panel->SerializeWrapper(container);
    for (UnitSlide* panel : mUnitSlides) {
        panel->SerializeWrapper(container);
        if (container->IsReading()) {
            // A restored level's units are given to their panels again by the scripts.
            panel->SetHasContentQuietly(false);
            panel->SendEvent("hide_event");
        }
    }
    for (SlideWidget* panel :
         std::initializer_list<SlideWidget*>{mGoldBar, mWorkersBar, mTimeBar, mNewsBar, mChestBar, mInventory,
                                             mCompetitorSlide, mGeneralBar, mFoodSubSlide})
        panel->SerializeWrapper(container);
    for (ResSubSlide* panel : mSubResSlides) panel->SerializeWrapper(container);
    for (ResSlide* panel : mResSlides) panel->SerializeWrapper(container);
    for (BonusSlide* panel : mBonusSlides) panel->SerializeWrapper(container);
}

void MainWidget::DoPythonPart(SerializeContainer* container)
{
    ILevelApp* app = ILevelApp::Get();
    LevelBoard* current = app ? app->GetLevelBoard() : nullptr;
    if (!current) return;
    current->SerializeScriptObject(mScriptHandle, this, container, true);
}

}  // namespace Sexy
