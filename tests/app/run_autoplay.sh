#!/usr/bin/env bash
# Runs the game program headless on the autoplay archive, whose scripts play the sample episode by
# themselves: level 1_1, level 1_2 saved through the in-game menu, the saved game loaded on the loading
# thread, the cave and back, the outro and the episode's end. The input script only switches debug mode
# on and takes screenshots. Passes on exit status 0, a log without faults (log_check.sh), the autoplay
# steps and the save, load and sublevel log lines in order, and no sanitizer report; the screenshots are
# copied to the screenshot folder.
set -euo pipefail
program=$1
archive=$2
script=$3
home=$(realpath -m "$4")
shots_out=$(realpath -m "$5")
rm -rf "$home" "$shots_out"
mkdir -p "$home/bin" "$shots_out"
# The program reads game.rfa from its own folder: a link of both into the test's folder.
ln -f "$program" "$home/bin/harrowind" 2>/dev/null || cp "$program" "$home/bin/harrowind"
ln -f "$archive" "$home/bin/game.rfa" 2>/dev/null || cp "$archive" "$home/bin/game.rfa"
export XDG_DATA_HOME=$home/xdg HOME=$home SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy
# Frames drawn by the software renderer are most of a run's processor time: the game draws 20 a second
# (its updates keep their 10 ms step).
export HARROWIND_REFRESH_RATE=${HARROWIND_REFRESH_RATE:-20}
export HARROWIND_INPUT_SCRIPT=$script
status=0
start=$(date +%s)
timeout -k 10 ${AUTOPLAY_TIMEOUT:-540} "$home/bin/harrowind" 2>"$home/stderr.txt" || status=$?
echo "autoplay ran $(($(date +%s) - start)) s"
data=$XDG_DATA_HOME/Harrowind
cp "$data"/_screenshots/* "$shots_out"/ 2>/dev/null || true
fail() {
  echo "FAIL: $*" >&2
  tail -n 40 "$home/stderr.txt" >&2 || true
  exit 1
}
log=$data/log.txt
[ -f "$log" ] || fail "no log"
if grep -q -E "ERROR: (Address|Leak|Undefined|Thread)Sanitizer|runtime error:" "$home/stderr.txt" "$log"; then
  fail "a sanitizer reported"
fi
[ "$status" -eq 0 ] || fail "exit status $status"
source "$(dirname "$0")/log_check.sh"
check_log "$log" autoplay || exit 1
last=0
while IFS= read -r line; do
  at=$(tail -n +$((last + 1)) "$log" | grep -n -F -- "$line" | head -1 | cut -d: -f1)
  [ -n "$at" ] || fail "no log line \"$line\" after line $last"
  last=$((last + at))
done <<'LINES'
AUTOPLAY: players
AUTOPLAY: menu
AUTOPLAY: choose
AUTOPLAY: comics
Start new thread 1, 1
AUTOPLAY: level 1_1
AUTOPLAY: level_start
AUTOPLAY: shop
AUTOPLAY: repair bridge1
Work done: repair bridge1
AUTOPLAY: bridge repaired
AUTOPLAY: tasks_done 1_1
AUTOPLAY: level_complete
AUTOPLAY: choose
AUTOPLAY: level 1_2
AUTOPLAY: level_start
AUTOPLAY: ingame_menu
AUTOPLAY: save
=== Save completed (1, 2) ===
AUTOPLAY: choose
=== Load completed ===
AUTOPLAY: level 1_2
AUTOPLAY: sublevel
Start sublevel fade (subindex = 1)
AUTOPLAY: lantern
Start sublevel fade (subindex = 0)
AUTOPLAY: tasks_done 1_2
AUTOPLAY: level_complete
AUTOPLAY: comics
AUTOPLAY: choose
AUTOPLAY: end
AUTOPLAY: exit
LINES
shots=$(ls "$shots_out" | wc -l)
[ "$shots" -ge 14 ] || fail "$shots screenshots, 14 expected"
echo "autoplay passed: $shots screenshots in $shots_out"
