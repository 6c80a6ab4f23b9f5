#!/usr/bin/env bash
# Plays the game in its second language with the test-input driver (play_russian.input): the language chosen
# by its name in the player list before any player exists, a new player with an accented letter in the name,
# the language list of the main menu's Options dialog, the menus, level 1_1 and its interface in Russian, a
# save from the in-game menu, and the language switched back by its name. The run
# must end with status 0, no sanitizer report and a log without faults (log_check.sh); the log lines must
# come in order; the player's files must carry the typed name; the settings must hold the first language
# again. The screenshots (play_russian-image*.png) are copied into the screenshot folder.
#
#   run_play_russian.sh <program> <input folder> <home> <screenshot folder> [headless|xvfb]
# "xvfb" runs it under xvfb-run in a 1024 x 768 window and answers 77 (skipped) without xvfb-run.
set -euo pipefail
program=$1
inputs=$2
home=$3
shots=$4
mode=${5:-headless}
source "$(dirname "$0")/play_run.sh"

run play_russian
in_order "$home/play_russian.log" ">>> TitleScreenIsFinished COMPLETE <<<" "Open level: 1-1" "StartLoadedGame <<" \
  "Popup menu: hq1 info" "HUD button: idBuildings" "=== Save started (1, 1) ===" "=== Save completed (1, 1) ==="
# The language was chosen by its name before any player existed, and switched back by name at the end.
in_order "$home/play_russian.log" ">>> TitleScreenIsFinished COMPLETE <<<" "Language chosen: ru" "Player added" \
  "Language chosen: ru" "=== Save completed (1, 1) ===" "Language chosen: en"
# The typed name kept its accented letter (in upper case) all the way to the player's files.
[ -f "$data/profile_RENÉE.dat" ] || fail "no profile of the player \"RENÉE\": $(ls "$data")"
[ -f "$data/save_RENÉE.dat" ] || fail "no saved game of the player \"RENÉE\""
grep -q '<Integer id="LanguageId">0</Integer>' "$data/settings.xml" || fail "the language was not switched back"
echo "play_russian passed: $(ls "$shots" | wc -l) screenshots in $shots"
