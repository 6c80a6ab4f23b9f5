#!/usr/bin/env bash
# Plays the game in its second language with the test-input driver (play_russian.input): the language chosen
# by its name in the player list before any player exists, a new player with an accented letter in the name,
# the language list of the main menu's Options dialog, the menus, level 1_1 and its interface in Russian, the
# language switched to English and back in the level (the in-game menu's Options, the screen left with no text
# of the language before), a save from the in-game menu, and the language switched back by its name. The run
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
  "Language chosen: ru" "Language chosen: en" "Language chosen: ru" "=== Save completed (1, 1) ===" "Language chosen: en"
# The language switched in the middle of the level (the pause menu's Options) left no text of the language
# before on the screen: not on the interface's panels or the foreman's cloud, not in the pause menu (its gold
# and time lines) or another open dialog, as the screenshot after each switch showed them; and the pause
# menu's buttons showed where the player sees them, in the new language.
for switch in "en ru" "ru en"; do
  read -r now before <<<"$switch"
  # The level's first switch is to English; the one to Russian follows it.
  if [ "$now" = en ]; then
    seen=$(screen_after "$home/play_russian.log" "Popup menu: hq1 info" "Language chosen: en")
  else
    seen=$(screen_after "$home/play_russian.log" "Popup menu: hq1 info" "Language chosen: en" "Language chosen: ru")
  fi
  grep -q "^dialog IngameMenu seen " <<<"$seen" || fail "no screenshot of the pause menu after the switch to $now"
  # The pause menu's buttons were there to read in the new language: where the player sees them.
  for button in "BtnResume UI_RESUME" "BtnQuit UI_QUIT"; do
    read -r id text <<<"$button"
    grep -q -x -F "dialog IngameMenu button $id seen \"$(ui_string "$now" "$text")\"" <<<"$seen" ||
      fail "switched to $now in the level, the pause menu did not show its $id in it: $(grep "^dialog IngameMenu button $id " <<<"$seen" || true)"
  done
  left=$(python3 "$(dirname "$0")/language_text.py" old "$(dirname "$0")/../../data/res/xml" "$before" "$now" <<<"$seen" || true)
  [ -z "$left" ] || fail "switched to $now in the level, the screen still showed texts of $before:
$left"
done
# The typed name kept its accented letter (in upper case) all the way to the player's files.
[ -f "$data/profile_RENÉE.dat" ] || fail "no profile of the player \"RENÉE\": $(ls "$data")"
[ -f "$data/save_RENÉE.dat" ] || fail "no saved game of the player \"RENÉE\""
grep -q '<Integer id="LanguageId">0</Integer>' "$data/settings.xml" || fail "the language was not switched back"
echo "play_russian passed: $(ls "$shots" | wc -l) screenshots in $shots"
