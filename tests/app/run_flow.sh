#!/usr/bin/env bash
# Runs the game program headless with the flow's input script and checks what it left behind: exit
# status 0 (the run ends inside the level, through the close question's "Yes"), a log without faults
# (log_check.sh), the log lines in order
# from start-up to the first level's start and the question, six screenshots, the new player's files
# inside the per-user folder only.
set -euo pipefail
program=$1
script=$2
home=$3
rm -rf "$home"
mkdir -p "$home"
export XDG_DATA_HOME=$home/xdg HOME=$home SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy
# Frames drawn by the software renderer are most of a run's processor time: the game draws 20 a second
# (its updates keep their 10 ms step).
export HARROWIND_REFRESH_RATE=${HARROWIND_REFRESH_RATE:-20}
export HARROWIND_INPUT_SCRIPT=$script
status=0
# The wall clock is a last resort: timeout's SIGTERM ends the program as its shutdown does (a kill follows
# when it does not end), and timeout's status fails the run.
timeout -k 10 1200 "$program" || status=$?
data=$XDG_DATA_HOME/Harrowind
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
log=$data/log.txt
[ -f "$log" ] || fail "no log"
source "$(dirname "$0")/log_check.sh"
check_log "$log" flow || exit 1
last=0
lines=("Start next LOGO" "Starting loading screen" "DialogsMgr ctor <" ">>> TitleScreenIsFinished COMPLETE <<<"
  "Start new thread 1, 1" "DialogsMgr message: level_loading_complete -  - " "StartLoadedGame <<")
# The close question is the script's line: a game built without the scripts' trace (SAMPLE_SCRIPT_LOG=OFF)
# writes none.
grep -q -F "TP: " "$log" && lines+=("Close question")
for line in "${lines[@]}"; do
  at=$(grep -n -F -- "$line" "$log" | head -1 | cut -d: -f1)
  [ -n "$at" ] || fail "no log line \"$line\""
  [ "$at" -gt "$last" ] || fail "\"$line\" out of order"
  last=$at
done
shots=$(ls "$data/_screenshots" 2>/dev/null | wc -l)
[ "$shots" -ge 6 ] || fail "$shots screenshots, 6 expected"
grep -q -F "X" "$data/users.dat" 2>/dev/null || fail "the typed player is not in users.dat"
[ -f "$data/profile_X.dat" ] || fail "the chosen player has no statistics file"
grep -q "UserName" "$data/settings.xml" || fail "the chosen player was not stored"
# Nothing outside the per-user folder (but the single-instance lock beside it).
outside=$(find "$home" -mindepth 1 -maxdepth 1 ! -name xdg | wc -l)
[ "$outside" -eq 0 ] || fail "files outside the data folder"
outside=$(find "$XDG_DATA_HOME" -mindepth 1 -maxdepth 1 ! -name Harrowind ! -name "__*.lock" | wc -l)
[ "$outside" -eq 0 ] || fail "files outside the per-user folder"
echo "flow passed: $shots screenshots"
