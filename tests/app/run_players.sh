#!/usr/bin/env bash
# Plays tests/app/players.input through the game program headless and checks what it left: exit status 0
# (the main menu's Exit could be reached, so Escape had closed the players dialog), a log without faults,
# seven players in users.dat with the deleted first one gone with its files, the eighth player chosen, and
# the screenshots, copied into the given folder.
set -euo pipefail
program=$1
script=$2
home=$3
shots=$4
rm -rf "$home" "$shots"
mkdir -p "$home" "$shots"
export XDG_DATA_HOME=$home/xdg HOME=$home SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy
export HARROWIND_REFRESH_RATE=${HARROWIND_REFRESH_RATE:-20}
export HARROWIND_INPUT_SCRIPT=$script
status=0
timeout -k 10 300 "$program" || status=$?
data=$XDG_DATA_HOME/Harrowind
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "$data"/_screenshots/*.png "$shots"/ 2> /dev/null || true
[ "$status" -eq 0 ] || fail "exit status $status"
source "$(dirname "$0")/log_check.sh"
check_log "$data/log.txt" players || exit 1
names=$(python3 -c "
import struct, sys
data = open(sys.argv[1], 'rb').read()
at, names = 0, []
while at + 2 <= len(data):
    (length,) = struct.unpack_from('<H', data, at)
    names.append(data[at + 2:at + 2 + length].decode())
    at += 2 + length
print(' '.join(names))" "$data/users.dat")
[ "$names" = "BORIS CLARA DORA ELENA FEDOR GALINA HUGO" ] || fail "users.dat holds \"$names\""
[ ! -e "$data/profile_ANNA.dat" ] || fail "the deleted player's progress is still there"
[ -e "$data/profile_HUGO.dat" ] || fail "the chosen player has no progress file"
grep -q '<String id="UserName">HUGO</String>' "$data/settings.xml" || fail "the eighth player was not chosen"
count=$(ls "$shots"/*.png | wc -l)
[ "$count" -eq 11 ] || fail "$count screenshots, not 11"
echo "players passed"
