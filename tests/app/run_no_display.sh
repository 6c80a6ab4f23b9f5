#!/usr/bin/env bash
# Starts the game program with no display and no video driver asked for: it must stop at once, say that
# there is no display, and end with a failure status.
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
! grep -q "successfully created" "$log" || fail "the log says a window was made"
echo "no display passed"
