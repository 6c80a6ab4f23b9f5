#!/usr/bin/env bash
# Plays tests/app/players.input through the game program headless and checks what it left: exit status 0
# (the main menu's Exit could be reached, so Escape had closed the players dialog), a log without faults,
# seven players in users.dat with the deleted first one gone with its files, the eighth player chosen, and
# the screenshots (players-image*.png), moved into the given folder. The run itself is play_run.sh's.
set -euo pipefail
program=$1
inputs=$(dirname "$2")
home=$3
shots=$4
mode=headless
source "$(dirname "$0")/play_run.sh"
run "$(basename "$2" .input)"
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
