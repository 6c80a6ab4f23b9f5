#!/usr/bin/env bash
# Plays the sample episode's input (episode.input) in two runs of the program, as a player who stops in the
# cave and comes back another day: the first run plays up to the save in the cave (the in-game menu's "Save
# and quit") and closes the window at the level choice; the second starts the program again, the main
# menu's Play and the level choice's Continue load the cave from the saved game, and the rest of the input
# plays on: the lantern, the way back up, the house, level 1_2 won, the outro and the episode's end. Both
# inputs are cut from episode.input, and each must be a person's input (by_hand_only). Each run must end
# with status 0, no sanitizer report and a log without faults; the steps' log lines must come in order; the
# interface the second run loads must show what the first showed before its save (same_hud_after_load), and
# its level choice must say in the level's row that the game was saved in the cave.
#
#   run_cave_resume.sh <program> <input folder> <home> <screenshot folder>
set -euo pipefail
program=$1
source_inputs=$2
home=$3
shots=$4
mode=headless
source "$(dirname "$0")/play_run.sh"
source "$(dirname "$0")/strand_check.sh"
source "$(dirname "$0")/menu_check.sh"

episode=$source_inputs/episode.input
save='log === Save completed (1, 2) ==='
continue_click='click 512 600'
grep -q -x -F "$save" "$episode" || fail "episode.input has no \"$save\" line"
inputs=$home/inputs
mkdir -p "$inputs"
# The first run: every line up to the save in the cave, then the window's close button at the level choice.
awk -v last="$save" '{ print } $0 == last { exit }' "$episode" > "$inputs/cave_saved.input"
printf 'wait 100\nkey F11\nclose\nscreen dialog ConfirmExitDlg seen\nwait 20\nkey Return\nwait 100\n' >> "$inputs/cave_saved.input"
# The second run: the stored player's main menu, its Play, then every line from the level choice's Continue
# after the save on.
printf 'wait 5\nkey ctrl+D\nlog >>> TitleScreenIsFinished COMPLETE <<<\nwait 100\nclick 512 390\nwait 60\nkey F11\n' \
  > "$inputs/cave_continued.input"
awk -v first="$save" -v from="$continue_click" '$0 == first { saved = 1 } saved && $0 == from { on = 1 } on { print }' \
  "$episode" >> "$inputs/cave_continued.input"
grep -q -x -F "$continue_click" "$inputs/cave_continued.input" || fail "no \"$continue_click\" after the save"

levels=$(dirname "$0")/../../data/res/xml/campaign
by_hand_only "$inputs/cave_saved.input" "$levels"
by_hand_only "$inputs/cave_continued.input" "$levels"
run cave_saved
in_order "$home/cave_saved.log" "Level chosen: level_1_2" "Comics finished: hollow1" \
  "Start sublevel fade (subindex = 1)" "${save#log }"
[ -f "$data/save_TESTER.dat" ] || fail "no saved game after the first run"
run cave_continued
in_order "$home/cave_continued.log" ">>> TitleScreenIsFinished COMPLETE <<<" \
  "Level row saved: level_1_2 UI_LEVEL_SAVED_BELOW" "=== Load completed ===" \
  "StartLoadedGame <<" "Quest item: lantern" "Lantern taken" "Start sublevel fade (subindex = 0)" \
  "Lantern post: lantern_found" "Lantern lit" "Task complete: light_lantern" "Popup menu: house1 repair" \
  "Work done: repair house1" "Task complete: gold" "Level complete: 1_2" "Comics: outro1" \
  "Comics page: COMICS_OUTRO_3 (3 / 3)" "Episode complete: end_1" "Close question"
# The farm's menu of level 1_2 played once more stood on when the farm finished under it, and the click on
# its Cancel's place only closed it.
finished_under_menu "$home/cave_continued.log" farm1 "Episode complete: end_1"
# The program started again still kept the tasks' stock: level 1_2 played once more refused a second well.
strand_refused "$home/cave_continued.log" en "Building cancelled: well" "Upgraded: farm1" well
strand_refused "$home/cave_continued.log" en "Play anew question: level_1_1" "Close question" well
# The interface after each load (the cave's in the second run, then above ground) is the one before its save.
same_hud_after_load "$home/cave_saved.log" "$home/cave_continued.log" 1 1
same_hud_after_load "$home/cave_continued.log" "$home/cave_continued.log" 1 2
# The program started again gave back the time the level's clock showed at the save before it was closed.
same_clock_after_load "$home/cave_saved.log" "$home/cave_continued.log" 1 1
echo "cave resume passed: $(ls "$shots" | wc -l) screenshots in $shots"
