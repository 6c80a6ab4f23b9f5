#pragma once
// A developer's record of a running level, written to the log as one block between
// "=== Level state (<title>) >>" and "<< Level state ===": the full statistics (stock, level clock,
// counts), each item of the current location (kind, uid, name, variant, removed, script status), the task
// slots, the interface panels with their states, and each manager's tick. In debug mode the in-game
// save writes one just before it saves and the hand-back of a saved game one just after the load, and
// F9 writes one at any time, so that a test compares a game before its save with the game it loads.
//
// Where the view stands on the current location's map (the camera's top-left map pixel) is one line,
// "Level view (<title>): x,y", and how long the level has run (its time grows only while it runs, also
// past its clock's end) another, "Level time (<title>): <ms> ms": in debug mode F9 writes both and so does
// each screenshot taken during a level.
//
// What the interface shows the player (HudView.h) has a record of its own, between
// "=== HUD view (<title>) >>" and "<< HUD view ===": in debug mode the save writes one just before it
// saves, a loaded level one once its panels stand still (HudViewAfterLoad), F9 one at any time and F11 one
// with each screenshot of a level. After the panels' lines come the open dialogs' (DialogsView.h): what the
// player reads on the screen, the boxes over the level included, each text saying whether the player sees it.
// A played run's input waits on the same lines ("screen" in InputScript.h), in a level and outside one.
//
// At the menus, with no level, a screenshot in debug mode writes the open dialogs' lines alone between
// "=== Menus view (<title>) >>" and "<< Menus view ===".

#include <string>
#include <vector>

namespace Sexy {

class Game;
class WidgetManager;

// The lines of that record: the level's panels (none without a level) and the dialogs the widgets hold.
std::vector<std::string> DescribeScreen(WidgetManager* widgets, Game* game);

void LogLevelState(const char* title, Game& game);
void LogHudView(const char* title, Game& game);
void LogLevelView(const char* title, Game& game);
void LogMenusView(const char* title, WidgetManager& widgets);

}  // namespace Sexy
