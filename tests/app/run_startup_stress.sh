#!/usr/bin/env bash
# Starts the game program headless many times, several at once, each in a data folder of its own, and
# checks that every start-up reaches the main menu: the loading screen hands over to the title wherever
# its opening fade stands when loading ends. A machine decides that point by itself, and a busy one nearly
# always ends loading after the fade; so start-up n holds the loading screen's tweens at step (n - 1) mod
# 26 of the opening fade (HARROWIND_LOADING_HOLD; 25 steps of 10 ms, the 26th point the fade's end) until
# loading is done, and the start-ups go through every point of the fade in turn.
#
#   run_startup_stress.sh <program> <input folder> <home> [start-ups] [at once]
#
# Each start-up must end with status 0, its log must hold the title's line and a dialog's tenth frame
# ("10th_draw", the main menu's), and no sanitizer may report. The closing line counts the start-ups that
# reached the menu and those whose load ended at their hold (not before it).
set -euo pipefail
program=$(realpath "$1")
inputs=$(realpath "$2")
home=$(realpath -m "$3")
count=${4:-12}
parallel=${5:-3}
rm -rf "$home"
mkdir -p "$home"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy
export HARROWIND_REFRESH_RATE=${HARROWIND_REFRESH_RATE:-20}
export HARROWIND_INPUT_SCRIPT=$inputs/startup.input

# start_up <n>: one start-up in $home/<n>; prints "<n> reached" or "<n> FAILED: why".
start_up() {
  local n=$1 status=0 case_home=$home/$1
  local data=$case_home/xdg/Harrowind
  mkdir -p "$data"
  # A stalled start-up never reaches the menu: its input's log wait runs out, and the program ends with a
  # failure status. The time-out is a last resort only (SIGTERM is a close request).
  XDG_DATA_HOME=$case_home/xdg HOME=$case_home HARROWIND_LOADING_HOLD=$(((n - 1) % 26)) \
    timeout -k 10 "${STARTUP_TIMEOUT:-900}" "$program" > "$case_home/stdout.txt" 2> "$case_home/stderr.txt" ||
    status=$?
  local log=$data/log.txt why=""
  if [ ! -f "$log" ]; then
    why="no log"
  elif grep -E -q "ERROR: (Address|Leak|Thread)Sanitizer|runtime error:" "$case_home/stderr.txt"; then
    why="sanitizer report"
  elif grep -q "Test input script stopped" "$log"; then
    # The stopped input's line names the log line it waited for: it comes before the log lines' checks.
    why=$(grep "Test input script stopped" "$log" | head -1 | sed 's/^[0-9:.]*: //')
  elif ! grep -q -F ">>> TitleScreenIsFinished COMPLETE <<<" "$log"; then
    why="no title (the last line: $(tail -1 "$log"))"
  elif ! grep -q -F "10th_draw" "$log"; then
    why="no main menu"
  elif [ "$status" -ne 0 ]; then
    why="exit status $status"
  fi
  local held=""
  grep -q -F "Loading screen: held at step" "$log" 2> /dev/null && held=" (held at step $(((n - 1) % 26)))"
  if [ -n "$why" ]; then
    echo "$n FAILED: $why$held"
  else
    echo "$n reached$held"
  fi
}

pids=()
for n in $(seq 1 "$count"); do
  start_up "$n" > "$home/$n.result" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid"; done
cat "$home"/*.result | sort -n
reached=$(cat "$home"/*.result | grep -c " reached" || true)
held=$(cat "$home"/*.result | grep -c "(held at step" || true)
echo "start-up stress: $reached of $count start-ups reached the main menu ($parallel at a time; $held held until loading ended)"
[ "$reached" -eq "$count" ]
