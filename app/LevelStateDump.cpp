/*
 * Turns the running level and the open dialogs into lines of text in the engine log. LogLevelState
 * writes the internal state, taken from the game's board and the UserStat and UserLevelInfo
 * instances, while LogHudView and LogMenusView write what the screen shows. DescribeScreen gathers
 * the screen's lines without logging them, and LogHudView prints its result. Each block checks
 * what it needs before its heading, so a heading is followed by its closing line.
 */
#include "app/LevelStateDump.h"

#include "app/DialogsView.h"
#include "app/LevelStatBindings.h"
#include "engine/EngineLog.h"
#include "engine/EngineLogFlushHold.h"
#include "game/hud/HudView.h"
#include "game/hud/MainWidget.h"
#include "game/items/CoreItem.h"
#include "game/items/NVariant.h"
#include "game/level/BaseManager.h"
#include "game/level/Game.h"
#include "game/level/LevelBoard.h"
#include "game/level/NCamera.h"
#include "game/map/MapCluster.h"
#include "game/profile/TaskSlot.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVmItem.h"

#include <string>

namespace Sexy {

namespace {

// The panels' texts are digits and language ids: plain characters.
std::string Plain(const std::u16string& text)
{
    std::string plain;
    // Works on single UTF-16 units, so a character stored as a surrogate pair becomes two question
    // marks.
    for (char16_t c : text) plain += c < 0x80 ? static_cast<char>(c) : '?';
    return plain;
}

// The panel's state, then what it shows while it is not hidden (a hidden counter's text is whatever it
// last counted, or its placeholder).
void LogPanel(SlideWidget* panel, const std::string& shows = std::string())
{
    if (!panel) return;
    // With the text "12" a visible panel's line ends in its state and "12", a hidden one's in its
    // state alone; panels called without a text log just their state.
    const bool showing = !shows.empty() && !panel->IsTotalHidden();
    EngineLog("panel %s %s%s%s", panel->mName.c_str(), panel->GetState().c_str(), showing ? " " : "",
              showing ? shows.c_str() : "");
}

void LogPanels(MainWidget& hud)
{
    for (int32_t i = 0; i < MainWidget::kTaskSlides; ++i) {
        TaskSlide* task = hud.GetTaskSlide(i);
        // The joining space keeps this text from being empty, so a visible task panel gets its
        // text part even when the id and the count are both blank.
        LogPanel(task, task->GetActionTextId() + " " + Plain(task->GetCountText()));
    }
    for (int32_t i = 0; i < MainWidget::kUnitSlides; ++i) LogPanel(hud.GetUnitSlide(i));
    for (int32_t i = 0; i < MainWidget::kBonusSlides; ++i) LogPanel(hud.GetBonusSlide(i));
    for (int32_t i = 0; i < MainWidget::kResSlides; ++i)
        LogPanel(hud.GetResSlide(i), Plain(hud.GetResSlide(i)->GetText()));
    for (int32_t i = 0; i < MainWidget::kSubResSlides; ++i)
        LogPanel(hud.GetSubResSlide(i), Plain(hud.GetSubResSlide(i)->GetText()));
    ResFoodSubSlide* food = hud.GetFoodSubSlide();
    LogPanel(food, Plain(food->GetFlourText()) + " " + Plain(food->GetFishText()));
}

}  // namespace

void LogLevelState(const char* title, Game& game)
{
    const yasper::ptr<LevelBoard> board = game.GetBoard();
    const yasper::ptr<UserStat> stat = UserStat::Instance();
    const yasper::ptr<UserLevelInfo> info = UserLevelInfo::Instance();
    // Leaves before the heading is written, so a level without these objects logs no block at all.
    if (!board.IsValid() || !stat.IsValid() || !info.IsValid()) return;
    // Stays alive until the function returns and so spans the whole block, closing line included.
    EngineLogFlushHold hold;
    EngineLog("=== Level state (%s) >>", title);
    // The map hands out its entries sorted by name, which keeps the stat lines in the same order
    // in two records being compared.
    for (const auto& entry : CollectFullStats(*stat, *info, *board))
        EngineLog("stat %s=%d", entry.first.c_str(), entry.second);
    if (board->currentCluster.IsValid()) {
        for (const yasper::ptr<CoreItem>& item : board->currentCluster->mapItems) {
            if (!item.IsValid()) continue;
            const yasper::ptr<NVariant> variant = item->GetVariant();
            const yasper::ptr<NVmItem> script = item->GetVmItem();
            // The status is read only from an initialized script; "-" stands in for it otherwise,
            // as it does for a missing variant, so the columns stay in place.
            const bool scripted = script.IsValid() && script->IsInitialized();
            EngineLog("item %d %s %s %s%s %s", item->itemKind, item->uid.c_str(), item->name.c_str(),
                      variant.IsValid() ? variant->name.c_str() : "-", item->removed ? " removed" : "",
                      scripted ? script->GetString("status").c_str() : "-");
        }
    }
    for (const yasper::ptr<TaskSlot>& slot : info->taskSlots) {
        if (!slot.IsValid()) continue;
        EngineLog("task %d empty=%d complete=%d hiding=%d count=%d text=%s template=%s", slot->index,
                  int(slot->is_empty), int(slot->is_complete), int(slot->is_hiding), slot->count, slot->text_id.c_str(),
                  slot->template_name.c_str());
    }
    // An interface of another type adds no panel lines, and the block goes on with the managers.
    if (auto* hud = dynamic_cast<MainWidget*>(game.GetGameHud())) LogPanels(*hud);
    int32_t index = 0;
    for (const yasper::ptr<BaseManager>& manager : board->managers) {
        if (manager.IsValid()) EngineLog("manager %d tick=%d", index, manager->GetTick());
        // Empty slots are counted too, so the number is the manager's place in the list: with slot
        // 1 empty, the lines read 0, 2, 3.
        ++index;
    }
    EngineLog("<< Level state ===");
}

std::vector<std::string> DescribeScreen(WidgetManager* widgets, Game* game)
{
    std::vector<std::string> lines;
    // Panels come first and dialogs after them; with neither a level interface nor widgets the
    // list is empty.
    if (auto* hud = game ? dynamic_cast<MainWidget*>(game->GetGameHud()) : nullptr) lines = DescribeHudView(*hud);
    if (widgets) {
        const std::vector<std::string> dialogs = DescribeDialogsView(*widgets);
        lines.insert(lines.end(), dialogs.begin(), dialogs.end());
    }
    return lines;
}

void LogHudView(const char* title, Game& game)
{
    // Tested ahead of the heading because DescribeScreen would still return the dialogs' lines
    // without a MainWidget, giving a record with no panels in it.
    if (!dynamic_cast<MainWidget*>(game.GetGameHud())) return;
    EngineLogFlushHold hold;
    EngineLog("=== HUD view (%s) >>", title);
    // The line goes in as an argument, not as the format, so a percent sign in a shown text is
    // printed as it is.
    for (const std::string& line : DescribeScreen(game.mManager, &game)) EngineLog("%s", line.c_str());
    EngineLog("<< HUD view ===");
}

void LogMenusView(const char* title, WidgetManager& widgets)
{
    EngineLogFlushHold hold;
    EngineLog("=== Menus view (%s) >>", title);
    for (const std::string& line : DescribeDialogsView(widgets)) EngineLog("%s", line.c_str());
    EngineLog("<< Menus view ===");
}

void LogLevelView(const char* title, Game& game)
{
    const yasper::ptr<LevelBoard> board = game.GetBoard();
    // Without a camera the time line is left out as well as the position.
    if (!board.IsValid() || !board->camera.IsValid()) return;
    const TPoint<float> at = board->camera->GetPosition();
    // The casts drop the fraction toward zero: 12.9 is logged as 12 and -0.5 as 0.
    EngineLog("Level view (%s): %d,%d", title, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    // How long the level has run: it grows while the level runs and stands while it is paused (a box over
    // it that stops it), also after its clock ran out.
    const yasper::ptr<UserStat> stat = UserStat::Instance();
    if (stat.IsValid()) EngineLog("Level time (%s): %d ms", title, stat->timeElapsed);
}

}  // namespace Sexy
