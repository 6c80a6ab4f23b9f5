#!/usr/bin/env bash
# A terminating signal ends the game as its own shutdown does, with status 0, at the menus and in a level:
# nobody answers a question at a logout or a system shutdown. Three runs of the program in one per-user
# folder, each sent its signal from outside by kill once its input stands where it should:
#   1. SIGTERM in level 1_1, a new player's first level, running;
#   2. SIGTERM at the main menu, the player of run 1 chosen by the settings that run wrote;
#   3. SIGHUP at the main menu, on the files run 2 wrote.
# Each run must end with status 0, its log saying which signal ended it, followed by the shutdown's own last
# lines and no close question; the settings (naming the player) and the player's profile written whole (the
# next run reads them: a settings file without the player would open the players dialog and stop the input,
# a profile the game cannot read is logged); the level left as the close question's "Yes" leaves it, without
# a saved game.
#
#   run_signal.sh <program> <input folder> <home>
set -euo pipefail
program=$1
inputs=$2
home=$3
shots=$home/screenshots
mode=headless
source "$(dirname "$0")/play_run.sh"

# The settings name the player, and the player's profile is there, both whole: the settings an XML document,
# the profile not left as a temporary beside it; the run's log reports no player file it could not read.
files_whole() {
  local name=$1
  python3 - "$data/settings.xml" << 'PY' || fail "$name: settings.xml is not whole"
import sys
import xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
names = [e.text for e in root if e.get("id") == "UserName"]
sys.exit(0 if names == ["TESTER"] else "the settings name %r, not TESTER" % names)
PY
  [ -s "$data/profile_TESTER.dat" ] || fail "$name: no profile of the player"
  ! compgen -G "$data/*.tmp*" > /dev/null || fail "$name: a temporary file was left: $(ls "$data")"
  ! grep -F "ProfileManager: " "$home/$name.log" || fail "$name: a player file could not be read or written"
}

# The signal's line, then the shutdown's own (the seconds played, the log's end) and no question before it.
ended_by() {
  local name=$1 signal=$2
  in_order "$home/$name.log" "Sexy::SexyAppBase : SIG$signal received: the program ends" "Seconds       = "
  ! grep -F "Close question" "$home/$name.log" || fail "$name: the signal asked the close question"
}

run_until_signal signal_level TERM "StartLoadedGame <<" "Tasks: the start dialog is closed"
ended_by signal_level TERM
files_whole signal_level
# The close question's "Yes" in a level leaves no saved game: what was played since the last save is lost.
[ ! -e "$data/save_TESTER.dat" ] || fail "signal_level: the level was saved"

for signal in TERM HUP; do
  run_until_signal signal_menu "$signal" ">>> TitleScreenIsFinished COMPLETE <<<" "10th_draw"
  ended_by signal_menu "$signal"
  grep -q -F "Player added" "$home/signal_menu.log" && fail "signal_menu: a player was added"
  files_whole signal_menu
done
echo "signals end the program as its shutdown does"
