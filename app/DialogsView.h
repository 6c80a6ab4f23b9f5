#pragma once
// What the open dialogs show the player, as text a test can read: the dialogs of the widget manager from the
// bottom up, each with its place and every text it shows, one line each, the control's name first. A
// dialog's controls stand in the widget tree beside it, so they are read through its list of controls: a
// control counts when it and every control it stands in is visible; a progress bar's label counts (the
// pause menu's gold and time lines), its fill does not. The tip box a script dialog shows comes last, as it
// is drawn: shown, neither disabled nor suppressed, not transparent.
//
// Each text says whether the player can see it, before the text: "seen" when all of it lies on the screen,
// inside its dialog's box (a tip may stand beside the box), inside the clip of its own widget and of every
// widget around it (a list's row inside the list's frame, and drawn: not scrolled out of view) and under no
// face stacked above it (a visible dialog with a background picture, or a tip drawn there) over half a line of
// it, across and down; otherwise the first of these it fails: "off-screen", "outside", "clipped", "covered",
// or "faded" for a text drawn fully transparent. A button's label stands for its whole face. A dialog's own
// line says "seen" while some of it lies on the screen and no face above hides all of it.
//
//   dialog IngameMenu seen 256,192 512x430 modal
//   dialog IngameMenu text title seen "Pause"
//   dialog IngameMenu button BtnQuit covered "Quit"
//   dialog ShopDlg text price_farm seen " Needs water: a well first."
//   dialog ShopDlg list shop_new 0 seen "Sawmill"
//   dialog LevelChoiceDlg list levels 1 seen "Lantern Hollow\nOpens after Windbreak"
//   dialog ShopDlg tip seen "Farm\n..."
//
// A line break in a text is written as backslash and "n", as the language strings write it.

#include <string>
#include <vector>

namespace Sexy {

class WidgetManager;

std::vector<std::string> DescribeDialogsView(WidgetManager& widgets);

}  // namespace Sexy
