#!/usr/bin/env bash
# Starts the game program with no display and no video driver asked for: it must stop at once, say that
# there is no display (and that none is named), and end with a failure status. Then with DISPLAY naming a
# display whose server is not there yet: the game says in its log that it cannot open that display, and
# why, and tries again; the server started then, the game opens its window on it (under xvfb-run on a busy
# machine the game once started before the server answered and stopped, saying there was no display).
# Skipped (77) without Xvfb for the second part, after the first has passed.
set -euo pipefail
program=$1
home=$2
rm -rf "$home"
mkdir -p "$home/xdg"
export XDG_DATA_HOME=$home/xdg HOME=$home SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
fail() { echo "FAIL: $*" >&2; exit 1; }
status=0
timeout 120 "$program" 2> "$home/stderr.txt" || status=$?
cat "$home/stderr.txt" >&2
[ "$status" -ne 124 ] || fail "the game ran on for two minutes without a display"
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -q "no display" "$home/stderr.txt" || fail "the message does not say that there is no display"
log=$XDG_DATA_HOME/Harrowind/log.txt
grep -q "Error: Creating Render Device!" "$log" || fail "the log does not name the failed start"
[ "$(grep -c "Platform: no display" "$log")" -eq 1 ] || fail "the log does not say once that there is no display"
grep -q "no display is named (DISPLAY is not set)" "$home/stderr.txt" ||
  fail "the message does not say that no display is named"
! grep -q "successfully created" "$log" || fail "the log says a window was made"
echo "no display passed"

command -v Xvfb > /dev/null || exit 77
# A display number no server holds, beside those of other runs on the machine.
number=200
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
rm -rf "$home/xdg"
mkdir -p "$home/xdg"
DISPLAY=:$number "$program" 2> "$home/late_stderr.txt" &
game=$!
xvfb=
stop() {
  kill "$game" 2> /dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null || true
  wait 2> /dev/null || true
}
trap stop EXIT
# The game's first try found nothing there, and said so; then the server starts.
while ! grep -q "Platform: the display \":$number\" could not be opened" "$log" 2> /dev/null; do
  kill -0 "$game" 2> /dev/null || fail "the game ended before it said it could not open :$number: $(cat "$home/late_stderr.txt")"
  sleep 0.1
done
line=$(grep -m 1 "Platform: the display \":$number\" could not be opened" "$log")
[[ $line == *"SDL: "* && $line == *"nothing answers at /tmp/.X11-unix/X$number ("* ]] ||
  fail "the log does not give SDL's reason and the display's: $line"
Xvfb ":$number" -nolisten tcp -screen 0 1024x768x24 > "$home/xvfb.txt" 2>&1 &
xvfb=$!
while ! grep -q -e "Window was created" -e "Platform: no display" "$log"; do
  kill -0 "$game" 2> /dev/null || break
  sleep 0.1
done
grep -q "Platform: the display \":$number\" opened at try " "$log" ||
  fail "the game did not open the display once its server answered: $(grep "Platform:" "$log" | tail -n 3)"
grep -q "Window was created" "$log" || fail "the game made no window on :$number"
echo "late display passed"
