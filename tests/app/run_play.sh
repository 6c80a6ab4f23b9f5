#!/usr/bin/env bash
# Plays the game program twice with the test-input driver and checks what it left behind. The first
# run (play.input) starts a new player, goes from the main menu through the level choice into level
# 1_1, plays it, saves from the in-game menu and quits; the second (resume.input) continues the saved
# game, which loads on the loading thread, finishes the level by building its farm with the mouse (the
# shop's farm placed on the land the well waters, built by a worker), starts level 1_2, lets its clock
# run out (the cheat sequence's developer key "T" leaves ten seconds) into the level-failed dialog, and
# quits. Each run must end with status 0, no sanitizer report and a log without
# faults (log_check.sh); the log lines must come in order; the level state recorded just before the save
# must equal the one recorded just after the load, and the interface the player saw before the save the one
# the load brought back once its panels stand still (same_hud_after_load); the finished level's statistics must be in the
# player's profile; the fresh level's resource and task panels must show what it started with; the loaded
# level's first screenshot must show its map (map_area_lit.py). The
# screenshots of both runs are copied into the screenshot folder.
#
#   run_play.sh <program> <input folder> <home> <screenshot folder> [headless|xvfb]
# HARROWIND_RUN_TIMEOUT sets the wall-clock seconds each run may take at most, a last resort (1200; a run
# ends by itself when its input cannot go on, play_run.sh). HARROWIND_PLAY_ONLY=1 makes the first run (level 1_1 played and saved) the
# only one, for the slow collector stress run.
# "xvfb" runs both under xvfb-run in a 1024 x 768 window and answers 77 (skipped) without xvfb-run.
set -euo pipefail
program=$1
inputs=$2
home=$3
shots=$4
mode=${5:-headless}
source "$(dirname "$0")/play_run.sh"

# The level state record of that title, without its first line.
state_record() {
  awk -v head="=== Level state ($2) >>" 'index($0, head) { on = 1; next } on && index($0, "<< Level state ===") { exit }
    on { sub(/^[0-9:.]*: /, ""); print }' "$1"
}

run play
in_order "$home/play.log" ">>> TitleScreenIsFinished COMPLETE <<<" "Open level: 1-1" "StartLoadedGame <<" \
  "Popup menu: hq1 info" "Popup menu: bridge1 repair" "Workers sent: 2 to bridge1" "Work done: repair bridge1" \
  "Reward: bridge1" "Reward: chest1" "Chest opened: chest" "Task complete: gold" \
  "HUD button: idBuildings" "switch_to_build_mode - well" "Building placed: well" "Workers sent: 1 to well" \
  "=== Level state (before save) >>" \
  "=== Save started (1, 1) ===" "=== Save completed (1, 1) ==="
# The click on open ground that closed the headquarters' menu left the view where it stood: the view of
# the screenshot before the click and of the one after it.
closed=$(grep -n -m 1 -F "Popup menu closed by the click at 601,495" "$home/play.log" | cut -d: -f1 || true)
[ -n "$closed" ] || fail "the click on open ground did not close the headquarters' menu"
view_before=$(head -n "$closed" "$home/play.log" | grep -F "Level view (screenshot): " | tail -n 1 | sed 's/^.*: //' || true)
view_after=$(tail -n "+$closed" "$home/play.log" | grep -m 1 -F "Level view (screenshot): " | sed 's/^.*: //' || true)
[ -n "$view_before" ] && [ "$view_before" = "$view_after" ] ||
  fail "the click that closed the menu moved the view from ${view_before:-nowhere} to ${view_after:-nowhere}"
# The shop took the well's price as it sent the board into build mode; the placed well kept it.
in_order "$home/play.log" "HUD button: idBuildings" "Price reserved: well" "Building placed: well"
[ -f "$data/save_TESTER.dat" ] || fail "no saved game after the save"
# The player's folder as the save left it, for the runs that continue damaged copies of the save.
rm -rf "$home/after-play"
cp -a "$data" "$home/after-play"
rm -rf "$home/after-play/log.txt" "$home/after-play/_screenshots"
if [ "${HARROWIND_PLAY_ONLY:-0}" = 1 ]; then
  echo "play passed (the first run only): $(ls "$shots" | wc -l) screenshots in $shots"
  exit 0
fi

run resume
in_order "$home/resume.log" ">>> TitleScreenIsFinished COMPLETE <<<" "=== Load started ===" "=== Load completed ===" \
  "=== Level state (after load) >>" "StartLoadedGame <<" "Work done: build well" "HUD button: idBuildings" \
  "switch_to_build_mode - farm1" "Building placed: farm1" "Workers sent: 1 to farm1" "Work done: build farm1" \
  "Task complete: build_farm" "Level complete: 1_1" \
  "Open level: 1-2" "StartLoadedGame <<" "TP: 'Time_is_up'" "__TIME IS UP!__" "Level failed: 1_2"
# The loaded level's face panel shows the foreman again: a saved game keeps the panel, not its picture.
in_order "$home/resume.log" "=== Load completed ===" "Face: face_bar IMG_FACE_PLAYER"
before=$(state_record "$home/play.log" "before save")
after=$(state_record "$home/resume.log" "after load")
[ -n "$before" ] || fail "no level state before the save"
if [ "$before" != "$after" ]; then
  diff <(echo "$before") <(echo "$after") >&2 || true
  fail "the loaded level differs from the saved one"
fi
grep -q "^stat cur_time=" <<< "$before" || fail "the level state has no level time"
same_hud_after_load "$home/play.log" "$home/resume.log"
# The workers repaired the bridge before the save, the chest is open; the well was saved while its worker
# walked to it, and he built it after the load (checked above): a saved walk goes on.
grep -q " bridge bridge1 level_1 normal$" <<< "$before" || fail "the bridge was not repaired before the save"
grep -q " well level_1 " <<< "$before" || fail "no well placed in the saved level"
grep -q "Work done: build well" "$home/play.log" && fail "the well was built before the save: no walk was saved"
# The level's panels: the counters of the resources it holds slid in with their amounts (the start's
# food 40, boards 30 and coins 20, less the well's 10 boards and 5 coins, and the bricks the house's
# repair and the farm's upgrade ask for),
# each of the three tasks has its panel, and the bridge's and the gold's tasks are done (no count left).
for line in "panel res_food shown 40" "panel res_boards shown 20" "panel res_coins shown 15" "panel res_bricks shown 15" \
  "panel task_1 shown TASK_BUILD_FARM 1" "panel task_2 shown TASK_REPAIR_BRIDGE " "panel task_3 shown TASK_GOLD " \
  "task 1 empty=0 complete=1 hiding=0 count=1 text=TASK_REPAIR_BRIDGE template=repair_bridge"; do
  grep -q -x -F -- "$line" <<< "$before" || fail "the level state before the save has no \"$line\""
done
# The loaded level draws its map: its first screenshot (the third of the run) shows lit land right of the
# task cards, as the first run's do.
"$(dirname "$0")/map_area_lit.py" "$shots/resume-image2.png" || fail "the loaded level's map is drawn black"
[ -f "$data/save_TESTER.dat" ] && fail "the finished level's saved game is still there"
grep -q "done_1_1" "$data/profile_TESTER.dat" || fail "the finished level is not in the profile"
echo "play passed: $(ls "$shots" | wc -l) screenshots in $shots"
