#!/usr/bin/env bash
# Runs the game program headless on the autoplay archive, whose scripts play the sample episode by
# themselves: level 1_1, level 1_2 saved through the in-game menu, the saved game loaded on the loading
# thread, the cave and back, the outro and the episode's end. The input script switches debug mode on,
# moves the mouse over the map in build mode and over the gold bar, and takes screenshots. Passes on exit
# status 0, a log without faults (log_check.sh), the autoplay steps and the save, load and sublevel log
# lines in order with what the player sees on the way (the comets, the red gem, play-once work strokes,
# the build button's new building, highlights in build mode, a floating number, a felled tree's fade, the
# level won while its time bonus runs, the shop's reserved price, the level's gems, the letter that shows
# its place, the level choice's next level, refused clicks with their reasons, our side of the rival's
# race), a random image and the chest's fade, and no sanitizer report; the
# screenshots are copied to the screenshot folder.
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
# The input's budget of updates ends a run that cannot go on; the wall clock is a last resort.
timeout -k 10 ${AUTOPLAY_TIMEOUT:-1500} "$home/bin/harrowind" 2>"$home/stderr.txt" || status=$?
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
Tasks: the start dialog is closed
AUTOPLAY: shop
Find told: TIP_RED_GEM
Comet started: comet_gem
Red gem bonus: 1 red gem(s)
AUTOPLAY: repair bridge1
DialogsMgr message: switch_to_build_mode - bridge1
Work cell: worker_
Workers sent: 2 to bridge1
Play-once animation ended: work_stroke repair bridge1
Work done: repair bridge1
Reward: bridge1
New building: sawmill1
AUTOPLAY: bridge repaired
AUTOPLAY: click chest
Reward: chest1
Chest opened: chest
Comet started: comet_gold
Task complete: gold
AUTOPLAY: build mode sawmill1
in build mode
Highlights off
Building placed: sawmill1
Work done: build sawmill1
Floating number: +5 boards
Modifier finished: item_is_hidden tree
Popup menu: sawmill1 area
AUTOPLAY: tasks_done 1_1
Gem pictures: IMG_GEMS,0 IMG_GEMS,1
Gems: 2 in the level, 2 in all
AUTOPLAY: level_complete
AUTOPLAY: choose
Level chosen: level_1_2
AUTOPLAY: level 1_2
AUTOPLAY: level_start
Time bonus: the clock stops for
Refusal shown: TIP_RAIDER_BLOCKS
Refusal shown: TIP_NEED_LANTERN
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
HUD button: idLetter
Camera.MoveToUID(lantern_post)
Lantern post: lantern_found
Lantern lit
AUTOPLAY: tasks_done 1_2
while the time bonus runs
Gems: 2 in the level, 4 in all
AUTOPLAY: level_complete
AUTOPLAY: comics
AUTOPLAY: choose
AUTOPLAY: end
AUTOPLAY: exit
LINES
# Lines whose time is not fixed against their neighbours: somewhere between two lines of the log.
within() {
  awk -v text="$1" -v from="$2" -v to="$3" 'index($0, from) { on = 1 } on && index($0, text) { found = 1 }
    on && index($0, to) { exit } END { exit !found }' "$log" || fail "no log line \"$1\" between \"$2\" and \"$3\""
}
# A bush's rustle is a random image, started at a random time; the opened chest fades away once its gold
# has reached the gold bar.
within "Random image started: " "AUTOPLAY: level 1_1" "AUTOPLAY: tasks_done 1_1"
within "Modifier finished: item_is_hidden chest1" "Comet started: comet_gold" "AUTOPLAY: build mode sawmill1"
# Level 1_2 starts with the gems won in 1_1 (the red one found, the green one for the win; 1_1 has no clock,
# so no blue one): the general's panel shows them. The raider's portrait leaves when he flees.
within "Gems brought: gem_red 1 gem_green 1 gem_blue 0" "Level chosen: level_1_2" "Time bonus: the clock stops for"
within "Face gone: enemy_bar" "Lantern lit" "AUTOPLAY: tasks_done 1_2"
# The loaded level's face panel shows the foreman again (a saved game keeps the panel, not its picture).
within "Face: face_bar IMG_FACE_PLAYER" "=== Load completed ===" "AUTOPLAY: sublevel"
# Our side of the rival's race moves with the chest's gold, keeps it in the loaded game, and stands full
# when the level is won.
within "Our progress: 13%" "AUTOPLAY: level 1_2" "AUTOPLAY: ingame_menu"
within "Our progress: 13%" "=== Load completed ===" "AUTOPLAY: sublevel"
within "Our progress: 100%" "AUTOPLAY: tasks_done 1_2" "AUTOPLAY: level_complete"
# The shop takes the sawmill's price when it sends the board into build mode (the level hears of it on the
# tasks manager's next update).
within "Price reserved: sawmill1" "AUTOPLAY: build mode sawmill1" "Building placed: sawmill1"
shots=$(ls "$shots_out" | wc -l)
[ "$shots" -ge 21 ] || fail "$shots screenshots, 21 expected"
echo "autoplay passed: $shots screenshots in $shots_out"
