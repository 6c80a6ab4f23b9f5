#pragma once
// What the in-level interface shows the player, as text a test can compare: one line per sliding panel,
// in the order of the panels' names. A panel is seen when it is visible, placed and its picture lies at
// least partly on the screen, wherever its state says it should be (a panel marked hidden where it
// stands is still seen); a seen panel's line gives where its picture stands, whether the screen's edge
// cuts it, and what it shows: its pictures, texts, buttons and counts. What moves by itself with time is
// left out (the clock's and the skill bars' fill, the rival's share, blinks and flashes), so a game saved
// and loaded again shows the same lines once its panels stand still.
//
//   hud res_food seen 10,0 130x44: picture=i_res_slide_food.png text="40"
//   hud res_bricks unseen
//
// Then an item's popup menu, where it stands and its rows, and last the foreman's step cloud: what it says
// and of what, wherever the view puts it.
//
//   hud popup_menu seen 420,380 180x126: item=well rows=info,cancel
//
//   hud tutorial_cloud seen: look=important about=bridge text="Repair the bridge..."

#include "core/TRect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sexy {

class MainWidget;

// The interface's lines, as above.
std::vector<std::string> DescribeHudView(MainWidget& hud);

// Whether every panel stands still: none is sliding in or out.
bool IsHudAtRest(MainWidget& hud);

// Where each seen panel's picture stands on the screen (the folded rival's panel: the half it draws).
std::vector<TRect<int32_t>> PanelsInView(MainWidget& hud);

}  // namespace Sexy
