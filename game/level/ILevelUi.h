#pragma once
// What the application's dialog manager asks of the open level's board and interface: the board's
// message handler, the reset of the item under the mouse, and notices to the in-game interface. The
// level game installs its answer in the application while a level is open; without one nothing is
// asked.

#include "core/AvHashDict.h"
#include "core/AvString.h"

#include <string>

namespace Sexy {

class ILevelUi {
public:
    virtual ~ILevelUi() = default;
    // A message for the board's own handler (such as "switch_to_build_mode"), queued for its next update.
    virtual void OnBoardMessage(const AvString& name, const AvString& param1,
                                const AvHashDict<std::string, std::string>& params) = 0;
    // The board forgets the item under the mouse (a dialog now covers it).
    virtual void ResetHoverItem() = 0;
    // A notice posted to the in-game interface; false when the level has no interface.
    virtual bool PostInterfaceMessage(const AvString& name, const AvString& param1) = 0;
};

}  // namespace Sexy
