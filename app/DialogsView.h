#pragma once
// What the open dialogs show the player, as text a test can read: the dialogs of the widget manager from the
// bottom up, each with its place and every text it shows, one line each, the control's name first. A
// dialog's controls stand in the widget tree beside it, so they are read through its list of controls: a
// control counts when it and every control it stands in is visible; a progress bar's label counts (the
// pause menu's gold and time lines), its fill does not. The tip box a script dialog shows comes last.
//
//   dialog IngameMenu seen 256,192 512x430 modal
//   dialog IngameMenu text title "Pause"
//   dialog IngameMenu button BtnQuit "Quit"
//   dialog ShopDlg text price_farm " Needs water: a well first."
//   dialog ShopDlg list shop_new 0 "Sawmill"
//   dialog LevelChoiceDlg list levels 1 "Lantern Hollow\nOpens after Windbreak"
//   dialog ShopDlg tip "Farm\n..."
//
// A line break in a text is written as backslash and "n", as the language strings write it.

#include <string>
#include <vector>

namespace Sexy {

class WidgetManager;

std::vector<std::string> DescribeDialogsView(WidgetManager& widgets);

}  // namespace Sexy
