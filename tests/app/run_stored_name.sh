#!/usr/bin/env bash
# Starts the game program headless with a stored player name of "../../x", lets it reach the menu and
# close, and checks that it ended with status 0 and left no file outside the per-user folder.
set -euo pipefail
program=$1
script=$2
home=$3
rm -rf "$home"
mkdir -p "$home/xdg/Harrowind"
export XDG_DATA_HOME=$home/xdg HOME=$home SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy
# Frames drawn by the software renderer are most of a run's processor time: the game draws 20 a second
# (its updates keep their 10 ms step).
export HARROWIND_REFRESH_RATE=${HARROWIND_REFRESH_RATE:-20}
export HARROWIND_INPUT_SCRIPT=$script
data=$XDG_DATA_HOME/Harrowind
cat > "$data/settings.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<Properties>
  <String id="UserName">../../x</String>
</Properties>
XML
status=0
timeout 1200 "$program" || status=$?
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q -F ">>> TitleScreenIsFinished COMPLETE <<<" "$data/log.txt" || fail "the menu was not reached"
source "$(dirname "$0")/log_check.sh"
check_log "$data/log.txt" "stored name" || exit 1
outside=$(find "$home" -mindepth 1 -maxdepth 1 ! -name xdg | wc -l)
[ "$outside" -eq 0 ] || fail "files outside the data folder: $(find "$home" -mindepth 1 -maxdepth 1 ! -name xdg)"
outside=$(find "$XDG_DATA_HOME" -mindepth 1 -maxdepth 1 ! -name Harrowind ! -name "__*.lock" | wc -l)
[ "$outside" -eq 0 ] || fail "files outside the per-user folder"
# The name did reach a file name: escaped, in the per-user folder.
ls "$data"/profile_*x.dat > /dev/null 2>&1 || fail "the stored player's file is not in the per-user folder"
# Every file the player name reached lies directly in the per-user folder.
stray=$(find "$data" -mindepth 2 -name "*x*.dat" | wc -l)
[ "$stray" -eq 0 ] || fail "player files below the per-user folder: $(find "$data" -mindepth 2 -name "*x*.dat")"
echo "stored name passed"
