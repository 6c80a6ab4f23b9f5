#!/usr/bin/env bash
# Plays the sample episode by a person's input only (episode.input): a new player wins level 1_1, the
# level choice's Play starts level 1_2, which is played with the mouse through its cave (a save there
# and its load, the lantern taken) and back up, and the window's close button ends the program in the
# level. Before the run, every line of the input must be a person's input (by_hand_only: no developer
# key, no item named). The run must end with status 0, no sanitizer report and a log without faults;
# the log lines of each step must come in order, among them the workers' dial's view of the
# headquarters, the close question answered in a level, 1_1 won, 1_2 started from Play, our side of the
# rival's panel moving with the chest's gold, the refusals with their reasons shown, the quarry placed by
# the granite, the cave entered, saved and loaded, the lantern taken by a click and lit, and the way
# back up. The screenshots land in the screenshot folder.
#
#   run_episode.sh <program> <input folder> <home> <screenshot folder> [headless|xvfb]
# "xvfb" runs under xvfb-run in a 1024 x 768 window and answers 77 (skipped) without xvfb-run.
set -euo pipefail
program=$1
inputs=$2
home=$3
shots=$4
mode=${5:-headless}
source "$(dirname "$0")/play_run.sh"

by_hand_only "$inputs/episode.input" "$(dirname "$0")/../../data/res/xml/campaign"
run episode
log=$home/episode.log
# Level 1_1, from a new player to its win: the dial and the close question in the middle of it.
in_order "$log" ">>> TitleScreenIsFinished COMPLETE <<<" "Open level: 1-1" "StartLoadedGame <<" \
  "Popup menu: bridge1 repair" "Work done: repair bridge1" "Chest opened: chest" "Task complete: gold" \
  "Building placed: well" "Work done: build well" "MoveToHQ: hq" "Close question" "Building placed: farm1" \
  "Work done: build farm1" "Task complete: build_farm" "Level complete: 1_1"
# Level 1_2 from the level choice's Play: the chest's gold moves our side of the race, a sawmill, the
# lantern post refused with its reason, the quarry refused with its reason and then placed, the cave, its
# save and load, the lantern, the way back up; the close question, answered "Yes", ends the program.
in_order "$log" "Level complete: 1_1" "Level chosen: level_1_2" "Open level: 1-2" "StartLoadedGame <<" \
  "Our progress: 0%" "Chest opened: chest" "Comet arrived: gold_arrived" "Our progress: 13%" \
  "Building placed: sawmill1" "Click refused: lantern_post1" "Refusal shown: TIP_NEED_LANTERN" \
  "switch_to_build_mode - quarry1" "Build place refused: NO_GRANITE_IN_REACH" "Building placed: quarry1" \
  "Workers sent: 1 to quarry1" "Start sublevel fade (subindex = 1)" "=== Save completed (1, 2) ===" \
  "=== Load completed ===" "StartLoadedGame <<" "Quest item: lantern" "Lantern taken: lantern_found" \
  "Lantern lit" "Task complete: light_lantern" "Start sublevel fade (subindex = 0)" "Close question"
# The close question came twice, each time in a level.
[ "$(grep -c "TP: 'Close question'" "$log")" -eq 2 ] || fail "the close question did not come twice"
grep -q "done_1_1" "$data/profile_TESTER.dat" || fail "the won level 1_1 is not in the profile"
echo "episode passed: $(ls "$shots" | wc -l) screenshots in $shots"
