#pragma once
// What the level board asks of the in-level interface that sits above it (the HUD widget): its script
// holder, its message queue and timed signals, its popup menu and tips box, and whether the pointer is
// over it. The HUD implements it; the board reaches it through the application's level interface
// (ILevelApp::GetHud), and tests use a fake.

#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "platform/yasper.h"
#include "script/vm/Tinypy.h"

#include <cstdint>
#include <vector>

#include <string>

namespace Sexy {

class CoreItem;
class LevelBoard;
class NVm;
class NVmItem;
class Widget;

class ILevelHud {
public:
    virtual ~ILevelHud() = default;

    // The script holder of the interface's script object ("show_start_dlg", "On_external_msg",
    // "Open_game_menu" are called on it); null before the interface has one.
    virtual yasper::ptr<NVmItem> GetVmItem() = 0;
    // The interface's native handle as a script value of the machine, for the script's "create_ui".
    virtual tinypy::tp_obj GetScriptHandle(NVm* vm) = 0;
    // Posts a message to the interface's own message queue.
    virtual void PostMessage(const AvString& name, const AvString& param1, const AvString& param2,
                             const AvHashDict<std::string, std::string>& params) = 0;
    // Restarts one of the interface's timed signals ("menu_dbl_block").
    virtual void RestartSignal(const AvString& name, int time) = 0;
    // The popup menu of an item at a screen point, its hiding and whether it shows.
    virtual void ShowPopupMenu(const yasper::ptr<CoreItem>& item, TPoint<float> point) = 0;
    virtual void HidePopupMenu() = 0;
    virtual bool IsPopupMenuVisible() = 0;
    // The level's hint bubble: whether it shows, and its hiding at once (Escape closes it before the pause
    // menu opens over it).
    virtual bool IsHelpBubbleShown() = 0;
    virtual void HideHelpBubble() = 0;
    // The tips box's tooltip is suppressed.
    virtual bool AreTipsSuppressed() = 0;
    // The pointer is over the interface widget (its isOver flag).
    virtual bool IsOver() = 0;
    // Where the interface's panels stand on the screen now, as they are drawn: a tip of the map keeps
    // clear of them.
    virtual std::vector<TRect<int32_t>> GetPanelsInView() = 0;

    // The general panel's build button ("idBuildings"): shown, with the tutorial arrow "idTutArrow" when
    // showArrow is set, and blinking three times when blink is set; blinking a number of times (a new
    // building to announce); hidden.
    virtual void ShowBuildButton(bool blink, bool showArrow) = 0;
    virtual void BlinkBuildButton(int count) = 0;
    virtual void HideBuildButton() = 0;

    // Before a save: drops what cannot be saved (running particles, queued zone messages).
    virtual void PrepareToSerialize() = 0;

    // Effects over the interface, asked for by level scripts.
    // A comet of the effects-table entry effectKey flying from the screen point start to target (when
    // useTarget is set; else to the entry's own target); when it arrives, the signal signalName starts
    // in the item's timed signals (an empty name starts nothing).
    virtual void StartComet(const yasper::ptr<CoreItem>& item, const AvString& effectKey, const AvString& signalName,
                            bool useTarget, TPoint<float> start, TPoint<float> target) = 0;
    // A particle effect and an XML effect at a screen point; the effect's running id.
    virtual int AddOverEffect(const AvString& name, TPoint<float> point) = 0;
    virtual int AddXmlOverEffect(const AvString& name, TPoint<float> point) = 0;

    // Suppresses the tips box (its tooltip's suppressed flag), so that only the map's tip shows.
    virtual void SuppressTipsBox() = 0;
};

}  // namespace Sexy
