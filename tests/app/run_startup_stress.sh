#!/usr/bin/env bash
# Starts the game program headless many times, several at once, each in a data folder of its own, and
# checks that every start-up reaches the main menu: the loading screen hands over to the title however
# the machine's load delays its first frames and its loading threads.
#
#   run_startup_stress.sh <program> <input folder> <home> [start-ups] [at once]
#
# Each start-up must end with status 0, its log must hold the title's line and a dialog's tenth frame
# ("10th_draw", the main menu's), and no sanitizer may report. The closing line counts the start-ups that
# reached the menu.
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
  # A stalled start-up never reaches the menu; the time-out ends it (SIGTERM is a close request).
  XDG_DATA_HOME=$case_home/xdg HOME=$case_home \
    timeout -k 10 "${STARTUP_TIMEOUT:-240}" "$program" > "$case_home/stdout.txt" 2> "$case_home/stderr.txt" ||
    status=$?
  local log=$data/log.txt why=""
  if [ ! -f "$log" ]; then
    why="no log"
  elif grep -E -q "ERROR: (Address|Leak|Thread)Sanitizer|runtime error:" "$case_home/stderr.txt"; then
    why="sanitizer report"
  elif ! grep -q -F ">>> TitleScreenIsFinished COMPLETE <<<" "$log"; then
    why="no title (the last line: $(tail -1 "$log"))"
  elif ! grep -q -F "10th_draw" "$log"; then
    why="no main menu"
  elif grep -q "Test input script stopped" "$log"; then
    why=$(grep "Test input script stopped" "$log" | head -1)
  elif [ "$status" -ne 0 ]; then
    why="exit status $status"
  fi
  if [ -n "$why" ]; then
    echo "$n FAILED: $why"
  else
    echo "$n reached"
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
reached=$(cat "$home"/*.result | grep -c " reached$" || true)
echo "start-up stress: $reached of $count start-ups reached the main menu ($parallel at a time)"
[ "$reached" -eq "$count" ]
